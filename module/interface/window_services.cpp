/*
 * Adapts the module's single state to plain function pointers, gathered in one constant table that
 * callers can keep by address.
 */
#include "module/interface/window_services.h"

#include "module/interface/module_state.h"
#include "module/interface/settings_store.h"

namespace {

void CurrentSettings(RttySettings* out) {
  *out = TheModule().Settings();
}

int CommitToMachineStore(const RttySettings* values) {
  // The table promises not to throw, so an exception from the store or the commit becomes 0.
  try {
    SettingsStore store;
    TheModule().Commit(*values, store.Writer());
    return 1;
  } catch (...) {
    return 0;
  }
}

void ToggleRxShift() {
  TheModule().ToggleRxShift();
}

constexpr QzWindowServices kServices{kWindowsLinkVersion, CurrentSettings, CommitToMachineStore,
                                     ToggleRxShift};

}  // namespace

const QzWindowServices& ModuleWindowServices() {
  return kServices;
}
