/*
 * Drives the About box and its link with real Qt events and checks what the user would see and
 * what gets opened. The link is tested at two depths. With AboutBox a recorder takes the opener's
 * place, so a press shows up in `opened` at once and no other program starts. DesktopOpener leaves
 * the opener alone and puts a script in front of the system's xdg-open, then waits for the file
 * that script writes from its own process.
 */
#include "module/ui/about_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "module/ui/hyperlink.h"

namespace {

class AboutBox : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder holds `this`, so TearDown has to take it out before the test object goes away.
    SetLinkOpener([this](const QString& text) { opened.push_back(text); });
  }
  void TearDown() override { SetLinkOpener({}); }

  QStringList opened;
};

TEST_F(AboutBox, ShowsNameNoticeLogoAndLink) {
  CRttyAboutDlg about;
  EXPECT_EQ(about.windowTitle(), "About RTTY");
  QStringList texts;
  const QLabel* logo = nullptr;
  for (const QLabel* l : about.findChildren<QLabel*>()) {
    // Only a label with a picture counts as the logo; the others are gathered as text, so their
    // order in the dialog does not matter.
    if (l->pixmap().isNull())
      texts << l->text();
    else
      logo = l;
  }
  EXPECT_TRUE(texts.contains("RTTY Version 1.0"));
  EXPECT_TRUE(texts.contains("Copyright (C) Korvalin. All rights reserved."));
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->size(), QSize(240, 38));
  CHyperlink* link = about.Link();
  ASSERT_NE(link, nullptr);
  EXPECT_STREQ(link->metaObject()->className(), "CHyperlink");
  // The link keeps its text in the window title, which is also what a press opens.
  EXPECT_EQ(link->windowTitle(), kAboutLinkText);
  EXPECT_EQ(link->geometry().x(), 0);
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(link->focusPolicy() & Qt::TabFocus);
  EXPECT_EQ(link->LinkFont().family(), "Arial");
  EXPECT_TRUE(link->LinkFont().underline());
}

TEST_F(AboutBox, OkAndEscapeEndIt) {
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
    CRttyAboutDlg about;
    // exec() blocks in its own event loop, so the key press is queued first and arrives once that
    // loop runs.
    QTimer::singleShot(0, &about, [&] { QTest::keyClick(&about, Qt::Key(key)); });
    const int result = about.exec();
    EXPECT_EQ(result, key == Qt::Key_Return ? qz::ui::kIdOk : qz::ui::kIdCancel);
  }
}

TEST_F(AboutBox, LinkOpensExactlyItsTextWhenTheLeftButtonGoesDown) {
  CRttyAboutDlg about;
  about.show();
  CHyperlink* link = about.Link();
  ASSERT_NE(link, nullptr);
  QTest::mousePress(link, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{kAboutLinkText});
  QTest::mouseRelease(link, Qt::LeftButton);
  QTest::mouseClick(link, Qt::RightButton);
  EXPECT_EQ(opened.size(), 1);  // release and other buttons do nothing
  // No keyboard activation, although it takes the focus by Tab.
  link->setFocus();
  QTest::keyClick(link, Qt::Key_Return);
  QTest::keyClick(link, Qt::Key_Space);
  EXPECT_EQ(opened.size(), 1);
  // Whatever the text is, that is what opens.
  link->setWindowTitle("mailto:someone@korvalin.example?subject=a b");
  QTest::mousePress(link, Qt::LeftButton);
  EXPECT_EQ(opened.back(), "mailto:someone@korvalin.example?subject=a b");
}

TEST_F(AboutBox, DoubleClickOpensTheLinkOnce) {
  CRttyAboutDlg about;
  about.show();
  CHyperlink* link = about.Link();
  ASSERT_NE(link, nullptr);
  // What the platform delivers for a double-click: press, release, a
  // double-click press, release.
  const QPointF at(link->width() / 2.0, link->height() / 2.0);
  const QPointF global = link->mapToGlobal(at);
  // The second press arrives as a double-click event, which QWidget by default passes on to the
  // press handler; a link relying on that default would open twice.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // Qt reports the buttons still down after the event, so a release of the only button carries
    // none.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(link, &event);
  }
  EXPECT_EQ(opened, QStringList{kAboutLinkText});
}

// The desktop's opener as the link starts it: a stand-in named xdg-open,
// first on PATH, that writes its argument count and arguments to a file.
class DesktopOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QString script = dir_.filePath("xdg-open");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes to argv.part and then renames it, so a reader that sees argv finds it
    // complete. For the text "hello world" it holds "1", a zero byte, the text and another zero
    // byte.
    file.write(
        "#!/bin/sh\n"
        "out=\"$(dirname \"$0\")/argv\"\n"
        "printf '%s\\0' \"$#\" \"$@\" >\"$out.part\" && mv \"$out.part\" \"$out\"\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    oldPath_ = qgetenv("PATH");
    // The old PATH stays behind the new directory because the script itself needs dirname and mv.
    qputenv("PATH", QFile::encodeName(dir_.path()) + ":" + oldPath_);
  }
  void TearDown() override { qputenv("PATH", oldPath_); }

  // What the opener received for one press on a link showing `text`: its
  // argument count and arguments, each ended by a zero byte.
  QByteArray Received(const QString& text) {
    // A file left from the previous text would end the wait at once and be taken for this result.
    QFile::remove(dir_.filePath("argv"));
    CHyperlink link;
    link.setWindowTitle(text);
    link.resize(200, 20);
    QTest::mousePress(&link, Qt::LeftButton);
    QFile file(dir_.filePath("argv"));
    // The opener is a separate process, so its file appears some time after the press; the wait
    // gives up after 20 seconds.
    if (!QTest::qWaitFor([&] { return file.exists(); }, 20000) || !file.open(QIODevice::ReadOnly)) {
      return "(not started)";
    }
    return file.readAll();
  }

  QTemporaryDir dir_;
  QByteArray oldPath_;
};

TEST_F(DesktopOpener, GetsTheLinkTextUnchangedAsItsOneArgument) {
  // Spaces, backslashes, percent escapes, quotes, shell syntax and non-ASCII letters would each
  // show a change if the text were split, re-encoded or run by a shell on its way.
  const char* texts[] = {
      kAboutLinkText,
      "hello world",
      "C:\\Program Files\\x.txt",
      "http://exa mple.com/",
      "https://x.example/a%20b?q=1&r=\"2\"#top",
      "$(touch pwned); `id` | cat > out & echo 'x'",
      "Gr\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Received(QString::fromUtf8(text)), QByteArray("1") + '\0' + text + '\0');
  }
  // Had a shell run the text with `touch`, this file would be in the working directory.
  EXPECT_FALSE(QFile::exists("pwned"));
}

// Counts pixels of one colour in a rendering of the link.
int CountColour(QWidget* w, QColor colour) {
  const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Only exact matches count, so the blended pixels at the edges of smoothed letters are left
    // out.
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
  }
  return n;
}

TEST_F(AboutBox, LinkColoursFollowThePaletteAtEveryRepaint) {
  CHyperlink link;
  link.setWindowTitle("https://www.korvalin.example/");
  link.resize(300, 20);
  // Both passes use the same widget, so colours remembered from the first painting would fail the
  // second.
  for (auto [face, highlight] : {std::pair{QColor(200, 200, 200), QColor(0, 0, 255)},
                                 std::pair{QColor(10, 60, 10), QColor(255, 128, 0)}}) {
    QPalette palette = link.palette();
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Highlight, highlight);
    link.setPalette(palette);
    const int background = CountColour(&link, face);
    const int text = CountColour(&link, highlight);
    // Half of the 300 by 20 area is 3000 pixels.
    EXPECT_GT(background, 300 * 20 / 2);  // mostly button face
    EXPECT_GT(text, 20);                  // and text in the highlight colour
  }
}

}  // namespace
