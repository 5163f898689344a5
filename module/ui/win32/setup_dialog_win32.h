// The "RTTY Setup" dialog on Windows: the shared template run by the dialog
// manager, with SetupForm's behaviour.
#ifndef QZ_UI_WIN32_SETUP_DIALOG_WIN32_H
#define QZ_UI_WIN32_SETUP_DIALOG_WIN32_H

#include <windows.h>

#include <functional>

#include "module/interface/windows_link.h"
#include "module/ui/setup_form.h"
#include "platform/ui/win32/win32_dialog.h"

class SetupDialogWin32 : public qz::ui::win32::Win32Dialog {
 public:
  // Flip Sign calls `flipRxShift`; About opens the module's About box, whose
  // window classes are those of `instance`.
  SetupDialogWin32(HINSTANCE instance, std::function<void()> flipRxShift);

  SetupForm& Form() { return form_; }
  // Runs the dialog modally over `parent`; -1 when it could not be shown.
  INT_PTR Run(HWND parent);

 protected:
  void OnInitDialog() override;

 private:
  HINSTANCE instance_;
  SetupForm form_;
};

// InvokeQZSetup on Windows: the dialog over `parent` (the active window when
// null), its outcome stored and applied through `services`. 1 after OK, else 2.
int RunSetupWin32(HWND parent, HINSTANCE instance, const QzWindowServices& services);

#endif
