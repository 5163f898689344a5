#include "host/core/squelch_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/core/spectrum.h"

namespace qz::bench {
namespace {

constexpr double kCentreHz = (kLowToneHz + kHighToneHz) / 2;
// The band around the centre the noise is measured in.
constexpr double kSpanHz = 250;
// Bins this close to either tone are left out of the noise.
constexpr double kNoiseGapHz = 60;
// The farthest the pair is looked for from its nominal place: the decoder's
// 100 Hz and one step beyond.
constexpr double kReachHz = 105;
// Bins summed for each tone's power.
constexpr int kBandBins = 6;
// The averages' spans in frames (20 a second): the pair's power, and the
// noise with the pair's place.
constexpr int kFastFrames = 2;
constexpr int kSlowFrames = 14;
// The smallest noise power: the spectrum's own floor, so that digital
// silence reads as noise alone.
constexpr double kNoiseFloor = 1e-12;

// The first of the kBandBins bins around a tone.
int BandStart(double hz) {
  return static_cast<int>(std::lround(hz / Spectrum::BinHz() - (kBandBins - 1) / 2.0));
}

int MaxShift() {
  return static_cast<int>(kReachHz / Spectrum::BinHz());
}

}  // namespace

SquelchEstimate::SquelchEstimate() {
  firstBin_ = std::min(Spectrum::BinOf(kCentreHz - kSpanHz), BandStart(kLowToneHz) - MaxShift());
  const int lastBin = std::max(Spectrum::BinOf(kCentreHz + kSpanHz),
                               BandStart(kHighToneHz) + kBandBins - 1 + MaxShift());
  fast_.assign(static_cast<size_t>(lastBin - firstBin_ + 1), 0.0);
  slow_ = fast_;
}

double SquelchEstimate::PairPower(const std::vector<double>& average, int shift) const {
  double sum = 0;
  for (double tone : {kLowToneHz, kHighToneHz}) {
    const int first = BandStart(tone) + shift - firstBin_;
    for (int k = first; k < first + kBandBins; ++k) sum += average[static_cast<size_t>(k)];
  }
  return sum;
}

void SquelchEstimate::Frame(const std::vector<float>& powerDb) {
  if (powerDb.size() < static_cast<size_t>(firstBin_) + fast_.size()) return;
  // A running mean until the span is full, then an exponential one.
  ++frames_;
  const double fastRate = 1.0 / std::min(frames_, kFastFrames);
  const double slowRate = 1.0 / std::min(frames_, kSlowFrames);
  for (size_t i = 0; i < fast_.size(); ++i) {
    const double p = std::pow(10.0, powerDb[firstBin_ + i] / 10.0);
    fast_[i] += fastRate * (p - fast_[i]);
    slow_[i] += slowRate * (p - slow_[i]);
  }

  int best = 0;
  double bestPower = -1;
  for (int shift = -MaxShift(); shift <= MaxShift(); ++shift) {
    const double p = PairPower(slow_, shift);
    if (p > bestPower) {
      bestPower = p;
      best = shift;
    }
  }
  const double low = kLowToneHz + best * Spectrum::BinHz();
  const double high = kHighToneHz + best * Spectrum::BinHz();
  double noise = 0;
  int count = 0;
  for (size_t i = 0; i < slow_.size(); ++i) {
    const double hz = (firstBin_ + static_cast<double>(i)) * Spectrum::BinHz();
    if (std::abs(hz - kCentreHz) > kSpanHz) continue;
    if (std::abs(hz - low) < kNoiseGapHz || std::abs(hz - high) < kNoiseGapHz) continue;
    noise += slow_[i];
    ++count;
  }
  noise = std::max(count > 0 ? noise / count : 0.0, kNoiseFloor);
  ratio_ = PairPower(fast_, best) / (2.0 * kBandBins * noise);
  open_ = ratio_ > (open_ ? kCloseRatio : kOpenRatio);
}

}  // namespace qz::bench
