// The engine's coefficient tables rearranged for pmaddwd: pairs of 16-bit
// coefficients packed into one 32-bit word (low half first).
#ifndef QZ_RX_FAST_KERNEL_TABLES_H
#define QZ_RX_FAST_KERNEL_TABLES_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "module/rx/engine/filter_tables.h"
#include "module/rx/fast/fast_kernels.h"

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

template <size_t N>
constexpr int32_t Tap(const std::array<int32_t, N>& taps, int j) {
  return j >= 0 && j < static_cast<int>(N) ? taps[static_cast<size_t>(j)] : 0;
}

// The taps in pairs (c[2p + shift], c[2p + 1 + shift]), with c[j] = 0
// outside the table. With shift 0 pair p weighs the input pair (in[i + 2p],
// in[i + 2p + 1]) of output i; with shift -1 it weighs the very same input
// pair for output i + 1. So even and odd outputs share every load.
template <size_t N>
constexpr std::array<int32_t, N / 2 + 1> Pairs(const std::array<int32_t, N>& taps, int shift) {
  std::array<int32_t, N / 2 + 1> out{};
  for (size_t p = 0; p < out.size(); ++p) {
    const int j = 2 * static_cast<int>(p) + shift;
    out[p] = PackPair(Tap(taps, j), Tap(taps, j + 1));
  }
  return out;
}

static_assert(FitsInt16(rxtables::kInputBandPass) && FitsInt16(rxtables::kHighTone) &&
              FitsInt16(rxtables::kLowTone) && FitsInt16(rxtables::kPostLowPass));
static_assert(rxtables::kInputBandPass.size() == kBandPassHistory + 1);
static_assert(rxtables::kHighTone.size() == kToneHistory + 1);
static_assert(rxtables::kLowTone.size() == kToneHistory + 1);
static_assert(rxtables::kPostLowPass.size() == kLowPassHistory + 1);

// Band-pass and low-pass, all taps (N odd: N / 2 + 1 pairs for either shift).
inline constexpr auto kBandPassEven = Pairs(rxtables::kInputBandPass, 0);
inline constexpr auto kBandPassOdd = Pairs(rxtables::kInputBandPass, -1);
inline constexpr auto kLowPassEven = Pairs(rxtables::kPostLowPass, 0);
inline constexpr auto kLowPassOdd = Pairs(rxtables::kPostLowPass, -1);

// The band-pass folded on its symmetry where its inputs allow (see
// BandPassFolded): 36 folds for even outputs, 37 for odd ones, and the taps
// around the centre 73.
static_assert(Symmetric(rxtables::kInputBandPass));
inline constexpr int32_t kBandPassFolds = 36;
static_assert(2 * (2 * kBandPassFolds + 1) == kBandPassHistory);
inline constexpr int32_t kBandPassEvenCentre =
    PackPair(rxtables::kInputBandPass[72], rxtables::kInputBandPass[73]);
inline constexpr int32_t kBandPassEvenAfter = PackPair(rxtables::kInputBandPass[72], 0);
inline constexpr int32_t kBandPassOddCentre = PackPair(rxtables::kInputBandPass[73], 0);

// The tone filters, folded on their symmetry (121 taps, centre 60): an input
// and its mirror share a coefficient, so they are added before the multiply.
// An even output adds the input pair at 2p, 2p + 1 to its mirror at
// 120 - 2p, 119 - 2p (p < 30) and weighs the sum with (c[2p], c[2p + 1]);
// the centre 60 follows alone. An odd output sees the taps shifted by one:
// pair 2p, 2p + 1 with mirror 122 - 2p, 121 - 2p, weighed with (c[2p - 1],
// c[2p]); then 60, 61 with (c[59], c[60]) and 62 with (c[61], 0).
static_assert(Symmetric(rxtables::kHighTone) && Symmetric(rxtables::kLowTone));
inline constexpr int32_t kToneFolds = 30;
static_assert(4 * kToneFolds == kToneHistory);
inline constexpr auto kHighEven = Pairs(rxtables::kHighTone, 0);
inline constexpr auto kHighOdd = Pairs(rxtables::kHighTone, -1);
inline constexpr auto kLowEven = Pairs(rxtables::kLowTone, 0);
inline constexpr auto kLowOdd = Pairs(rxtables::kLowTone, -1);
inline constexpr int32_t kHighEvenCentre = PackPair(rxtables::kHighTone[60], 0);
inline constexpr int32_t kLowEvenCentre = PackPair(rxtables::kLowTone[60], 0);
inline constexpr int32_t kHighOddLast = PackPair(rxtables::kHighTone[61], 0);
inline constexpr int32_t kLowOddLast = PackPair(rxtables::kLowTone[61], 0);

// A tone entry is at most 512 in magnitude, so an input plus its mirror fits
// in 16 bits, and the tone filters' >> 16 outputs fit in 16 bits too, which
// lets pmaddwd square them; the detector entry then fits int16 unwrapped.
inline constexpr int64_t kToneSumBound = std::max(rxtables::WorstCaseSum(rxtables::kHighTone, 512),
                                                  rxtables::WorstCaseSum(rxtables::kLowTone, 512));
static_assert((kToneSumBound >> 16) < 32768);
static_assert((((kToneSumBound >> 16) * (kToneSumBound >> 16)) >> 10 >> 4) < 32768);

}  // namespace rxfast::tables

#endif
