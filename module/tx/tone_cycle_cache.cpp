#include "module/tx/tone_cycle_cache.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "module/tx/sine_block.h"

namespace {

constexpr int kPeriod = ToneCycleCache::kPeriod;
constexpr uint64_t kLow46 = (uint64_t{1} << 46) - 1;

// The phase 1600 steps move beyond whole cycles, as a signed count of units.
constexpr int64_t Drift(uint64_t step) {
  const uint64_t half = uint64_t{1} << (kPhaseBits - 1);
  return static_cast<int64_t>(((kPeriod * step) + half) & kPhaseMask) - static_cast<int64_t>(half);
}

// The inverse of an odd number modulo 2^64 (each Newton step doubles the
// bits that are right), kept modulo 2^46.
constexpr uint64_t InverseLow46(uint64_t odd) {
  uint64_t x = odd;
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x & kLow46;
}

constexpr uint64_t kStep = ToneCycleCache::kStep;
constexpr int64_t kDrift = Drift(kStep);
constexpr uint64_t kInverse = InverseLow46(kStep);
static_assert((kStep & 1) == 1, "the step must be odd to be inverted");
static_assert(((kStep * kInverse) & kLow46) == 1);
static_assert(kDrift == -64, "1600 steps of 2295 Hz come back within 64 units");

// A value is listed as near a whole number below kNear. Between two
// evaluations of the polynomial at phases d apart the value moves by at most
// 32767 2 pi d, plus rounding far below kTolerance: d is |cycles - q0| times
// the drift, so the samples off the list hold while that stays within
// kCycleReach.
constexpr double kNear = 1e-4;
constexpr double kTolerance = 1e-8;
constexpr double kSlopePerCycle = 1.01 * 32767.0 * 2.0 * std::numbers::pi *
                                  static_cast<double>(kDrift < 0 ? -kDrift : kDrift) * kPhaseUnit;
constexpr auto kCycleReach = static_cast<uint64_t>((kNear - kTolerance) / kSlopePerCycle);
static_assert(kCycleReach > 1000, "a row lasts well over a million samples");

uint64_t PhaseOf(uint64_t base, uint64_t cycle, int at) {
  return (base + (cycle * kPeriod + static_cast<uint64_t>(at)) * kStep) & kPhaseMask;
}

}  // namespace

void ToneCycleCache::Fill(int index, uint64_t base, uint64_t cycle) {
  double values[kPeriod];
  ToneValues(PhaseOf(base, cycle, 0), kStep, kPeriod, values);
  Row& row = rows_[static_cast<size_t>(index)];
  int16_t* samples = samples_[index];
  row.nearCount = 0;
  row.usable = true;
  for (int i = 0; i < kPeriod; ++i) {
    const double v = values[i];
    samples[i] = static_cast<int16_t>(v);
    const double above = v - std::floor(v);
    if (std::fmin(above, 1.0 - above) >= kNear) continue;
    if (row.nearCount == kMaxNear) {
      row.usable = false;
      break;
    }
    row.near[row.nearCount++] = static_cast<uint16_t>(i);
  }
  row.cycle = cycle;
  row.filled = true;
}

uint64_t ToneCycleCache::Samples(uint64_t phase, int count, int16_t* out) {
  if (count <= 0) return phase;
  const uint64_t end = (phase + static_cast<uint64_t>(count) * kStep) & kPhaseMask;
  // phase = base + b kStep with base a multiple of 2^46.
  const uint64_t b = ((phase & kLow46) * kInverse) & kLow46;
  const uint64_t base = (phase - b * kStep) & kPhaseMask;
  const int index = static_cast<int>(base >> 46);
  const Row& row = rows_[static_cast<size_t>(index)];
  uint64_t cycle = b / kPeriod;
  int at = static_cast<int>(b % kPeriod);
  while (count > 0) {
    const int n = count < kPeriod - at ? count : kPeriod - at;
    const uint64_t apart = cycle > row.cycle ? cycle - row.cycle : row.cycle - cycle;
    if (!row.filled || apart > kCycleReach) Fill(index, base, cycle);
    if (!row.usable) {
      ToneSamples(PhaseOf(base, cycle, at), kStep, n, out);
    } else {
      std::memcpy(out, samples_[index] + at, static_cast<size_t>(n) * sizeof(int16_t));
      for (int k = 0; k < row.nearCount; ++k) {
        const int i = row.near[static_cast<size_t>(k)];
        if (i >= at && i < at + n) ToneSamples(PhaseOf(base, cycle, i), kStep, 1, out + (i - at));
      }
    }
    out += n;
    count -= n;
    at = 0;
    ++cycle;
  }
  return end;
}
