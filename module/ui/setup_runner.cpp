#include "module/ui/setup_runner.h"

#include <QApplication>

#include "module/ui/setup_dialog.h"

int RunSetup(QWidget* parent, const QzWindowServices& services, const SetupRun& run) {
  if (!parent) parent = QApplication::activeWindow();
  CSetup dialog(parent, services.toggleRxShift);
  RttySettings current;
  services.currentSettings(&current);
  dialog.SetValues(current);
  if (run(dialog) != qz::ui::kIdOk) return 2;
  const RttySettings confirmed = dialog.Values();
  return services.commitSettings(&confirmed) == 1 ? 1 : 2;
}
