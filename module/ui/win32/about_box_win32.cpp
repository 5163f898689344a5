/*
 * Draws the logo into a bitmap with GDI and shows the About box from its template. ShowRttyAbout
 * supplies two hooks that fill in what the template only names: the logo picture and the link's
 * behaviour.
 */
#include "module/ui/win32/about_box_win32.h"

#include "module/ui/about_template.h"
#include "module/ui/win32/hyperlink_win32.h"
#include "platform/ui/win32/win32_dialog.h"

HBITMAP KorvalinLogoBitmap() {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC because a fresh memory DC is monochrome and would give a bitmap
  // without colour.
  HBITMAP logo = CreateCompatibleBitmap(screen, kLogoWidth, kLogoHeight);
  ReleaseDC(nullptr, screen);
  if (!dc || !logo) {
    if (dc) DeleteDC(dc);
    if (logo) DeleteObject(logo);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, logo);
  RECT all{0, 0, kLogoWidth, kLogoHeight};
  HBRUSH navy = CreateSolidBrush(RGB(0, 0, 128));
  FillRect(dc, &all, navy);
  DeleteObject(navy);
  // A band of light across the lower edge, teal fading into the navy.
  constexpr int kBand = 6;
  for (int x = 0; x < kLogoWidth; ++x) {
    // Green falls from 128 at the left edge to 0 at the right, where the column equals the navy
    // background.
    const int green = 128 * (kLogoWidth - 1 - x) / (kLogoWidth - 1);
    HBRUSH column = CreateSolidBrush(RGB(0, green, 128));
    RECT r{x, kLogoHeight - kBand, x + 1, kLogoHeight};
    FillRect(dc, &r, column);
    DeleteObject(column);
  }
  LOGFONTW f{};
  f.lfHeight = -28;
  f.lfWeight = FW_BOLD;
  f.lfItalic = TRUE;
  f.lfQuality = ANTIALIASED_QUALITY;
  wcscpy_s(f.lfFaceName, L"Arial");
  HFONT font = CreateFontIndirectW(&f);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextCharacterExtra(dc, 2);
  SetTextColor(dc, RGB(255, 255, 0));
  SetBkMode(dc, TRANSPARENT);
  RECT text{0, 0, kLogoWidth, kLogoHeight - kBand};
  DrawTextW(dc, L"Korvalin", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  // The logo must leave the DC before it is handed to the caller, and each font must be deselected
  // before deletion.
  SelectObject(dc, old);
  DeleteDC(dc);
  return logo;
}

INT_PTR ShowRttyAbout(HWND parent, HINSTANCE instance) {
  // The template names the link's class: it must exist before the box does.
  if (!RegisterHyperlinkClass(instance)) return -1;
  qz::ui::win32::Win32Hooks hooks;
  hooks.image = [](const std::string& name) {
    return name == kLogoImage ? KorvalinLogoBitmap() : nullptr;
  };
  hooks.custom = [](HWND control, const qz::ui::ControlTemplate& c) {
    // The link's class has only the default procedure, so without this call the control would
    // neither paint its text nor react to a press.
    if (c.className == kHyperlinkClassName) AttachHyperlink(control);
  };
  qz::ui::win32::Win32Dialog about(AboutTemplate(), hooks);
  return about.RunModal(parent, instance);
}
