// The About box's link control on Windows: a window of class "Hyperlink"
// that paints its window text underlined and hands exactly that text to the
// shell when the left button goes down.
#ifndef QZ_UI_WIN32_HYPERLINK_WIN32_H
#define QZ_UI_WIN32_HYPERLINK_WIN32_H

#include <windows.h>

// Registers the "Hyperlink" class for `instance` unless it is registered
// already; false when registration failed. The class's own procedure is the
// platform default, so the class stays harmless once the module is unloaded:
// the link's behaviour is attached to each window by AttachHyperlink.
bool RegisterHyperlinkClass(HINSTANCE instance);

// Makes `window` (of that class) a link: its painting and its click. The link
// lets go of the window when the window is destroyed.
void AttachHyperlink(HWND window);

#endif
