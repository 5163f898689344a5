/*
 * Joins the dialog to its form: commands go to the form, and the first show fills the controls.
 */
#include "module/ui/setup_dialog.h"

#include <utility>

#include "module/ui/about_dialog.h"

CSetup::CSetup(QWidget* parent, std::function<void()> flipRxShift)
    : qz::ui::TemplateDialog(SetupTemplate(), parent),
      form_(*this, {std::move(flipRxShift), [this] {
                      CRttyAboutDlg about(this);
                      about.exec();
                    }}) {
  SetCommandHandler([this](int id) { form_.OnCommand(id); });
}

void CSetup::showEvent(QShowEvent* event) {
  // Filling them again on a later show would overwrite what the user had changed.
  if (!initialised_) OnInitDialog();
  qz::ui::TemplateDialog::showEvent(event);
}

void CSetup::OnInitDialog() {
  initialised_ = true;
  form_.OnInitDialog();
}
