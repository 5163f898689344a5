// CHyperlink: a link control that paints its window text underlined and asks
// the desktop to open exactly that text when the left button goes down (not
// again for the second press of a double-click).
#ifndef QZ_UI_HYPERLINK_H
#define QZ_UI_HYPERLINK_H

#include <QFont>
#include <QWidget>
#include <functional>

class CHyperlink : public QWidget {
  Q_OBJECT

 public:
  explicit CHyperlink(QWidget* parent = nullptr);

  const QFont& LinkFont() const { return font_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QFont font_;
};

// How a pressed link is opened. The default runs the desktop's opener,
// xdg-open from PATH, with the text as its one argument; tests that count the
// presses replace it. An empty function restores the default.
using LinkOpener = std::function<void(const QString& text)>;
void SetLinkOpener(LinkOpener opener);

#endif
