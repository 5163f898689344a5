// The main dialog driven as a user drives it, on the offscreen platform, with
// fixture modules (or the built RTTY module) in a scratch directory and a
// private registry.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <numbers>

#include "host/core/profile.h"
#include "host/window/bench_dialog.h"
#include "host/window/bench_templates.h"
#include "host/window/file_filter.h"
#include "host/window/waterfall.h"
#include "platform/modules/shared_library.h"
#include "platform/registry/registry.h"
#include "testing/bench_test_support.h"
#include "testing/loaded_module.h"

namespace qz::bench {
namespace {

using qzbenchtest::Chunk;
using qzbenchtest::FixtureLog;
using qzbenchtest::FixtureSignal;
using qzbenchtest::ReadBytes;
using qzbenchtest::SampleBytes;
using qzbenchtest::TempDir;
using qzbenchtest::Wave;

constexpr const char* kMissing = "(missing)";

std::string Stored(const char* name) {
  return GetProfileString(kSetupSection, name, kMissing);
}

class BenchDialogTest : public ::testing::Test {
 protected:
  // A dialog over the modules in dir_, after its start-up.
  CBenchDlg& Open() {
    dialog_ = std::make_unique<CBenchDlg>(
        dir_.path(), messages_, [this](QWidget*, const QString& start, const QStringList& filters) {
          browseStarts_.push_back(start);
          browseFilters_ = filters;
          return nextChoice_;
        });
    initialised_ = dialog_->Initialise();
    return *dialog_;
  }
  QStringList ListItems() const {
    QStringList items;
    QComboBox* list = dialog_->List(kModuleList);
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
  }
  void Select(const QString& name) {
    QComboBox* list = dialog_->List(kModuleList);
    list->setCurrentIndex(list->findText(name));
    dialog_->Command(kModuleList);  // as a selection change by the user
  }

  qztest::ScopedRegistryDir registry_;
  TempDir dir_;
  TempDir files_;
  RecordedMessages messages_;
  std::unique_ptr<CBenchDlg> dialog_;
  bool initialised_ = false;
  std::vector<QString> browseStarts_;
  QStringList browseFilters_;
  std::optional<QString> nextChoice_;
};

TEST_F(BenchDialogTest, FirstRunBindsTheFirstSortedModuleAndClosingStoresAll) {
  dir_.AddFixtures({"beta.so", "alpha.so", "notamodule.so"});
  CBenchDlg& dlg = Open();
  ASSERT_TRUE(initialised_);
  EXPECT_EQ(ListItems(), (QStringList{"alpha", "Beta"}));
  EXPECT_EQ(dlg.List(kModuleList)->currentText(), "alpha");
  EXPECT_EQ(FixtureLog(dir_.File("alpha.so")), "init 8000 toolbar 32802 1013");
  EXPECT_FALSE(modules::IsLoaded(dir_.File("beta.so")));
  EXPECT_EQ(dlg.Edit(kEncodeFileField)->text(), "");
  EXPECT_EQ(dlg.Edit(kDecodeFileField)->text(), "");
  EXPECT_TRUE(messages_.all.empty());

  // The module's toolbar fills the strip at the top, at least 40 pixels in
  // and beside its caption: the caption's text at the dialog font's real
  // width stays uncovered.
  QWidget* toolbar = dlg.moduleToolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->parentWidget(), &dlg);
  const QLabel* caption = dlg.Label(kToolbarCaption);
  ASSERT_NE(caption, nullptr);
  const QFontMetrics metrics = caption->fontMetrics();
  const QRect captionText(caption->pos(),
                          QSize(metrics.horizontalAdvance(caption->text()), metrics.height()));
  EXPECT_EQ(caption->text(), "Toolbar");
  EXPECT_FALSE(toolbar->geometry().intersects(captionText))
      << toolbar->x() << " over text ending at " << captionText.right();
  EXPECT_GE(toolbar->x(), 40);
  EXPECT_LE(toolbar->x(), std::max(40, captionText.right() + 1 + dlg.Units().x));
  EXPECT_EQ(toolbar->geometry(), QRect(toolbar->x(), 0, dlg.width() - toolbar->x(), 32));

  dlg.reject();  // the close button and Escape
  EXPECT_EQ(dlg.result(), ui::kIdCancel);
  EXPECT_EQ(Stored("Module"), "alpha");
  EXPECT_EQ(Stored("EncodeFile"), "");
  EXPECT_EQ(Stored("DecodeFile"), "");
  EXPECT_EQ(dlg.moduleToolbar(), nullptr);
}

TEST_F(BenchDialogTest, StoredChoicesAreRestored) {
  dir_.AddFixtures({"beta.so", "alpha.so"});
  ASSERT_TRUE(WriteProfileString(kSetupSection, "Module", "BET"));
  ASSERT_TRUE(WriteProfileString(kSetupSection, "EncodeFile", "/x/out.wav"));
  ASSERT_TRUE(WriteProfileString(kSetupSection, "DecodeFile", "/x/in.wav"));
  CBenchDlg& dlg = Open();
  EXPECT_EQ(dlg.List(kModuleList)->currentText(), "Beta");
  EXPECT_TRUE(modules::IsLoaded(dir_.File("beta.so")));
  EXPECT_EQ(dlg.Edit(kEncodeFileField)->text(), "/x/out.wav");
  EXPECT_EQ(dlg.Edit(kDecodeFileField)->text(), "/x/in.wav");
  dlg.Command(ui::kIdCancel);
  EXPECT_EQ(Stored("Module"), "Beta");
}

TEST_F(BenchDialogTest, StoredChoiceThatMatchesNothingBindsNothing) {
  dir_.AddFixtures({"beta.so", "alpha.so"});
  ASSERT_TRUE(WriteProfileString(kSetupSection, "Module", "gamma"));
  CBenchDlg& dlg = Open();
  EXPECT_EQ(dlg.List(kModuleList)->currentIndex(), -1);
  EXPECT_FALSE(dlg.boundModule().loaded());
  EXPECT_EQ(dlg.moduleToolbar(), nullptr);
  dlg.RichText(kEncodeText)->setPlainText("AB");
  dlg.Edit(kEncodeFileField)->setText(QString::fromStdString(files_.File("out.wav")));
  dlg.Command(kEncodeButton);
  EXPECT_FALSE(std::filesystem::exists(files_.File("out.wav")));
  dlg.Command(ui::kIdCancel);
  EXPECT_EQ(Stored("Module"), "");
}

TEST_F(BenchDialogTest, NoModulesSaysSoAndStoresNothing) {
  dir_.AddFixtures({"notamodule.so"});
  Open();
  EXPECT_FALSE(initialised_);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"No Snap-In Modules Found"});
  EXPECT_EQ(messages_.all[0].icon, MessageIcon::Warning);
  EXPECT_EQ(Stored("Module"), kMissing);
}

TEST_F(BenchDialogTest, ModuleWithoutAudioInterfaceIsNamedAndStillBound) {
  dir_.AddFixtures({"noaudio.so"});
  CBenchDlg& dlg = Open();
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"No Audio Interface defined in module."});
  EXPECT_TRUE(dlg.boundModule().HasEncoder());
}

TEST_F(BenchDialogTest, EncodeWritesTheFileAndShowsProgress) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  const std::string wav = files_.File("out.wav");
  dlg.Edit(kEncodeFileField)->setText(QString::fromStdString(wav));
  dlg.RichText(kEncodeText)->setPlainText("A\nB");
  dlg.Button(kEncodeButton)->click();

  // The line break reaches the module as CR LF.
  const std::string log = FixtureLog(dir_.File("beta.so"));
  EXPECT_NE(log.find("encode 65/1 encode 13/1 encode 10/1 encode 66/1"), std::string::npos) << log;
  EXPECT_EQ(ReadBytes(wav).size(), 46u + 2 * (700 + 4 * 10));
  QProgressBar* bar = dlg.Progress(kEncodeProgress);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 11);
  EXPECT_EQ(bar->value(), 10);
  EXPECT_EQ(dlg.RichText(kEncodeText)->toPlainText(), "A\nB");
  EXPECT_TRUE(messages_.all.empty());
}

TEST_F(BenchDialogTest, DecodeShowsTheTextAndAFullBar) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  files_.Write("in.wav", Wave(Chunk("data", SampleBytes(FixtureSignal(u"CQ DE\r\nX", 8000)))));
  dlg.Edit(kDecodeFileField)->setText(QString::fromStdString(files_.File("in.wav")));
  dlg.RichText(kDecodeText)->setPlainText("from before");
  dlg.Button(kDecodeButton)->click();
  EXPECT_EQ(dlg.RichText(kDecodeText)->toPlainText(), "CQ DE\nX");
  QProgressBar* bar = dlg.Progress(kDecodeProgress);
  EXPECT_EQ(bar->maximum(), 32000);
  EXPECT_EQ(bar->value(), 32000);
  EXPECT_FALSE(dlg.jobRunning());
  EXPECT_TRUE(dlg.Button(kEncodeButton)->isEnabled());
}

TEST_F(BenchDialogTest, TuningDisplayShowsTheFileBeingDecoded) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  // Two seconds of a steady tone at the upper marker.
  std::vector<int16_t> tone(16000);
  for (size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<int16_t>(
        std::lround(8000 * std::sin(2 * std::numbers::pi * kHighToneHz * i / 8000)));
  }
  files_.Write("tone.wav", Wave(Chunk("data", SampleBytes(tone))));
  dlg.Edit(kDecodeFileField)->setText(QString::fromStdString(files_.File("tone.wav")));
  dlg.Button(kDecodeButton)->click();
  const Waterfall& w = *dlg.waterfall();
  EXPECT_EQ(w.lines(), 16000 / kSpectrumHop);
  for (int age = 0; age < w.lines() - 3; ++age) {  // the oldest lines see the tone start
    EXPECT_EQ(w.StrongestColumn(age), w.ColumnOf(kHighToneHz)) << age;
  }
}

TEST_F(BenchDialogTest, SurrogatePairSplitAcrossDecoderCallsShowsWhole) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  // The pair's halves come from two decoder calls: the last sample of the
  // first block and the first of the second.
  std::vector<int16_t> samples(8002, 0);
  samples[7999] = static_cast<int16_t>(0xD83D);
  samples[8000] = static_cast<int16_t>(0xDE00);
  samples[8001] = 'A';
  files_.Write("pair.wav", Wave(Chunk("data", SampleBytes(samples))));
  dlg.Edit(kDecodeFileField)->setText(QString::fromStdString(files_.File("pair.wav")));
  dlg.Button(kDecodeButton)->click();
  EXPECT_EQ(dlg.RichText(kDecodeText)->toPlainText(), QString::fromUtf8("\xf0\x9f\x98\x80"
                                                                        "A"));
}

TEST_F(BenchDialogTest, FileProblemsAreShownAsMessages) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  files_.Write("riff.wav", std::string("RIFF\x04\0\0\0AVI ", 12));
  const std::string missing = files_.File("missing.wav");
  const std::string badDir = files_.File("no/such.wav");
  dlg.Edit(kDecodeFileField)->setText(QString::fromStdString(missing));
  dlg.Command(kDecodeButton);
  dlg.Edit(kDecodeFileField)->setText(QString::fromStdString(files_.File("riff.wav")));
  dlg.Command(kDecodeButton);
  dlg.Edit(kEncodeFileField)->setText(QString::fromStdString(badDir));
  dlg.RichText(kEncodeText)->setPlainText("A");
  dlg.Command(kEncodeButton);
  EXPECT_EQ(messages_.Texts(), (std::vector<std::string>{
                                   missing + " : No such file or directory",
                                   "Not a WAVE file!",
                                   badDir + " : No such file or directory",
                               }));
}

TEST_F(BenchDialogTest, ModuleThatClaimsAHostCommandTakesItOver) {
  dir_.AddFixtures({"claimer.so"});
  CBenchDlg& dlg = Open();
  dlg.Edit(kEncodeFileField)->setText(QString::fromStdString(files_.File("out.wav")));
  dlg.RichText(kEncodeText)->setPlainText("A");
  dlg.Button(kEncodeButton)->click();
  EXPECT_FALSE(std::filesystem::exists(files_.File("out.wav")));
  const std::string log = FixtureLog(dir_.File("claimer.so"));
  EXPECT_NE(log.find("command 1002"), std::string::npos) << log;
}

TEST_F(BenchDialogTest, ToolbarButtonIsOfferedToTheModule) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  auto* bar = qobject_cast<QToolBar*>(dlg.moduleToolbar());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  bar->actions()[0]->trigger();
  QCoreApplication::processEvents();
  const std::string log = FixtureLog(dir_.File("beta.so"));
  EXPECT_NE(log.find("command 32771"), std::string::npos) << log;
}

TEST_F(BenchDialogTest, RebindingClosesTheToolbarFirstAndStartsTheModuleAnew) {
  dir_.AddFixtures({"beta.so", "alpha.so"});
  CBenchDlg& dlg = Open();
  QPointer<QWidget> first = dlg.moduleToolbar();
  dlg.boundModule().Command(QZ_TOOLBAR_COMMAND);
  Select("alpha");  // the one already bound
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(FixtureLog(dir_.File("alpha.so")), "init 8000 toolbar 32802 1013");
  QPointer<QWidget> second = dlg.moduleToolbar();
  ASSERT_FALSE(second.isNull());
  // The toolbar is made by the module's code: it must be gone while that
  // code is still loaded.
  bool loadedWhenDestroyed = false;
  QObject::connect(second, &QObject::destroyed,
                   [&] { loadedWhenDestroyed = modules::IsLoaded(dir_.File("alpha.so")); });

  Select("Beta");
  EXPECT_TRUE(second.isNull());
  EXPECT_TRUE(loadedWhenDestroyed);
  EXPECT_FALSE(modules::IsLoaded(dir_.File("alpha.so")));
  QPointer<QWidget> third = dlg.moduleToolbar();
  dialog_.reset();
  EXPECT_TRUE(third.isNull());
  EXPECT_FALSE(modules::IsLoaded(dir_.File("beta.so")));
}

TEST_F(BenchDialogTest, SetupRunsTheModulesDialog) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  ASSERT_TRUE(dlg.Button(kSetupButton)->isEnabled());
  dlg.Button(kSetupButton)->click();
  EXPECT_EQ(FixtureLog(dir_.File("beta.so")), "init 8000 toolbar 32802 1013 command 1009 setup");
}

TEST_F(BenchDialogTest, BrowseStartsFromTheFieldOrTheCurrentDirectory) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  dlg.Command(kEncodeBrowse);  // cancelled
  EXPECT_EQ(dlg.Edit(kEncodeFileField)->text(), "");
  nextChoice_ = "/tmp/chosen.wav";
  dlg.Edit(kDecodeFileField)->setText("/data/old.wav");
  dlg.Command(kDecodeBrowse);
  EXPECT_EQ(dlg.Edit(kDecodeFileField)->text(), "/tmp/chosen.wav");
  EXPECT_EQ(browseStarts_, (std::vector<QString>{QDir::currentPath(), "/data/old.wav"}));
  EXPECT_EQ(browseFilters_, (QStringList{"Wave Files (*.wav)", "All Files (*)"}));
}

TEST_F(BenchDialogTest, CloseDuringADecodeEndsTheJobFirst) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  files_.Write("long.wav", Wave(Chunk("data", SampleBytes(FixtureSignal(u"AB", 80000)))));
  dlg.Edit(kDecodeFileField)->setText(QString::fromStdString(files_.File("long.wav")));
  std::vector<bool> enabledDuringJob;
  QTimer::singleShot(0, &dlg, [&] {
    for (int id : {kModuleList, kSetupButton, kEncodeButton, kDecodeButton}) {
      enabledDuringJob.push_back(dlg.Control(id)->isEnabled());
    }
    dlg.reject();
  });
  dlg.Command(kDecodeButton);
  EXPECT_EQ(enabledDuringJob, std::vector<bool>(4, false));
  // One block went through, then the job ended without a drain, then the
  // dialog; every command was offered to the module first.
  EXPECT_EQ(FixtureLog(dir_.File("beta.so")),
            "init 8000 toolbar 32802 1013 command 1004 command 1006 decode 8000 command 2");
  EXPECT_EQ(dlg.RichText(kDecodeText)->toPlainText(), "AB");
  EXPECT_EQ(dlg.result(), ui::kIdCancel);
  EXPECT_EQ(Stored("DecodeFile"), files_.File("long.wav"));
}

TEST_F(BenchDialogTest, OkEndsTheDialogWithoutStoring) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  dlg.Command(ui::kIdOk);
  EXPECT_EQ(dlg.result(), ui::kIdOk);
  EXPECT_EQ(Stored("Module"), kMissing);
}

TEST_F(BenchDialogTest, EnterInAPathFieldEndsTheDialogWithoutStoring) {
  dir_.AddFixtures({"beta.so"});
  // Once shown, Qt has made Setup the default button; Enter in either path
  // field is still the dialog's OK, and in the encode text a new line.
  for (int field : {kEncodeFileField, kDecodeFileField}) {
    SCOPED_TRACE(field);
    CBenchDlg& dlg = Open();
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    dlg.Edit(field)->setFocus();
    ASSERT_EQ(dlg.focusWidget(), dlg.Edit(field));
    QTest::keyClick(dlg.Edit(field), Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), ui::kIdOk);
    EXPECT_EQ(FixtureLog(dir_.File("beta.so")), "init 8000 toolbar 32802 1013 command 1");
    EXPECT_EQ(Stored("Module"), kMissing);
  }
  CBenchDlg& dlg = Open();
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  QTextEdit* text = dlg.RichText(kEncodeText);
  text->setFocus();
  QTest::keyClicks(text, "A");
  QTest::keyClick(text, Qt::Key_Return);
  QTest::keyClicks(text, "B");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(text->toPlainText(), "A\nB");
}

TEST_F(BenchDialogTest, WindowMenuOpensTheAboutBox) {
  dir_.AddFixtures({"beta.so"});
  CBenchDlg& dlg = Open();
  ASSERT_EQ(dlg.windowMenu()->actions().size(), 1);
  QAction* about = dlg.windowMenu()->actions()[0];
  EXPECT_EQ(about->text(), "&About QZBENCH...");
  QString title;
  QStringList labels;
  QTimer::singleShot(0, &dlg, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    for (QLabel* label : box->findChildren<QLabel*>()) labels << label->text();
    static_cast<QDialog*>(box)->accept();
  });
  about->trigger();
  EXPECT_EQ(title, "About QZBENCH");
  EXPECT_TRUE(labels.contains("QZBENCH Version 1.0")) << labels.join('|').toStdString();
}

// The RTTY module from the build in the dialog's module directory: its setup
// dialog and toolbar as a user meets them in the bench's window.
class RttyBenchTest : public BenchDialogTest {
 protected:
  static constexpr const char* kModuleFile = "QZ_RTTY.so";

  void SetUp() override {
    std::filesystem::copy_file(qztest::ModulePath(), dir_.File(kModuleFile));
    // The module opens its windows from this companion beside it.
    std::filesystem::copy_file(qztest::WindowsLibraryPath(), dir_.File("QZ_RTTY.windows"));
  }

  // A module setting in the machine-wide store, as a stored dialog OK leaves it.
  static void PutSetting(const char* name, uint32_t value) {
    namespace reg = qz::registry;
    reg::Key* key = nullptr;
    ASSERT_EQ(reg::CreateKey(reg::RootKey(reg::Root::LocalMachine),
                             "Software\\Korvalin\\QZMode\\RTTY", &key),
              reg::Status::Ok);
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    EXPECT_EQ(reg::SetValue(key, name, reg::kRegDword, bytes, 4), reg::Status::Ok);
    reg::CloseKey(key);
  }

  // Presses Setup and answers the module's modal dialog by clicking the
  // buttons with these texts in order; returns the dialog's caption. A dialog
  // still open afterwards is a failure and is cancelled, so nothing hangs.
  QString RunSetup(CBenchDlg& dlg, const QStringList& clicks) {
    QString caption;
    QWidget* owner = nullptr;
    // A timer of this call only: it dies with it, should no dialog have run.
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QPointer<QWidget> box = QApplication::activeModalWidget();
      if (!box) return;
      caption = box->windowTitle();
      owner = box->parentWidget();
      for (const QString& text : clicks) {
        QAbstractButton* found = nullptr;
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
          if (b->text() == text) found = b;
        }
        if (!found) ADD_FAILURE() << "no button " << text.toStdString();
        if (found && box) found->click();
      }
      if (box && box->isVisible()) {
        ADD_FAILURE() << "the setup dialog stayed open";
        if (auto* d = qobject_cast<QDialog*>(box.data())) d->reject();
      }
    });
    answer.start(0);
    dlg.Button(kSetupButton)->click();
    EXPECT_EQ(owner, &dlg);
    return caption;
  }

  // Encodes `text` through the dialog into a new file; returns its bytes.
  std::string Encode(CBenchDlg& dlg, const QString& text) {
    const std::string path = files_.File("out.wav");
    std::filesystem::remove(path);
    dlg.Edit(kEncodeFileField)->setText(QString::fromStdString(path));
    dlg.RichText(kEncodeText)->setPlainText(text);
    dlg.Button(kEncodeButton)->click();
    return ReadBytes(path);
  }

  // Decodes the file through the dialog; returns what the panel shows.
  QString Decode(CBenchDlg& dlg, const std::string& path) {
    dlg.Edit(kDecodeFileField)->setText(QString::fromStdString(path));
    dlg.Button(kDecodeButton)->click();
    return dlg.RichText(kDecodeText)->toPlainText();
  }
};

// Sample bytes the bench writes for one letter at this many samples per bit:
// 7 idle blocks of whole LTRS frames that fit in 16000 samples, and the
// letter's frame; a frame is a start bit, 5 data bits and 1.5 stop bits.
uint32_t OneLetterDataBytes(uint32_t samplesPerBit) {
  const uint32_t frame = samplesPerBit * 15 / 2;
  const uint32_t idleBlock = 16000 / frame * frame;
  return 2 * (7 * idleBlock + frame);
}

TEST_F(RttyBenchTest, SetupChoiceSetsTheSpeedOfTheNextEncodeAndOutlivesARestart) {
  CBenchDlg& first = Open();
  ASSERT_TRUE(initialised_);
  first.show();
  struct Step {
    QStringList clicks;
    uint32_t samplesPerBit;
  };
  const Step steps[] = {
      {{"&50 Baud", "Cancel"}, 176},  // nothing changes: 45.45 baud
      {{"&50 Baud", "OK"}, 160},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.clicks.join(',').toStdString());
    EXPECT_EQ(RunSetup(first, step.clicks), "RTTY Setup");
    const std::string wav = Encode(first, "A");
    ASSERT_GE(wav.size(), 46u);
    EXPECT_EQ(qzbenchtest::U32At(wav, 42), OneLetterDataBytes(step.samplesPerBit));
    EXPECT_EQ(wav.size(), 46u + qzbenchtest::U32At(wav, 42));
  }

  // Destroying the dialog unloads the module; a new bench starts it anew
  // from the store.
  dialog_.reset();
  ASSERT_FALSE(modules::IsLoaded(dir_.File(kModuleFile)));
  CBenchDlg& second = Open();
  ASSERT_TRUE(initialised_);
  const std::string wav = Encode(second, "A");
  ASSERT_GE(wav.size(), 46u);
  EXPECT_EQ(qzbenchtest::U32At(wav, 42), OneLetterDataBytes(160));
}

TEST_F(RttyBenchTest, DecodePanelShowsExactlyTheTextSent) {
  // The same text as the command line prints: no stray first character and
  // no idle characters, with the defaults and in 8-bit framing.
  const struct {
    uint32_t bits;  // 0: nothing stored
    QString text;
  } cases[] = {{0, "CQ CQ DE TEST 599"}, {8, "Hello ok"}};
  for (const auto& c : cases) {
    if (c.bits != 0) PutSetting("Bits", c.bits);
    CBenchDlg& dlg = Open();
    ASSERT_TRUE(initialised_);
    ASSERT_FALSE(Encode(dlg, c.text).empty());
    EXPECT_EQ(Decode(dlg, files_.File("out.wav")), c.text) << c.bits << " bits";
    dialog_.reset();
  }
}

TEST_F(RttyBenchTest, ToolbarButtonFlipsTheReceiveShift) {
  // Upright tones and a steady mark for idle: the audio carries no shift code
  // that would put the receiver back into letters.
  PutSetting("Polarity", 0);
  PutSetting("Twiddle", 1);
  PutSetting("Twiddle2", 0);
  CBenchDlg& dlg = Open();
  ASSERT_TRUE(initialised_);
  dlg.show();
  ASSERT_FALSE(Encode(dlg, "A").empty());
  const std::string wav = files_.File("out.wav");

  auto* bar = qobject_cast<QToolBar*>(dlg.moduleToolbar());
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  auto* button = qobject_cast<QAbstractButton*>(bar->widgetForAction(bar->actions()[0]));
  ASSERT_NE(button, nullptr);

  QStringList decoded{Decode(dlg, wav)};
  for (int press = 0; press < 2; ++press) {
    button->click();
    QCoreApplication::processEvents();  // the toolbar's command arrives queued
    decoded << Decode(dlg, wav);
  }
  // Code 3 is A in letters and the hyphen in figures; a second press flips back.
  EXPECT_EQ(decoded.join('|').toStdString(), "A|-|A");
}

TEST(NameFilters, TranslatesTheResourceForm) {
  EXPECT_EQ(NameFilters("Wave Files (*.wav)|*.wav|All Files (*.*)|*.*||"),
            (QStringList{"Wave Files (*.wav)", "All Files (*)"}));
  EXPECT_EQ(NameFilters("Sound|*.wav;*.au||"), (QStringList{"Sound (*.wav *.au)"}));
}

}  // namespace
}  // namespace qz::bench
