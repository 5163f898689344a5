// CSetup: the modal "RTTY Setup" dialog over the module's settings, in Qt.
// Its behaviour is SetupForm's (setup_form.h).
#ifndef QZ_UI_SETUP_DIALOG_H
#define QZ_UI_SETUP_DIALOG_H

#include <functional>

#include "module/interface/settings.h"
#include "module/ui/setup_form.h"
#include "platform/ui/template_dialog.h"

class CSetup : public qz::ui::TemplateDialog {
  Q_OBJECT

 public:
  // Flip Sign calls `flipRxShift`, which flips the module's receive shift
  // at once, whatever the dialog's outcome.
  explicit CSetup(QWidget* parent = nullptr, std::function<void()> flipRxShift = nullptr);

  // The dialog's values: copied in before it is shown, read back after OK.
  void SetValues(const RttySettings& settings) { form_.SetValues(settings); }
  RttySettings Values() const { return form_.Values(); }

  // Puts the values into the controls. Runs once, when the dialog is first shown.
  void OnInitDialog();
  // Reads the controls into the values and ends the dialog with kIdOk.
  void OnOK() { form_.OnOK(); }

  SetupForm& Form() { return form_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SetupForm form_;
  bool initialised_ = false;
};

#endif
