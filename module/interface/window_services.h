// What the module does for its windows: the services table the windows
// library receives.
#ifndef QZ_INTERFACE_WINDOW_SERVICES_H
#define QZ_INTERFACE_WINDOW_SERVICES_H

#include "module/interface/windows_link.h"

// The module's services for its windows, over the module's one state: the
// settings, committing them into the machine-wide store, and the receive
// shift.
const QzWindowServices& ModuleWindowServices();

#endif
