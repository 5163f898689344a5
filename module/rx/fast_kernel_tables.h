// The engine's coefficient tables rearranged for pmaddwd: pairs of adjacent
// 16-bit coefficients packed into one 32-bit word (low half first), and the
// tone filters folded on their symmetry.
#ifndef QZ_RX_FAST_KERNEL_TABLES_H
#define QZ_RX_FAST_KERNEL_TABLES_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "module/rx/fast_kernels.h"
#include "module/rx/filter_tables.h"

namespace rxfast::tables {

constexpr int32_t PackPair(int32_t first, int32_t second) {
  const uint32_t lo = static_cast<uint16_t>(first);
  const uint32_t hi = static_cast<uint16_t>(second);
  return static_cast<int32_t>(lo | (hi << 16));
}

template <size_t N>
constexpr bool FitsInt16(const std::array<int32_t, N>& taps) {
  for (int32_t t : taps) {
    if (t < -32768 || t > 32767) return false;
  }
  return true;
}

template <size_t N>
constexpr bool Symmetric(const std::array<int32_t, N>& taps) {
  for (size_t j = 0; j < N; ++j) {
    if (taps[j] != taps[N - 1 - j]) return false;
  }
  return true;
}

// All taps in pairs, an odd count padded with a zero coefficient.
template <size_t N>
constexpr std::array<int32_t, (N + 1) / 2> Pairs(const std::array<int32_t, N>& taps) {
  std::array<int32_t, (N + 1) / 2> out{};
  for (size_t p = 0; p < out.size(); ++p) {
    out[p] = PackPair(taps[2 * p], 2 * p + 1 < N ? taps[2 * p + 1] : 0);
  }
  return out;
}

// The first half of a symmetric odd-length filter in pairs: taps 2p and
// 2p + 1, which also weigh the mirrored inputs N - 1 - 2p and N - 2 - 2p.
template <size_t N>
constexpr std::array<int32_t, (N - 1) / 4> HalfPairs(const std::array<int32_t, N>& taps) {
  std::array<int32_t, (N - 1) / 4> out{};
  for (size_t p = 0; p < out.size(); ++p) out[p] = PackPair(taps[2 * p], taps[2 * p + 1]);
  return out;
}

static_assert(FitsInt16(rxtables::kInputBandPass) && FitsInt16(rxtables::kHighTone) &&
              FitsInt16(rxtables::kLowTone) && FitsInt16(rxtables::kPostLowPass));
static_assert(rxtables::kInputBandPass.size() == kBandPassHistory + 1);
static_assert(rxtables::kHighTone.size() == kToneHistory + 1);
static_assert(rxtables::kLowTone.size() == kToneHistory + 1);
static_assert(rxtables::kPostLowPass.size() == kLowPassHistory + 1);

// The tone kernels add each input to its mirror before multiplying: both
// filters must be symmetric, of the same length, and the folding must cover
// every tap (pairs below the centre, then the centre on its own).
static_assert(Symmetric(rxtables::kHighTone) && Symmetric(rxtables::kLowTone));
static_assert(rxtables::kHighTone.size() % 4 == 1);

inline constexpr auto kBandPassPairs = Pairs(rxtables::kInputBandPass);
inline constexpr auto kLowPassPairs = Pairs(rxtables::kPostLowPass);
inline constexpr auto kHighHalfPairs = HalfPairs(rxtables::kHighTone);
inline constexpr auto kLowHalfPairs = HalfPairs(rxtables::kLowTone);
inline constexpr int32_t kToneCentre = kToneHistory / 2;
inline constexpr int32_t kHighCentre = PackPair(rxtables::kHighTone[kToneCentre], 0);
inline constexpr int32_t kLowCentre = PackPair(rxtables::kLowTone[kToneCentre], 0);

// A tone entry is at most 512 in magnitude, so an input plus its mirror fits
// in 16 bits, and the tone filters' >> 16 outputs fit in 16 bits too, which
// lets pmaddwd square them; the detector entry then fits int16 unwrapped.
inline constexpr int64_t kToneSumBound = std::max(rxtables::WorstCaseSum(rxtables::kHighTone, 512),
                                                  rxtables::WorstCaseSum(rxtables::kLowTone, 512));
static_assert((kToneSumBound >> 16) < 32768);
static_assert((((kToneSumBound >> 16) * (kToneSumBound >> 16)) >> 10 >> 4) < 32768);

}  // namespace rxfast::tables

#endif
