// The windows library's entry: the module's setup dialog and toolbar, served
// to QZ_RTTY.so, which loads this library on first use. All module state
// stays in QZ_RTTY.so and is reached through its services.
#include <QApplication>

#include "module/interface/qzmode.h"
#include "module/interface/windows_link.h"
#include "module/ui/setup_dialog.h"
#include "module/ui/setup_runner.h"
#include "module/ui/toolbar.h"

namespace {

const QzWindowServices* g_services = nullptr;

int RunSetupWindow(void* parent) {
  // Only a widget application can show the dialog.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 2;
  try {
    return RunSetup(static_cast<QWidget*>(parent), *g_services,
                    [](CSetup& dialog) { return dialog.exec(); });
  } catch (...) {
    return 2;
  }
}

void* MakeToolbarWindow(void* parent, unsigned style, unsigned id) {
  return MakeToolbar(static_cast<QWidget*>(parent), style, id);
}

constexpr QzWindowFunctions kFunctions{kWindowsLinkVersion, RunSetupWindow, MakeToolbarWindow};

}  // namespace

extern "C" QZ_EXPORT const QzWindowFunctions* QZWindowsEntry(const QzWindowServices* services) {
  if (!services || services->version != kWindowsLinkVersion) return nullptr;
  g_services = services;
  return &kFunctions;
}
