// qzbench: the test bench for mode modules. With a command it runs the jobs
// on the command line and never loads a GUI library; without arguments it
// becomes the window program (qzbench-window beside it; on Windows the
// window linked into qzbench.exe).
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// clang-format off: shellapi.h needs windows.h first.
#include <shellapi.h>
// clang-format on

#include "platform/win32/win32_text.h"
#endif

#include "host/core/command_line.h"
#include "host/core/window_program.h"
#include "platform/console/console.h"

namespace {

// The arguments after the program name, as UTF-8. On Windows they come from
// the wide command line, since argv holds them in the ANSI code page.
std::vector<std::string> Arguments(int argc, char** argv) {
#if defined(_WIN32)
  (void)argv;
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv + 1, argv + argc);
  for (int i = 1; i < count; ++i) args.push_back(qz::win32::Narrow(wide[i]));
  LocalFree(wide);
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    // Narrow module text is converted in the user's locale.
    std::setlocale(LC_ALL, "");
    qz::console::UseUtf8Output();
    return qz::bench::RunCommandLine(Arguments(argc, argv), stdin, stdout, stderr);
  }
  return qz::bench::RunWindowProgram(argv, stderr);
}
