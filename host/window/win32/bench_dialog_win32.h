// The bench's main dialog on Windows: the shared template run by the dialog
// manager, with the module choice, its Setup button and toolbar, the encode
// and decode panels, the browse buttons, the About box (from the system menu)
// and the stored choices. Every command, including those of the module's
// toolbar, is offered to the module first.
#ifndef QZ_HOST_WINDOW_WIN32_BENCH_DIALOG_WIN32_H
#define QZ_HOST_WINDOW_WIN32_BENCH_DIALOG_WIN32_H

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/core/bound_module.h"
#include "host/core/messages.h"
#include "host/core/module_list.h"
#include "platform/ui/win32/win32_dialog.h"

namespace qz::bench {

// Asks the user for a file: `start` is the starting name (a path or a
// directory); none when the user cancelled.
using FileChooserWin32 =
    std::function<std::optional<std::wstring>(HWND owner, const std::wstring& start)>;

// The platform's open-file dialog for wave files, accepting new names too.
std::optional<std::wstring> ChooseWaveFileWin32(HWND owner, const std::wstring& start);

// The system-menu command of the About item.
inline constexpr UINT kAboutSysCommand = 0x0010;

class BenchDialogWin32 : public ui::win32::Win32Dialog {
 public:
  // Modules are looked for in `moduleDir`; messages go to `messages`.
  BenchDialogWin32(std::string moduleDir, MessageSink& messages,
                   FileChooserWin32 chooser = ChooseWaveFileWin32);
  ~BenchDialogWin32() override;

  // Discovery; false, with message 102 shown, when no module was found: the
  // dialog is not to be run then.
  bool Initialise();
  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR Run(HWND parent = nullptr);

  const std::vector<ModuleEntry>& modules() const { return modules_; }
  BoundModule& boundModule() { return module_; }
  // The module's toolbar, while there is one.
  HWND moduleToolbar() const { return toolbar_; }
  bool jobRunning() const { return jobRunning_; }

 protected:
  void OnInitDialog() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;

 private:
  void OnCommand(int id);
  void FillModuleList();
  void BindSelection();
  void PlaceToolbar(HWND toolbar);
  // Where the toolbar strip starts: beside the "Toolbar" caption.
  int ToolbarLeft() const;
  void CloseToolbar();
  void Browse(int fieldId);
  void Encode();
  void Decode();
  // Cancel stores the choices, OK does not; both end the dialog, after the
  // running job, if any, has ended.
  void End(int result);
  void StoreChoices();
  void JobEnded();
  void UpdateControls();
  void ShowAbout();
  // Handles what waits in the queue, for the dialog as its own loop would.
  void PumpMessages();

  std::string moduleDir_;
  MessageSink& messages_;
  FileChooserWin32 chooser_;
  std::vector<ModuleEntry> modules_;
  BoundModule module_;
  HWND toolbar_ = nullptr;
  HICON icon_ = nullptr;
  bool jobRunning_ = false;
  bool endRequested_ = false;
  int endResult_ = 0;
};

}  // namespace qz::bench

#endif
