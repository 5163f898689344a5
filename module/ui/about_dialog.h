// CRttyAboutDlg: the module's About box, with the maker's logo and web link.
#ifndef QZ_UI_ABOUT_DIALOG_H
#define QZ_UI_ABOUT_DIALOG_H

#include <QPixmap>

#include "platform/ui/template_dialog.h"

class CHyperlink;

inline constexpr int kAboutLinkId = 1108;
inline constexpr const char* kAboutLinkText = "https://www.korvalin.example/";

// The About box's template, in dialog units.
const qz::ui::DialogTemplate& AboutTemplate();

// The maker's logo: its name on a 240 x 38 picture, drawn at run time.
QPixmap KorvalinLogo();

class CRttyAboutDlg : public qz::ui::TemplateDialog {
  Q_OBJECT

 public:
  explicit CRttyAboutDlg(QWidget* parent = nullptr);

  CHyperlink* Link() const;
};

#endif
