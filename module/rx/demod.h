// CRttyDemod: the fixed-point receive engine (band-pass, limiter, tone
// filters, detector, low-pass, threshold, bit clock, framing).
#ifndef QZ_RX_DEMOD_H
#define QZ_RX_DEMOD_H

#include <cstdint>

using CharCallback = void (*)(unsigned value);

class CRttyDemod {
 public:
  CRttyDemod();
  virtual ~CRttyDemod();
  CRttyDemod(const CRttyDemod&) = delete;
  CRttyDemod& operator=(const CRttyDemod&) = delete;

  void SetCallbacks(CharCallback word, CharCallback byte);
  void SetPolarity(bool polarity);
  void SetReverse(bool reverse);
  void SetDataBits(int32_t bits);
  void SetBaud(int32_t baudCode);
  void Reset();
  // ring: the caller's sample history (at least 147 entries); newest: the
  // index of the sample just written.
  void ProcessSample(const int16_t* ring, int32_t newest);

 private:
  CharCallback word_ = nullptr;
  CharCallback byte_ = nullptr;
};

#endif
