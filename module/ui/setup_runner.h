// Running the setup dialog and committing what it confirms.
#ifndef QZ_UI_SETUP_RUNNER_H
#define QZ_UI_SETUP_RUNNER_H

#include <functional>

#include "module/interface/settings.h"

class CSetup;
class QWidget;

// Makes `values` the module's settings, storing each through `write` in the
// stored order, then pushes them into the running receive decoder (which
// returns to hunting for a start bit) and into the transmitter. A changed
// Decoder choice is stored here and takes effect at the next InitQZMode.
// Store failures are not reported: the values apply regardless.
void CommitSetup(const RttySettings& values, const StoredIntWriter& write);

// Shows the setup dialog over `parent` (or the active window) with the
// module's settings, running it modally through `run` (QDialog::exec unless a
// test drives it). On OK the values are stored in the machine-wide store and
// applied; returns 1. Anything else returns 2 and changes nothing.
using SetupRun = std::function<int(CSetup& dialog)>;
int RunSetup(QWidget* parent, const SetupRun& run);

#endif
