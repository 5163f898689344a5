#include "module/rx/receive_path.h"

#include "module/interface/qzmode.h"

// Placeholder until the receive path lands.
void OnWordReceived(unsigned) {}
void OnByteReceived(unsigned) {}

extern "C" QZ_EXPORT int QZ_CALL DecodeQZDataW(const int16_t*, int, char16_t*, int) { return 0; }
extern "C" QZ_EXPORT int QZ_CALL DecodeQZDataA(const int16_t*, int, char*, int) { return 0; }
