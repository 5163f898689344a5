/*
 * Checks the dialog-unit arithmetic on plain numbers, then the Qt dialog built from one shared
 * template. A typical test builds a fresh TemplateDialog from Sample() and SampleHooks(), drives
 * its widgets or sends keys, and compares the command ids a handler collected or the state read
 * back by id. Tests that install no handler see the default behaviour, where OK and Cancel end the
 * modal run. Many expectations rest on the order of controls in Sample(), since radio sets, label
 * buddies and the control at index 0 all follow from it.
 */
#include "platform/ui/template_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <vector>

namespace qz::ui {
namespace {

// Each case is du * base / divisor, rounded to the nearest pixel with halves going away from zero.
// Horizontal units divide by 4 and vertical ones by 8.
TEST(DialogUnits, RoundLikeThePlatform) {
  struct Case {
    int du, base, divisor, px;
  } cases[] = {
      {283, 6, 4, 425},                  // 424.5 rounds up
      {163, 13, 8, 265},                 // 264.875
      {7, 13, 8, 11},                    // 11.375
      {1, 6, 4, 2},                      // 1.5 rounds up
      {-1, 6, 4, -2},                    // and away from zero below it
      {0, 6, 4, 0},      {10, 6, 0, 0},  // no divisor, no size
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialogUnitsToPixels(c.du, c.base, c.divisor), c.px)
        << c.du << "*" << c.base << "/" << c.divisor;
  }
  // Average width of the 52 letters, rounded to the nearest pixel.
  EXPECT_EQ(AverageCharWidth(311), 6);
  // 285 / 52 is 5.48, so it goes down to 5, while 311 / 52 is 5.98 and goes up to 6.
  EXPECT_EQ(AverageCharWidth(285), 5);
  EXPECT_EQ(AverageCharWidth(0), 0);
  // Each field is scaled by its own axis: x is 4*6/4 = 6, y is 8*13/8 = 13, the width 50*6/4 = 75,
  // and the height 14*13/8 = 22.75, which becomes 23.
  EXPECT_EQ(MapDialogRect({4, 8, 50, 14}, {6, 13}), (PixelRect{6, 13, 75, 23}));
}

// Keep the order when adding controls. The radio buttons form the sets {10, 11}, {12, 13} and
// {21}, each mnemonic label stands right before the field it names, and the default button must
// stay first because a test changes controls[0].
DialogTemplate Sample() {
  DialogTemplate t;
  t.caption = "Sample";
  t.width = 200;
  t.height = 100;
  t.controls = {
      {kIdOk, ControlKind::PushButton, "OK", {4, 8, 4, 8}, kDefault},
      {kIdCancel, ControlKind::PushButton, "Cancel", {150, 24, 40, 14}},
      {kNoId, ControlKind::GroupBox, "Speed", {2, 2, 60, 60}},
      {10, ControlKind::RadioButton, "A", {6, 10, 40, 10}},
      {11, ControlKind::RadioButton, "B", {6, 20, 40, 10}},
      {12, ControlKind::RadioButton, "C", {6, 30, 40, 10}, kGroup},  // a set of its own
      {13, ControlKind::RadioButton, "D", {6, 40, 40, 10}},
      {20, ControlKind::CheckBox, "&Check", {70, 10, 50, 10}},
      {21, ControlKind::RadioButton, "E", {70, 20, 40, 10}},  // after a check box: new set
      {kNoId, ControlKind::Label, "&Name:", {70, 30, 30, 10}, kAlignRight},
      {30, ControlKind::Edit, "", {100, 30, 60, 12}},
      {kNoId, ControlKind::Label, "R&D", {70, 44, 30, 10}, kNoPrefix},
      {31, ControlKind::RichText, "", {100, 44, 60, 20}, kReadOnly | kVScroll},
      {40, ControlKind::DropDownList, "", {100, 66, 60, 40}, kSorted},
      {41, ControlKind::ProgressBar, "", {100, 80, 60, 8}},
      {42, ControlKind::VerticalSlider, "", {180, 40, 10, 50}},
      {kNoId, ControlKind::Picture, "logo", {2, 70, 10, 10}},
      {43, ControlKind::DropDownList, "", {100, 90, 60, 40}},
      {50, ControlKind::Custom, "https://x.example/", {2, 88, 90, 10}, 0, "Link"},
  };
  return t;
}

// The custom hook notes each class name it is asked for when given a vector. It keeps only the
// pointer, so the vector must outlive the hook's use.
BuildHooks SampleHooks(std::vector<std::string>* customClasses = nullptr) {
  BuildHooks hooks;
  hooks.image = [](const std::string& name) {
    // A default QSize is invalid and yields a null pixmap, so a name other than "logo" stands for
    // a missing image. The 24 x 7 size is unlike the 10 x 10 units in the template, which lets a
    // test tell the two apart.
    QPixmap pixmap(name == "logo" ? QSize(24, 7) : QSize());
    if (!pixmap.isNull()) pixmap.fill(Qt::red);
    return pixmap;
  };
  hooks.custom = [customClasses](const ControlTemplate& c, QWidget* parent) -> QWidget* {
    if (customClasses) customClasses->push_back(c.className);
    return new QWidget(parent);
  };
  return hooks;
}

TEST(TemplateDialog, PlacesControlsInDialogUnitsOfItsFont) {
  TemplateDialog dialog(Sample(), nullptr, SampleHooks());
  const BaseUnits units = dialog.Units();
  EXPECT_EQ(units.x, FontBaseUnits(dialog.font()).x);
  EXPECT_EQ(units.y, QFontMetrics(dialog.font()).height());
  EXPECT_GT(units.x, 2);
  EXPECT_EQ(dialog.windowTitle(), "Sample");
  EXPECT_EQ(dialog.size(),
            QSize(DialogUnitsToPixels(200, units.x, 4), DialogUnitsToPixels(100, units.y, 8)));
  // 4 x 8 dialog units are exactly one base unit each way.
  EXPECT_EQ(dialog.Control(kIdOk)->geometry(), QRect(units.x, units.y, units.x, units.y));

  // A bigger font makes a bigger dialog.
  DialogTemplate big = Sample();
  // The template's width and height stay at 200 x 100 units. Only the base units grow with the
  // font, and the pixel size must follow them.
  big.fontPointSize = 16;
  TemplateDialog bigDialog(big, nullptr, SampleHooks());
  EXPECT_GT(bigDialog.width(), dialog.width());
  EXPECT_GT(bigDialog.height(), dialog.height());
}

TEST(TemplateDialog, FindsControlsByIdAndKind) {
  std::vector<std::string> customClasses;
  TemplateDialog dialog(Sample(), nullptr, SampleHooks(&customClasses));
  EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.Control(kIdOk)));
  EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.Control(kIdOk))->isDefault());
  EXPECT_FALSE(qobject_cast<QPushButton*>(dialog.Control(kIdCancel))->isDefault());
  EXPECT_TRUE(qobject_cast<QRadioButton*>(dialog.Button(10)));
  EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.Button(20)));
  EXPECT_NE(dialog.Edit(30), nullptr);
  EXPECT_NE(dialog.RichText(31), nullptr);
  EXPECT_TRUE(dialog.RichText(31)->isReadOnly());
  EXPECT_NE(dialog.List(40), nullptr);
  EXPECT_NE(dialog.Progress(41), nullptr);
  EXPECT_NE(dialog.Slider(42), nullptr);
  ASSERT_NE(dialog.Control(50), nullptr);
  EXPECT_EQ(dialog.Control(50)->parentWidget(), &dialog);
  // A custom widget has no text property in common with the others, so the control's text reaches
  // it as its window title.
  EXPECT_EQ(dialog.Control(50)->windowTitle(), "https://x.example/");
  EXPECT_EQ(customClasses, std::vector<std::string>{"Link"});
  // Wrong kind, unknown id and the id of unnamed controls find nothing.
  EXPECT_EQ(dialog.Edit(10), nullptr);
  EXPECT_EQ(dialog.Control(999), nullptr);
  EXPECT_EQ(dialog.Control(kNoId), nullptr);

  // A picture shows its image at the image's own size.
  QLabel* picture = nullptr;
  // The picture has no id and cannot be looked up, so it is recognised as the label that holds a
  // pixmap.
  for (QLabel* l : dialog.findChildren<QLabel*>()) {
    if (!l->pixmap().isNull()) picture = l;
  }
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->size(), QSize(24, 7));
  EXPECT_EQ(picture->pos(),
            QPoint(dialog.ToPixels({2, 70, 0, 0}).x, dialog.ToPixels({2, 70, 0, 0}).y));
}

// The buddy is the control that follows the label in the template, here edit 30. "R&D" is followed
// by a field too, but kNoPrefix makes its ampersand plain text, so it gets no buddy.
TEST(TemplateDialog, LabelMnemonicFocusesTheNextControl) {
  TemplateDialog dialog(Sample(), nullptr, SampleHooks());
  QLabel* name = nullptr;
  QLabel* plain = nullptr;
  for (QLabel* l : dialog.findChildren<QLabel*>()) {
    if (l->text() == "&Name:") name = l;
    if (l->text() == "R&D") plain = l;
  }
  ASSERT_TRUE(name && plain);
  EXPECT_EQ(name->buddy(), dialog.Edit(30));
  EXPECT_EQ(plain->buddy(), nullptr);
  EXPECT_TRUE(name->alignment() & Qt::AlignRight);
}

TEST(TemplateDialog, RadioSetsAreExclusiveAsDeclared) {
  TemplateDialog dialog(Sample(), nullptr, SampleHooks());
  dialog.Button(10)->click();
  dialog.Button(12)->click();  // another set: 10 stays checked
  dialog.Button(21)->click();
  EXPECT_TRUE(dialog.IsChecked(10));
  EXPECT_TRUE(dialog.IsChecked(12));
  EXPECT_TRUE(dialog.IsChecked(21));
  // 11 must clear 10, and 13 must clear 12, without either click touching the other set.
  dialog.Button(11)->click();
  dialog.Button(13)->click();
  EXPECT_FALSE(dialog.IsChecked(10));
  EXPECT_TRUE(dialog.IsChecked(11));
  EXPECT_FALSE(dialog.IsChecked(12));
  EXPECT_TRUE(dialog.IsChecked(13));
  // A check box toggles on click.
  dialog.Button(20)->click();
  EXPECT_TRUE(dialog.IsChecked(20));
  dialog.Button(20)->click();
  EXPECT_FALSE(dialog.IsChecked(20));
  // Code may clear a radio of an exclusive set; the set stays exclusive.
  dialog.CheckButton(11, false);
  EXPECT_FALSE(dialog.IsChecked(10) || dialog.IsChecked(11));
  // Having no radio checked must not leave the set switched to non-exclusive: after 10 is checked
  // again, a click on 11 still has to clear it.
  dialog.CheckButton(10, true);
  dialog.Button(11)->click();
  EXPECT_FALSE(dialog.IsChecked(10));
  EXPECT_FALSE(dialog.IsChecked(30));  // not a button
}

TEST(TemplateDialog, EveryNotificationIsOneCommandWithTheControlId) {
  TemplateDialog dialog(Sample(), nullptr, SampleHooks());
  AddListItem(dialog.List(40), "one");
  AddListItem(dialog.List(40), "two");
  dialog.Slider(42)->setRange(0, 10);
  std::vector<int> ids;
  dialog.SetCommandHandler([&](int id) { ids.push_back(id); });

  dialog.Button(10)->click();
  dialog.Button(20)->click();
  dialog.Button(kIdCancel)->click();
  // Setting the text from code counts as an edit change and sends a command, unlike
  // setCurrentIndex on a list, which sends none. The list's command comes from activated, the
  // signal Qt emits for a user's choice.
  dialog.Edit(30)->setText("x");
  dialog.List(40)->activated(1);
  // No commands from these:
  dialog.RichText(31)->setPlainText("text");
  dialog.Progress(41)->setValue(50);
  dialog.Slider(42)->setValue(5);
  dialog.List(40)->setCurrentIndex(0);
  EXPECT_EQ(ids, (std::vector<int>{10, 20, kIdCancel, 30, 40}));

  // Escape and closing the window are the cancel command; with a handler
  // installed the dialog stays open until the handler ends it.
  ids.clear();
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.close();
  // One id for each of the two actions shows that neither key nor close delivers the command
  // twice.
  EXPECT_EQ(ids, (std::vector<int>{kIdCancel, kIdCancel}));
  EXPECT_TRUE(dialog.isVisible());
}

TEST(TemplateDialog, EnterPressesTheDefaultButtonOrSendsOk) {
  DialogTemplate t = Sample();
  t.controls[0].id = 7;  // the default button now carries another id
  TemplateDialog dialog(t, nullptr, SampleHooks());
  std::vector<int> ids;
  dialog.SetCommandHandler([&](int id) { ids.push_back(id); });
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Return);

  qobject_cast<QPushButton*>(dialog.Control(7))->setDefault(false);
  // Qt lets an auto-default button act as the default while it has the focus, so clearing the
  // default flag alone could still leave a button for Enter to press. With both flags off, the
  // second Enter falls back to kIdOk, even though the button that had this id now carries 7.
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) b->setAutoDefault(false);
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_EQ(ids, (std::vector<int>{7, kIdOk}));
}

TEST(TemplateDialog, DefaultCommandsEndTheModalRunWithTheirId) {
  for (int id : {kIdOk, kIdCancel}) {
    TemplateDialog dialog(Sample(), nullptr, SampleHooks());
    // exec() blocks, so the click is queued beforehand and runs once the modal loop starts. The
    // result is the command id itself, not Qt's Accepted or Rejected.
    QTimer::singleShot(0, &dialog, [&] { dialog.Button(id)->click(); });
    EXPECT_EQ(dialog.exec(), id);
  }
  TemplateDialog dialog(Sample(), nullptr, SampleHooks());
  QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(dialog.exec(), kIdCancel);
}

TEST(TemplateDialog, SortedListKeepsCaseInsensitiveOrderWithoutSelection) {
  TemplateDialog dialog(Sample(), nullptr, SampleHooks());
  QComboBox* list = dialog.List(40);
  // The data values are the final places plus one, so the loop below can check that data moved
  // along with its text. "Bravo" goes before "delta" at 0, and "Echo" goes after the four others
  // at 4.
  EXPECT_EQ(AddListItem(list, "delta", 4), 0);
  EXPECT_EQ(AddListItem(list, "Bravo", 2), 0);
  list->addItem("charlie", 3);  // Qt's own insertion is sorted too
  EXPECT_EQ(AddListItem(list, "alpha", 1), 0);
  EXPECT_EQ(AddListItem(list, "Echo", 5), 4);
  std::vector<QString> texts;
  for (int i = 0; i < list->count(); ++i) {
    texts.push_back(list->itemText(i));
    EXPECT_EQ(list->itemData(i).toInt(), i + 1);
  }
  EXPECT_EQ(texts, (std::vector<QString>{"alpha", "Bravo", "charlie", "delta", "Echo"}));
  // QComboBox by itself selects the first item put into an empty list; here the list must stay
  // unselected until someone chooses.
  EXPECT_EQ(list->currentIndex(), -1);
  // A selection, once made, follows its item.
  list->setCurrentIndex(1);
  // "Able" sorts before "alpha" and takes index 0, which pushes "Bravo" from 1 to 2. The current
  // index has to move with it.
  AddListItem(list, "Able");
  EXPECT_EQ(list->currentText(), "Bravo");

  // A list without kSorted keeps the order of adding, and no selection either.
  QComboBox* plain = dialog.List(43);
  EXPECT_EQ(AddListItem(plain, "b"), 0);
  EXPECT_EQ(AddListItem(plain, "A"), 1);
  EXPECT_EQ(plain->itemText(0), "b");
  EXPECT_EQ(plain->currentIndex(), -1);
}

TEST(TemplateDialog, SliderKeysFollowTheTrackbar) {
  // Minimum at the top; Right and Down raise the position, Left and Up lower it.
  struct Case {
    Qt::Key key;
    int value;
  } cases[] = {
      {Qt::Key_Down, 6},      {Qt::Key_Right, 6},    {Qt::Key_Up, -6},  {Qt::Key_Left, -6},
      {Qt::Key_PageDown, 12}, {Qt::Key_PageUp, -12}, {Qt::Key_End, 36}, {Qt::Key_Home, -12},
  };
  TemplateDialog dialog(Sample(), nullptr, SampleHooks());
  QSlider* slider = dialog.Slider(42);
  // Qt draws a vertical slider with its minimum at the bottom, and inverting the appearance puts
  // it at the top.
  EXPECT_TRUE(slider->invertedAppearance());
  slider->setRange(-12, 36);
  slider->setSingleStep(6);
  slider->setPageStep(12);
  for (const Case& c : cases) {
    // Starting from 0 each time keeps the cases independent: arrows move by the single step of 6,
    // page keys by 12, and Home and End go to the limits -12 and 36.
    slider->setValue(0);
    QTest::keyClick(slider, c.key);
    EXPECT_EQ(slider->value(), c.value) << QKeySequence(c.key).toString().toStdString();
  }
}

}  // namespace
}  // namespace qz::ui
