// The receive path: gain and the sample history, in front of either decoder.
#ifndef QZ_RX_RECEIVE_PATH_H
#define QZ_RX_RECEIVE_PATH_H

#include <cstdint>

#include "module/rx/sample_history.h"

class CRttyDemod;
class CWeakRttyDemod;
namespace rxfast {
class LazyDecodePool;
}

// The number of right (gain below 0 dB) or left shifts that stand for a gain
// of `gainDb`: floor(10^(|gain| / 20)) halved down to 1. Whole powers of two:
// 0..6 dB is 0, 7..12 dB is 1, ..., 31..36 dB is 5.
int GainShift(int32_t gainDb);

// One sample with the gain applied: an arithmetic right shift for a negative
// gain, otherwise a left shift that keeps the low 16 bits (wraps, no clipping).
inline int16_t ApplyGain(int16_t sample, int32_t gainDb, int shift) {
  if (gainDb < 0) return static_cast<int16_t>(sample >> shift);
  return static_cast<int16_t>(static_cast<uint32_t>(sample) << shift);
}

// Runs one block through `engine`: each sample, gain applied, is written into
// the history and handed to the engine, whose callbacks collect what it
// completes; long blocks are filtered on the threads of `pool` (when given
// and it has a pool for them). Without an engine the samples land in the
// ring but the index stays and nothing is decoded.
void FeedSamples(SampleHistory& history, CRttyDemod* engine, rxfast::LazyDecodePool* pool,
                 const int16_t* samples, int32_t count, int32_t gainDb);

// The same for the weak-signal decoder: the samples land in the same history,
// and the decoder takes them in blocks, with the results of one ProcessSample
// per sample.
void FeedSamples(SampleHistory& history, CWeakRttyDemod& decoder, const int16_t* samples,
                 int32_t count, int32_t gainDb);

#endif
