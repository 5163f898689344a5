/*
 * Joins SetupForm to a Win32 dialog: the dialog itself serves as the form's controls, its command
 * handler forwards ids to the form, and RunSetupForm wraps the modal run.
 */
#include "module/ui/win32/setup_dialog_win32.h"

#include <utility>

#include "module/ui/win32/about_box_win32.h"

SetupDialogWin32::SetupDialogWin32(HINSTANCE instance, std::function<void()> flipRxShift)
    : Win32Dialog(SetupTemplate()),
      instance_(instance),
      form_(*this, {std::move(flipRxShift), [this] { ShowRttyAbout(Window(), instance_); }}) {
  SetCommandHandler([this](int id) { form_.OnCommand(id); });
}

INT_PTR SetupDialogWin32::Run(HWND parent) {
  return RunModal(parent, instance_);
}

void SetupDialogWin32::OnInitDialog() {
  form_.OnInitDialog();
}

int RunSetupWin32(HWND parent, HINSTANCE instance, const QzWindowServices& services) {
  if (!parent) parent = GetActiveWindow();
  SetupDialogWin32 dialog(instance, services.toggleRxShift);
  // A dialog that could not be shown gives -1, which RunSetupForm turns into 2.
  return RunSetupForm(dialog.Form(), services,
                      [&] { return static_cast<int>(dialog.Run(parent)); });
}
