// The filter stages as plain loops over the engine's tables.
#include <algorithm>
#include <cstring>

#include "module/rx/engine/demod.h"
#include "module/rx/engine/filter_tables.h"
#include "module/rx/fast/fast_kernels.h"

namespace rxfast {
namespace {

// Reads N samples forward from `in`, so the buffer must extend N - 1 samples past the start of the
// last output.
template <size_t N>
int32_t Dot(const std::array<int32_t, N>& taps, const int16_t* in) {
  int32_t sum = 0;
  for (size_t j = 0; j < N; ++j) sum += taps[j] * in[j];
  return sum;
}

void BandPassLimit(const int16_t* in, int32_t n, int16_t* tone) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = Dot(rxtables::kInputBandPass, in + i);
    // Clamping comes before halving, so an entry stays within -512 to 512: a shifted sum of 3000
    // gives 512, and -3000 gives -512.
    tone[i] = static_cast<int16_t>(std::clamp(x >> 16, -1024, 1024) >> 1);
  }
}

void ToneEnergy(const int16_t* tone, int32_t n, int16_t* det) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t hs = Dot(rxtables::kHighTone, tone + i) >> 16;
    const int32_t ms = Dot(rxtables::kLowTone, tone + i) >> 16;
    // Each square is shifted before the subtraction, which fixes the rounding: hs = 32 and ms = 31
    // give 1 - 0 = 1, while shifting the difference, 63, would give 0.
    const int32_t e = ((hs * hs) >> 10) - ((ms * ms) >> 10);
    det[i] = static_cast<int16_t>(e >> 4);
  }
}

void LowPassLevels(const int16_t* det, int32_t n, bool polarity, uint64_t* spaceBits) {
  const auto words = static_cast<size_t>((n + 63) / 64);
  // The loop only ORs bits in, so old levels must be cleared first. For n = 100 this clears two
  // words, and bits 36 to 63 of the second stay zero.
  std::memset(spaceBits, 0, words * sizeof(uint64_t));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t d = Dot(rxtables::kPostLowPass, det + i) >> 4;
    const bool space = CRttyDemod::LevelIsSpace(d, polarity);
    if (space) spaceBits[i / 64] |= uint64_t{1} << (i % 64);
  }
}

}  // namespace

const FastKernels& ScalarKernels() {
  static constexpr FastKernels kKernels{"scalar", &BandPassLimit, &ToneEnergy, &LowPassLevels};
  return kKernels;
}

}  // namespace rxfast
