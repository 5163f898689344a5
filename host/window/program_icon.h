// The bench's program icon (icon 128): drawn, not loaded, so that the program
// needs no image files.
#ifndef QZ_HOST_PROGRAM_ICON_H
#define QZ_HOST_PROGRAM_ICON_H

#include <QIcon>
#include <QPixmap>

namespace qz::bench {

// The icon at `size` pixels square. Needs a QGuiApplication.
QPixmap ProgramPixmap(int size);
// The icon in the sizes a window manager asks for (16, 32, 48, 64).
QIcon ProgramIcon();

}  // namespace qz::bench

#endif
