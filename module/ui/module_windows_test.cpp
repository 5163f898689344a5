// The module's toolbar and setup dialog as a host meets them: through the
// exports of the loaded module.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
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
  // The module is gone now; the toolbar must not need any of its code or data.
  void* still = dlopen(qztest::ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still, nullptr) << "the module stayed loaded";
  if (still) dlclose(still);
  EXPECT_EQ(toolbar->parentWidget(), &host);
  const QList<QAction*> actions = toolbar->actions();
  ASSERT_EQ(actions.size(), 1);
  QAction* action = actions.front();
  EXPECT_EQ(action->data().toUInt(), kQZToolbarCommand);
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
  EXPECT_EQ(triggered, kQZToolbarCommand);
  EXPECT_FALSE(toolbar->grab().isNull());
  delete toolbar;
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

TEST(ModuleSetup, OkReappliesAndKeepsQueuedCharacters) {
  qztest::ScopedRegistryDir registry;
  qztest::LoadedModule module;
  ASSERT_TRUE(module.ok());
  ASSERT_EQ(module.Get<PFN_InitQZMode>("InitQZMode")(8000.0), 1);
  auto decode = module.Get<PFN_DecodeQZDataW>("DecodeQZDataW");
  std::vector<char16_t> text(4096);

  // Idle first, so that the filters have settled before the text starts.
  const std::vector<int16_t> idle = Transmit(module, u"");
  decode(idle.data(), static_cast<int>(idle.size()), text.data(), 4096);
  while (decode(nullptr, 0, text.data(), 4096) > 0) {
  }

  // Decoded but not drained: these wait in the queue across the settings change.
  const std::vector<int16_t> first = Transmit(module, u"RYRY");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(decode(first.data(), static_cast<int>(first.size()), text.data(), 0), 0);

  ModalAnswer answer;
  answer.Press("OK");
  ASSERT_EQ(module.Get<PFN_InvokeQZSetup>("InvokeQZSetup")(nullptr), 1);

  // The engine hunts for a start bit again and decodes what follows.
  const std::vector<int16_t> second = Transmit(module, u"KQ");
  int n = decode(second.data(), static_cast<int>(second.size()), text.data(), 4096);
  std::u16string got(text.data(), static_cast<size_t>(n > 0 ? n : 0));
  while ((n = decode(nullptr, 0, text.data(), 4096)) > 0) got.append(text.data(), n);
  EXPECT_EQ(got, u"RYRYKQ");
}

}  // namespace
