// Dialog templates as data: a dialog's caption, size and font, and a table of
// controls, each with its resource id, kind, text, rectangle in dialog units
// and style flags. TemplateDialog (template_dialog.h) turns one into widgets.
#ifndef QZ_PLATFORM_UI_DIALOG_TEMPLATE_H
#define QZ_PLATFORM_UI_DIALOG_TEMPLATE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qz::ui {

// The id of controls that are never looked up (labels, group boxes, pictures).
inline constexpr int kNoId = -1;
// Command ids that end a dialog by default.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

enum class ControlKind {
  PushButton,      // kDefault makes it the default button
  RadioButton,     // consecutive radios form one exclusive set; kGroup starts a new one
  CheckBox,        // toggles on click
  GroupBox,        // a frame with a title; a sibling drawn behind the controls it frames
  Label,           // static text, aligned by kAlignCentre / kAlignRight
  Edit,            // single-line edit field
  RichText,        // multi-line text field
  DropDownList,    // drop-down list without an edit part
  ProgressBar,     // range 0..100, no text
  VerticalSlider,  // trackbar: minimum at the top, arrow keys move by the single step
  Picture,         // an image shown at its own size; the text names the image
  Custom,          // a widget made by the host's factory; the text is its window text
};

// Style flags; those that do not apply to a control's kind are ignored.
enum Style : uint32_t {
  kAlignCentre = 1u << 0,   // Label: centred text
  kAlignRight = 1u << 1,    // Label: right-aligned text
  kNoPrefix = 1u << 2,      // Label: '&' is shown as it is, never a mnemonic
  kDefault = 1u << 3,       // PushButton: the default button (Enter presses it)
  kGroup = 1u << 4,         // RadioButton: starts a new exclusive set
  kReadOnly = 1u << 5,      // Edit, RichText
  kSorted = 1u << 6,        // DropDownList: items kept in case-insensitive order
  kVScroll = 1u << 7,       // RichText: vertical scroll bar always shown
  kAutoHScroll = 1u << 8,   // RichText: lines scroll sideways instead of wrapping
  kDisabled = 1u << 9,      // created disabled
  kNoTabStop = 1u << 10,    // left out of the tab order
  kMinimizeBox = 1u << 11,  // dialog: offers a minimize button
};

// A rectangle in dialog units.
struct DialogRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

struct ControlTemplate {
  ControlTemplate() = default;
  ControlTemplate(int id, ControlKind kind, std::string text, DialogRect rect, uint32_t style = 0,
                  std::string className = {})
      : id(id),
        kind(kind),
        text(std::move(text)),
        rect(rect),
        style(style),
        className(std::move(className)) {}

  int id = kNoId;
  ControlKind kind = ControlKind::Label;
  std::string text;  // UTF-8; for Picture the image name, for Custom the window text
  DialogRect rect;
  uint32_t style = 0;
  std::string className;  // Custom: the window class handed to the factory
};

struct DialogTemplate {
  std::string caption;
  int width = 0;  // client area, dialog units
  int height = 0;
  std::string fontFamily = "MS Shell Dlg";
  int fontPointSize = 8;
  uint32_t style = 0;  // kMinimizeBox
  std::vector<ControlTemplate> controls;
};

// Dialog base units of a font: the average width of "A".."Z" "a".."z"
// (rounded, as the platform dialog manager computes it) and the line height.
struct BaseUnits {
  int x = 0;
  int y = 0;
};

// Average character width from the advance of the 52 letters: rounded to the
// nearest pixel.
int AverageCharWidth(int advanceOf52Letters);

// du * base / divisor (divisor > 0), rounded half away from zero like the
// platform's MulDiv; 0 for a divisor <= 0.
int DialogUnitsToPixels(int du, int base, int divisor);

struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const PixelRect&) const = default;
};

// x and widths use base.x / 4, y and heights base.y / 8.
PixelRect MapDialogRect(const DialogRect& r, BaseUnits base);

}  // namespace qz::ui

#endif
