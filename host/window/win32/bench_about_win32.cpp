#include "host/window/win32/bench_about_win32.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/window/bench_templates.h"
#include "platform/ui/win32/win32_dialog.h"

namespace qz::bench {
namespace {

// The name of the program's picture in the About template.
constexpr const char* kProgramImage = "128";

// Draws the picture into `dc`, whose bitmap is `size` pixels square.
void DrawProgramPicture(HDC dc, int size) {
  RECT all{0, 0, size, size};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  const double s = size;
  HBRUSH tile = CreateSolidBrush(RGB(22, 52, 96));
  HGDIOBJ oldBrush = SelectObject(dc, tile);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  const int corner = std::max(2, static_cast<int>(s * 0.36));
  RoundRect(dc, 0, 0, size + 1, size + 1, corner, corner);

  // Mark, space, mark: a slower tone, then a faster one, then the slower
  // again, the phase continuous across the changes as the transmitter keys.
  const int steps = std::max(32, size * 2);
  std::vector<POINT> wave;
  double phase = 0;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const double cycles = t < 1.0 / 3 || t > 2.0 / 3 ? 4.5 : 7.5;
    if (i > 0) phase += 2 * std::numbers::pi * cycles / steps;
    wave.push_back({static_cast<LONG>(std::lround(s * 0.1 + s * 0.8 * t)),
                    static_cast<LONG>(std::lround(s * 0.5 - s * 0.22 * std::sin(phase)))});
  }
  HPEN wavePen = CreatePen(PS_SOLID, std::max(1, size / 16), RGB(255, 196, 64));
  SelectObject(dc, wavePen);
  Polyline(dc, wave.data(), static_cast<int>(wave.size()));
  // A baseline, like a paper tape's feed line.
  HPEN linePen = CreatePen(PS_SOLID, std::max(1, size / 32), RGB(140, 180, 230));
  SelectObject(dc, linePen);
  const int base = static_cast<int>(std::lround(s * 0.84));
  MoveToEx(dc, static_cast<int>(std::lround(s * 0.1)), base, nullptr);
  LineTo(dc, static_cast<int>(std::lround(s * 0.9)), base);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(linePen);
  DeleteObject(wavePen);
  DeleteObject(tile);
}

}  // namespace

HBITMAP ProgramBitmap(int size) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  ReleaseDC(nullptr, screen);
  if (!dc || !bitmap) {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  DrawProgramPicture(dc, size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

HICON ProgramIconWin32(int size) {
  HBITMAP colour = ProgramBitmap(size);
  if (!colour) return nullptr;
  // An all-zero mask: every pixel of the picture is shown.
  std::vector<BYTE> zeros(static_cast<size_t>((size + 15) / 16 * 2 * size), 0);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, zeros.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  DeleteObject(colour);
  if (mask) DeleteObject(mask);
  return icon;
}

INT_PTR ShowBenchAbout(HWND parent) {
  ui::win32::Win32Hooks hooks;
  hooks.image = [](const std::string& name) {
    return name == kProgramImage ? ProgramBitmap(32) : nullptr;
  };
  ui::win32::Win32Dialog about(BenchAboutTemplate(), hooks);
  return about.RunModal(parent);
}

}  // namespace qz::bench
