// The module's About box as data: its template and the ids and names its
// controls are found by, shared by the Qt and the Win32 box.
#ifndef QZ_UI_ABOUT_TEMPLATE_H
#define QZ_UI_ABOUT_TEMPLATE_H

#include "platform/ui/dialog_template.h"

inline constexpr int kAboutLinkId = 1108;
inline constexpr const char* kAboutLinkText = "https://www.korvalin.example/";
// The window class of the link control.
inline constexpr const char* kHyperlinkClassName = "Hyperlink";
// The picture's name in the template: the maker's logo, 240 x 38 pixels.
inline constexpr const char* kLogoImage = "132";
inline constexpr int kLogoWidth = 240;
inline constexpr int kLogoHeight = 38;

// The About box's template, in dialog units.
const qz::ui::DialogTemplate& AboutTemplate();

#endif
