// On Windows the bar and meter are drawn only on a console that takes the
// cursor and erase sequences, never into a pipe, a file or NUL (which the C
// library's isatty calls a terminal); the console shows UTF-8 text.
#include <windows.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "platform/console/console.h"

namespace qz::console {
namespace {

TEST(DrawsInPlaceWin32, NotIntoAPipeAFileOrNul) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  std::FILE* pipe = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(write), 0), "w");
  std::FILE* file = std::tmpfile();
  std::FILE* nul = std::fopen("NUL", "w");
  ASSERT_TRUE(pipe && file && nul);
  EXPECT_NE(_isatty(_fileno(nul)), 0);  // why isatty is not enough

  EXPECT_FALSE(DrawsInPlace(pipe));
  EXPECT_FALSE(DrawsInPlace(file));
  EXPECT_FALSE(DrawsInPlace(nul));

  for (std::FILE* f : {pipe, file, nul}) std::fclose(f);
  CloseHandle(read);
}

TEST(DrawsInPlaceWin32, OnAConsoleTurnsOnItsSequences) {
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  // Read access too, as a console handed to a program has: its mode is read.
  HANDLE handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  std::FILE* console = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0), "w");
  ASSERT_TRUE(console);
  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(handle, &mode));
  ASSERT_TRUE(SetConsoleMode(handle, mode & ~DWORD{ENABLE_VIRTUAL_TERMINAL_PROCESSING}));

  EXPECT_TRUE(DrawsInPlace(console));
  ASSERT_TRUE(GetConsoleMode(handle, &mode));
  EXPECT_TRUE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);

  SetConsoleOutputCP(437);
  UseUtf8Output();
  EXPECT_EQ(GetConsoleOutputCP(), UINT{CP_UTF8});
  std::fclose(console);
}

}  // namespace
}  // namespace qz::console
