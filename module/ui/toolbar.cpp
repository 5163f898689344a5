#include "module/ui/toolbar.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QVariant>

#include "module/interface/qzmode.h"

// The toolbar outlives nothing of the module's own: the host keeps it while
// the module, and with it this library, may be unloaded, so it is made of
// stock Qt objects only, with no code of ours (no subclass, no connected
// lambda) and no text that points into our memory (no string literals kept by
// reference).
namespace {

constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 15;

// The button's picture: a tilted "A/1" of a letters/figures swap.
QPixmap ButtonImage() {
  QPixmap image(kButtonWidth, kButtonHeight);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(QPen(QColor(0, 0, 128), 1));
  painter.drawRect(0, 0, kButtonWidth - 1, kButtonHeight - 1);
  painter.setPen(QPen(QColor(128, 0, 0), 2));
  painter.drawLine(3, kButtonHeight - 4, kButtonWidth - 4, 3);
  painter.fillRect(2, 2, 4, 4, QColor(0, 128, 0));
  painter.fillRect(kButtonWidth - 6, kButtonHeight - 6, 4, 4, QColor(0, 0, 255));
  return image;
}

}  // namespace

QToolBar* MakeToolbar(QWidget* parent, unsigned style, unsigned id) {
  if (!parent) return nullptr;
  (void)style;
  try {
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(QString::number(id));
    toolbar->setProperty("controlId", QVariant(id));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(kButtonWidth, kButtonHeight));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* action = new QAction(QIcon(ButtonImage()), QString(), toolbar);
    action->setData(QVariant(QZ_TOOLBAR_COMMAND));
    action->setEnabled(true);
    toolbar->addAction(action);
    toolbar->adjustSize();
    toolbar->show();
    return toolbar;
  } catch (...) {
    return nullptr;
  }
}
