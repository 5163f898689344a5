// Module start-up: the engine the module owns and how settings reach it.
#ifndef QZ_INTERFACE_STARTUP_H
#define QZ_INTERFACE_STARTUP_H

#include "module/interface/settings.h"

class CRttyDemod;

// The module's receive engine, or null before InitQZMode.
CRttyDemod* ModuleEngine();

// Pushes reverse, polarity, data bits and baud into `engine` (after its Reset;
// skipped when null) and into the transmitter, in that order.
void ApplySettings(CRttyDemod* engine, const RttySettings& settings);

#endif
