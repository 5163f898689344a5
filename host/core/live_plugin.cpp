// qzbench-live.plugin: the live-audio commands for the Linux qzbench.
#include "host/core/live_plugin.h"

extern "C" __attribute__((visibility("default"))) const qz::bench::LiveCommands*
QzBenchLiveCommands() {
  static const qz::bench::LiveCommands kCommands = {qz::bench::ListDevices, qz::bench::Listen,
                                                    qz::bench::Send};
  return &kCommands;
}
