// Win32Dialog: a dialog built from a DialogTemplate as an in-memory Win32
// dialog template and run by the platform's dialog manager. Controls are
// found by their resource id; each click, list selection and edit change
// becomes one command carrying the control's id, delivered to a single
// handler, as the Qt TemplateDialog does.
#ifndef QZ_PLATFORM_UI_WIN32_WIN32_DIALOG_H
#define QZ_PLATFORM_UI_WIN32_WIN32_DIALOG_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog_controls.h"
#include "platform/ui/dialog_template.h"

namespace qz::ui::win32 {

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The window class and styles a control of the template is created with.
struct ControlClass {
  std::wstring className;
  DWORD style = 0;
  DWORD exStyle = 0;
};
// `startsGroup`: the control begins a new group for the dialog manager (the
// first radio of a set, and every control that is no radio of a running set).
ControlClass ClassOf(const ControlTemplate& control, bool startsGroup);

// The DLGTEMPLATEEX of `dialog`, followed by its controls, in WORDs; the
// buffer's start is DWORD-aligned. Controls for which `include` is false are
// left out.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialog,
                                      const std::function<bool(const ControlTemplate&)>& include);

struct Win32Hooks {
  // Picture: the bitmap the control's text names, owned by the dialog from
  // then on; null leaves it empty.
  std::function<HBITMAP(const std::string& name)> image;
  // Custom: called once the dialog exists, with the control's window (to
  // subclass it, for instance).
  std::function<void(HWND control, const ControlTemplate& c)> custom;
};

using CommandHandler = std::function<void(int id)>;

class Win32Dialog : public DialogControls {
 public:
  explicit Win32Dialog(const DialogTemplate& dialogTemplate, Win32Hooks hooks = {});
  ~Win32Dialog() override;
  Win32Dialog(const Win32Dialog&) = delete;
  Win32Dialog& operator=(const Win32Dialog&) = delete;

  // Runs the dialog modally over `parent` (owned by it, which stays disabled
  // meanwhile); returns the EndDialog result, or -1 when the dialog could not
  // be created. `instance` is the module whose window classes the controls use.
  INT_PTR RunModal(HWND parent, HINSTANCE instance = nullptr);

  // The dialog window while it runs, else null.
  HWND Window() const { return hwnd_; }
  HWND Control(int id) const;
  const DialogTemplate& Template() const { return template_; }

  std::wstring Text(int id) const;
  void SetText(int id, const std::wstring& text);

  // DialogControls.
  bool IsChecked(int id) const override;
  void CheckButton(int id, bool checked) override;
  void EnableControl(int id, bool enabled) override;
  void SetSliderRange(int id, int minimum, int maximum, int lineStep, int pageStep) override;
  void SetSliderPosition(int id, int position) override;
  int SliderPosition(int id) const override;
  void EndDialog(int result) override;

  // Replaces the command handler. Without one, DefaultCommand handles each command.
  void SetCommandHandler(CommandHandler handler);
  // Delivers one command as a control would.
  void Command(int id);
  // kIdOk ends the dialog with result kIdOk, kIdCancel with kIdCancel; others do nothing.
  void DefaultCommand(int id);

  // The rectangle of a control in the dialog's client pixels; empty without one.
  RECT ControlRect(int id) const;

 protected:
  // Runs when the dialog's controls exist, before it is first shown.
  virtual void OnInitDialog() {}
  // A message of the dialog before the default handling: true, with the
  // dialog procedure's answer in `*result`, when it was handled.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);

 private:
  static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Initialise();
  // Whether a WM_COMMAND notification is one the handler is told of.
  bool IsCommand(int id, int code, HWND from) const;
  const ControlTemplate* Find(int id) const;

  DialogTemplate template_;
  Win32Hooks hooks_;
  CommandHandler handler_;
  HWND hwnd_ = nullptr;
  std::vector<HBITMAP> pictures_;
};

// Registers the common controls the builder uses (trackbar, progress bar,
// toolbar); true when that succeeded.
bool InitialiseCommonControls();

}  // namespace qz::ui::win32

#endif
