#include "module/ui/win32/toolbar_win32.h"

#include <commctrl.h>

#include "module/interface/qzmode.h"

// The toolbar is a stock control with no code of the module's in it (no
// subclass, no window procedure of ours): the host keeps it while the module
// may be unloaded.
namespace {

constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 15;

void Fill(HDC dc, int x, int y, int w, int h, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r{x, y, x + w, y + h};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The button's picture: a tilted "A/1" of a letters/figures swap, on the
// button face (light grey, which the toolbar shows as it is).
HBITMAP ButtonImage() {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP image = CreateCompatibleBitmap(screen, kButtonWidth, kButtonHeight);
  ReleaseDC(nullptr, screen);
  if (!dc || !image) {
    if (dc) DeleteDC(dc);
    if (image) DeleteObject(image);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, image);
  Fill(dc, 0, 0, kButtonWidth, kButtonHeight, GetSysColor(COLOR_BTNFACE));
  HPEN frame = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
  HGDIOBJ oldPen = SelectObject(dc, frame);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 0, 0, kButtonWidth, kButtonHeight);
  HPEN stroke = CreatePen(PS_SOLID, 2, RGB(128, 0, 0));
  SelectObject(dc, stroke);
  MoveToEx(dc, 3, kButtonHeight - 4, nullptr);
  LineTo(dc, kButtonWidth - 4, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(frame);
  DeleteObject(stroke);
  Fill(dc, 2, 2, 4, 4, RGB(0, 128, 0));
  Fill(dc, kButtonWidth - 6, kButtonHeight - 6, 4, 4, RGB(0, 0, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  return image;
}

}  // namespace

HWND MakeToolbarWin32(HWND parent, unsigned style, unsigned id) {
  if (!parent) return nullptr;
  HBITMAP image = ButtonImage();
  if (!image) return nullptr;
  TBBUTTON button{};
  button.iBitmap = 0;
  button.idCommand = static_cast<int>(QZ_TOOLBAR_COMMAND);
  button.fsState = TBSTATE_ENABLED;
  button.fsStyle = BTNS_BUTTON;
  // The bitmap goes into the toolbar's own image list; the handle passed is
  // the toolbar's to keep for as long as the toolbar lives.
  HWND toolbar = CreateToolbarEx(parent, WS_CHILD | WS_VISIBLE | style, id, 1, nullptr,
                                 reinterpret_cast<UINT_PTR>(image), &button, 1, kButtonWidth,
                                 kButtonHeight, kButtonWidth, kButtonHeight, sizeof(TBBUTTON));
  if (!toolbar) DeleteObject(image);
  return toolbar;
}
