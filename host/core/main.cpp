// qzbench: the test bench for mode modules. With a command it runs the jobs
// on the command line and never loads a GUI library; without arguments it
// becomes the window program (qzbench-window beside it).
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "host/core/command_line.h"
#include "host/core/window_program.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    // Narrow module text is converted in the user's locale.
    std::setlocale(LC_ALL, "");
    return qz::bench::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), stdin, stdout,
                                     stderr);
  }
  return qz::bench::RunWindowProgram(argv, stderr);
}
