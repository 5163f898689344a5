#include "module/rx/weak/pair_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#if defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#define QZ_WIDE_READ 1
#endif

namespace {
constexpr int kStep = PairSpectrum::kStepHz;
// Bins this close to either tone are left out of the noise.
constexpr int kNoiseGapHz = 60;
// The smallest noise power: a window of quiet input.
constexpr double kNoiseFloor = 1.0;
constexpr double kFollowHz = 3.0;
// Each tone's fast power over the noise that shows it is sent: on noise
// alone one window in a few hundred; a keyed signal at -10 dB SNR in 3 kHz
// gives about 7 while the tone is sent.
constexpr double kToneShare = 3.0;

enum class Average { kFast, kSlow };

// The first bin whose frequency is at least `hz` from the centre (kBins when
// none is).
int FirstBinAtOrAbove(int hz) {
  const int above = hz + PairSpectrum::kSpanHz;  // from the lowest bin
  const int bin = above <= 0 ? 0 : (above + kStep - 1) / kStep;
  return std::min(bin, PairSpectrum::kBins);
}

double PairPower(const PairSpectrum& s, int offset, Average a) {
  const int low = PairSpectrum::Bin(offset + s.LowOffset());
  const int high = PairSpectrum::Bin(offset + s.HighOffset());
  switch (a) {
    case Average::kFast:
      return double{s.Fast(low)} + s.Fast(high);
    case Average::kSlow:
      break;
  }
  return double{s.Slow(low)} + s.Slow(high);
}
#if defined(QZ_WIDE_READ)
// Only these two functions use AVX2 (a function attribute), and only after
// the processor said it has it.
//
// The place of the largest of the `count` pair powers low[i] + high[i] (in
// double, as the plain loop adds them), the first of equals, and that power;
// -1 when none is above -1 (the plain loop then keeps its first guess). Each
// lane keeps the first of its largest, as the plain loop does (a NaN never
// counts), and the first place among the lanes holding the largest wins.
__attribute__((target("avx2"))) int AvxStrongestPair(const float* low, const float* high, int count,
                                                     double* power) {
  __m256d top = _mm256_set1_pd(-1.0), place = _mm256_set1_pd(-1.0);
  __m256d at = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
  const __m256d step = _mm256_set1_pd(4.0);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d v = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(low + i)),
                                    _mm256_cvtps_pd(_mm_loadu_ps(high + i)));
    const __m256d above = _mm256_cmp_pd(v, top, _CMP_GT_OQ);
    top = _mm256_blendv_pd(top, v, above);
    place = _mm256_blendv_pd(place, at, above);
    at = _mm256_add_pd(at, step);
  }
  alignas(32) double tops[4], places[4];
  _mm256_store_pd(tops, top);
  _mm256_store_pd(places, place);
  double best = -1.0;
  int bestPlace = -1;
  for (std::size_t lane = 0; lane < 4; ++lane) {
    const auto p = static_cast<int>(places[lane]);
    if (tops[lane] > best || (tops[lane] == best && p >= 0 && p < bestPlace)) {
      best = tops[lane];
      bestPlace = p;
    }
  }
  for (; i < count; ++i) {
    const double p = double{low[i]} + high[i];
    if (p > best) {
      best = p;
      bestPlace = i;
    }
  }
  *power = best;
  return bestPlace;
}

// The sum of v[b] over the bins b of `runs`, in double, when those additions
// are exact in any order: then it is the sum in bin order. Returns false,
// computing nothing, when they might not be. The values are not negative
// (averages of powers); each is a whole multiple of the smallest one's unit
// in the last place, so every partial sum is too, and a double holds all of
// them exactly while the largest and the smallest nonzero one lie at most 22
// binades apart (22 + 24 bits of a float + 7 bits for up to 128 terms <= 53).
__attribute__((target("avx2"))) bool AvxExactNoise(const float* v,
                                                   const PairTracker::NoiseRuns& runs,
                                                   double* sum) {
  constexpr int kBins = PairSpectrum::kBins;
  // Lanes from kTail + 8 - n on: the first n are taken.
  alignas(32) static constexpr int32_t kTail[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                    0,  0,  0,  0,  0,  0,  0,  0};
  const __m256i one = _mm256_set1_epi32(1);
  // The largest bits, and the smallest nonzero bits less one (zero wraps to
  // the largest unsigned number); nonnegative floats order as their bits.
  __m256i largest = _mm256_setzero_si256(), smallest = _mm256_set1_epi32(-1);
  __m256d sumLow = _mm256_setzero_pd(), sumHigh = _mm256_setzero_pd();
  for (const auto& [from, to] :
       {std::pair{0, runs.firstEnd}, std::pair{runs.secondFrom, runs.secondEnd},
        std::pair{runs.thirdFrom, kBins}}) {
    for (int b = std::max(from, 0); b < to; b += 8) {
      const int taken = std::min(to - b, 8);
      const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kTail + 8 - taken));
      const __m256i bits = _mm256_castps_si256(_mm256_maskload_ps(v + b, mask));
      largest = _mm256_max_epu32(largest, bits);
      smallest = _mm256_min_epu32(smallest, _mm256_sub_epi32(bits, one));
      const __m256 x = _mm256_castsi256_ps(bits);
      sumLow = _mm256_add_pd(sumLow, _mm256_cvtps_pd(_mm256_castps256_ps128(x)));
      sumHigh = _mm256_add_pd(sumHigh, _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)));
    }
  }
  alignas(32) uint32_t top[8], bottom[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(top), largest);
  _mm256_store_si256(reinterpret_cast<__m256i*>(bottom), smallest);
  const uint32_t high = *std::max_element(top, top + 8);
  // Negative values, infinities and NaNs take the plain loop.
  if (high >= 0x7F800000u) return false;
  if (high == 0) {
    *sum = 0.0;
    return true;
  }
  const uint32_t low = *std::min_element(bottom, bottom + 8) + 1;
  const int highExponent = static_cast<int>(high >> 23);
  const int lowExponent = std::max(static_cast<int>(low >> 23), 1);
  if (highExponent - lowExponent > 22) return false;
  alignas(32) double parts[4];
  _mm256_store_pd(parts, _mm256_add_pd(sumLow, sumHigh));
  *sum = (parts[0] + parts[1]) + (parts[2] + parts[3]);
  return true;
}
#endif

}  // namespace

bool PairTracker::Runs(Kernel kernel) {
  switch (kernel) {
    case Kernel::kPlain:
      return true;
    case Kernel::kAvx2:
#if defined(QZ_WIDE_READ)
      return __builtin_cpu_supports("avx2") != 0;
#else
      return false;
#endif
  }
  return false;
}

PairTracker::Kernel PairTracker::Widest() {
  static const Kernel widest = Runs(Kernel::kAvx2) ? Kernel::kAvx2 : Kernel::kPlain;
  return widest;
}

PairTracker::Reading PairTracker::Read(const PairSpectrum& s, Kernel kernel) {
  // One step beyond the range followed on either side, for the parabola.
  const int reach = PairTracker::kMaxOffsetHz + kStep;
  int best = 0;
  double bestPower = -1.0;
  // PairPower(s, o, kSlow), each offset one bin above the one before.
  const int lowFirst = PairSpectrum::Bin(-reach + s.LowOffset());
  const int highFirst = PairSpectrum::Bin(-reach + s.HighOffset());
  bool found = false;
#if defined(QZ_WIDE_READ)
  constexpr int kOffsets = 2 * reach / kStep + 1;
  if (kernel == Kernel::kAvx2 && Runs(kernel)) {
    const int strongest = AvxStrongestPair(s.SlowBins().data() + lowFirst,
                                           s.SlowBins().data() + highFirst, kOffsets, &bestPower);
    if (strongest >= 0) best = -reach + kStep * strongest;
    found = true;
  }
#endif
  if (!found) {
    for (int o = -reach, i = 0; o <= reach; o += kStep, ++i) {
      const double p = double{s.Slow(lowFirst + i)} + s.Slow(highFirst + i);
      if (p > bestPower) {
        bestPower = p;
        best = o;
      }
    }
  }
  Reading r;
  r.offsetHz = best;
  if (std::abs(best) < reach) {
    const double below = PairPower(s, best - kStep, Average::kSlow);
    const double above = PairPower(s, best + kStep, Average::kSlow);
    const double curve = below - 2.0 * bestPower + above;
    if (curve < 0.0) r.offsetHz += 0.5 * kStep * (below - above) / curve;
  }
  const int low = best + s.LowOffset(), high = best + s.HighOffset();
  // The bins left out lie in two runs, (low - gap, low + gap) and
  // (high - gap, high + gap) exclusive; the others are summed in bin order.
  const int lowFrom = FirstBinAtOrAbove(low - kNoiseGapHz + 1);
  const int lowTo = FirstBinAtOrAbove(low + kNoiseGapHz);
  const int highFrom = std::max(FirstBinAtOrAbove(high - kNoiseGapHz + 1), lowTo);
  const int highTo = std::max(FirstBinAtOrAbove(high + kNoiseGapHz), highFrom);
  const NoiseRuns runs{std::min(lowFrom, PairSpectrum::kBins), lowTo,
                       std::min(highFrom, PairSpectrum::kBins), highTo};
  const int count = std::max(runs.firstEnd, 0) + std::max(runs.secondEnd - runs.secondFrom, 0) +
                    std::max(PairSpectrum::kBins - runs.thirdFrom, 0);
  double noise = NoiseSum(s.SlowBins(), runs, kernel);
  noise = std::max(count > 0 ? noise / count : 0.0, kNoiseFloor);
  r.ratio = PairPower(s, best, Average::kFast) / (2.0 * noise);
  const double lowPower = s.Fast(PairSpectrum::Bin(low));
  const double highPower = s.Fast(PairSpectrum::Bin(high));
  const bool lowSent = lowPower > kToneShare * noise, highSent = highPower > kToneShare * noise;
  // A tone alone at `low` could be the high tone of the pair 170 Hz below,
  // and one at `high` the low tone of the pair 170 Hz above.
  const int shift = s.HighOffset() - s.LowOffset();
  const int other = lowSent ? best - shift : best + shift;
  r.certain = (lowSent && highSent) || ((lowSent || highSent) && std::abs(other) > reach);
  return r;
}

double PairTracker::NoiseSum(const std::array<float, PairSpectrum::kBins>& bins,
                             const NoiseRuns& runs, Kernel kernel) {
  double sum = 0.0;
#if defined(QZ_WIDE_READ)
  if (kernel == Kernel::kAvx2 && Runs(kernel) && AvxExactNoise(bins.data(), runs, &sum)) {
    return sum;
  }
#else
  (void)kernel;
#endif
  for (const auto& [from, to] :
       {std::pair{0, runs.firstEnd}, std::pair{runs.secondFrom, runs.secondEnd},
        std::pair{runs.thirdFrom, PairSpectrum::kBins}}) {
    for (int b = std::max(from, 0); b < to; ++b) sum += bins[static_cast<std::size_t>(b)];
  }
  return sum;
}

int PairTracker::Follow(int tunedHz, double offsetHz) {
  if (std::fabs(offsetHz - tunedHz) <= kFollowHz) return tunedHz;
  const int to = static_cast<int>(std::lround(offsetHz / kStep)) * kStep;
  return std::clamp(to, -kMaxOffsetHz, kMaxOffsetHz);
}
