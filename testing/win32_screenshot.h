// Saves what a window shows on the screen, frame included, as a 24-bit BMP
// file, for the pictures of the windows in docs/ (scripts/wine-screenshots.sh).
#ifndef QZ_TESTING_WIN32_SCREENSHOT_H
#define QZ_TESTING_WIN32_SCREENSHOT_H

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qztest {

// Handles this thread's messages for `ms` milliseconds, waiting in between as
// a message loop does: the painting that waits gets done and reaches the screen.
inline void SettleWindows(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (ULONGLONG now; (now = GetTickCount64()) < end;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
  }
}

// True when the file was written.
inline bool SaveWindowImage(HWND window, const std::wstring& path) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  SettleWindows(300);
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = w;
  header.biHeight = h;  // bottom-up, as BMP files keep their rows
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  const DWORD stride = static_cast<DWORD>((w * 3 + 3) & ~3);
  header.biSizeImage = stride * static_cast<DWORD>(h);

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  bool ok = false;
  if (dc && bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    ok = BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != FALSE;
    GdiFlush();
    SelectObject(dc, old);
  }
  if (ok) {
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ok = out != INVALID_HANDLE_VALUE;
    if (ok) {
      DWORD written = 0;
      ok = WriteFile(out, &file, sizeof file, &written, nullptr) &&
           WriteFile(out, &header, sizeof header, &written, nullptr) &&
           WriteFile(out, bits, header.biSizeImage, &written, nullptr);
      CloseHandle(out);
    }
  }
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ok;
}

// Saves `window` as `name`.bmp in the directory QZ_SCREENSHOT_DIR names (a
// Windows path), when that is set; true when it is not set or the file was
// written.
inline bool ScreenshotIfAsked(HWND window, const std::wstring& name) {
  const char* dir = std::getenv("QZ_SCREENSHOT_DIR");
  if (!dir || !*dir) return true;
  // The directory's name is ASCII: a path under the Wine drive of the root.
  const std::string narrow(dir);
  return SaveWindowImage(window,
                         std::wstring(narrow.begin(), narrow.end()) + L"\\" + name + L".bmp");
}

}  // namespace qztest

#endif
