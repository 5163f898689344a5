// The module's toolbar: one button that sends the shift-flip command.
#ifndef QZ_UI_TOOLBAR_H
#define QZ_UI_TOOLBAR_H

class QToolBar;
class QWidget;

// A toolbar child of `parent` with one enabled action carrying
// QZ_TOOLBAR_COMMAND, or null when `parent` is null or it cannot be made.
// `style` holds platform window-style bits that have no Qt counterpart; `id`
// becomes the toolbar's object name and "controlId" property.
QToolBar* MakeToolbar(QWidget* parent, unsigned style, unsigned id);

#endif
