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

}  // namespace
