#include "module/ui/setup_runner.h"

#include <QApplication>

#include "module/config/read_config.h"
#include "module/interface/qzmode.h"
#include "module/interface/startup.h"
#include "module/ui/setup_dialog.h"

void CommitSetup(const RttySettings& values, const StoredIntWriter& write) {
  ModuleSettings() = values;
  WriteRttySettings(values, write);
  ApplySettings(ModuleDecoder(), ModuleSettings());
}

int RunSetup(QWidget* parent, const SetupRun& run) {
  if (!parent) parent = QApplication::activeWindow();
  CSetup dialog(parent);
  dialog.SetValues(ModuleSettings());
  if (run(dialog) != qz::ui::kIdOk) return 2;
  CReadConfig store;
  store.Create(kSettingsPath, 1);
  CommitSetup(dialog.Values(), [&store](const char* name, int32_t value) {
    return store.WriteProfileInt(kSettingsSection, name, value) != 0;
  });
  return 1;
}

extern "C" QZ_EXPORT int QZ_CALL InvokeQZSetup(void* parent) {
  // Without an application object no window can be shown.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 2;
  try {
    return RunSetup(static_cast<QWidget*>(parent), [](CSetup& dialog) { return dialog.exec(); });
  } catch (...) {
    return 2;
  }
}
