#include "host/core/live_commands.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

#include "host/core/command_line.h"
#include "host/core/listen_job.h"
#include "host/core/profile.h"
#include "host/core/send_job.h"
#include "host/core/tuning_meter.h"
#include "host/core/weak_squelch_setting.h"
#include "platform/audio/quiet_stderr.h"
#include "platform/console/console.h"
#include "platform/text/text.h"

namespace qz::bench {
namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
  interrupted = 1;
}

// Ctrl-C ends the job in an orderly way while this lives.
class InterruptScope {
 public:
  InterruptScope() {
    interrupted = 0;
    previous_ = std::signal(SIGINT, OnInterrupt);
  }
  ~InterruptScope() { std::signal(SIGINT, previous_); }

 private:
  void (*previous_)(int);
};

// The sound drivers print on stderr also while a stream runs (a device that
// fails says so at length), so for a whole live command stderr leads nowhere
// unless --verbose, and the bench's own lines go to the stream it replaced.
class QuietErrors : public MessageSink {
 public:
  QuietErrors(const LiveOptions& o, std::FILE* err)
      : quiet_(!o.verbose && fileno(err) == fileno(stderr)),
        err_(fileno(err) == fileno(stderr) ? quiet_.original() : err) {}
  void Show(const std::string& text, MessageIcon) override {
    std::fprintf(err_, "qzbench: %s\n", text.c_str());
  }
  std::FILE* err() const { return err_; }

 private:
  audio::QuietStderr quiet_;
  std::FILE* err_;
};

std::unique_ptr<audio::AudioSystem> StartAudio(const LiveOptions& o, MessageSink& messages) {
  std::string error;
  auto system = audio::AudioSystem::Start(o.verbose, &error);
  if (!system) messages.Show(error, MessageIcon::Warning);
  return system;
}

// --device when given; else the device chosen last in the window while a
// device of that name is there; else the default.
std::optional<audio::Device> ChooseDevice(const audio::AudioSystem& system, const LiveOptions& o,
                                          audio::Direction direction, MessageSink& messages) {
  std::string choice = o.device;
  if (choice.empty()) {
    const StoredChoices stored = LoadChoices();
    const std::string& name =
        direction == audio::Direction::Capture ? stored.inputDevice : stored.outputDevice;
    for (const audio::Device& d : system.Devices()) {
      if (!name.empty() && d.name == name) choice = name;
    }
  }
  std::string error;
  std::optional<audio::Device> device = system.Find(choice, direction, &error);
  if (!device) messages.Show(error + " (see qzbench devices)", MessageIcon::Warning);
  return device;
}

// Ends the process at once when the sound library is stuck in a dead
// device's stream: its thread would keep printing once stderr is back, and
// shutting it down would hang.
int Finished(int status, std::FILE* out) {
  if (!audio::AudioSystem::Stuck()) return status;
  std::fflush(out);
  std::fflush(nullptr);
  std::_Exit(status);
}

void ReportLosses(const audio::StreamCounts& c, MessageSink& messages) {
  if (c.overruns > 0) {
    messages.Show(std::to_string(c.overruns) + " input overruns, " + std::to_string(c.lostSamples) +
                      " samples lost",
                  MessageIcon::Warning);
  }
  if (c.underruns > 0) {
    messages.Show(std::to_string(c.underruns) + " output underruns, " +
                      std::to_string(c.lostSamples) + " samples of silence played",
                  MessageIcon::Warning);
  }
}

// Decoded text on `out` as it comes; on a terminal, the meter at the end of
// the current line of stderr, taken away before more text is written.
class ListenConsole : public JobUi {
 public:
  ListenConsole(std::FILE* out, std::FILE* err, double seconds, bool showSquelch)
      : out_(out), err_(err), meter_(console::DrawsInPlace(err)), tuning_(showSquelch) {
    if (seconds > 0) {
      deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(seconds));
    }
  }
  ~ListenConsole() override { EraseMeter(); }

  void SetRange(int64_t, int64_t) override {}
  void SetPosition(int64_t) override {}
  void AppendText(const std::u16string& text) override {
    const std::string utf8 = text::Utf16ToUtf8(text);
    EraseMeter();
    std::fwrite(utf8.data(), 1, utf8.size(), out_);
    std::fflush(out_);
    if (!utf8.empty()) lastChar_ = utf8.back();
  }
  void ShowAudio(const int16_t* samples, int count) override {
    if (!meter_) return;
    tuning_.Feed(samples, count);
    const Clock::time_point now = Clock::now();
    if (now - drawn_ < std::chrono::milliseconds(200)) return;
    drawn_ = now;
    EraseMeter();
    const std::string text = "  [" + tuning_.Text() + "]";
    std::fputs(text.c_str(), err_);
    std::fflush(err_);
    shown_ = text.size();
  }
  bool KeepGoing() override { return !interrupted && (!deadline_ || Clock::now() < *deadline_); }

  char lastChar() const { return lastChar_; }

  void EraseMeter() {
    if (shown_ == 0) return;
    std::fprintf(err_, "\033[%zuD\033[K", shown_);
    std::fflush(err_);
    shown_ = 0;
  }

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool meter_;
  TuningMeter tuning_;
  std::optional<Clock::time_point> deadline_;
  Clock::time_point drawn_{};
  size_t shown_ = 0;
  char lastChar_ = '\n';
};

// Progress is not shown while sending: the device plays as it is fed.
class SendConsole : public JobUi {
 public:
  void SetRange(int64_t, int64_t) override {}
  void SetPosition(int64_t) override {}
  bool KeepGoing() override { return !interrupted; }
};

}  // namespace

int ListDevices(const LiveOptions& o, std::FILE* out, MessageSink& messages) {
  auto system = StartAudio(o, messages);
  if (!system) return kExitFailed;
  const std::vector<audio::Device> devices = system->Devices();
  if (devices.empty()) {
    messages.Show("no audio devices were found (is the sound server running?)",
                  MessageIcon::Warning);
    return kExitFailed;
  }
  size_t width = 0;
  for (const audio::Device& d : devices) width = std::max(width, d.name.size());
  for (const audio::Device& d : devices) {
    std::string marks;
    if (d.defaultInput) marks = "default input";
    if (d.defaultOutput) marks += marks.empty() ? "default output" : ", default output";
    std::fprintf(out, "%c %3d  %-*s  %-6s %6.0f Hz  in %2d  out %2d%s\n", marks.empty() ? ' ' : '*',
                 d.index, static_cast<int>(width), d.name.c_str(), d.hostApi.c_str(), d.defaultRate,
                 d.inputChannels, d.outputChannels,
                 marks.empty() ? "" : ("  (" + marks + ")").c_str());
  }
  return kExitOk;
}

int Listen(BoundModule& module, const std::string& moduleFile, const LiveOptions& o, std::FILE* out,
           std::FILE* stderrFile, MessageSink& outerMessages) {
  if (!module.HasDecoder()) {
    outerMessages.Show("the module has no decoder", MessageIcon::Warning);
    return kExitFailed;
  }
  // From the start: Ctrl-C while the device opens ends the command in order too.
  InterruptScope interrupt;
  QuietErrors messages(o, stderrFile);
  std::FILE* err = messages.err();
  auto system = StartAudio(o, messages);
  if (!system) return kExitFailed;
  const std::optional<audio::Device> device =
      ChooseDevice(*system, o, audio::Direction::Capture, messages);
  if (!device) return kExitFailed;
  std::string error;
  auto input = audio::CaptureStream::Open(*system, *device, o.channel, kSampleRate, &error);
  if (!input) {
    messages.Show(error, MessageIcon::Warning);
    return kExitFailed;
  }
  if (o.verbose) {
    std::fprintf(err, "qzbench: listening on '%s' at %.0f Hz, latency %.0f ms\n",
                 device->name.c_str(), input->deviceRate(), 1000 * input->latencySeconds());
  }

  // Text leaves at once, line by line even where stdout is a file.
  std::setvbuf(out, nullptr, _IOLBF, BUFSIZ);
  ListenConsole ui(out, err, o.seconds, WeakSquelchChosen(moduleFile));
  ListenSession session(module, *input, ui);
  bool gone = false;
  while (ui.KeepGoing()) {
    if (!session.Pump(std::chrono::milliseconds(50), &error)) {
      gone = true;
      break;
    }
  }
  session.Drain();
  ui.EraseMeter();
  if (ui.lastChar() != '\n' && isatty(fileno(out))) std::fputc('\n', out);
  std::fflush(out);
  if (gone) messages.Show(error, MessageIcon::Warning);
  ReportLosses(input->counts(), messages);
  input.reset();
  return Finished(gone ? kExitFailed : kExitOk, out);
}

int Send(BoundModule& module, const LiveOptions& o, const std::u16string& text,
         std::FILE* stderrFile, MessageSink& outerMessages) {
  if (!module.HasEncoder()) {
    outerMessages.Show("the module has no encoder", MessageIcon::Warning);
    return kExitFailed;
  }
  if (text.empty()) {
    outerMessages.Show("no text to send", MessageIcon::Warning);
    return kExitFailed;
  }
  InterruptScope interrupt;
  QuietErrors messages(o, stderrFile);
  auto system = StartAudio(o, messages);
  if (!system) return kExitFailed;
  const std::optional<audio::Device> device =
      ChooseDevice(*system, o, audio::Direction::Playback, messages);
  if (!device) return kExitFailed;
  std::string error;
  auto output = audio::PlaybackStream::Open(*system, *device, kSampleRate, &error);
  if (!output) {
    messages.Show(error, MessageIcon::Warning);
    return kExitFailed;
  }
  SendConsole ui;
  const JobResult result = RunSendJob(module, *output, text, ui, messages);
  ReportLosses(output->counts(), messages);
  output.reset();
  return Finished(result == JobResult::Done || result == JobResult::Ended ? kExitOk : kExitFailed,
                  stdout);
}

}  // namespace qz::bench
