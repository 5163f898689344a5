// Sound devices: the sound library started for as long as an AudioSystem
// lives, the devices it offers, and streams of 16-bit mono samples at the
// caller's rate, converted to and from the rate each device runs at.
#ifndef QZ_PLATFORM_AUDIO_AUDIO_SYSTEM_H
#define QZ_PLATFORM_AUDIO_AUDIO_SYSTEM_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::audio {

struct Device {
  int index = -1;
  std::string name;
  std::string hostApi;
  int inputChannels = 0;
  int outputChannels = 0;
  double defaultRate = 0;
  bool defaultInput = false;
  bool defaultOutput = false;
};

enum class Direction { Capture, Playback };

// What a stream lost: overruns (capture: audio the program did not take in
// time) and underruns (playback: the device ran dry), each with the samples
// it cost at the device's rate when known.
struct StreamCounts {
  int64_t overruns = 0;
  int64_t underruns = 0;
  int64_t lostSamples = 0;
};

class AudioSystem {
 public:
  // Starts the sound library. Its probing messages (from the sound drivers)
  // reach stderr only when `verbose`. Null, with *error set, on failure.
  static std::unique_ptr<AudioSystem> Start(bool verbose, std::string* error);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  std::vector<Device> Devices() const;

  // The device `choice` names for `direction`: empty for the default device,
  // a number for that index, else a name, matched whole before it is matched
  // as a beginning, case ignored. None, with *error set, when no device
  // matches or the one that does cannot capture or play.
  std::optional<Device> Find(const std::string& choice, Direction direction,
                             std::string* error) const;

  bool verbose() const { return verbose_; }

  // True once a stream of a device that died could not be closed: the sound
  // library is stuck in it (and may go on printing), so the program should
  // end without shutting the library down.
  static bool Stuck();

 private:
  explicit AudioSystem(bool verbose) : verbose_(verbose) {}
  bool verbose_;
};

// Audio from one channel of an input device.
class CaptureStream {
 public:
  // Opens and starts `device` at a rate it supports, taking channel
  // `channel` (0 is the first). Null, with *error set, on failure.
  static std::unique_ptr<CaptureStream> Open(AudioSystem& system, const Device& device, int channel,
                                             double rate, std::string* error);
  virtual ~CaptureStream() = default;

  enum class Status { Ok, Gone };
  // Takes up to `capacity` samples at the stream's rate into `samples`,
  // waiting up to `wait` for the first of them; *count is how many came
  // (none when the wait ran out). Gone, with *error set, when the device
  // stopped delivering: it failed, went away or stayed silent for seconds.
  virtual Status Read(int16_t* samples, int capacity, int* count, std::chrono::milliseconds wait,
                      std::string* error) = 0;
  virtual StreamCounts counts() const = 0;
  virtual double deviceRate() const = 0;
  // The delay from the air to Read, as the sound library estimates it.
  virtual double latencySeconds() const = 0;
};

// Audio to every channel of an output device.
class PlaybackStream {
 public:
  static std::unique_ptr<PlaybackStream> Open(AudioSystem& system, const Device& device,
                                              double rate, std::string* error);
  virtual ~PlaybackStream() = default;

  // Queues `count` samples at the stream's rate, waiting while the queue is
  // full; starts the device with the first samples. False, with *error set,
  // when the device stopped taking samples.
  virtual bool Write(const int16_t* samples, int count, std::string* error) = 0;
  // Returns once the last queued sample has been played; false, with
  // *error set, when the device stopped first.
  virtual bool Finish(std::string* error) = 0;
  virtual StreamCounts counts() const = 0;
  virtual double deviceRate() const = 0;
};

}  // namespace qz::audio

#endif
