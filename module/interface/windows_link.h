// The link between QZ_RTTY.so and its windows library, QZ_RTTY.windows.
//
// The module itself links no Qt, so that a host that only encodes and decodes
// pays nothing for windows. Its setup dialog and toolbar live in a companion
// shared library beside it, loaded on first use. The companion keeps no module
// state: it reaches the settings and the receiver only through the services
// the module hands it, and hands back the functions the two window exports
// forward to. Both files are built from one tree; the version tells a stale
// companion from a matching one.
#ifndef QZ_INTERFACE_WINDOWS_LINK_H
#define QZ_INTERFACE_WINDOWS_LINK_H

#include <cstdint>

#include "module/interface/settings.h"

// Raised whenever either table or RttySettings changes shape.
inline constexpr uint32_t kWindowsLinkVersion = 1;

// The companion's file name, in the directory the module was loaded from. It
// does not end in ".so": hosts list *.so to find modules, and must not take
// the companion for one.
inline constexpr const char* kWindowsLibraryFile = "QZ_RTTY.windows";

// The companion's one export.
inline constexpr const char* kWindowsEntryName = "QZWindowsEntry";

// What the module does for its windows. None of these throws.
struct QzWindowServices {
  uint32_t version;
  // Copies the module's current settings to `out`.
  void (*currentSettings)(RttySettings* out);
  // Stores `values` in the machine-wide store and applies them to the running
  // receiver and the transmitter; returns 1, or 0 when applying failed.
  int (*commitSettings)(const RttySettings* values);
  // Flips the receive letters/figures shift.
  void (*toggleRxShift)();
};

// What the companion does for the module: the two window exports, with their
// meaning and results. None of these throws.
struct QzWindowFunctions {
  uint32_t version;
  int (*runSetup)(void* parent);
  void* (*makeToolbar)(void* parent, unsigned style, unsigned id);
};

// The entry: keeps `services` (which outlive the companion) and returns the
// companion's functions, or null when it cannot serve this version.
extern "C" {
using QzWindowsEntryFn = const QzWindowFunctions* (*)(const QzWindowServices* services);
}

#endif
