#include "module/tx/transmitter.h"

#include "module/interface/qzmode.h"

// Placeholder until the transmitter lands.
void SetTxReverse(bool) {}
void SetTxPolarity(bool) {}
void SetTxDataBits(int) {}
void SetTxBaud(int) {}
int TransmitCodeWord(unsigned, int16_t*, int) { return 0; }
int GenerateSteadyTone(int16_t*, int) { return 0; }

extern "C" QZ_EXPORT int QZ_CALL EncodeQZDataW(int16_t*, int, const char16_t*, int) { return 0; }
extern "C" QZ_EXPORT int QZ_CALL EncodeQZDataA(int16_t*, int, const char*, int) { return 0; }
extern "C" QZ_EXPORT int QZ_CALL GetQZTwiddle(int16_t*, int) { return 0; }
