// qzbench: the test bench for mode modules. Without arguments it opens its
// window; with a command it runs the same jobs on the command line without
// starting any GUI.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "host/command_line.h"

int main(int argc, char** argv) {
  // Narrow module text is converted in the user's locale.
  std::setlocale(LC_ALL, "");
  if (argc > 1) {
    return qz::bench::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), stdin, stdout,
                                     stderr);
  }
  std::fputs("qzbench: the window is not available yet; see qzbench --help\n", stderr);
  return qz::bench::kExitUsage;
}
