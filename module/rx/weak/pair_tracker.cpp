#include "module/rx/weak/pair_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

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

enum class Average { kLast, kFast, kSlow };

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
    case Average::kLast:
      return double{s.Last(low)} + s.Last(high);
    case Average::kFast:
      return double{s.Fast(low)} + s.Fast(high);
    case Average::kSlow:
      break;
  }
  return double{s.Slow(low)} + s.Slow(high);
}
}  // namespace

PairTracker::Reading PairTracker::Read(const PairSpectrum& s) {
  // One step beyond the range followed on either side, for the parabola.
  const int reach = PairTracker::kMaxOffsetHz + kStep;
  int best = 0;
  double bestPower = -1.0;
  // PairPower(s, o, kSlow), each offset one bin above the one before.
  const int lowFirst = PairSpectrum::Bin(-reach + s.LowOffset());
  const int highFirst = PairSpectrum::Bin(-reach + s.HighOffset());
  for (int o = -reach, i = 0; o <= reach; o += kStep, ++i) {
    const double p = double{s.Slow(lowFirst + i)} + s.Slow(highFirst + i);
    if (p > bestPower) {
      bestPower = p;
      best = o;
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
  double noise = 0.0;
  int count = 0;
  for (const auto& [from, to] : {std::pair{0, std::min(lowFrom, PairSpectrum::kBins)},
                                 std::pair{lowTo, std::min(highFrom, PairSpectrum::kBins)},
                                 std::pair{highTo, PairSpectrum::kBins}}) {
    for (int b = from; b < to; ++b) noise += s.Slow(b);
    count += std::max(to - from, 0);
  }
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

int PairTracker::Follow(int tunedHz, double offsetHz) {
  if (std::fabs(offsetHz - tunedHz) <= kFollowHz) return tunedHz;
  const int to = static_cast<int>(std::lround(offsetHz / kStep)) * kStep;
  return std::clamp(to, -kMaxOffsetHz, kMaxOffsetHz);
}
