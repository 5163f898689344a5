/*
 * Ties PortAudio's running time to the life of an AudioSystem and turns its device table into
 * Device values that a user's choice is matched against. Start hands out an object only once the
 * library runs, and the destructor shuts it down unless a stream was abandoned while closing. Find
 * takes a fresh list from Devices on each call, picks one entry, then checks that it has channels
 * for the wanted direction.
 */
#include "platform/audio/audio_system.h"

#include <portaudio.h>

#include <algorithm>
#include <cctype>

#include "platform/audio/quiet_stderr.h"
#include "platform/audio/stream_teardown.h"

namespace qz::audio {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The nine-digit limit keeps std::stoi in range: 999999999 fits a 32-bit int, while a longer run
// of digits is matched as a name.
bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() <= 9 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool Serves(const Device& d, Direction direction) {
  return direction == Direction::Capture ? d.inputChannels > 0 : d.outputChannels > 0;
}

const char* Verb(Direction direction) {
  return direction == Direction::Capture ? "capture" : "play";
}

}  // namespace

std::unique_ptr<AudioSystem> AudioSystem::Start(bool verbose, std::string* error) {
  if (!verbose) SilenceDriverMessages();
  PaError status = paNoError;
  {
    QuietStderr quiet(!verbose);
    status = Pa_Initialize();
  }
  if (status != paNoError) {
    *error = std::string("the sound library does not start: ") + Pa_GetErrorText(status);
    // With no object made, Pa_Terminate is not called; PortAudio wants it only after a successful
    // Pa_Initialize.
    return nullptr;
  }
  return std::unique_ptr<AudioSystem>(new AudioSystem(verbose));
}

bool AudioSystem::Stuck() {
  return StreamsAbandoned();
}

AudioSystem::~AudioSystem() {
  // A stream whose closing hangs holds the library: shutting it down would
  // hang too.
  if (Stuck()) return;
  QuietStderr quiet(!verbose_);
  Pa_Terminate();
}

std::vector<Device> AudioSystem::Devices() const {
  std::vector<Device> devices;
  // A negative count is an error code; the loop then does not run and the list is empty.
  const int count = Pa_GetDeviceCount();
  // Without a default device this is paNoDevice, which is negative and so equals no index below.
  const PaDeviceIndex defaultInput = Pa_GetDefaultInputDevice();
  const PaDeviceIndex defaultOutput = Pa_GetDefaultOutputDevice();
  for (int i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    // A skipped entry leaves a gap, so a device's place in the vector can differ from its index.
    if (!info) continue;
    Device d;
    d.index = i;
    d.name = info->name ? info->name : "";
    const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
    d.hostApi = api && api->name ? api->name : "";
    d.inputChannels = info->maxInputChannels;
    d.outputChannels = info->maxOutputChannels;
    d.defaultRate = info->defaultSampleRate;
    d.defaultInput = i == defaultInput;
    d.defaultOutput = i == defaultOutput;
    devices.push_back(std::move(d));
  }
  return devices;
}

std::optional<Device> AudioSystem::Find(const std::string& choice, Direction direction,
                                        std::string* error) const {
  const std::vector<Device> devices = Devices();
  const char* kind = direction == Direction::Capture ? "input" : "output";
  // Points into the local list, hence the copy on return.
  const Device* found = nullptr;
  if (choice.empty()) {
    for (const Device& d : devices) {
      if (direction == Direction::Capture ? d.defaultInput : d.defaultOutput) found = &d;
    }
    if (!found) {
      *error = std::string("no audio ") + kind + " device was found (is the sound server running?)";
      return std::nullopt;
    }
  } else if (AllDigits(choice)) {
    const int index = std::stoi(choice);
    for (const Device& d : devices) {
      if (d.index == index) found = &d;
    }
  } else {
    const std::string wanted = Lower(choice);
    // The first whole match wins, whatever its direction.
    for (const Device& d : devices) {
      if (!found && Lower(d.name) == wanted) found = &d;
    }
    // Here direction counts: "usb" finds "USB Audio" but not "My USB", and passes over devices
    // that cannot serve.
    for (const Device& d : devices) {
      if (!found && Serves(d, direction) && Lower(d.name).rfind(wanted, 0) == 0) found = &d;
    }
  }
  if (!found) {
    *error = "no audio device matches '" + choice + "'";
    return std::nullopt;
  }
  if (!Serves(*found, direction)) {
    *error = "audio device '" + found->name + "' cannot " + Verb(direction);
    return std::nullopt;
  }
  return *found;
}

}  // namespace qz::audio
