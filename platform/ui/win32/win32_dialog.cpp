/*
 * Runs a DialogTemplate as a native modal dialog. RunModal turns the template into the word stream
 * the dialog manager reads and passes the object along with it; Procedure ties that object to the
 * window at WM_INITDIALOG and forwards later messages to it. Notifications that count as commands
 * go to the installed handler, or to DefaultCommand without one. The window handle is set from
 * WM_INITDIALOG until WM_NCDESTROY, and outside that span the control accessors do nothing or
 * return an empty value.
 */
#include "platform/ui/win32/win32_dialog.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <utility>

namespace qz::ui::win32 {
namespace {

// An extended template starts with these two words. The signature in the second place is what
// tells the dialog manager to read the extended layout and not the older one.
constexpr WORD kTemplateVersion = 1;
constexpr WORD kExtendedSignature = 0xFFFF;

// Low word first, which is how a DWORD lies in memory here. It adds no padding, so alignment is up
// to the caller.
void Put(std::vector<WORD>& out, DWORD value) {
  out.push_back(LOWORD(value));
  out.push_back(HIWORD(value));
}

// Coordinates are signed 16-bit values: -1 is stored as 0xFFFF, and anything outside -32768 to
// 32767 loses its upper bits.
void PutShort(std::vector<WORD>& out, int value) {
  out.push_back(static_cast<WORD>(static_cast<short>(value)));
}

// The closing zero is part of the format, so an empty text still takes one word.
void PutText(std::vector<WORD>& out, const std::wstring& text) {
  for (wchar_t c : text) out.push_back(static_cast<WORD>(c));
  out.push_back(0);
}

// Control records must start on a DWORD boundary, counted from the start of the template. With 33
// words written, one zero is added and the record begins at word 34.
void AlignToDword(std::vector<WORD>& out) {
  if (out.size() % 2 != 0) out.push_back(0);
}

// DS_SETFONT promises the font fields that BuildDialogTemplate writes after the caption; dropping
// one without the other would make the dialog manager misread what follows. DS_CENTER is why the
// position can be left at 0, 0.
DWORD DialogStyle(const DialogTemplate& t) {
  DWORD style =
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS | DS_CENTER;
  if (t.style & kMinimizeBox) style |= WS_MINIMIZEBOX;
  return style;
}

// Whether a Custom control's window class exists, in `instance` or system-wide:
// a template naming an unknown class would make the whole dialog fail.
bool ClassExists(const std::wstring& name, HINSTANCE instance) {
  WNDCLASSEXW info{};
  // GetClassInfoExW needs the structure size filled in beforehand.
  info.cbSize = sizeof info;
  return GetClassInfoExW(instance, name.c_str(), &info) ||
         GetClassInfoExW(nullptr, name.c_str(), &info);
}

// A picture without an id of its own still has to be found to be given its
// image: it gets one from a range the templates do not use.
constexpr int kPictureIdBase = 0x7F00;

// The index is the control's place in the full template, not among the controls that were kept.
// BuildDialogTemplate and Initialise must both pass that index to arrive at the same id: a picture
// at index 16 gets 0x7F10.
DWORD WindowId(const ControlTemplate& c, size_t index) {
  if (c.kind == ControlKind::Picture && c.id == kNoId) {
    return static_cast<DWORD>(kPictureIdBase + static_cast<int>(index));
  }
  return static_cast<DWORD>(c.id);
}

}  // namespace

// The first conversion call only counts and the second fills. The length is passed explicitly, so
// no terminator is counted. Empty input returns early because the API rejects a length of zero.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// The reverse of Wide, with the same count-then-fill steps. The result can be longer than the
// input: one accented letter may take two bytes.
std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// Chooses the window class and style bits for one control. startsGroup comes from the caller,
// since it depends on the preceding control.
ControlClass ClassOf(const ControlTemplate& c, bool startsGroup) {
  ControlClass k;
  DWORD style = WS_CHILD | WS_VISIBLE;
  bool tabStop = true;
  switch (c.kind) {
    case ControlKind::PushButton:
      k.className = L"BUTTON";
      style |= (c.style & kDefault) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      break;
    case ControlKind::RadioButton:
      k.className = L"BUTTON";
      style |= BS_AUTORADIOBUTTON;
      // One tab stop per set: the arrow keys move within it.
      tabStop = startsGroup;
      break;
    case ControlKind::CheckBox:
      k.className = L"BUTTON";
      style |= BS_AUTOCHECKBOX;
      break;
    case ControlKind::GroupBox:
      k.className = L"BUTTON";
      style |= BS_GROUPBOX;
      tabStop = false;
      break;
    case ControlKind::Label:
      k.className = L"STATIC";
      // Centring wins when both alignment flags are set.
      style |= (c.style & kAlignCentre) ? SS_CENTER : (c.style & kAlignRight) ? SS_RIGHT : SS_LEFT;
      if (c.style & kNoPrefix) style |= SS_NOPREFIX;
      tabStop = false;
      break;
    case ControlKind::Edit:
      k.className = L"EDIT";
      style |= ES_AUTOHSCROLL | WS_BORDER;
      if (c.style & kReadOnly) style |= ES_READONLY;
      break;
    case ControlKind::RichText:
      k.className = RICHEDIT_CLASSW;
      // ES_WANTRETURN keeps Enter in the field as a line break; without it the key would press the
      // default button.
      style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER;
      // ES_DISABLENOSCROLL greys the scroll bar when the text fits, where it would otherwise
      // disappear.
      if (c.style & kVScroll) style |= WS_VSCROLL | ES_DISABLENOSCROLL;
      if (c.style & kAutoHScroll) style |= ES_AUTOHSCROLL;
      if (c.style & kReadOnly) style |= ES_READONLY;
      break;
    case ControlKind::DropDownList:
      k.className = L"COMBOBOX";
      style |= CBS_DROPDOWNLIST | WS_VSCROLL;
      if (c.style & kSorted) style |= CBS_SORT;
      break;
    case ControlKind::ProgressBar:
      k.className = PROGRESS_CLASSW;
      tabStop = false;
      break;
    case ControlKind::VerticalSlider:
      // The trackbar's own convention: minimum at the top, Down and Right increase.
      k.className = TRACKBAR_CLASSW;
      style |= TBS_VERT | TBS_BOTH | TBS_NOTICKS;
      break;
    case ControlKind::Picture:
      // Shown at the bitmap's own size.
      k.className = L"STATIC";
      style |= SS_BITMAP;
      tabStop = false;
      break;
    case ControlKind::Custom:
      k.className = Wide(c.className);
      break;
  }
  // A group runs from one WS_GROUP control to the next, and it bounds both arrow-key movement and
  // the automatic unchecking of radio buttons.
  if (startsGroup) style |= WS_GROUP;
  if (tabStop && !(c.style & kNoTabStop)) style |= WS_TABSTOP;
  if (c.style & kDisabled) style |= WS_DISABLED;
  k.style = style;
  return k;
}

// Controls are filtered before anything is written, because their number stands in the header
// ahead of the records. A null include keeps them all.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& t,
                                      const std::function<bool(const ControlTemplate&)>& include) {
  std::vector<std::pair<const ControlTemplate*, DWORD>> controls;
  for (size_t i = 0; i < t.controls.size(); ++i) {
    const ControlTemplate& c = t.controls[i];
    if (!include || include(c)) controls.emplace_back(&c, WindowId(c, i));
  }
  std::vector<WORD> out;
  out.push_back(kTemplateVersion);
  out.push_back(kExtendedSignature);
  Put(out, 0);  // help id
  Put(out, 0);  // extended style
  Put(out, DialogStyle(t));
  out.push_back(static_cast<WORD>(controls.size()));
  PutShort(out, 0);
  PutShort(out, 0);
  PutShort(out, t.width);
  PutShort(out, t.height);
  out.push_back(0);  // no menu
  out.push_back(0);  // the dialog class
  PutText(out, Wide(t.caption));
  // Point size, weight, italic with character set, and face name must follow in exactly this
  // order.
  out.push_back(static_cast<WORD>(t.fontPointSize));
  out.push_back(FW_NORMAL);
  out.push_back(MAKEWORD(FALSE, DEFAULT_CHARSET));  // italic, character set
  PutText(out, Wide(t.fontFamily));

  bool inRadioSet = false;
  for (const auto& [c, windowId] : controls) {
    const bool radio = c->kind == ControlKind::RadioButton;
    // Controls other than radio buttons each start a group, which also ends the radio set before
    // them. Radios A, B, C with kGroup, D give true, false, true, false.
    const bool startsGroup = !radio || !inRadioSet || (c->style & kGroup);
    inRadioSet = radio;
    ControlClass k = ClassOf(*c, startsGroup);
    AlignToDword(out);
    Put(out, 0);  // help id
    Put(out, k.exStyle);
    Put(out, k.style);
    PutShort(out, c->rect.x);
    PutShort(out, c->rect.y);
    PutShort(out, c->rect.w);
    PutShort(out, c->rect.h);
    Put(out, windowId);
    PutText(out, k.className);
    // A picture's text names an image, set once the control exists.
    PutText(out, c->kind == ControlKind::Picture ? std::wstring() : Wide(c->text));
    out.push_back(0);  // no creation data
  }
  return out;
}

Win32Dialog::Win32Dialog(const DialogTemplate& dialogTemplate, Win32Hooks hooks)
    : template_(dialogTemplate), hooks_(std::move(hooks)) {}

// A static control does not free a bitmap given to it by STM_SETIMAGE, so the dialog object keeps
// the handles and deletes them here.
Win32Dialog::~Win32Dialog() {
  for (HBITMAP bitmap : pictures_) DeleteObject(bitmap);
}

// Blocks until the dialog ends and returns the result given to EndDialog, or -1 if the rich-edit
// library cannot be loaded. A null instance means the running executable.
INT_PTR Win32Dialog::RunModal(HWND parent, HINSTANCE instance) {
  if (!instance) instance = GetModuleHandleW(nullptr);
  // The rich-edit class comes with its library, kept loaded from then on.
  const auto& all = template_.controls;
  if (std::any_of(all.begin(), all.end(),
                  [](const ControlTemplate& c) { return c.kind == ControlKind::RichText; })) {
    static const HMODULE richEdit = LoadLibraryW(L"riched20.dll");
    if (!richEdit) return -1;
  }
  const std::vector<WORD> bytes =
      BuildDialogTemplate(template_, [instance](const ControlTemplate& c) {
        // A custom control with an unregistered class is left out of the window, and looking it up
        // by id then gives null.
        return c.kind != ControlKind::Custom || ClassExists(Wide(c.className), instance);
      });
  // The word buffer has to live through this call, and `this` comes back as the lParam of
  // WM_INITDIALOG.
  return DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), parent,
                                 Procedure, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Win32Dialog::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Win32Dialog*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    // Must be set before Initialise, which reaches the controls through it.
    self->hwnd_ = hwnd;
    self->Initialise();
    return TRUE;  // the dialog manager gives the focus to the first control
  }
  auto* self = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no object is stored yet.
  if (!self) return FALSE;
  const INT_PTR answer = self->Handle(message, wParam, lParam);
  // This is the last message a window gets. The handle is cleared only after Handle, so an
  // override of OnMessage can still use it here.
  if (message == WM_NCDESTROY) self->hwnd_ = nullptr;
  return answer;
}

// Supplies what the template could not carry. OnInitDialog runs last, when pictures and custom
// controls are already in place.
void Win32Dialog::Initialise() {
  for (size_t i = 0; i < template_.controls.size(); ++i) {
    const ControlTemplate& c = template_.controls[i];
    if (c.kind == ControlKind::Picture && hooks_.image) {
      if (HBITMAP bitmap = hooks_.image(c.text)) {
        // From here on the bitmap belongs to this object. A null bitmap from the hook leaves the
        // picture empty.
        pictures_.push_back(bitmap);
        SendDlgItemMessageW(hwnd_, static_cast<int>(WindowId(c, i)), STM_SETIMAGE, IMAGE_BITMAP,
                            reinterpret_cast<LPARAM>(bitmap));
      }
    } else if (c.kind == ControlKind::Custom && hooks_.custom && c.id != kNoId) {
      if (HWND control = GetDlgItem(hwnd_, c.id)) hooks_.custom(control, c);
    }
  }
  OnInitDialog();
}

bool Win32Dialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR*) {
  return false;
}

// OnMessage sees every message first, and returning true makes its result final. WM_COMMAND is
// reported as handled even when IsCommand turns it down.
INT_PTR Win32Dialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = FALSE;
  if (OnMessage(message, wParam, lParam, &result)) return result;
  if (message == WM_COMMAND) {
    // The id travels in 16 bits, so only ids from 0 to 65535 can be matched to a control.
    const int id = LOWORD(wParam);
    if (IsCommand(id, HIWORD(wParam), reinterpret_cast<HWND>(lParam))) Command(id);
    return TRUE;
  }
  return FALSE;
}

// Returns a pointer into template_.controls, which CheckButton relies on to work out the control's
// index. The first of several equal ids wins.
const ControlTemplate* Win32Dialog::Find(int id) const {
  for (const ControlTemplate& c : template_.controls) {
    if (c.id == id && id != kNoId) return &c;
  }
  return nullptr;
}

bool Win32Dialog::IsCommand(int id, int code, HWND from) const {
  if (!from) return true;  // a menu item or an accelerator
  const ControlTemplate* c = Find(id);
  // A window the template does not hold, such as a module's toolbar, sends
  // its buttons' clicks.
  if (!c || GetDlgItem(hwnd_, id) != from) return code == BN_CLICKED;
  switch (c->kind) {
    case ControlKind::PushButton:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
      return code == BN_CLICKED;
    case ControlKind::Edit:
      // Windows sends EN_CHANGE for SetText as well as for typing, so a handler that writes to the
      // same field is entered again.
      return code == EN_CHANGE;
    case ControlKind::DropDownList:
      return code == CBN_SELCHANGE;
    // Custom controls end up here too; OnMessage is the place to catch their notifications.
    default:
      return false;  // rich text, sliders, progress bars and pictures send no commands
  }
}

HWND Win32Dialog::Control(int id) const {
  return hwnd_ && id != kNoId ? GetDlgItem(hwnd_, id) : nullptr;
}

std::wstring Win32Dialog::Text(int id) const {
  HWND control = Control(id);
  if (!control) return {};
  // The extra character makes room for the terminator GetWindowTextW writes, and the resize drops
  // it: "abc" needs a buffer of 4 and ends with length 3. The reported length may exceed the real
  // one, so the copied count decides.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void Win32Dialog::SetText(int id, const std::wstring& text) {
  if (HWND control = Control(id)) SetWindowTextW(control, text.c_str());
}

bool Win32Dialog::IsChecked(int id) const {
  const ControlTemplate* c = Find(id);
  if (!c || !hwnd_ || (c->kind != ControlKind::RadioButton && c->kind != ControlKind::CheckBox)) {
    return false;
  }
  return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED;
}

// Works from the template to find the radio set. CheckDlgButton sends no BN_CLICKED, so no command
// follows.
void Win32Dialog::CheckButton(int id, bool checked) {
  const ControlTemplate* c = Find(id);
  if (!c || !hwnd_) return;
  if (c->kind == ControlKind::CheckBox) {
    CheckDlgButton(hwnd_, id, checked ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  if (c->kind != ControlKind::RadioButton) return;
  if (checked) {
    // Checking one radio of a set unchecks the others, as a click does.
    const auto& all = template_.controls;
    const size_t at = static_cast<size_t>(c - all.data());
    size_t first = at;
    // Walks back to the start of the set, which is a radio with kGroup or one whose predecessor is
    // not a radio. For radios 10, 11, 12 with kGroup, 13, checking 13 stops at 12, and checking 11
    // stops at 10.
    while (first > 0 && !(all[first].style & kGroup) &&
           all[first - 1].kind == ControlKind::RadioButton) {
      --first;
    }
    for (size_t i = first; i < all.size() && all[i].kind == ControlKind::RadioButton; ++i) {
      // The first radio may carry kGroup itself, so only a later one marks the next set.
      if (i > first && (all[i].style & kGroup)) break;
      if (i != at) CheckDlgButton(hwnd_, all[i].id, BST_UNCHECKED);
    }
  }
  // Unchecking a radio touches no other, which can leave the set with nothing checked.
  CheckDlgButton(hwnd_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void Win32Dialog::EnableControl(int id, bool enabled) {
  if (HWND control = Control(id)) EnableWindow(control, enabled);
}

// Set the range before the position, because the trackbar limits a position to its current range.
// The separate minimum and maximum messages take full integers, unlike TBM_SETRANGE, which packs
// both into 16-bit halves.
void Win32Dialog::SetSliderRange(int id, int minimum, int maximum, int lineStep, int pageStep) {
  HWND slider = Control(id);
  if (!slider) return;
  SendMessageW(slider, TBM_SETRANGEMIN, FALSE, minimum);
  SendMessageW(slider, TBM_SETRANGEMAX, FALSE, maximum);
  SendMessageW(slider, TBM_SETLINESIZE, 0, lineStep);
  SendMessageW(slider, TBM_SETPAGESIZE, 0, pageStep);
}

void Win32Dialog::SetSliderPosition(int id, int position) {
  if (HWND slider = Control(id)) SendMessageW(slider, TBM_SETPOS, TRUE, position);
}

// A missing slider also reads as 0, the same as a slider standing at 0.
int Win32Dialog::SliderPosition(int id) const {
  HWND slider = Control(id);
  return slider ? static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0)) : 0;
}

void Win32Dialog::EndDialog(int result) {
  // The leading :: selects the Windows function over this method. It only marks the dialog to end,
  // so the window still exists while the current message is being handled.
  if (hwnd_) ::EndDialog(hwnd_, result);
}

void Win32Dialog::SetCommandHandler(CommandHandler handler) {
  handler_ = std::move(handler);
}

// An installed handler takes the place of the default entirely: it must call DefaultCommand or
// EndDialog itself for OK and Cancel to close the dialog.
void Win32Dialog::Command(int id) {
  if (handler_) {
    handler_(id);
  } else {
    DefaultCommand(id);
  }
}

void Win32Dialog::DefaultCommand(int id) {
  if (id == kIdOk || id == kIdCancel) EndDialog(id);
}

RECT Win32Dialog::ControlRect(int id) const {
  RECT r{};
  HWND control = Control(id);
  if (!control) return r;
  GetWindowRect(control, &r);
  // A RECT is laid out as two points, so both corners go from screen to client coordinates in one
  // call.
  MapWindowPoints(HWND_DESKTOP, hwnd_, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Registers the trackbar, progress bar and standard control classes, which have to exist before
// RunModal creates a dialog that names them. Rich edit is not among them; RunModal loads its
// library.
bool InitialiseCommonControls() {
  INITCOMMONCONTROLSEX init{};
  init.dwSize = sizeof init;
  init.dwICC = ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  return InitCommonControlsEx(&init) != FALSE;
}

}  // namespace qz::ui::win32
