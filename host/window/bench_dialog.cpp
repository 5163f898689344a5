#include "host/window/bench_dialog.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <climits>

#include "host/core/bench_strings.h"
#include "host/core/decode_job.h"
#include "host/core/encode_job.h"
#include "host/core/profile.h"
#include "host/core/send_job.h"
#include "host/window/about_dialog.h"
#include "host/window/bench_templates.h"
#include "host/window/file_filter.h"
#include "host/window/program_icon.h"
#include "host/window/waterfall.h"
#include "platform/modules/shared_library.h"

namespace qz::bench {
namespace {

// The toolbar strip: 40 pixels in from the left (at least: it never covers
// its caption), to the client area's right edge, 32 high.
constexpr int kToolbarLeft = 40;
constexpr int kToolbarHeight = 32;
// Room between the caption's text and the strip, in dialog units.
constexpr int kCaptionGap = 2;
// How often a live decode takes what the input device has.
constexpr int kListenPeriodMs = 50;

std::string LocalPath(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

// The panels and progress bars of one job. Ranges wider than a progress
// bar's int are scaled down; positions beyond the range show the bar full.
class WidgetJobUi : public JobUi {
 public:
  WidgetJobUi(QProgressBar* bar, QTextEdit* panel, std::function<bool()> keepGoing = {},
              Waterfall* waterfall = nullptr)
      : bar_(bar), panel_(panel), keepGoing_(std::move(keepGoing)), waterfall_(waterfall) {}

  void SetRange(int64_t low, int64_t high) override {
    low_ = low;
    high_ = std::max(low, high);
    scale_ = 1;
    while (std::max(-low_, high_) / scale_ > INT_MAX / 2) scale_ *= 2;
    if (bar_) bar_->setRange(static_cast<int>(low_ / scale_), static_cast<int>(high_ / scale_));
  }
  void SetPosition(int64_t position) override {
    // setValue repaints the bar at once when its look changes, so the encode
    // job, which lets no events through, still shows its progress.
    if (bar_) bar_->setValue(static_cast<int>(std::clamp(position, low_, high_) / scale_));
  }
  void ClearText() override {
    if (panel_) panel_->clear();
  }
  void AppendText(const std::u16string& text) override {
    if (!panel_) return;
    // Line breaks come as CR LF; the panel's paragraphs need only the LF.
    QString piece = QString::fromStdU16String(text);
    piece.remove(QLatin1Char('\r'));
    QTextCursor cursor(panel_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(piece);
    panel_->moveCursor(QTextCursor::End);
    panel_->ensureCursorVisible();
  }
  void ShowAudio(const int16_t* samples, int count) override {
    if (waterfall_) waterfall_->AddAudio(samples, count);
  }
  bool KeepGoing() override { return keepGoing_ ? keepGoing_() : true; }

 private:
  QProgressBar* bar_;
  QTextEdit* panel_;
  std::function<bool()> keepGoing_;
  Waterfall* waterfall_;
  int64_t low_ = 0;
  int64_t high_ = 0;
  int64_t scale_ = 1;
};

ui::BuildHooks Hooks() {
  ui::BuildHooks hooks;
  hooks.custom = [](const ui::ControlTemplate& c, QWidget* parent) -> QWidget* {
    if (c.className == kWaterfallClass) return new Waterfall(parent);
    if (c.className != kMenuButtonClass) return nullptr;
    auto* button = new QToolButton(parent);
    button->setIcon(ProgramIcon());
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolTip(QStringLiteral("Window menu"));
    return button;
  };
  return hooks;
}

}  // namespace

std::optional<QString> ChooseWaveFile(QWidget* parent, const QString& start,
                                      const QStringList& nameFilters) {
  QFileDialog dialog(parent);
  // The open form for both fields; a name that does not exist yet is taken
  // too, so that a new destination can simply be typed in.
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(nameFilters);
  dialog.setDefaultSuffix(QStringLiteral("wav"));
  const QFileInfo info(start);
  if (info.isDir()) {
    dialog.setDirectory(start);
  } else {
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

CBenchDlg::CBenchDlg(std::string moduleDir, MessageSink& messages, FileChooser chooser,
                     QWidget* parent)
    : ui::TemplateDialog(BenchLiveDialogTemplate(), parent, Hooks()),
      moduleDir_(std::move(moduleDir)),
      messages_(messages),
      chooser_(std::move(chooser)) {
  setWindowIcon(ProgramIcon());
  // The module's toolbar holds the module's objects: it goes before the library.
  module_.SetBeforeUnload([this] { CloseToolbar(); });
  SetCommandHandler([this](int id) { OnCommand(id); });

  // The template's height of a list includes its dropped-down part.
  for (int id : {kModuleList, kInputDeviceList, kOutputDeviceList}) {
    if (QComboBox* list = List(id)) list->resize(list->width(), list->sizeHint().height());
  }
  if (QAbstractButton* listen = Button(kListenButton)) listen->setCheckable(true);
  listenTimer_.setInterval(kListenPeriodMs);
  connect(&listenTimer_, &QTimer::timeout, this, &CBenchDlg::PumpListening);

  menu_ = new QMenu(this);
  connect(menu_->addAction(QString::fromUtf8(kAboutMenuText)), &QAction::triggered, this,
          &CBenchDlg::ShowAbout);
  if (auto* button = qobject_cast<QToolButton*>(Control(kMenuButton))) button->setMenu(menu_);
  UpdateControls();
}

CBenchDlg::~CBenchDlg() {
  StopListening();
  module_.Unbind();
}

Waterfall* CBenchDlg::waterfall() const {
  return qobject_cast<Waterfall*>(Control(kWaterfall));
}

bool CBenchDlg::Initialise() {
  modules_ = DiscoverModules(moduleDir_);
  if (modules_.empty()) {
    messages_.Show(kNoModulesText, MessageIcon::Warning);
    return false;
  }
  QComboBox* list = List(kModuleList);
  list->clear();
  for (size_t i = 0; i < modules_.size(); ++i) {
    ui::AddListItem(list, QString::fromStdU16String(modules_[i].DisplayName()),
                    QVariant::fromValue<qulonglong>(i));
  }

  const StoredChoices stored = LoadChoices();
  const std::u16string choice = QString::fromStdString(stored.module).toStdU16String();
  int selection = choice.empty() ? 0 : -1;
  for (int row = 0; selection < 0 && row < list->count(); ++row) {
    if (ChoiceMatches(list->itemText(row).toStdU16String(), choice)) selection = row;
  }
  list->setCurrentIndex(selection);
  BindSelection();

  Edit(kEncodeFileField)->setText(QString::fromStdString(stored.encodeFile));
  Edit(kDecodeFileField)->setText(QString::fromStdString(stored.decodeFile));
  FillDeviceLists(stored.inputDevice, stored.outputDevice);
  return true;
}

void CBenchDlg::FillDeviceLists(const std::string& input, const std::string& output) {
  std::string error;
  // Without a sound server or card the lists hold only the default entry.
  if (!audio_) audio_ = audio::AudioSystem::Start(false, &error);
  const std::vector<audio::Device> devices =
      audio_ ? audio_->Devices() : std::vector<audio::Device>{};
  for (const auto& [id, stored] :
       {std::pair{kInputDeviceList, input}, {kOutputDeviceList, output}}) {
    QComboBox* list = List(id);
    list->clear();
    ui::AddListItem(list, QStringLiteral("Default"), QString());
    int selection = 0;
    for (const audio::Device& d : devices) {
      if ((id == kInputDeviceList ? d.inputChannels : d.outputChannels) <= 0) continue;
      const int row =
          ui::AddListItem(list, QString::fromStdString(d.name), QString::fromStdString(d.name));
      if (!stored.empty() && d.name == stored) selection = row;
    }
    list->setCurrentIndex(selection);
  }
}

void CBenchDlg::OnCommand(int id) {
  if (module_.Command(static_cast<unsigned>(id))) return;
  switch (id) {
    case kModuleList:
      if (!jobRunning_) BindSelection();
      break;
    case kSetupButton:
      if (!jobRunning_) module_.InvokeSetup(this);
      break;
    case kEncodeBrowse:
    case kDecodeBrowse:
      if (!jobRunning_) Browse(id == kEncodeBrowse ? kEncodeFileField : kDecodeFileField);
      break;
    case kEncodeButton:
      Encode();
      break;
    case kDecodeButton:
      Decode();
      break;
    case kSendButton:
      Send();
      break;
    case kListenButton:
      if (listening_) {
        StopListening();
      } else {
        StartListening();
      }
      break;
    case ui::kIdCancel:
    case ui::kIdOk:
      End(id);
      break;
    default:
      break;
  }
}

void CBenchDlg::BindSelection() {
  QComboBox* list = List(kModuleList);
  const int row = list->currentIndex();
  if (row < 0) return;  // the binding there is stays
  const ModuleEntry& entry = modules_.at(list->itemData(row).toULongLong());
  if (!entry.HasAudioInterface()) messages_.Show(kNoAudioText, MessageIcon::Warning);
  // Unloads the bound library first, which closes its toolbar.
  if (module_.Bind(modules::LibraryPath(moduleDir_, entry.fileName))) {
    if (void* window = module_.CreateToolbar(this, kToolbarStyle, kModuleToolbar)) {
      PlaceToolbar(window);
    }
  }
  UpdateControls();
}

void CBenchDlg::PlaceToolbar(void* window) {
  auto* widget = static_cast<QWidget*>(window);
  if (widget->parentWidget() != this) widget->setParent(this);
  toolbar_ = widget;
  const QRect client = rect();
  const int left = ToolbarLeft();
  widget->setGeometry(client.left() + left, client.top(), client.width() - left, kToolbarHeight);
  widget->show();
  widget->raise();
  if (auto* bar = qobject_cast<QToolBar*>(widget)) {
    connect(bar, &QToolBar::actionTriggered, this, [this](QAction* action) {
      const int id = static_cast<int>(action->data().toUInt());
      // Later, not inside the toolbar's own signal: the command may rebind the
      // module, which deletes the toolbar.
      QMetaObject::invokeMethod(
          this, [this, id] { Command(id); }, Qt::QueuedConnection);
    });
  }
}

int CBenchDlg::ToolbarLeft() const {
  const QLabel* caption = Label(kToolbarCaption);
  if (!caption) return kToolbarLeft;
  // The caption's text at the dialog font's real width, not the template's
  // estimate in dialog units.
  const int textRight = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text());
  return std::max(kToolbarLeft, textRight + ToPixels({0, 0, kCaptionGap, 0}).w);
}

void CBenchDlg::CloseToolbar() {
  QWidget* window = toolbar_;
  toolbar_ = nullptr;
  if (!window) return;
  window->close();
  delete window;
}

void CBenchDlg::Browse(int fieldId) {
  QLineEdit* field = Edit(fieldId);
  const QString start = field->text().isEmpty() ? QDir::currentPath() : field->text();
  if (const std::optional<QString> chosen = chooser_(this, start, NameFilters(kWaveFilter))) {
    field->setText(*chosen);
  }
}

void CBenchDlg::Encode() {
  if (jobRunning_) return;
  // Line breaks go to the module as the platform's edit controls give them: CR LF.
  QString text = RichText(kEncodeText)->toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  WidgetJobUi ui(Progress(kEncodeProgress), nullptr);
  jobRunning_ = true;
  UpdateControls();
  RunEncodeJob(module_, LocalPath(Edit(kEncodeFileField)->text()), text.toStdU16String(), ui,
               messages_);
  JobEnded();
}

void CBenchDlg::Decode() {
  if (jobRunning_) return;
  // Between blocks the window handles what waits, so it keeps repainting and
  // Close is heard; the controls that would start another job are disabled.
  WidgetJobUi ui(
      Progress(kDecodeProgress), RichText(kDecodeText),
      [this] {
        QCoreApplication::processEvents();
        return !endRequested_;
      },
      waterfall());
  if (waterfall()) waterfall()->Clear();
  jobRunning_ = true;
  UpdateControls();
  RunDecodeJob(module_, LocalPath(Edit(kDecodeFileField)->text()), ui, messages_);
  JobEnded();
}

bool CBenchDlg::EnsureAudio() {
  std::string error;
  if (!audio_) audio_ = audio::AudioSystem::Start(false, &error);
  if (!audio_) messages_.Show(error, MessageIcon::Warning);
  return audio_ != nullptr;
}

std::optional<audio::Device> CBenchDlg::ChosenDevice(int listId, audio::Direction direction) {
  if (!EnsureAudio()) return std::nullopt;
  std::string error;
  const std::string name = List(listId)->currentData().toString().toStdString();
  std::optional<audio::Device> device = audio_->Find(name, direction, &error);
  if (!device) {
    // The sound library lists the devices of its start: a server or card
    // that came later is found by starting it again (no stream is open here).
    const std::string input = List(kInputDeviceList)->currentData().toString().toStdString();
    const std::string output = List(kOutputDeviceList)->currentData().toString().toStdString();
    audio_.reset();
    FillDeviceLists(input, output);
    if (audio_) device = audio_->Find(name, direction, &error);
  }
  if (!device) messages_.Show(error, MessageIcon::Warning);
  return device;
}

void CBenchDlg::Send() {
  if (jobRunning_ || !module_.HasEncoder()) return;
  QString text = RichText(kEncodeText)->toPlainText();
  if (text.isEmpty()) return;
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  const std::optional<audio::Device> device =
      ChosenDevice(kOutputDeviceList, audio::Direction::Playback);
  if (!device) return;
  std::string error;
  std::unique_ptr<audio::PlaybackStream> output =
      audio::PlaybackStream::Open(*audio_, *device, kSampleRate, &error);
  if (!output) {
    messages_.Show(error, MessageIcon::Warning);
    return;
  }
  // The device plays as it is fed: between blocks the window handles what
  // waits, and Close ends the sending.
  WidgetJobUi ui(Progress(kEncodeProgress), nullptr, [this] {
    QCoreApplication::processEvents();
    return !endRequested_;
  });
  jobRunning_ = true;
  UpdateControls();
  RunSendJob(module_, *output, text.toStdU16String(), ui, messages_);
  output.reset();
  JobEnded();
}

void CBenchDlg::StartListening() {
  if (jobRunning_ || !module_.HasDecoder()) {
    CheckButton(kListenButton, listening_);
    return;
  }
  std::optional<audio::Device> device = ChosenDevice(kInputDeviceList, audio::Direction::Capture);
  std::string error;
  if (device) input_ = audio::CaptureStream::Open(*audio_, *device, 0, kSampleRate, &error);
  if (!input_) {
    if (device) messages_.Show(error, MessageIcon::Warning);
    CheckButton(kListenButton, false);
    return;
  }
  listenUi_ = std::make_unique<WidgetJobUi>(nullptr, RichText(kDecodeText), nullptr, waterfall());
  listenUi_->ClearText();
  if (waterfall()) waterfall()->Clear();
  session_ = std::make_unique<ListenSession>(module_, *input_, *listenUi_);
  listening_ = true;
  jobRunning_ = true;
  CheckButton(kListenButton, true);
  UpdateControls();
  listenTimer_.start();
}

void CBenchDlg::PumpListening() {
  if (!session_) return;
  std::string error;
  if (session_->Pump(std::chrono::milliseconds(0), &error)) return;
  StopListening();
  messages_.Show(error, MessageIcon::Warning);
}

void CBenchDlg::StopListening() {
  if (!listening_) return;
  listenTimer_.stop();
  session_->Drain();
  session_.reset();
  input_.reset();
  listenUi_.reset();
  listening_ = false;
  jobRunning_ = false;
  CheckButton(kListenButton, false);
  UpdateControls();
}

void CBenchDlg::JobEnded() {
  jobRunning_ = false;
  UpdateControls();
  if (endRequested_) {
    endRequested_ = false;
    End(endResult_);
  }
}

void CBenchDlg::End(int result) {
  // Close stops listening first; a job that runs in blocks ends itself.
  StopListening();
  if (jobRunning_) {
    endRequested_ = true;
    endResult_ = result;
    return;
  }
  // OK ends the dialog without storing, as the platform's Enter in a field does.
  if (result == ui::kIdCancel) StoreChoices();
  EndDialog(result);
}

void CBenchDlg::StoreChoices() {
  CloseToolbar();
  QComboBox* list = List(kModuleList);
  StoredChoices choices;
  if (list->currentIndex() >= 0) choices.module = list->currentText().toStdString();
  choices.encodeFile = Edit(kEncodeFileField)->text().toStdString();
  choices.decodeFile = Edit(kDecodeFileField)->text().toStdString();
  choices.inputDevice = List(kInputDeviceList)->currentData().toString().toStdString();
  choices.outputDevice = List(kOutputDeviceList)->currentData().toString().toStdString();
  SaveChoices(choices);
}

void CBenchDlg::UpdateControls() {
  const bool idle = !jobRunning_;
  EnableControl(kModuleList, idle);
  EnableControl(kSetupButton, idle && module_.HasSetup());
  EnableControl(kEncodeBrowse, idle);
  EnableControl(kDecodeBrowse, idle);
  EnableControl(kEncodeButton, idle && module_.HasEncoder());
  EnableControl(kDecodeButton, idle && module_.HasDecoder());
  EnableControl(kSendButton, idle && module_.HasEncoder());
  // While listening, Listen stays enabled: it is how listening ends.
  EnableControl(kListenButton, listening_ || (idle && module_.HasDecoder()));
  EnableControl(kInputDeviceList, idle);
  EnableControl(kOutputDeviceList, idle);
}

void CBenchDlg::contextMenuEvent(QContextMenuEvent* event) {
  menu_->exec(event->globalPos());
}

void CBenchDlg::ShowAbout() {
  CBenchAboutDlg about(this);
  about.exec();
}

}  // namespace qz::bench
