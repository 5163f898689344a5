/*
 * Stores the word and byte callbacks, replacing both at each SetCallbacks call; the other setters,
 * Reset and ProcessSample leave the object unchanged.
 */
#include "module/rx/demod.h"

// Placeholder until the engine lands.
CRttyDemod::CRttyDemod() = default;
CRttyDemod::~CRttyDemod() = default;
void CRttyDemod::SetCallbacks(CharCallback word, CharCallback byte) {
  word_ = word;
  byte_ = byte;
}
void CRttyDemod::SetPolarity(bool) {}
void CRttyDemod::SetReverse(bool) {}
void CRttyDemod::SetDataBits(int32_t) {}
void CRttyDemod::SetBaud(int32_t) {}
void CRttyDemod::Reset() {}
void CRttyDemod::ProcessSample(const int16_t*, int32_t) {}
