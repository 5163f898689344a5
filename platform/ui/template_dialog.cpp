/*
 * Builds a Qt dialog from a DialogTemplate and turns user actions into numeric commands. The
 * constructor measures the font, fixes the window size, then runs Build and Connect over the
 * entries in template order, on which radio sets and label mnemonics depend. Widgets with an id go
 * into controls_, where the lookups and setters find them again. Button clicks, edits, list
 * choices and Escape meet in Command, which calls the handler or, without one, DefaultCommand;
 * EndDialog closes the window.
 */
#include "platform/ui/template_dialog.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTextEdit>
#include <memory>

namespace qz::ui {
namespace {

// Holds an item's case-folded text. It doubles as a marker: AddListItem knows a sorted list by its
// model's sort role.
constexpr int kSortKeyRole = Qt::UserRole + 0x5157;

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

// A kSorted list keeps its items in case-insensitive order however they are
// added, and like the platform's list it shows no selection until one is set.
void MakeListSorted(QComboBox* list, bool sorted) {
  auto* model = qobject_cast<QStandardItemModel*>(list->model());
  if (!model) return;
  if (sorted) model->setSortRole(kSortKeyRole);
  // Shared by both lambdas, and freed with the connections that hold them.
  auto hadSelection = std::make_shared<bool>(false);
  QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, list,
                   [list, hadSelection] { *hadSelection = list->currentIndex() >= 0; });
  QObject::connect(model, &QAbstractItemModel::rowsInserted, list,
                   [list, model, hadSelection, sorted](const QModelIndex&, int first, int last) {
                     if (sorted) {
                       // The keys must be set before the sort, which compares this role and not
                       // the visible text.
                       for (int row = first; row <= last; ++row) {
                         QStandardItem* item = model->item(row);
                         if (item) item->setData(item->text().toCaseFolded(), kSortKeyRole);
                       }
                       model->sort(0);
                     }
                     // Qt makes the first item put into an empty combo box current; this undoes it
                     // unless there was a selection before the insertion.
                     if (!*hadSelection) list->setCurrentIndex(-1);
                   });
}

// A vertical trackbar: minimum at the top; Left and Up lower the position by
// the single step, Right and Down raise it, as the platform's trackbar does
// (Qt's inverted controls would turn Left and Right around as well).
class Trackbar : public QSlider {
 public:
  explicit Trackbar(QWidget* parent) : QSlider(Qt::Vertical, parent) {
    setInvertedAppearance(true);
    setInvertedControls(true);  // the wheel and the page keys
    setTickPosition(QSlider::NoTicks);
  }

 protected:
  // The arrow keys trigger their actions directly, which bypasses the inverted controls; other
  // keys go to QSlider, where the inversion makes Page Up lower the value.
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Left:
      case Qt::Key_Up:
        triggerAction(SliderSingleStepSub);
        break;
      case Qt::Key_Right:
      case Qt::Key_Down:
        triggerAction(SliderSingleStepAdd);
        break;
      default:
        QSlider::keyPressEvent(event);
        return;
    }
    event->accept();
  }
};

void ApplyCommonStyle(QWidget* w, const ControlTemplate& c) {
  if (c.style & kDisabled) w->setEnabled(false);
  // NoFocus also refuses focus by mouse click, not just by Tab.
  if (c.style & kNoTabStop) w->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

BaseUnits FontBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // AverageCharWidth divides by 52, so this must stay a string of exactly 52 letters.
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return {AverageCharWidth(metrics.horizontalAdvance(letters)), metrics.height()};
}

int AddListItem(QComboBox* list, const QString& text, const QVariant& data) {
  if (!list) return -1;
  int row = list->count();
  auto* model = qobject_cast<QStandardItemModel*>(list->model());
  if (model && model->sortRole() == kSortKeyRole) {
    // Before the first item that sorts after it: equal texts keep their order.
    const QString key = text.toCaseFolded();
    // With "alpha" and "Beta" in the list, "ALPHA" gets row 1: it equals the first and sorts
    // before the second. The stable sort after the insertion leaves it there, so the returned row
    // holds.
    for (int i = 0; i < list->count(); ++i) {
      if (QString::compare(key, list->itemText(i).toCaseFolded()) < 0) {
        row = i;
        break;
      }
    }
  }
  list->insertItem(row, text, data);
  return row;
}

TemplateDialog::TemplateDialog(const DialogTemplate& t, QWidget* parent, const BuildHooks& hooks)
    : QDialog(parent) {
  setWindowTitle(Text(t.caption));
  QFont font(Text(t.fontFamily));
  font.setPointSize(t.fontPointSize);
  setFont(font);
  units_ = FontBaseUnits(font);

  // CustomizeWindowHint switches off Qt's default title bar hints, so each wanted part has to be
  // named.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (t.style & kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  setWindowFlags(flags);

  const PixelRect size = ToPixels({0, 0, t.width, t.height});
  setFixedSize(size.w, size.h);

  // Carries the current radio set from one Build call to the next.
  QButtonGroup* radioSet = nullptr;
  std::vector<QLabel*> mnemonicLabels;
  std::vector<QWidget*> built;
  for (const ControlTemplate& c : t.controls) {
    QWidget* w = Build(c, hooks, radioSet);
    // Null entries are kept, so that neighbours in built are neighbours in the template.
    built.push_back(w);
    if (!w) continue;
    if (c.id != kNoId) controls_.emplace(c.id, w);
    Connect(c, w);
  }
  // A label's mnemonic moves the focus to the control after it, as on the platform.
  for (size_t i = 0; i + 1 < built.size(); ++i) {
    // A second pass is needed because the buddy is built after its label. With "&Name" before an
    // edit field, Alt+N moves to that field. Pictures are QLabels too, hence the pixmap test.
    auto* label = qobject_cast<QLabel*>(built[i]);
    if (label && !label->property("qzNoPrefix").toBool() && label->pixmap().isNull() &&
        label->text().contains('&') && built[i + 1]) {
      label->setBuddy(built[i + 1]);
    }
  }
  // Group boxes are drawn behind the controls they frame.
  for (QWidget* w : built) {
    // Each call moves its box to the very bottom, so of several boxes the last in the template
    // ends lowest.
    if (qobject_cast<QGroupBox*>(w)) w->lower();
  }
}

TemplateDialog::~TemplateDialog() = default;

// Creates the widget for one entry as a child of the dialog, then places and styles it at the
// common end. Pictures return early because they set their own size; the result is null only when
// no custom widget was made.
QWidget* TemplateDialog::Build(const ControlTemplate& c, const BuildHooks& hooks,
                               QButtonGroup*& radioSet) {
  const QString text = Text(c.text);
  QWidget* w = nullptr;
  // Any other control closes the running set: in radio, radio, label, radio the last one starts a
  // set of its own.
  if (c.kind != ControlKind::RadioButton) radioSet = nullptr;
  switch (c.kind) {
    case ControlKind::PushButton: {
      auto* b = new QPushButton(text, this);
      b->setDefault(c.style & kDefault);
      // Remembered for Enter in keyPressEvent; if several buttons carry kDefault, the last one
      // counts.
      if (c.style & kDefault) defaultId_ = c.id;
      w = b;
      break;
    }
    case ControlKind::RadioButton: {
      auto* b = new QRadioButton(text, this);
      if (!radioSet || (c.style & kGroup)) {
        radioSet = new QButtonGroup(this);
        radioSet->setExclusive(true);
      }
      radioSet->addButton(b);
      w = b;
      break;
    }
    case ControlKind::CheckBox:
      w = new QCheckBox(text, this);
      break;
    case ControlKind::GroupBox:
      w = new QGroupBox(text, this);
      break;
    case ControlKind::Label: {
      auto* l = new QLabel(this);
      // Keeps Qt from guessing the format and rendering text that looks like markup.
      l->setTextFormat(Qt::PlainText);
      l->setText(text);
      Qt::Alignment align = Qt::AlignLeft;
      if (c.style & kAlignCentre) align = Qt::AlignHCenter;
      // Tested last, so right alignment wins when both flags are set.
      if (c.style & kAlignRight) align = Qt::AlignRight;
      l->setAlignment(align | Qt::AlignTop);
      l->setWordWrap(true);
      // Without a buddy a label shows '&' as it is; the mnemonic pass skips these.
      if (c.style & kNoPrefix) l->setProperty("qzNoPrefix", true);
      w = l;
      break;
    }
    case ControlKind::Edit: {
      auto* e = new QLineEdit(text, this);
      e->setReadOnly(c.style & kReadOnly);
      w = e;
      break;
    }
    case ControlKind::RichText: {
      auto* e = new QTextEdit(this);
      e->setAcceptRichText(false);
      e->setPlainText(text);
      e->setReadOnly(c.style & kReadOnly);
      // Tab leaves the field instead of inserting a tab character.
      e->setTabChangesFocus(true);
      if (c.style & kVScroll) e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      if (c.style & kAutoHScroll) e->setLineWrapMode(QTextEdit::NoWrap);
      w = e;
      break;
    }
    case ControlKind::DropDownList: {
      auto* list = new QComboBox(this);
      list->setEditable(false);
      MakeListSorted(list, c.style & kSorted);
      w = list;
      break;
    }
    case ControlKind::ProgressBar: {
      auto* p = new QProgressBar(this);
      p->setRange(0, 100);
      p->setValue(0);
      p->setTextVisible(false);
      w = p;
      break;
    }
    case ControlKind::VerticalSlider:
      w = new Trackbar(this);
      break;
    case ControlKind::Picture: {
      auto* l = new QLabel(this);
      if (hooks.image) {
        const QPixmap pixmap = hooks.image(c.text);
        if (!pixmap.isNull()) {
          l->setPixmap(pixmap);
          l->resize(pixmap.size());
        }
      }
      // With an image only the position is used; width and height count when there is none.
      const PixelRect r = ToPixels(c.rect);
      l->move(r.x, r.y);
      if (l->pixmap().isNull()) l->resize(r.w, r.h);
      ApplyCommonStyle(l, c);
      return l;  // shown at the image's own size
    }
    case ControlKind::Custom:
      w = hooks.custom ? hooks.custom(c, this) : nullptr;
      if (!w) return nullptr;
      // As parent, the dialog deletes the widget, and the geometry set below is relative to it.
      if (w->parentWidget() != this) w->setParent(this);
      w->setWindowTitle(text);
      break;
  }
  const PixelRect r = ToPixels(c.rect);
  w->setGeometry(r.x, r.y, r.w, r.h);
  ApplyCommonStyle(w, c);
  return w;
}

void TemplateDialog::Connect(const ControlTemplate& c, QWidget* w) {
  if (c.id == kNoId) return;
  // Copied, because the lambdas outlive this call and must not refer to the template entry.
  const int id = c.id;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // Unlike toggled, clicked is not emitted by setChecked, so CheckButton sends no command.
    connect(b, &QAbstractButton::clicked, this, [this, id] { Command(id); });
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // textChanged also fires on setText from code, so a handler that writes to an edit field is
    // entered again. The initial text was set before this connection and sends nothing.
    connect(e, &QLineEdit::textChanged, this, [this, id] { Command(id); });
  } else if (auto* list = qobject_cast<QComboBox*>(w)) {
    // Emitted when the user picks an item, even the current one, but not by setCurrentIndex.
    connect(list, &QComboBox::activated, this, [this, id] { Command(id); });
  }
  // Rich text, sliders, progress bars and pictures send no commands.
}

QWidget* TemplateDialog::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// This and the typed lookups below return null both for an unknown id and for a control of another
// class, since qobject_cast passes null through.
QAbstractButton* TemplateDialog::Button(int id) const {
  return qobject_cast<QAbstractButton*>(Control(id));
}
QLabel* TemplateDialog::Label(int id) const {
  return qobject_cast<QLabel*>(Control(id));
}
QLineEdit* TemplateDialog::Edit(int id) const {
  return qobject_cast<QLineEdit*>(Control(id));
}
QTextEdit* TemplateDialog::RichText(int id) const {
  return qobject_cast<QTextEdit*>(Control(id));
}
QComboBox* TemplateDialog::List(int id) const {
  return qobject_cast<QComboBox*>(Control(id));
}
QProgressBar* TemplateDialog::Progress(int id) const {
  return qobject_cast<QProgressBar*>(Control(id));
}
QSlider* TemplateDialog::Slider(int id) const {
  return qobject_cast<QSlider*>(Control(id));
}

bool TemplateDialog::IsChecked(int id) const {
  QAbstractButton* b = Button(id);
  return b && b->isCheckable() && b->isChecked();
}

void TemplateDialog::CheckButton(int id, bool checked) {
  QAbstractButton* b = Button(id);
  if (!b || !b->isCheckable()) return;
  QButtonGroup* set = b->group();
  const bool exclusive = set && set->exclusive();
  // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted for
  // the change; afterwards the set may have no button checked.
  if (exclusive && !checked) set->setExclusive(false);
  b->setChecked(checked);
  if (exclusive && !checked) set->setExclusive(true);
}

void TemplateDialog::EnableControl(int id, bool enabled) {
  if (QWidget* w = Control(id)) w->setEnabled(enabled);
}

void TemplateDialog::SetSliderRange(int id, int minimum, int maximum, int lineStep, int pageStep) {
  QSlider* slider = Slider(id);
  if (!slider) return;
  // Set the range before the position: setValue clamps, so 150 would become 99 while Qt's default
  // range 0..99 still holds.
  slider->setRange(minimum, maximum);
  slider->setSingleStep(lineStep);
  slider->setPageStep(pageStep);
}

void TemplateDialog::SetSliderPosition(int id, int position) {
  if (QSlider* slider = Slider(id)) slider->setValue(position);
}

int TemplateDialog::SliderPosition(int id) const {
  const QSlider* slider = Slider(id);
  return slider ? slider->value() : 0;
}

// A handler replaces DefaultCommand altogether: it has to end the dialog itself for OK and Cancel.
// An empty handler restores the default.
void TemplateDialog::SetCommandHandler(CommandHandler handler) {
  handler_ = std::move(handler);
}

void TemplateDialog::Command(int id) {
  if (handler_) {
    handler_(id);
  } else {
    DefaultCommand(id);
  }
}

void TemplateDialog::DefaultCommand(int id) {
  if (id == kIdOk || id == kIdCancel) EndDialog(id);
}

// The result is what exec() returns. kIdOk equals QDialog::Accepted, but kIdCancel is 2 while
// QDialog::Rejected is 0, so compare with the ids.
void TemplateDialog::EndDialog(int result) {
  QDialog::done(result);
}

// QDialog calls this for Escape and for the close button. The window stays open if the handler
// does not end the dialog.
void TemplateDialog::reject() {
  Command(kIdCancel);
}

void TemplateDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the keypad carries KeypadModifier, so testing for no modifiers alone would miss it.
  if (enter && (!event->modifiers() || (event->modifiers() & Qt::KeypadModifier))) {
    // As the platform's dialog manager does: Enter in a field or list is the
    // dialog's default command, whichever button Qt has since made default
    // (a button that had the focus stays so); a multi-line field keeps it.
    QWidget* focus = focusWidget();
    // Swallowed, so that an Enter the text field left unused does not press the default button.
    if (qobject_cast<QTextEdit*>(focus)) {
      event->accept();
      return;
    }
    // Holds for check boxes and radio buttons too; only a focused push button, or no focus at all,
    // goes on below.
    if (focus && !qobject_cast<QPushButton*>(focus)) {
      event->accept();
      Command(defaultId_);
      return;
    }
    // With a visible default button QDialog does the pressing, and its click arrives through
    // Command; without one Enter counts as kIdOk. Buttons nested inside custom widgets are not
    // considered.
    bool hasDefault = false;
    for (QPushButton* b : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
      if (b->isDefault() && b->isVisible()) hasDefault = true;
    }
    if (!hasDefault) {
      event->accept();
      Command(kIdOk);
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

}  // namespace qz::ui
