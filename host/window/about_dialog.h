// The bench's About box: program icon, name and version, ownership notice.
#ifndef QZ_HOST_ABOUT_DIALOG_H
#define QZ_HOST_ABOUT_DIALOG_H

#include "platform/ui/template_dialog.h"

namespace qz::bench {

class CBenchAboutDlg : public ui::TemplateDialog {
  Q_OBJECT

 public:
  explicit CBenchAboutDlg(QWidget* parent = nullptr);
};

}  // namespace qz::bench

#endif
