// What the module does for its windows: committing confirmed settings, and
// the services table the windows library receives.
#ifndef QZ_INTERFACE_WINDOW_SERVICES_H
#define QZ_INTERFACE_WINDOW_SERVICES_H

#include "module/interface/settings.h"
#include "module/interface/windows_link.h"

// Makes `values` the module's settings, storing each through `write` in the
// stored order, then pushes them into the running receive decoder (which
// returns to hunting for a start bit) and into the transmitter. A changed
// Decoder choice is stored here and takes effect at the next InitQZMode.
// Store failures are not reported: the values apply regardless.
void CommitSetup(const RttySettings& values, const StoredIntWriter& write);

// The module's services for its windows: the settings, CommitSetup into the
// machine-wide store, and the receive shift.
const QzWindowServices& ModuleWindowServices();

#endif
