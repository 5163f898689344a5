// qzbench: the test bench for mode modules. Without arguments it opens its
// window; with a command it runs the same jobs on the command line, without
// starting any GUI.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "host/bench_app.h"
#include "host/command_line.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    // Narrow module text is converted in the user's locale.
    std::setlocale(LC_ALL, "");
    return qz::bench::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), stdin, stdout,
                                     stderr);
  }
  return qz::bench::CBenchApp().Run(argc, argv);
}
