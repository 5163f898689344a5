/*
 * Opens the main dialog once a display setting is found; the exit status is 1 without one and 0
 * however the dialog ends.
 */
#include "host/window/bench_app.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "host/window/bench_dialog.h"
#include "host/core/bench_strings.h"
#include "host/window/program_icon.h"
#include "host/window/window_messages.h"

namespace qz::bench {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as unset.
  return value && *value;
}

}  // namespace

bool DisplayAvailable() {
  return Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

int CBenchApp::Run(int argc, char** argv) {
  if (!DisplayAvailable()) {
    std::fputs(
        "qzbench: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
        "the command line works without one, see: qzbench --help\n",
        stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kProgramName));
  QApplication::setWindowIcon(ProgramIcon());

  // The dialog keeps a reference to messages, which must therefore be declared first to outlive
  // it.
  MessageBoxes messages;
  CBenchDlg dialog(".", messages);
  // Initialise can already show a message, so the owner is set before it.
  messages.SetOwner(&dialog);
  // No module: message 102 has been shown and the program ends, storing nothing.
  if (!dialog.Initialise()) return 0;
  dialog.exec();
  return 0;
}

}  // namespace qz::bench
