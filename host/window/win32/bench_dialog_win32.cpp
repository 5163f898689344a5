#include "host/window/win32/bench_dialog_win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "host/core/bench_strings.h"
#include "host/core/decode_job.h"
#include "host/core/encode_job.h"
#include "host/core/profile.h"
#include "host/window/bench_templates.h"
#include "host/window/win32/bench_about_win32.h"
#include "platform/modules/shared_library.h"

namespace qz::bench {
namespace {

using ui::win32::Utf8;
using ui::win32::Wide;

// The toolbar strip: 40 pixels in from the left (at least: it never covers
// its caption), to the client area's right edge, 32 high.
constexpr int kToolbarLeft = 40;
constexpr int kToolbarHeight = 32;
// Room between the caption's text and the strip, in dialog units.
constexpr int kCaptionGap = 2;

// A toolbar command, posted so that it runs outside the toolbar's own
// notification: the command may rebind the module, which destroys the toolbar.
constexpr UINT kToolbarCommandMessage = WM_APP + 1;

// The progress bar and text panel of one job. Ranges wider than a progress
// bar's int are scaled down; positions beyond the range show the bar full.
class ControlJobUi : public JobUi {
 public:
  ControlJobUi(HWND bar, HWND panel, std::function<bool()> keepGoing = {})
      : bar_(bar), panel_(panel), keepGoing_(std::move(keepGoing)) {}

  void SetRange(int64_t low, int64_t high) override {
    low_ = low;
    high_ = std::max(low, high);
    scale_ = 1;
    while (std::max(-low_, high_) / scale_ > INT_MAX / 2) scale_ *= 2;
    SendMessageW(bar_, PBM_SETRANGE32, static_cast<WPARAM>(low_ / scale_),
                 static_cast<LPARAM>(high_ / scale_));
  }
  void SetPosition(int64_t position) override {
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(std::clamp(position, low_, high_) / scale_),
                 0);
    // Painted now: the encode job lets no messages through.
    UpdateWindow(bar_);
  }
  void ClearText() override {
    if (panel_) SetWindowTextW(panel_, L"");
  }
  void AppendText(const std::u16string& text) override {
    if (!panel_) return;
    const std::wstring piece(text.begin(), text.end());
    // Past the end is the end: the text's length in CR LF pairs is at least
    // the panel's count of positions.
    const LPARAM end = GetWindowTextLengthW(panel_);
    const bool readOnly = (GetWindowLongW(panel_, GWL_STYLE) & ES_READONLY) != 0;
    if (readOnly) SendMessageW(panel_, EM_SETREADONLY, FALSE, 0);
    SendMessageW(panel_, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(panel_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
    if (readOnly) SendMessageW(panel_, EM_SETREADONLY, TRUE, 0);
    SendMessageW(panel_, EM_SCROLLCARET, 0, 0);
  }
  bool KeepGoing() override { return keepGoing_ ? keepGoing_() : true; }

 private:
  HWND bar_;
  HWND panel_;
  std::function<bool()> keepGoing_;
  int64_t low_ = 0;
  int64_t high_ = 0;
  int64_t scale_ = 1;
};

// Line breaks as the module takes them: CR LF, whatever the panel holds.
std::u16string WithCrLf(const std::wstring& text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      out += u"\r\n";
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// "Description|pattern|...||" with each bar a zero, as the file dialog takes it.
std::wstring FileDialogFilter(const char* filter) {
  std::wstring out = Wide(filter);
  std::replace(out.begin(), out.end(), L'|', L'\0');
  return out;
}

}  // namespace

std::optional<std::wstring> ChooseWaveFileWin32(HWND owner, const std::wstring& start) {
  const std::wstring filter = FileDialogFilter(kWaveFilter);
  std::wstring directory;
  std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
  const DWORD attributes = GetFileAttributesW(start.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    directory = start;
  } else if (start.size() < file.size()) {
    std::copy(start.begin(), start.end(), file.begin());
  }
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
  ofn.lpstrDefExt = L"wav";
  // The open form for both fields; a name that does not exist yet is taken
  // too, so that a new destination can simply be typed in.
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  return std::wstring(file.data());
}

BenchDialogWin32::BenchDialogWin32(std::string moduleDir, MessageSink& messages,
                                   FileChooserWin32 chooser)
    : Win32Dialog(BenchDialogTemplate()),
      moduleDir_(std::move(moduleDir)),
      messages_(messages),
      chooser_(std::move(chooser)) {
  // The module's toolbar holds the module's code: it goes before the library.
  module_.SetBeforeUnload([this] { CloseToolbar(); });
  SetCommandHandler([this](int id) { OnCommand(id); });
}

BenchDialogWin32::~BenchDialogWin32() {
  module_.Unbind();
  if (icon_) DestroyIcon(icon_);
}

bool BenchDialogWin32::Initialise() {
  modules_ = DiscoverModules(moduleDir_);
  if (modules_.empty()) {
    messages_.Show(kNoModulesText, MessageIcon::Warning);
    return false;
  }
  return true;
}

INT_PTR BenchDialogWin32::Run(HWND parent) {
  return RunModal(parent);
}

void BenchDialogWin32::OnInitDialog() {
  icon_ = ProgramIconWin32(32);
  if (icon_) {
    SendMessageW(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
  if (HMENU system = GetSystemMenu(Window(), FALSE)) {
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, kAboutSysCommand, Wide(kAboutMenuText).c_str());
  }
  FillModuleList();
  BindSelection();
  const StoredChoices stored = LoadChoices();
  SetText(kEncodeFileField, Wide(stored.encodeFile));
  SetText(kDecodeFileField, Wide(stored.decodeFile));
  UpdateControls();
}

void BenchDialogWin32::FillModuleList() {
  HWND list = Control(kModuleList);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < modules_.size(); ++i) {
    const std::u16string name = modules_[i].DisplayName();
    const std::wstring text(name.begin(), name.end());
    const LRESULT row = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (row >= 0)
      SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(i));
  }
  const std::string stored = LoadChoices().module;
  const std::wstring wide = Wide(stored);
  const std::u16string choice(wide.begin(), wide.end());
  LRESULT selection = choice.empty() ? 0 : -1;
  const LRESULT rows = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; selection < 0 && row < rows; ++row) {
    const std::u16string name = modules_
                                    .at(static_cast<size_t>(SendMessageW(
                                        list, CB_GETITEMDATA, static_cast<WPARAM>(row), 0)))
                                    .DisplayName();
    if (ChoiceMatches(name, choice)) selection = row;
  }
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

bool BenchDialogWin32::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  switch (message) {
    case WM_COMMAND:
      if (toolbar_ && reinterpret_cast<HWND>(lParam) == toolbar_) {
        PostMessageW(Window(), kToolbarCommandMessage, LOWORD(wParam), 0);
        *result = TRUE;
        return true;
      }
      return false;
    case kToolbarCommandMessage:
      Command(static_cast<int>(wParam));
      *result = TRUE;
      return true;
    case WM_DESTROY:
      // The toolbar goes with its parent; its handle must not outlive it.
      toolbar_ = nullptr;
      return false;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != kAboutSysCommand) return false;
      ShowAbout();
      *result = TRUE;
      return true;
    default:
      return false;
  }
}

void BenchDialogWin32::OnCommand(int id) {
  if (module_.Command(static_cast<unsigned>(id))) return;
  switch (id) {
    case kModuleList:
      if (!jobRunning_) BindSelection();
      break;
    case kSetupButton:
      if (!jobRunning_) module_.InvokeSetup(Window());
      break;
    case kEncodeBrowse:
    case kDecodeBrowse:
      if (!jobRunning_) Browse(id == kEncodeBrowse ? kEncodeFileField : kDecodeFileField);
      break;
    case kEncodeButton:
      Encode();
      break;
    case kDecodeButton:
      Decode();
      break;
    case ui::kIdCancel:
    case ui::kIdOk:
      End(id);
      break;
    default:
      break;
  }
}

void BenchDialogWin32::BindSelection() {
  HWND list = Control(kModuleList);
  const LRESULT row = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (row < 0) return;  // the binding there is stays
  const auto index =
      static_cast<size_t>(SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  if (index >= modules_.size()) return;
  const ModuleEntry& entry = modules_[index];
  if (!entry.HasAudioInterface()) messages_.Show(kNoAudioText, MessageIcon::Warning);
  // Unloads the bound library first, which closes its toolbar.
  if (module_.Bind(modules::LibraryPath(moduleDir_, entry.fileName))) {
    if (void* window = module_.CreateToolbar(Window(), kToolbarStyle, kModuleToolbar)) {
      PlaceToolbar(static_cast<HWND>(window));
    }
  }
  UpdateControls();
}

void BenchDialogWin32::PlaceToolbar(HWND toolbar) {
  if (!IsWindow(toolbar)) return;
  if (GetParent(toolbar) != Window()) SetParent(toolbar, Window());
  toolbar_ = toolbar;
  // The strip is the bench's to place: the toolbar neither aligns itself to
  // the dialog's edges nor sizes itself from then on.
  SetWindowLongPtrW(toolbar, GWL_STYLE,
                    GetWindowLongPtrW(toolbar, GWL_STYLE) | CCS_NOPARENTALIGN | CCS_NORESIZE);
  // The caption's row spans the strip: it must not paint over the toolbar.
  if (HWND caption = Control(kToolbarCaption)) {
    SetWindowLongPtrW(caption, GWL_STYLE, GetWindowLongPtrW(caption, GWL_STYLE) | WS_CLIPSIBLINGS);
  }
  RECT client;
  GetClientRect(Window(), &client);
  const int left = ToolbarLeft();
  SetWindowPos(toolbar, HWND_TOP, client.left + left, client.top, client.right - left,
               kToolbarHeight, SWP_SHOWWINDOW);
}

int BenchDialogWin32::ToolbarLeft() const {
  HWND caption = Control(kToolbarCaption);
  if (!caption) return kToolbarLeft;
  // The caption's text in the dialog's real font, not the template's estimate.
  const std::wstring text = Text(kToolbarCaption);
  HDC dc = GetDC(caption);
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(caption, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(caption, dc);
  RECT gap{0, 0, kCaptionGap, 0};
  MapDialogRect(Window(), &gap);
  return std::max<int>(kToolbarLeft, ControlRect(kToolbarCaption).left + extent.cx + gap.right);
}

void BenchDialogWin32::CloseToolbar() {
  HWND toolbar = toolbar_;
  toolbar_ = nullptr;
  if (toolbar && IsWindow(toolbar)) DestroyWindow(toolbar);
}

void BenchDialogWin32::Browse(int fieldId) {
  std::wstring start = Text(fieldId);
  if (start.empty()) {
    std::vector<wchar_t> current(MAX_PATH * 4, L'\0');
    GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
    start = current.data();
  }
  if (const std::optional<std::wstring> chosen = chooser_(Window(), start)) {
    SetText(fieldId, *chosen);
  }
}

void BenchDialogWin32::Encode() {
  if (jobRunning_) return;
  const std::u16string text = WithCrLf(Text(kEncodeText));
  ControlJobUi ui(Control(kEncodeProgress), nullptr);
  jobRunning_ = true;
  UpdateControls();
  RunEncodeJob(module_, Utf8(Text(kEncodeFileField)), text, ui, messages_);
  JobEnded();
}

void BenchDialogWin32::Decode() {
  if (jobRunning_) return;
  // Between blocks the window handles what waits, so it keeps repainting and
  // Close is heard; the controls that would start another job are disabled.
  ControlJobUi ui(Control(kDecodeProgress), Control(kDecodeText), [this] {
    PumpMessages();
    return !endRequested_;
  });
  jobRunning_ = true;
  UpdateControls();
  RunDecodeJob(module_, Utf8(Text(kDecodeFileField)), ui, messages_);
  JobEnded();
}

void BenchDialogWin32::PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for the loop that owns the thread.
      PostQuitMessage(static_cast<int>(msg.wParam));
      endRequested_ = true;
      endResult_ = ui::kIdCancel;
      return;
    }
    if (!IsDialogMessageW(Window(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void BenchDialogWin32::JobEnded() {
  jobRunning_ = false;
  UpdateControls();
  if (endRequested_) {
    endRequested_ = false;
    End(endResult_);
  }
}

void BenchDialogWin32::End(int result) {
  if (jobRunning_) {
    endRequested_ = true;
    endResult_ = result;
    return;
  }
  // OK ends the dialog without storing, as Enter in a field does.
  if (result == ui::kIdCancel) StoreChoices();
  EndDialog(result);
}

void BenchDialogWin32::StoreChoices() {
  CloseToolbar();
  StoredChoices choices;
  HWND list = Control(kModuleList);
  const LRESULT row = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (row >= 0) {
    std::wstring text(
        static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0)) + 1,
        L'\0');
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    choices.module = Utf8(text);
  }
  choices.encodeFile = Utf8(Text(kEncodeFileField));
  choices.decodeFile = Utf8(Text(kDecodeFileField));
  SaveChoices(choices);
}

void BenchDialogWin32::UpdateControls() {
  const bool idle = !jobRunning_;
  EnableControl(kModuleList, idle);
  EnableControl(kSetupButton, idle && module_.HasSetup());
  EnableControl(kEncodeBrowse, idle);
  EnableControl(kDecodeBrowse, idle);
  EnableControl(kEncodeButton, idle && module_.HasEncoder());
  EnableControl(kDecodeButton, idle && module_.HasDecoder());
}

void BenchDialogWin32::ShowAbout() {
  ShowBenchAbout(Window());
}

}  // namespace qz::bench
