// The engine's four coefficient tables: the three band-passes (generated, see
// band_pass_tables.h) and the post-detection low-pass.
#ifndef QZ_RX_FILTER_TABLES_H
#define QZ_RX_FILTER_TABLES_H

#include <array>
#include <cstdint>
#include <limits>

#include "module/rx/engine/band_pass_tables.h"

namespace rxtables {

// Post-detection low-pass: DC gain 32239/32768, 3 dB down near 940 Hz, at
// least 38 dB down above 2000 Hz. Engines refer to it and never copy it.
inline constexpr std::array<int32_t, 15> kPostLowPass = {
    -45, -566, -1063, -684, 1358, 4675, 7857, 9175, 7857, 4675, 1358, -684, -1063, -566, -45};

// Largest possible |sum| of a table applied to inputs of magnitude <= peak.
template <size_t N>
constexpr int64_t WorstCaseSum(const std::array<int32_t, N>& taps, int64_t peak) {
  int64_t sum = 0;
  for (int32_t t : taps) sum += (t < 0 ? -int64_t{t} : int64_t{t}) * peak;
  return sum;
}

// The engine accumulates in 32 bits; these bounds are why that is exact. The
// tone filters see the limited band-pass output (at most 512), the low-pass
// sees 16-bit detector entries.
inline constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
static_assert(WorstCaseSum(kInputBandPass, 32768) <= kInt32Max);
static_assert(WorstCaseSum(kHighTone, 512) <= kInt32Max);
static_assert(WorstCaseSum(kLowTone, 512) <= kInt32Max);
static_assert(WorstCaseSum(kPostLowPass, 32768) <= kInt32Max);

}  // namespace rxtables

#endif
