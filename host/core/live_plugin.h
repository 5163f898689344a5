// The live-audio commands as the Linux qzbench loads them: from a library
// beside the program, only when a live command runs, so that encoding and
// decoding files never load the sound and FFT libraries (PortAudio, ALSA,
// soxr, FFTW and what they pull in), which cost more start-up time than the
// rest of the program.
#ifndef QZ_HOST_LIVE_PLUGIN_H
#define QZ_HOST_LIVE_PLUGIN_H

#include "host/core/live_commands.h"

namespace qz::bench {

// Its file name, beside qzbench; not ending in ".so", so that module
// discovery in that directory never takes it for a mode module.
inline constexpr const char* kLivePluginName = "qzbench-live.plugin";
inline constexpr const char* kLivePluginEntry = "QzBenchLiveCommands";

// The commands of live_commands.h, in the library.
struct LiveCommands {
  int (*listDevices)(const LiveOptions&, std::FILE*, MessageSink&);
  int (*listen)(BoundModule&, const std::string&, const LiveOptions&, std::FILE*, std::FILE*,
                MessageSink&);
  int (*send)(BoundModule&, const LiveOptions&, const std::u16string&, std::FILE*, MessageSink&);
};

// The type of the library's one export, kLivePluginEntry.
using LiveCommandsEntry = const LiveCommands* (*)();

}  // namespace qz::bench

#endif
