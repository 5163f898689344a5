// Drives Win32 dialogs from a test: a modal call runs while scripted steps
// act on the dialog, each from a timer inside the dialog's own message loop,
// against the thread's innermost enabled dialog.
#ifndef QZ_TESTING_WIN32_DIALOG_DRIVER_H
#define QZ_TESTING_WIN32_DIALOG_DRIVER_H

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qztest {

using DialogStep = std::function<void(HWND dialog)>;

namespace detail {

struct DriverState {
  std::vector<DialogStep> steps;
  size_t next = 0;
  bool busy = false;
  int idleTicks = 0;  // ticks with every step done and a dialog still open
  bool leftOpen = false;
  bool repeat = false;  // the step that just ran asked to run again
};

// Ticks after the last step before a dialog still open is cancelled, so that
// a failing test ends instead of waiting for a user.
inline constexpr int kIdleTickLimit = 200;

inline DriverState& State() {
  static DriverState state;
  return state;
}

inline BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring(name) == L"#32770" && IsWindowVisible(window) && IsWindowEnabled(window)) {
    *reinterpret_cast<HWND*>(found) = window;
  }
  return TRUE;
}

// The dialog the user would be looking at: the modal dialog whose owners are
// all disabled.
inline HWND ActiveDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

inline void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  DriverState& s = State();
  if (s.busy) return;
  HWND dialog = ActiveDialog();
  if (!dialog) return;  // not shown yet
  if (s.next >= s.steps.size()) {
    if (++s.idleTicks >= kIdleTickLimit) {
      s.leftOpen = true;
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return;
  }
  s.busy = true;
  s.repeat = false;
  s.steps[s.next++](dialog);
  if (s.repeat) --s.next;
  s.busy = false;
}

}  // namespace detail

// Runs `open`, which shows a dialog modally on this thread, with `steps` run
// one per tick against the active dialog. A step that opens another modal
// window must post, not send, so that the window runs outside the step.
// Returns what `open` returns; `*leftOpen` (when given) tells whether a dialog
// was still open after the last step and had to be cancelled.
template <typename Open>
auto DriveDialog(Open open, std::vector<DialogStep> steps, bool* leftOpen = nullptr) {
  detail::DriverState& s = detail::State();
  s = {};
  s.steps = std::move(steps);
  const UINT_PTR timer = SetTimer(nullptr, 0, 15, detail::Tick);
  auto result = open();
  KillTimer(nullptr, timer);
  if (leftOpen) *leftOpen = s.leftOpen || s.next < s.steps.size();
  s = {};
  return result;
}

// Called by a step that finds the dialog not ready yet (a job still running
// in a loop of its own): the step runs again at the next tick.
inline void RepeatStep() {
  detail::State().repeat = true;
}

// A click as the user's: the button handles BM_CLICK in the dialog's loop.
inline void Click(HWND dialog, int id) {
  PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

inline bool Checked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

inline bool Enabled(HWND dialog, int id) {
  return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

inline std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace qztest

#endif
