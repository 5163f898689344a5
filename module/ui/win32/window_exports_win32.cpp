// The two exports that show windows, on Windows: the module's dialogs and its
// toolbar live in the DLL itself and run on the caller's thread.
#include <windows.h>

#include "module/interface/qzmode.h"
#include "module/interface/window_services.h"
#include "module/ui/win32/setup_dialog_win32.h"
#include "module/ui/win32/toolbar_win32.h"
#include "platform/ui/win32/win32_dialog.h"

namespace {

// The DLL's own instance: the window classes its dialogs use are registered for it.
HINSTANCE ModuleInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
  return module;
}

}  // namespace

extern "C" QZ_EXPORT int QZ_CALL InvokeQZSetup(void* parent) {
  try {
    // The trackbar is a common control.
    qz::ui::win32::InitialiseCommonControls();
    return RunSetupWin32(static_cast<HWND>(parent), ModuleInstance(), ModuleWindowServices());
  } catch (...) {
    return 2;
  }
}

extern "C" QZ_EXPORT void* QZ_CALL GetQZToolbar(void* parent, unsigned style, unsigned id) {
  qz::ui::win32::InitialiseCommonControls();
  return MakeToolbarWin32(static_cast<HWND>(parent), style, id);
}
