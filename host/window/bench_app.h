// CBenchApp: the window side of the program. It opens the main dialog and
// runs it modally; the program ends when the dialog closes.
#ifndef QZ_HOST_BENCH_APP_H
#define QZ_HOST_BENCH_APP_H

namespace qz::bench {

// Whether a window can be opened at all: a Qt platform chosen explicitly
// (QT_QPA_PLATFORM), or an X11 or Wayland display to connect to.
bool DisplayAvailable();

class CBenchApp {
 public:
  // Runs the main dialog in the current directory. Without a display, says
  // so in one line on stderr (pointing to the command line) and returns 1
  // instead of letting the GUI abort.
  int Run(int argc, char** argv);
};

}  // namespace qz::bench

#endif
