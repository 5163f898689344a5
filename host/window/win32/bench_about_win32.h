// The bench's About box and its program icon on Windows.
#ifndef QZ_HOST_WINDOW_WIN32_BENCH_ABOUT_WIN32_H
#define QZ_HOST_WINDOW_WIN32_BENCH_ABOUT_WIN32_H

#include <windows.h>

namespace qz::bench {

// The program's picture, `size` pixels square: a dark tile with a two-tone
// keyed wave across it. The caller owns it.
HBITMAP ProgramBitmap(int size);
// The same picture as an icon; the caller owns it.
HICON ProgramIconWin32(int size);

// Shows the About box modally over `parent`; -1 when it could not be shown.
INT_PTR ShowBenchAbout(HWND parent);

}  // namespace qz::bench

#endif
