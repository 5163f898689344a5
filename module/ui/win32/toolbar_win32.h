// The module's toolbar on Windows: a stock toolbar with one button whose
// command is QZ_TOOLBAR_COMMAND, handed to the host as a child window of its
// dialog. Its clicks reach the host as WM_COMMAND from the toolbar.
#ifndef QZ_UI_WIN32_TOOLBAR_WIN32_H
#define QZ_UI_WIN32_TOOLBAR_WIN32_H

#include <windows.h>

// Null without a parent or when the toolbar could not be made. `style` is
// added to the toolbar's window style; `id` is its control id.
HWND MakeToolbarWin32(HWND parent, unsigned style, unsigned id);

#endif
