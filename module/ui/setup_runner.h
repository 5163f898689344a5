// Running the setup dialog and handing what it confirms to the module.
#ifndef QZ_UI_SETUP_RUNNER_H
#define QZ_UI_SETUP_RUNNER_H

#include <functional>

#include "module/interface/windows_link.h"

class CSetup;
class QWidget;

// Shows the setup dialog over `parent` (or the active window) with the
// module's settings from `services`, running it modally through `run`
// (QDialog::exec unless a test drives it); its Flip Sign flips the module's
// receive shift. On OK the values go to `services` to be stored and applied;
// returns 1 when that succeeded. Anything else returns 2 and changes nothing.
using SetupRun = std::function<int(CSetup& dialog)>;
int RunSetup(QWidget* parent, const QzWindowServices& services, const SetupRun& run);

#endif
