// CHyperlink: a link control that paints its window text underlined and asks
// the desktop to open exactly that text when the left button goes down.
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

 private:
  QFont font_;
};

// How a pressed link is opened. The default hands the text to
// QDesktopServices::openUrl; tests replace it so that no browser starts. An
// empty function restores the default.
using LinkOpener = std::function<void(const QString& text)>;
void SetLinkOpener(LinkOpener opener);

#endif
