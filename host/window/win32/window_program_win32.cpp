// qzbench.exe without arguments: the bench's window in this process, over the
// modules of the working directory.
#include <windows.h>

#include "host/core/bench_strings.h"
#include "host/core/window_program.h"
#include "host/window/win32/bench_dialog_win32.h"
#include "platform/ui/win32/win32_dialog.h"

namespace qz::bench {
namespace {

// Message boxes titled with the program's name, over the active window (the
// bench's, or none before it is shown).
class MessageBoxesWin32 : public MessageSink {
 public:
  void Show(const std::string& text, MessageIcon icon) override {
    MessageBoxW(GetActiveWindow(), ui::win32::Wide(text).c_str(),
                ui::win32::Wide(kProgramName).c_str(),
                MB_OK | (icon == MessageIcon::Warning ? MB_ICONWARNING : 0));
  }
};

}  // namespace

int RunWindowProgram(char**, std::FILE*) {
  ui::win32::InitialiseCommonControls();
  MessageBoxesWin32 messages;
  BenchDialogWin32 dialog(".", messages);
  // No module: message 102 has been shown and the program ends, storing nothing.
  if (!dialog.Initialise()) return 0;
  dialog.Run();
  return 0;
}

}  // namespace qz::bench
