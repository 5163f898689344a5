// CBenchDlg, the bench's main dialog: the module choice with its Setup
// button and toolbar, the encode and decode panels, the browse buttons, the
// About box and the stored choices. Every command of the dialog, including
// those of the module's toolbar, is offered to the module first.
#ifndef QZ_HOST_BENCH_DIALOG_H
#define QZ_HOST_BENCH_DIALOG_H

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/core/bound_module.h"
#include "host/core/messages.h"
#include "host/core/module_list.h"
#include "platform/ui/template_dialog.h"

class QMenu;

namespace qz::bench {

// Asks the user for a file: `start` is the starting name (a path or a
// directory); none when the user cancelled.
using FileChooser = std::function<std::optional<QString>(QWidget* parent, const QString& start,
                                                         const QStringList& nameFilters)>;

// The platform's file dialog in its open form, accepting new names too.
std::optional<QString> ChooseWaveFile(QWidget* parent, const QString& start,
                                      const QStringList& nameFilters);

class CBenchDlg : public ui::TemplateDialog {
  Q_OBJECT

 public:
  // Modules are looked for in `moduleDir`; messages go to `messages`.
  CBenchDlg(std::string moduleDir, MessageSink& messages, FileChooser chooser = ChooseWaveFile,
            QWidget* parent = nullptr);
  ~CBenchDlg() override;

  // Discovery, the starting selection and its binding, then the stored paths.
  // False, with message 102 shown and nothing stored, when no module was
  // found: the dialog is not to be run then.
  bool Initialise();

  const std::vector<ModuleEntry>& modules() const { return modules_; }
  BoundModule& boundModule() { return module_; }
  // The module's toolbar, while there is one.
  QWidget* moduleToolbar() const { return toolbar_; }
  // The window menu, with the About item.
  QMenu* windowMenu() const { return menu_; }
  bool jobRunning() const { return jobRunning_; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnCommand(int id);
  void BindSelection();
  void PlaceToolbar(void* window);
  // Where the toolbar strip starts: beside the "Toolbar" caption.
  int ToolbarLeft() const;
  void CloseToolbar();
  void Browse(int fieldId);
  void Encode();
  void Decode();
  // Cancel stores the choices, OK does not; both end the dialog, after the
  // running job, if any, has ended.
  void End(int result);
  void StoreChoices();
  void JobEnded();
  void UpdateControls();
  void ShowAbout();

  std::string moduleDir_;
  MessageSink& messages_;
  FileChooser chooser_;
  std::vector<ModuleEntry> modules_;
  BoundModule module_;
  QPointer<QWidget> toolbar_;
  QMenu* menu_ = nullptr;
  bool jobRunning_ = false;
  bool endRequested_ = false;
  int endResult_ = 0;
};

}  // namespace qz::bench

#endif
