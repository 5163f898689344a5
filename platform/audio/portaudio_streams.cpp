// The capture and playback streams over the sound library's callback
// streams: the callback only moves samples between the device and a ring;
// conversion and waiting happen on the caller's thread.
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/audio/audio_system.h"
#include "platform/audio/quiet_stderr.h"
#include "platform/audio/resampler.h"
#include "platform/audio/sample_ring.h"
#include "platform/audio/stream_teardown.h"

namespace qz::audio {
namespace {

using Clock = std::chrono::steady_clock;

// A device that moves no samples for this long is taken to be gone.
constexpr std::chrono::seconds kStallLimit{3};
// Closing a stream takes up to a second when all is well.
constexpr std::chrono::seconds kCloseLimit{3};
// The ring holds this much audio at the device's rate.
constexpr double kRingSeconds = 2.0;
// Latency asked of the device: enough to ride out a busy machine, well
// inside the half second a character may take to show.
constexpr double kMinLatency = 0.05;
// Playback ends this long after the last sample should have been heard.
constexpr double kEndMargin = 0.05;

// The rate to open a device at: its own, else the first common rate it takes.
std::optional<double> ChooseRate(const PaStreamParameters* in, const PaStreamParameters* out,
                                 double preferred) {
  const double rates[] = {preferred, 48000, 44100, 96000, 32000, 22050, 16000, 11025, 8000};
  for (double rate : rates) {
    if (rate > 0 && Pa_IsFormatSupported(in, out, rate) == paFormatIsSupported) return rate;
  }
  return std::nullopt;
}

// Wakes a waiting caller from the callback. The callback never locks: a
// wake-up it misses costs the waiter one short timeout.
class Signal {
 public:
  void Notify() { cv_.notify_one(); }
  void WaitFor(std::chrono::milliseconds most) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::min(most, std::chrono::milliseconds(10)));
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

std::string DeviceError(const Device& device, const char* what, PaError status) {
  return "audio device '" + device.name + "' " + what + ": " + Pa_GetErrorText(status);
}

int16_t ToSample(float v) {
  const float scaled = std::round(v * 32768.0f);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

std::atomic<bool> abandoned{false};

// The sound library's handle of one stream. Closing it stops the stream
// first; the library can hang in that when the device has died (its stream
// thread spins on the failure), so after kCloseLimit the closing is left to a
// thread of its own, which keeps `owner` (the callback's data) alive, and
// the library is not shut down at the end.
class PortAudioStream {
 public:
  explicit PortAudioStream(bool verbose) : verbose_(verbose) {}
  ~PortAudioStream() { Close({}); }

  void Close(std::shared_ptr<void> owner) {
    PaStream* stream = std::exchange(stream_, nullptr);
    if (!stream) return;
    QuietStderr quiet(!verbose_);
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread([stream, closed, owner] {
      if (Pa_IsStreamStopped(stream) == 0) Pa_AbortStream(stream);
      Pa_CloseStream(stream);
      closed->set_value();
    }).detach();
    if (done.wait_for(kCloseLimit) != std::future_status::ready) abandoned.store(true);
  }

  // Opens the stream for capture (`in`) or playback (`out`) at `rate`, with
  // `callback` called with `user`; `what` names the direction in the error.
  bool Open(const PaStreamParameters* in, const PaStreamParameters* out, double rate,
            PaStreamCallback* callback, void* user, const Device& device, const char* what,
            std::string* error) {
    QuietStderr quiet(!verbose_);
    const PaError status = Pa_OpenStream(&stream_, in, out, rate, paFramesPerBufferUnspecified,
                                         paClipOff, callback, user);
    if (status == paNoError) return true;
    stream_ = nullptr;
    *error = DeviceError(device, what, status);
    return false;
  }

  bool Start(const Device& device, std::string* error) {
    QuietStderr quiet(!verbose_);
    const PaError status = Pa_StartStream(stream_);
    if (status == paNoError) return true;
    *error = DeviceError(device, "does not start", status);
    return false;
  }

  PaStream* stream_ = nullptr;
  bool verbose_;
};

class PortAudioCapture : public CaptureStream {
 public:
  PortAudioCapture(AudioSystem& system, int channel, int channels, double deviceRate, double rate)
      : handle_(system.verbose()),
        channel_(channel),
        channels_(channels),
        deviceRate_(deviceRate),
        resampler_(deviceRate, rate),
        ring_(static_cast<size_t>(deviceRate * kRingSeconds)) {}

  bool Start(const PaStreamParameters& params, const Device& device, std::string* error) {
    if (!handle_.Open(&params, nullptr, deviceRate_, &Callback, this, device,
                      "cannot be opened for capture", error) ||
        !handle_.Start(device, error)) {
      return false;
    }
    if (const PaStreamInfo* info = Pa_GetStreamInfo(handle_.stream_)) latency_ = info->inputLatency;
    lastData_ = Clock::now();
    return true;
  }

  Status Read(int16_t* samples, int capacity, int* count, std::chrono::milliseconds wait,
              std::string* error) override {
    *count = 0;
    const Clock::time_point until = Clock::now() + wait;
    for (;;) {
      Convert();
      if (!converted_.empty() || Clock::now() >= until) break;
      if (Pa_IsStreamActive(handle_.stream_) != 1) {
        *error = "the audio device stopped delivering audio";
        return Status::Gone;
      }
      if (Clock::now() - lastData_ > kStallLimit) {
        *error = "the audio device delivered no audio for " + std::to_string(kStallLimit.count()) +
                 " seconds";
        return Status::Gone;
      }
      signal_.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
    }
    const size_t n = std::min(converted_.size(), static_cast<size_t>(std::max(capacity, 0)));
    std::transform(converted_.begin(), converted_.begin() + static_cast<std::ptrdiff_t>(n), samples,
                   ToSample);
    converted_.erase(converted_.begin(), converted_.begin() + static_cast<std::ptrdiff_t>(n));
    *count = static_cast<int>(n);
    return Status::Ok;
  }

  void CloseWith(std::shared_ptr<void> owner) { handle_.Close(std::move(owner)); }

  StreamCounts counts() const override {
    StreamCounts c;
    c.overruns = overruns_.load();
    c.lostSamples = ring_.dropped();
    return c;
  }
  double deviceRate() const override { return deviceRate_; }
  double latencySeconds() const override { return latency_; }

 private:
  // Moves what the callback queued through the resampler.
  void Convert() {
    float raw[4096];
    size_t got = 0;
    while ((got = ring_.Pop(raw, std::size(raw))) > 0) {
      resampler_.Process(raw, got, &converted_);
      lastData_ = Clock::now();
    }
  }

  static int Callback(const void* input, void*, unsigned long frames,
                      const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags flags, void* user) {
    auto* self = static_cast<PortAudioCapture*>(user);
    if (flags & paInputOverflow) self->overruns_.fetch_add(1);
    const auto* in = static_cast<const float*>(input);
    float mono[1024];
    for (unsigned long done = 0; in && done < frames;) {
      const size_t n = std::min<size_t>(std::size(mono), frames - done);
      for (size_t i = 0; i < n; ++i) mono[i] = in[(done + i) * self->channels_ + self->channel_];
      if (self->ring_.Push(mono, n) < n) self->overruns_.fetch_add(1);
      done += n;
    }
    self->signal_.Notify();
    return paContinue;
  }

  PortAudioStream handle_;
  size_t channel_;
  size_t channels_;
  double deviceRate_;
  double latency_ = 0;
  Resampler resampler_;
  SampleRing ring_;
  std::vector<float> converted_;
  std::atomic<int64_t> overruns_{0};
  Signal signal_;
  Clock::time_point lastData_;
};

class PortAudioPlayback : public PlaybackStream {
 public:
  PortAudioPlayback(AudioSystem& system, int channels, double deviceRate, double rate)
      : handle_(system.verbose()),
        channels_(channels),
        deviceRate_(deviceRate),
        resampler_(rate, deviceRate),
        ring_(static_cast<size_t>(deviceRate * kRingSeconds)) {}

  bool Open(const PaStreamParameters& params, const Device& device, std::string* error) {
    device_ = device;
    if (!handle_.Open(nullptr, &params, deviceRate_, &Callback, this, device,
                      "cannot be opened for playback", error)) {
      return false;
    }
    if (const PaStreamInfo* info = Pa_GetStreamInfo(handle_.stream_))
      latency_ = info->outputLatency;
    return true;
  }

  bool Write(const int16_t* samples, int count, std::string* error) override {
    std::vector<float> in(static_cast<size_t>(std::max(count, 0)));
    std::transform(samples, samples + in.size(), in.begin(),
                   [](int16_t s) { return static_cast<float>(s) / 32768.0f; });
    pending_.clear();
    resampler_.Process(in.data(), in.size(), &pending_);
    return Queue(error);
  }

  bool Finish(std::string* error) override {
    pending_.clear();
    resampler_.Flush(&pending_);
    if (!Queue(error)) return false;
    if (!started_) return true;  // nothing was ever played
    finishing_.store(true);
    // The callback notes when the last sample reaches the device's output;
    // the stream plays silence until the stream's clock has passed it.
    const auto limit =
        Clock::now() + kStallLimit +
        std::chrono::milliseconds(static_cast<int64_t>(1000.0 * ring_.size() / deviceRate_));
    for (;;) {
      const double end = lastSampleTime_.load();
      if (end > 0 && Pa_GetStreamTime(handle_.stream_) >= end + kEndMargin) break;
      if (Clock::now() > limit || Pa_IsStreamActive(handle_.stream_) != 1) {
        *error = "the audio device stopped playing";
        return false;
      }
      signal_.WaitFor(std::chrono::milliseconds(10));
    }
    QuietStderr quiet(!handle_.verbose_);
    Pa_StopStream(handle_.stream_);
    return true;
  }

  void CloseWith(std::shared_ptr<void> owner) { handle_.Close(std::move(owner)); }

  StreamCounts counts() const override {
    StreamCounts c;
    c.underruns = underruns_.load();
    c.lostSamples = shortfall_.load();
    return c;
  }
  double deviceRate() const override { return deviceRate_; }

 private:
  // Moves pending_ into the ring, starting the device once there is audio.
  bool Queue(std::string* error) {
    size_t done = 0;
    Clock::time_point progress = Clock::now();
    while (done < pending_.size()) {
      const size_t n = PushWithoutDropping(pending_.data() + done, pending_.size() - done);
      if (n > 0) progress = Clock::now();
      done += n;
      if (!started_ && (done == pending_.size() || ring_.size() >= ring_.capacity() / 2)) {
        if (!StartDevice(error)) return false;
      }
      if (done == pending_.size()) break;
      if (Clock::now() - progress > kStallLimit || Pa_IsStreamActive(handle_.stream_) != 1) {
        *error = "the audio device stopped taking audio";
        return false;
      }
      signal_.WaitFor(std::chrono::milliseconds(10));
    }
    return true;
  }

  size_t PushWithoutDropping(const float* samples, size_t count) {
    const size_t room = ring_.capacity() - ring_.size();
    return ring_.Push(samples, std::min(count, room));
  }

  bool StartDevice(std::string* error) {
    started_ = handle_.Start(device_, error);
    return started_;
  }

  static int Callback(const void*, void* output, unsigned long frames,
                      const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags,
                      void* user) {
    auto* self = static_cast<PortAudioPlayback*>(user);
    if (flags & paOutputUnderflow) self->underruns_.fetch_add(1);
    auto* out = static_cast<float*>(output);
    const bool finishing = self->finishing_.load();
    float mono[1024];
    bool shortOfAudio = false;
    unsigned long played = 0;  // frames of queued audio in this buffer
    for (unsigned long done = 0; done < frames;) {
      const size_t want = std::min<size_t>(std::size(mono), frames - done);
      const size_t got = self->ring_.Pop(mono, want);
      played += got;
      std::fill(mono + got, mono + want, 0.0f);
      if (got < want && !finishing) {
        shortOfAudio = true;
        self->shortfall_.fetch_add(static_cast<int64_t>(want - got));
      }
      for (size_t i = 0; i < want; ++i) {
        for (size_t c = 0; c < self->channels_; ++c)
          out[(done + i) * self->channels_ + c] = mono[i];
      }
      done += want;
    }
    if (shortOfAudio) self->underruns_.fetch_add(1);
    if (finishing && self->lastSampleTime_.load() == 0 && played < frames) {
      // Where the stream's clock will stand when the last sample is heard;
      // a host that gives no output time leaves a latency's worth instead.
      const double at = time && time->outputBufferDacTime > 0
                            ? time->outputBufferDacTime
                            : Pa_GetStreamTime(self->handle_.stream_) + self->latency_;
      self->lastSampleTime_.store(at + static_cast<double>(played) / self->deviceRate_);
    }
    self->signal_.Notify();
    return paContinue;
  }

  PortAudioStream handle_;
  Device device_;
  size_t channels_;
  double deviceRate_;
  Resampler resampler_;
  SampleRing ring_;
  std::vector<float> pending_;
  bool started_ = false;
  std::atomic<bool> finishing_{false};
  std::atomic<double> lastSampleTime_{0};  // stream time of the last sample's output
  double latency_ = 0;
  std::atomic<int64_t> underruns_{0};
  std::atomic<int64_t> shortfall_{0};
  Signal signal_;
};

// What the caller holds: the stream object it closes stays alive for as long
// as a close left to its own thread may still use it.
class CaptureHandle : public CaptureStream {
 public:
  explicit CaptureHandle(std::shared_ptr<PortAudioCapture> stream) : stream_(std::move(stream)) {}
  ~CaptureHandle() override { stream_->CloseWith(stream_); }
  Status Read(int16_t* samples, int capacity, int* count, std::chrono::milliseconds wait,
              std::string* error) override {
    return stream_->Read(samples, capacity, count, wait, error);
  }
  StreamCounts counts() const override { return stream_->counts(); }
  double deviceRate() const override { return stream_->deviceRate(); }
  double latencySeconds() const override { return stream_->latencySeconds(); }

 private:
  std::shared_ptr<PortAudioCapture> stream_;
};

class PlaybackHandle : public PlaybackStream {
 public:
  explicit PlaybackHandle(std::shared_ptr<PortAudioPlayback> stream) : stream_(std::move(stream)) {}
  ~PlaybackHandle() override { stream_->CloseWith(stream_); }
  bool Write(const int16_t* samples, int count, std::string* error) override {
    return stream_->Write(samples, count, error);
  }
  bool Finish(std::string* error) override { return stream_->Finish(error); }
  StreamCounts counts() const override { return stream_->counts(); }
  double deviceRate() const override { return stream_->deviceRate(); }

 private:
  std::shared_ptr<PortAudioPlayback> stream_;
};

PaStreamParameters Parameters(const Device& device, int channels, Direction direction) {
  PaStreamParameters p{};
  p.device = device.index;
  p.channelCount = channels;
  p.sampleFormat = paFloat32;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device.index);
  const double high = info ? (direction == Direction::Capture ? info->defaultHighInputLatency
                                                              : info->defaultHighOutputLatency)
                           : 0.0;
  p.suggestedLatency = std::max(high, kMinLatency);
  return p;
}

std::string NoRateText(const Device& device) {
  return "audio device '" + device.name + "' refuses every common sample rate";
}

}  // namespace

bool StreamsAbandoned() {
  return abandoned.load();
}

std::unique_ptr<CaptureStream> CaptureStream::Open(AudioSystem& system, const Device& device,
                                                   int channel, double rate, std::string* error) {
  if (channel < 0 || channel >= device.inputChannels) {
    *error =
        "audio device '" + device.name + "' has no input channel " + std::to_string(channel + 1);
    return nullptr;
  }
  const PaStreamParameters params = Parameters(device, channel + 1, Direction::Capture);
  std::optional<double> deviceRate;
  {
    QuietStderr quiet(!system.verbose());
    deviceRate = ChooseRate(&params, nullptr, device.defaultRate);
  }
  if (!deviceRate) {
    *error = NoRateText(device);
    return nullptr;
  }
  auto stream = std::make_shared<PortAudioCapture>(system, channel, channel + 1, *deviceRate, rate);
  if (!stream->Start(params, device, error)) return nullptr;
  return std::make_unique<CaptureHandle>(std::move(stream));
}

std::unique_ptr<PlaybackStream> PlaybackStream::Open(AudioSystem& system, const Device& device,
                                                     double rate, std::string* error) {
  const int channels = std::min(device.outputChannels, 2);
  if (channels < 1) {
    *error = "audio device '" + device.name + "' cannot play";
    return nullptr;
  }
  const PaStreamParameters params = Parameters(device, channels, Direction::Playback);
  std::optional<double> deviceRate;
  {
    QuietStderr quiet(!system.verbose());
    deviceRate = ChooseRate(nullptr, &params, device.defaultRate);
  }
  if (!deviceRate) {
    *error = NoRateText(device);
    return nullptr;
  }
  auto stream = std::make_shared<PortAudioPlayback>(system, channels, *deviceRate, rate);
  if (!stream->Open(params, device, error)) return nullptr;
  return std::make_unique<PlaybackHandle>(std::move(stream));
}

}  // namespace qz::audio
