#include "module/interface/window_services.h"

#include "module/coding/baudot.h"
#include "module/config/read_config.h"
#include "module/interface/startup.h"

void CommitSetup(const RttySettings& values, const StoredIntWriter& write) {
  ModuleSettings() = values;
  WriteRttySettings(values, write);
  ApplySettings(ModuleDecoder(), ModuleSettings());
}

namespace {

void CurrentSettings(RttySettings* out) {
  *out = ModuleSettings();
}

int CommitToMachineStore(const RttySettings* values) {
  try {
    CReadConfig store;
    store.Create(kSettingsPath, 1);
    CommitSetup(*values, [&store](const char* name, int32_t value) {
      return store.WriteProfileInt(kSettingsSection, name, value) != 0;
    });
    return 1;
  } catch (...) {
    return 0;
  }
}

constexpr QzWindowServices kServices{kWindowsLinkVersion, CurrentSettings, CommitToMachineStore,
                                     ToggleRxShift};

}  // namespace

const QzWindowServices& ModuleWindowServices() {
  return kServices;
}
