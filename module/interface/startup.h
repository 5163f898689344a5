// Module start-up: the receive decoder the module owns and how settings reach it.
#ifndef QZ_INTERFACE_STARTUP_H
#define QZ_INTERFACE_STARTUP_H

#include <variant>

#include "module/interface/settings.h"

class CRttyDemod;
class CWeakRttyDemod;

// The receive decoder in use: the fixed-point engine or the weak-signal
// decoder, whichever the Decoder setting chose at InitQZMode. A null pointer
// stands for none (before InitQZMode, or when its creation failed).
using ModuleDecoderRef = std::variant<CRttyDemod*, CWeakRttyDemod*>;
ModuleDecoderRef ModuleDecoder();

// The two kinds of decoder on their own: at most one of them is non-null.
CRttyDemod* ModuleEngine();
CWeakRttyDemod* ModuleWeakDecoder();

// Pushes reverse, polarity, data bits and baud into `decoder` (after its
// Reset; skipped when null) and into the transmitter, in that order.
void ApplySettings(ModuleDecoderRef decoder, const RttySettings& settings);

#endif
