#include "module/ui/win32/hyperlink_win32.h"

#include <shellapi.h>

#include <string>

#include "module/ui/about_template.h"

namespace {

constexpr const wchar_t* kClassName = L"Hyperlink";
constexpr const wchar_t* kStateProperty = L"QzHyperlink";

// What the link adds to its window: its font and the procedure it replaced.
struct LinkState {
  HFONT font = nullptr;
  WNDPROC previous = nullptr;
};

// Arial, 14 units high, underlined; every other attribute left at zero.
HFONT MakeLinkFont() {
  LOGFONTW f{};
  f.lfHeight = 14;
  f.lfUnderline = TRUE;
  wcscpy_s(f.lfFaceName, L"Arial");
  return CreateFontIndirectW(&f);
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void Paint(HWND window, const LinkState& state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  const std::wstring text = WindowText(window);
  RECT client;
  GetClientRect(window, &client);
  HGDIOBJ oldFont = state.font ? SelectObject(dc, state.font) : nullptr;
  // The system colours are read at every repaint, so they follow a theme change.
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, OPAQUE);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, DT_CENTER | DT_TOP);
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(window, &ps);
}

LRESULT CALLBACK LinkProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = static_cast<LinkState*>(GetPropW(window, kStateProperty));
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  const WNDPROC previous = state->previous;
  switch (message) {
    case WM_PAINT:
      Paint(window, *state);
      return 0;
    case WM_LBUTTONDOWN: {
      // Exactly the window text, whatever it is; the shell's answer is not
      // examined. The class is double-click aware, so the second press of a
      // double-click arrives as WM_LBUTTONDBLCLK and opens nothing again.
      const std::wstring text = WindowText(window);
      ShellExecuteW(GetDesktopWindow(), L"open", text.c_str(), L"", nullptr, SW_SHOWNORMAL);
      break;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropW(window, kStateProperty);
      if (state->font) DeleteObject(state->font);
      delete state;
      break;
    default:
      break;
  }
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace

bool RegisterHyperlinkClass(HINSTANCE instance) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  if (GetClassInfoExW(instance, kClassName, &info)) return true;
  info = {};
  info.cbSize = sizeof info;
  info.style = CS_DBLCLKS;
  info.lpfnWndProc = DefWindowProcW;
  info.hInstance = instance;
  // IDC_HAND is an integer resource, the same under either character set.
  info.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
  info.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  info.lpszClassName = kClassName;
  return RegisterClassExW(&info) != 0;
}

void AttachHyperlink(HWND window) {
  if (!window || GetPropW(window, kStateProperty)) return;
  auto* state = new LinkState;
  state->font = MakeLinkFont();
  SetPropW(window, kStateProperty, state);
  state->previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LinkProcedure)));
}
