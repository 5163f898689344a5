/*
 * Shows each message in a modal Qt box and returns once the user has closed it; only a warning
 * gets an icon.
 */
#include "host/window/window_messages.h"

#include <QMessageBox>

#include "host/core/bench_strings.h"

namespace qz::bench {

void MessageBoxes::Show(const std::string& text, MessageIcon icon) {
  QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                  QString::fromUtf8(kProgramName), QString::fromStdString(text), QMessageBox::Ok,
                  owner_);
  box.exec();
}

}  // namespace qz::bench
