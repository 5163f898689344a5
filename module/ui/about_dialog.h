// CRttyAboutDlg: the module's About box, with the maker's logo and web link.
#ifndef QZ_UI_ABOUT_DIALOG_H
#define QZ_UI_ABOUT_DIALOG_H

#include <QPixmap>

#include "module/ui/about_template.h"
#include "platform/ui/template_dialog.h"

class CHyperlink;

// The maker's logo: its name on a 240 x 38 picture, drawn at run time.
QPixmap KorvalinLogo();

class CRttyAboutDlg : public qz::ui::TemplateDialog {
  Q_OBJECT

 public:
  explicit CRttyAboutDlg(QWidget* parent = nullptr);

  CHyperlink* Link() const;
};

#endif
