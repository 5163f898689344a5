// The module's About box on Windows, from the shared About template.
#ifndef QZ_UI_WIN32_ABOUT_BOX_WIN32_H
#define QZ_UI_WIN32_ABOUT_BOX_WIN32_H

#include <windows.h>

// The maker's logo: its name on a 240 x 38 bitmap, drawn at run time. The
// caller owns it.
HBITMAP KorvalinLogoBitmap();

// Shows the About box modally over `parent`; its window classes are those
// of `instance`. Returns the modal result (-1 when the box could not be shown).
INT_PTR ShowRttyAbout(HWND parent, HINSTANCE instance);

#endif
