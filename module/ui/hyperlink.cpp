#include "module/ui/hyperlink.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>

namespace {

LinkOpener& Opener() {
  static LinkOpener opener;
  return opener;
}

// The desktop's opener, found on PATH, gets the text unchanged as its one
// argument: no shell and no URL parsing come between, so blanks, backslashes
// and percent signs arrive as they are shown.
constexpr char kDesktopOpener[] = "xdg-open";

void OpenWithDesktop(const QString& text) {
  // Its answer is not examined: a link that cannot be opened stays quiet.
  QProcess::startDetached(QString::fromLatin1(kDesktopOpener), QStringList{text});
}

// Arial with a cell height (ascent + descent) of 14 pixels, underlined.
QFont MakeLinkFont() {
  constexpr int kCellHeight = 14;
  QFont font(QString::fromLatin1("Arial"));
  font.setUnderline(true);
  font.setPixelSize(kCellHeight);
  const int height = QFontMetrics(font).height();
  if (height > kCellHeight) font.setPixelSize(kCellHeight * kCellHeight / height);
  return font;
}

}  // namespace

void SetLinkOpener(LinkOpener opener) {
  Opener() = std::move(opener);
}

CHyperlink::CHyperlink(QWidget* parent) : QWidget(parent), font_(MakeLinkFont()) {
  setCursor(Qt::PointingHandCursor);
  // In the tab order, but no key opens it; a click does not take the focus.
  setFocusPolicy(Qt::TabFocus);
}

void CHyperlink::paintEvent(QPaintEvent*) {
  // Colours come from the palette at every repaint, so they follow a theme change.
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.color(QPalette::Button));
  painter.setFont(font_);
  painter.setPen(colours.color(QPalette::Highlight));
  painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, windowTitle());
}

void CHyperlink::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QString text = windowTitle();
    if (Opener()) {
      Opener()(text);
    } else {
      OpenWithDesktop(text);
    }
  }
  QWidget::mousePressEvent(event);
}

void CHyperlink::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double-click: the first one has opened the link.
  event->accept();
}
