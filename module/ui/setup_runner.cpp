/*
 * Builds the Qt setup dialog as a local and lets RunSetupForm drive its form through the caller's
 * run.
 */
#include "module/ui/setup_runner.h"

#include <QApplication>

#include "module/ui/setup_dialog.h"

int RunSetup(QWidget* parent, const QzWindowServices& services, const SetupRun& run) {
  if (!parent) parent = QApplication::activeWindow();
  CSetup dialog(parent, services.toggleRxShift);
  return RunSetupForm(dialog.Form(), services, [&] { return run(dialog); });
}
