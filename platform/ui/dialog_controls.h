// What a dialog's logic needs of its controls, whatever toolkit draws them:
// the Qt dialogs and the Win32 dialogs both offer it, so that a dialog's
// behaviour is written once over control ids.
#ifndef QZ_PLATFORM_UI_DIALOG_CONTROLS_H
#define QZ_PLATFORM_UI_DIALOG_CONTROLS_H

namespace qz::ui {

class DialogControls {
 public:
  virtual ~DialogControls() = default;

  // Check state of a radio button or check box; false for anything else.
  virtual bool IsChecked(int id) const = 0;
  // Sets the check state without a command, also unchecking a radio of an
  // exclusive set (which a click never does).
  virtual void CheckButton(int id, bool checked) = 0;
  virtual void EnableControl(int id, bool enabled) = 0;

  // A slider's range, the step of its arrow keys and of a page.
  virtual void SetSliderRange(int id, int minimum, int maximum, int lineStep, int pageStep) = 0;
  virtual void SetSliderPosition(int id, int position) = 0;
  // The slider's position; 0 when there is no slider of that id.
  virtual int SliderPosition(int id) const = 0;

  // Ends the modal run with `result`.
  virtual void EndDialog(int result) = 0;
};

}  // namespace qz::ui

#endif
