// The module's toolbar and setup dialog as a host meets them: through the
// exports of the loaded module.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "module/interface/qzmode.h"
#include "testing/loaded_module.h"

namespace {

TEST(ModuleToolbar, OneEnabledActionCarryingTheCommand) {
  qztest::ScopedRegistryDir registry;
  QWidget host;
  QToolBar* toolbar = nullptr;
  {
    qztest::LoadedModule module;
    ASSERT_TRUE(module.ok());
    auto getToolbar = module.Get<PFN_GetQZToolbar>("GetQZToolbar");
    EXPECT_EQ(getToolbar(nullptr, 32802, 1013), nullptr);
    toolbar = qobject_cast<QToolBar*>(static_cast<QObject*>(getToolbar(&host, 32802, 1013)));
    ASSERT_NE(toolbar, nullptr);
  }
  // The module is gone now, and its windows library with it; the toolbar
  // must not need any of their code or data.
  EXPECT_FALSE(qztest::IsLoaded(qztest::ModulePath())) << "the module stayed loaded";
  EXPECT_FALSE(qztest::IsLoaded(qztest::WindowsLibraryPath()))
      << "the windows library stayed loaded";
  EXPECT_EQ(toolbar->parentWidget(), &host);
  const QList<QAction*> actions = toolbar->actions();
  ASSERT_EQ(actions.size(), 1);
  QAction* action = actions.front();
  EXPECT_EQ(action->data().toUInt(), QZ_TOOLBAR_COMMAND);
  EXPECT_TRUE(action->isEnabled());
  EXPECT_TRUE(action->text().isEmpty());
  EXPECT_FALSE(action->icon().isNull());
  EXPECT_EQ(action->icon().availableSizes().value(0), QSize(16, 15));
  EXPECT_EQ(toolbar->iconSize(), QSize(16, 15));

  unsigned triggered = 0;
  QObject::connect(toolbar, &QToolBar::actionTriggered,
                   [&](QAction* a) { triggered = a->data().toUInt(); });
  host.show();
  action->trigger();
  EXPECT_EQ(triggered, QZ_TOOLBAR_COMMAND);
  EXPECT_FALSE(toolbar->grab().isNull());
  delete toolbar;
}

TEST(ModuleToolbar, WindowsAreFoundBesideTheModuleAfterTheDirectoryChanges) {
  // Loaded by a relative path; the host changes its working directory before
  // the first window is asked for.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(qztest::BinDir());
  qztest::LoadedModule module("./QZ_RTTY.so");
  std::filesystem::current_path("/");
  ASSERT_TRUE(module.ok());
  QWidget host;
  std::unique_ptr<QObject> toolbar(
      static_cast<QObject*>(module.Get<PFN_GetQZToolbar>("GetQZToolbar")(&host, 0, 7)));
  std::filesystem::current_path(before);
  EXPECT_NE(qobject_cast<QToolBar*>(toolbar.get()), nullptr);
}

// A copy of the module in a directory of its own, beside a windows library
// that is missing or broken: no window, no crash.
TEST(ModuleWindows, MissingOrBrokenWindowsLibraryShowsNothing) {
  namespace fs = std::filesystem;
  enum class Companion { kMissing, kNotALibrary, kLibraryWithoutEntry };
  const struct {
    const char* name;
    Companion companion;
  } cases[] = {{"missing", Companion::kMissing},
               {"not a library", Companion::kNotALibrary},
               {"a library without the entry", Companion::kLibraryWithoutEntry}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qztest::ScopedRegistryDir dir;  // a fresh directory, doubling as the store
    const fs::path copy = fs::path(dir.path()) / "QZ_RTTY.so";
    const fs::path companion = fs::path(dir.path()) / "QZ_RTTY.windows";
    fs::copy_file(qztest::ModulePath(), copy);
    if (c.companion == Companion::kNotALibrary) {
      std::ofstream(companion) << "not a library\n";
    } else if (c.companion == Companion::kLibraryWithoutEntry) {
      fs::copy_file(qztest::ModulePath(), companion);
    }
    qztest::LoadedModule module(copy.string());
    ASSERT_TRUE(module.ok());
    ASSERT_EQ(module.Get<PFN_InitQZMode>("InitQZMode")(8000.0), 1);
    // Should a dialog show after all, it is recorded and cancelled. The timer
    // dies with this case, so it cannot fire into a later one.
    bool dialogShown = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialogShown = true;
        dialog->close();
      }
    });
    guard.start(0);
    QWidget host;
    host.show();
    EXPECT_EQ(module.Get<PFN_InvokeQZSetup>("InvokeQZSetup")(&host), 2);
    EXPECT_EQ(module.Get<PFN_GetQZToolbar>("GetQZToolbar")(&host, 0, 7), nullptr);
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(host.findChildren<QToolBar*>().isEmpty());
    EXPECT_FALSE(qztest::IsLoaded(qztest::WindowsLibraryPath()));
  }
}

// Answers the next modal dialog by pressing its button labelled `button`,
// recording the dialog's caption and parent.
struct ModalAnswer {
  QString caption;
  QWidget* parent = nullptr;
  void Press(const QString& button) {
    QTimer::singleShot(0, [this, button] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog) return;
      caption = dialog->windowTitle();
      parent = dialog->parentWidget();
      for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == button) b->click();
      }
    });
  }
};

TEST(ModuleSetup, OkAndCancelThroughTheExport) {
  qztest::ScopedRegistryDir registry;
  qztest::LoadedModule module;
  ASSERT_TRUE(module.ok());
  auto invoke = module.Get<PFN_InvokeQZSetup>("InvokeQZSetup");
  ASSERT_EQ(module.Get<PFN_InitQZMode>("InitQZMode")(8000.0), 1);
  QWidget host;
  host.show();
  ModalAnswer answer;
  answer.Press("Cancel");
  EXPECT_EQ(invoke(&host), 2);
  EXPECT_EQ(answer.caption, "RTTY Setup");
  EXPECT_EQ(answer.parent, &host);
  answer.Press("OK");
  EXPECT_EQ(invoke(&host), 1);
}

TEST(ModuleSetup, OkBeforeInitAppliesToTheTransmitterOnly) {
  qztest::ScopedRegistryDir registry;
  qztest::LoadedModule module;
  ASSERT_TRUE(module.ok());
  // All settings are zero before InitQZMode, so OK waits for a speed and a
  // framing; choose those first.
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
      if (b->text() == "&45.45 Baud" || b->text() == "&5 Bits (Baudot)") b->click();
    }
  });
  ModalAnswer answer;
  answer.Press("OK");
  EXPECT_EQ(module.Get<PFN_InvokeQZSetup>("InvokeQZSetup")(nullptr), 1);
}

// The audio of `text` as the bench sends it: two idle blocks, one call per
// character, five idle blocks.
std::vector<int16_t> Transmit(const qztest::LoadedModule& module, const std::u16string& text) {
  auto twiddle = module.Get<PFN_GetQZTwiddle>("GetQZTwiddle");
  auto encode = module.Get<PFN_EncodeQZDataW>("EncodeQZDataW");
  std::vector<int16_t> audio;
  std::vector<int16_t> block(16000);
  auto append = [&](int n) { audio.insert(audio.end(), block.begin(), block.begin() + n); };
  for (int i = 0; i < 2; ++i) append(twiddle(block.data(), 16000));
  for (char16_t ch : text) {
    const char16_t one[2] = {ch, 0};
    append(encode(block.data(), 16000, one, 1));
  }
  for (int i = 0; i < 5; ++i) append(twiddle(block.data(), 16000));
  return audio;
}

// On the next modal dialog: clicks the buttons captioned `clicks`, in order,
// records the check state of each button captioned in `seen`, then presses OK.
void ClickThenOk(std::vector<QString> clicks, std::map<QString, bool>* seen = nullptr) {
  QTimer::singleShot(0, [clicks, seen] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    const QList<QAbstractButton*> buttons = dialog->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
      if (seen && seen->count(b->text())) (*seen)[b->text()] = b->isChecked();
    }
    for (const QString& text : clicks) {
      for (QAbstractButton* b : buttons) {
        if (b->text() == text) b->click();
      }
    }
    for (QAbstractButton* b : buttons) {
      if (b->text() == "OK") b->click();
    }
  });
}

// Decodes `audio` in one call and drains.
std::u16string DecodeAll(const qztest::LoadedModule& module, const std::vector<int16_t>& audio) {
  auto decode = module.Get<PFN_DecodeQZDataW>("DecodeQZDataW");
  std::vector<char16_t> text(4096);
  int n = decode(audio.data(), static_cast<int>(audio.size()), text.data(), 4096);
  std::u16string got(text.data(), static_cast<size_t>(n > 0 ? n : 0));
  while ((n = decode(nullptr, 0, text.data(), 4096)) > 0) got.append(text.data(), n);
  return got;
}

TEST(ModuleSetup, WeakDecoderBoxChoosesTheDecoderAtTheNextStart) {
  qztest::ScopedRegistryDir registry;
  qztest::LoadedModule module;
  ASSERT_TRUE(module.ok());
  auto init = module.Get<PFN_InitQZMode>("InitQZMode");
  auto invoke = module.Get<PFN_InvokeQZSetup>("InvokeQZSetup");
  ASSERT_EQ(init(8000.0), 1);
  // At 1/128 of full scale the signal is below what the fixed-point engine
  // detects at 0 dB gain, and well within the weak-signal decoder's reach.
  std::vector<int16_t> faint = Transmit(module, u"RYRY FAINT");
  for (int16_t& s : faint) s = static_cast<int16_t>(s / 128);
  const std::u16string heard = u"RYRY FAINT";
  EXPECT_EQ(DecodeAll(module, faint).find(heard), std::u16string::npos);

  std::map<QString, bool> seen{{"&Weak-signal decoder", true}};
  ClickThenOk({"&Weak-signal decoder"}, &seen);
  ASSERT_EQ(invoke(nullptr), 1);
  EXPECT_FALSE(seen["&Weak-signal decoder"]);
  // Stored, but the running decoder stays until the next start.
  EXPECT_EQ(DecodeAll(module, faint).find(heard), std::u16string::npos);
  ASSERT_EQ(init(8000.0), 1);
  EXPECT_EQ(DecodeAll(module, faint), heard);

  // The box shows the stored choice; clearing it brings the engine back.
  ClickThenOk({"&Weak-signal decoder"}, &seen);
  ASSERT_EQ(invoke(nullptr), 1);
  EXPECT_TRUE(seen["&Weak-signal decoder"]);
  ASSERT_EQ(init(8000.0), 1);
  EXPECT_EQ(DecodeAll(module, faint).find(heard), std::u16string::npos);
}

TEST(ModuleSetup, UnshiftOnSpaceBoxActsAtOnce) {
  qztest::ScopedRegistryDir registry;
  qztest::LoadedModule module;
  ASSERT_TRUE(module.ok());
  ASSERT_EQ(module.Get<PFN_InitQZMode>("InitQZMode")(8000.0), 1);
  auto invoke = module.Get<PFN_InvokeQZSetup>("InvokeQZSetup");
  const std::vector<int16_t> audio = Transmit(module, u"599 73");
  // The transmitter sends FIGS once, so the receiver that unshifts on the
  // space reads the keys of 7 and 3 as letters.
  EXPECT_EQ(DecodeAll(module, audio), u"599 73");
  std::map<QString, bool> seen{{"&Unshift on space (TX and RX)", true}};
  ClickThenOk({"&Unshift on space (TX and RX)"}, &seen);
  ASSERT_EQ(invoke(nullptr), 1);
  EXPECT_FALSE(seen["&Unshift on space (TX and RX)"]);
  EXPECT_EQ(DecodeAll(module, audio), u"599 UE");
  ClickThenOk({"&Unshift on space (TX and RX)"}, &seen);
  ASSERT_EQ(invoke(nullptr), 1);
  EXPECT_TRUE(seen["&Unshift on space (TX and RX)"]);
  EXPECT_EQ(DecodeAll(module, audio), u"599 73");
}

TEST(ModuleSetup, OkReappliesAndKeepsQueuedCharacters) {
  // Either decoder; OK as it is, or with a new speed and bit order that only a
  // decoder which was given them can follow (the transmitter gets them too).
  const struct {
    bool weak;
    std::vector<QString> clicks;
  } cases[] = {{false, {}},
               {true, {}},
               {false, {"&150 Baud", "&Reverse Data"}},
               {true, {"&150 Baud", "&Reverse Data"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.weak ? "weak-signal decoder" : "engine") << ", "
                                    << c.clicks.size() << " changes");
    qztest::ScopedRegistryDir registry;
    qztest::LoadedModule module;
    ASSERT_TRUE(module.ok());
    auto init = module.Get<PFN_InitQZMode>("InitQZMode");
    auto invoke = module.Get<PFN_InvokeQZSetup>("InvokeQZSetup");
    ASSERT_EQ(init(8000.0), 1);
    if (c.weak) {
      ClickThenOk({"&Weak-signal decoder"});
      ASSERT_EQ(invoke(nullptr), 1);
      ASSERT_EQ(init(8000.0), 1);
    }
    auto decode = module.Get<PFN_DecodeQZDataW>("DecodeQZDataW");
    std::vector<char16_t> text(4096);

    // Idle first, so that the filters have settled before the text starts.
    DecodeAll(module, Transmit(module, u""));

    // Decoded but not drained: these wait in the queue across the settings change.
    const std::vector<int16_t> first = Transmit(module, u"RYRY");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(decode(first.data(), static_cast<int>(first.size()), text.data(), 0), 0);

    ClickThenOk(c.clicks);
    ASSERT_EQ(invoke(nullptr), 1);

    // The decoder hunts for a start bit again and decodes what follows.
    EXPECT_EQ(DecodeAll(module, Transmit(module, u"KQ")), u"RYRYKQ");
  }
}

}  // namespace
