// TemplateDialog: a QDialog built from a DialogTemplate. Controls are found by
// their resource id; every click, list selection and edit change becomes one
// command carrying the control's id, delivered to a single handler, so that a
// host can offer each command to a module before acting on it itself.
#ifndef QZ_PLATFORM_UI_TEMPLATE_DIALOG_H
#define QZ_PLATFORM_UI_TEMPLATE_DIALOG_H

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <functional>
#include <map>
#include <string>

#include "platform/ui/dialog_controls.h"
#include "platform/ui/dialog_template.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;
class QTextEdit;

namespace qz::ui {

// What the builder asks of its user for the kinds it cannot make alone.
struct BuildHooks {
  // Picture: the image named by the control's text (a null pixmap leaves it empty).
  std::function<QPixmap(const std::string& name)> image;
  // Custom: a widget for the control's class name, parented to `parent`; null
  // leaves a gap.
  std::function<QWidget*(const ControlTemplate& control, QWidget* parent)> custom;
};

using CommandHandler = std::function<void(int id)>;

class TemplateDialog : public QDialog, public DialogControls {
  Q_OBJECT

 public:
  TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr,
                 const BuildHooks& hooks = {});
  ~TemplateDialog() override;

  // The control with this id (the first one when several share it), or null.
  QWidget* Control(int id) const;
  QAbstractButton* Button(int id) const;
  QLabel* Label(int id) const;
  QLineEdit* Edit(int id) const;
  QTextEdit* RichText(int id) const;
  QComboBox* List(int id) const;
  QProgressBar* Progress(int id) const;
  QSlider* Slider(int id) const;

  // DialogControls.
  bool IsChecked(int id) const override;
  void CheckButton(int id, bool checked) override;
  void EnableControl(int id, bool enabled) override;
  void SetSliderRange(int id, int minimum, int maximum, int lineStep, int pageStep) override;
  void SetSliderPosition(int id, int position) override;
  int SliderPosition(int id) const override;

  // The dialog's base units (from its font) and the mapping of a rectangle.
  BaseUnits Units() const { return units_; }
  PixelRect ToPixels(const DialogRect& r) const { return MapDialogRect(r, units_); }

  // Replaces the command handler. Without one, DefaultCommand handles each command.
  void SetCommandHandler(CommandHandler handler);
  // Delivers one command as a control would.
  void Command(int id);
  // kIdOk ends the dialog with result kIdOk, kIdCancel with kIdCancel; others do nothing.
  void DefaultCommand(int id);
  // Ends the modal run; exec() returns `result`.
  void EndDialog(int result) override;

  // Escape, the close button and reject() deliver kIdCancel as a command.
  void reject() override;

 protected:
  // Enter in a single-line field, list or check box delivers the template's
  // default button's command (kIdOk without one); on a push button it presses
  // the default one, or delivers kIdOk when none is; a multi-line field keeps it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* Build(const ControlTemplate& c, const BuildHooks& hooks, QButtonGroup*& radioSet);
  void Connect(const ControlTemplate& c, QWidget* w);

  BaseUnits units_;
  std::map<int, QWidget*> controls_;
  CommandHandler handler_;
  int defaultId_ = kIdOk;  // the template's default button, else OK
};

// Base units of a font, measured as the platform dialog manager measures them.
BaseUnits FontBaseUnits(const QFont& font);

// Adds `text` to a list (with `data` as its item data) and returns its index:
// its sorted place in a kSorted list, else the end.
int AddListItem(QComboBox* list, const QString& text, const QVariant& data = {});

}  // namespace qz::ui

#endif
