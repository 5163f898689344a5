#include "module/interface/qzmode.h"

// Placeholder until the module's windows land.
extern "C" QZ_EXPORT void* QZ_CALL GetQZToolbar(void*, unsigned, unsigned) { return nullptr; }
extern "C" QZ_EXPORT int QZ_CALL InvokeQZSetup(void*) { return 2; }
