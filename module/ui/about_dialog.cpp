/*
 * Builds the About box from its template and supplies through two hooks what the template refers
 * to by name: the logo, painted on request, and the link widget. The constructor hands both hooks
 * to the base class, and Link() later finds the widget by its control id.
 */
#include "module/ui/about_dialog.h"

#include <QLinearGradient>
#include <QPainter>

#include "module/ui/hyperlink.h"

using qz::ui::ControlKind;

namespace {

qz::ui::BuildHooks AboutHooks() {
  qz::ui::BuildHooks hooks;
  hooks.image = [](const std::string& name) {
    return name == kLogoImage ? KorvalinLogo() : QPixmap();
  };
  hooks.custom = [](const qz::ui::ControlTemplate& c, QWidget* parent) -> QWidget* {
    if (c.className == kHyperlinkClassName) return new CHyperlink(parent);
    return nullptr;
  };
  return hooks;
}

}  // namespace

QPixmap KorvalinLogo() {
  constexpr int kWidth = kLogoWidth;
  constexpr int kHeight = kLogoHeight;
  QPixmap logo(kWidth, kHeight);
  logo.fill(QColor(0, 0, 128));
  QPainter painter(&logo);
  painter.setRenderHint(QPainter::Antialiasing);
  // A band of light across the lower edge, under the name.
  QLinearGradient band(0, 0, kWidth, 0);
  band.setColorAt(0.0, QColor(0, 128, 128));
  band.setColorAt(1.0, QColor(0, 0, 128));
  painter.fillRect(0, kHeight - 6, kWidth, 6, band);
  QFont font(QString::fromLatin1("Arial"));
  font.setBold(true);
  font.setItalic(true);
  // A size in pixels, unlike one in points, does not grow with the screen's resolution, so the
  // name keeps fitting the fixed picture.
  font.setPixelSize(28);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  painter.setFont(font);
  painter.setPen(QColor(255, 255, 0));
  painter.drawText(QRect(0, 0, kWidth, kHeight - 6), Qt::AlignCenter,
                   QString::fromLatin1("Korvalin"));
  return logo;
}

CRttyAboutDlg::CRttyAboutDlg(QWidget* parent)
    : qz::ui::TemplateDialog(AboutTemplate(), parent, AboutHooks()) {}

CHyperlink* CRttyAboutDlg::Link() const {
  // The cast gives null if the control with this id is of another class.
  return qobject_cast<CHyperlink*>(Control(kAboutLinkId));
}
