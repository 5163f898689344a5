// The window is a program of its own, qzbench-window beside qzbench, so that
// the command line starts without loading any GUI library.
#ifndef QZ_HOST_WINDOW_PROGRAM_H
#define QZ_HOST_WINDOW_PROGRAM_H

#include <cstdio>
#include <string>

namespace qz::bench {

inline constexpr const char* kWindowProgramName = "qzbench-window";

// The window program in the directory of the running executable; empty when
// that directory cannot be found, with errno set.
std::string WindowProgramPath();

// Replaces this process with the window program, handing `argv` on as it is.
// Returns only when that fails, after saying why in one line on `err`; the
// result is then the exit status.
int RunWindowProgram(char** argv, std::FILE* err);

}  // namespace qz::bench

#endif
