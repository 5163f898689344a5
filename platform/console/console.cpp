#include "platform/console/console.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include <cstdlib>
#else
#include <unistd.h>
#endif

namespace qz::console {

#if defined(_WIN32)

namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
constexpr DWORD ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;
#endif

// The console's state as the program found it, put back at exit: the console
// outlives the program and belongs to the shell that started it.
HANDLE g_modeHandle = INVALID_HANDLE_VALUE;
DWORD g_mode = 0;
UINT g_codePage = 0;

void Restore() {
  if (g_modeHandle != INVALID_HANDLE_VALUE) SetConsoleMode(g_modeHandle, g_mode);
  if (g_codePage != 0) SetConsoleOutputCP(g_codePage);
}

void RestoreAtExit() {
  static const bool registered = std::atexit(Restore) == 0;
  (void)registered;
}

}  // namespace

bool DrawsInPlace(std::FILE* stream) {
  const intptr_t os = _get_osfhandle(_fileno(stream));
  if (os == -1) return false;
  const auto handle = reinterpret_cast<HANDLE>(os);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return false;  // a file, a pipe or the NUL device
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  if (!SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  if (g_modeHandle == INVALID_HANDLE_VALUE) {
    g_modeHandle = handle;
    g_mode = mode;
    RestoreAtExit();
  }
  return true;
}

void UseUtf8Output() {
  const UINT current = GetConsoleOutputCP();  // 0 without a console
  if (current == 0 || current == CP_UTF8) return;
  if (!SetConsoleOutputCP(CP_UTF8)) return;
  if (g_codePage == 0) {
    g_codePage = current;
    RestoreAtExit();
  }
}

#else

bool DrawsInPlace(std::FILE* stream) {
  return isatty(fileno(stream)) != 0;
}

void UseUtf8Output() {}

#endif

}  // namespace qz::console
