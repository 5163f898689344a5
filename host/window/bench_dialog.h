// CBenchDlg, the bench's main dialog: the module choice with its Setup
// button and toolbar, the encode and decode panels, the browse buttons, the
// About box and the stored choices. Every command of the dialog, including
// those of the module's toolbar, is offered to the module first.
#ifndef QZ_HOST_BENCH_DIALOG_H
#define QZ_HOST_BENCH_DIALOG_H

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/bound_module.h"
#include "host/core/job_ui.h"
#include "host/core/listen_job.h"
#include "host/core/messages.h"
#include "host/core/module_list.h"
#include "platform/audio/audio_system.h"
#include "platform/ui/template_dialog.h"

class QMenu;

namespace qz::bench {

class Waterfall;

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
  // While Listen is down: the input device's audio goes to the decoder and
  // the tuning display as it comes.
  bool listening() const { return listening_; }
  Waterfall* waterfall() const;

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
  // Send plays the encode text on the output device instead of writing a file.
  void Send();
  void StartListening();
  void StopListening();
  void PumpListening();
  // The sound library, started on first use; false, with a message, when
  // it does not start.
  bool EnsureAudio();
  void FillDeviceLists(const std::string& input, const std::string& output);
  // The device chosen in `listId`; none, with a message, when it is gone.
  std::optional<audio::Device> ChosenDevice(int listId, audio::Direction direction);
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
  bool listening_ = false;
  std::unique_ptr<audio::AudioSystem> audio_;
  std::unique_ptr<audio::CaptureStream> input_;
  std::unique_ptr<JobUi> listenUi_;
  std::unique_ptr<ListenSession> session_;
  QTimer listenTimer_;
  bool endRequested_ = false;
  int endResult_ = 0;
};

}  // namespace qz::bench

#endif
