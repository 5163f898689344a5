// The fast decode path's filter chain over linear buffers, shared by the
// single-threaded block loop and the pieces that pool threads filter.
#ifndef QZ_RX_FAST_DEMOD_FILTER_H
#define QZ_RX_FAST_DEMOD_FILTER_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "module/rx/fast/fast_kernels.h"

namespace rxfast {

// Samples per pass through the kernels: every buffer stays in L1.
inline constexpr int32_t kChunk = 1024;

inline constexpr int32_t kSampleRingLength = kBandPassHistory + 1;
inline constexpr int32_t kToneRingLength = kToneHistory + 1;
inline constexpr int32_t kDetectorRingLength = kLowPassHistory + 1;

// Inputs before the first level that the whole chain depends on.
inline constexpr int32_t kChainHistory = kBandPassHistory + kToneHistory + kLowPassHistory;

// Linear buffers for one pass: each filter's history, the chunk, and the
// spare entries the kernels may read.
struct Buffers {
  alignas(32) int16_t in[kBandPassHistory + kChunk + kKernelSlack];
  alignas(32) int16_t tone[kToneHistory + kChunk + kKernelSlack];
  alignas(32) int16_t det[kLowPassHistory + kChunk + kKernelSlack];
  uint64_t spaceBits[kChunk / 64];
};

// The receive gain as GainShift and ApplyGain define it.
struct Gain {
  bool attenuate;
  int shift;
  int16_t operator()(int16_t s) const {
    return attenuate ? static_cast<int16_t>(s >> shift)
                     : static_cast<int16_t>(static_cast<uint32_t>(s) << shift);
  }
  // `n` samples from `from` to `to`; at 0 dB (no shift), a copy.
  void Apply(const int16_t* from, int32_t n, int16_t* to) const {
    if (shift == 0) {
      std::memcpy(to, from, static_cast<size_t>(n) * sizeof(int16_t));
      return;
    }
    for (int32_t i = 0; i < n; ++i) to[i] = (*this)(from[i]);
  }
};

// Fills the three histories of `b` from the kChainHistory samples before
// `start` (which must all be readable): exactly what the chain holds after
// running over them, whatever came before.
void PrimeFromSamples(Buffers& b, const int16_t* start, Gain gain, const FastKernels& kernels);

// Runs `count` samples through the chain, starting from the histories in
// `b`, in chunks of kChunk. The levels of chunk c go to `levels` + c * 16
// words when `levels` is given, else to b.spaceBits; after each chunk
// onChunk(levelsOfTheChunk, n) is called. On return the buffers hold the
// last chunk after its histories, unshifted; returns that chunk's length.
template <class OnChunk>
int32_t FilterSamples(Buffers& b, const int16_t* samples, int32_t count, Gain gain, bool polarity,
                      const FastKernels& kernels, uint64_t* levels, OnChunk onChunk) {
  int32_t done = 0;
  for (;;) {
    const int32_t n = std::min(count - done, kChunk);
    int16_t* in = b.in + kBandPassHistory;
    gain.Apply(samples + done, n, in);
    // Whatever the kernels read beyond the chunk is defined.
    std::memset(in + n, 0, kKernelSlack * sizeof(int16_t));
    std::memset(b.tone + kToneHistory + n, 0, kKernelSlack * sizeof(int16_t));
    std::memset(b.det + kLowPassHistory + n, 0, kKernelSlack * sizeof(int16_t));

    uint64_t* bits = levels ? levels + done / 64 : b.spaceBits;
    kernels.bandPassLimit(b.in, n, b.tone + kToneHistory);
    kernels.toneEnergy(b.tone, n, b.det + kLowPassHistory);
    kernels.lowPassLevels(b.det, n, polarity, bits);
    onChunk(static_cast<const uint64_t*>(bits), n);

    done += n;
    if (done == count) return n;
    std::memmove(b.in, b.in + n, kBandPassHistory * sizeof(int16_t));
    std::memmove(b.tone, b.tone + n, kToneHistory * sizeof(int16_t));
    std::memmove(b.det, b.det + n, kLowPassHistory * sizeof(int16_t));
  }
}

}  // namespace rxfast

#endif
