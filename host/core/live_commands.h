// The command line's live-audio commands: devices, listen and send.
#ifndef QZ_HOST_LIVE_COMMANDS_H
#define QZ_HOST_LIVE_COMMANDS_H

#include <cstdio>
#include <string>

#include "host/core/bound_module.h"
#include "host/core/messages.h"

namespace qz::bench {

struct LiveOptions {
  std::string device;    // name or index; empty: the stored choice, else the default
  double seconds = 0;    // listen: stop after this long; 0: until interrupted
  int channel = 0;       // listen: the input channel, 0 the first
  bool verbose = false;  // let the sound drivers' messages through
};

// Lists the sound devices on `out`; exit status.
int ListDevices(const LiveOptions& options, std::FILE* out, MessageSink& messages);

// Decodes the input device's audio live onto `out` until Ctrl-C, the end of
// options.seconds, or the device going away (exit status 1). `moduleFile`,
// the bound library's file name, tells whether the meter shows the
// weak-signal decoder's squelch (weak_squelch_setting.h).
int Listen(BoundModule& module, const std::string& moduleFile, const LiveOptions& options,
           std::FILE* out, std::FILE* err, MessageSink& messages);

// Plays the signal of `text` on the output device; returns when it has been
// played.
int Send(BoundModule& module, const LiveOptions& options, const std::u16string& text,
         std::FILE* err, MessageSink& messages);

}  // namespace qz::bench

#endif
