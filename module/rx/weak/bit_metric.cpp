#include "module/rx/weak/bit_metric.h"

#include <algorithm>
#include <cmath>

namespace {

// Decisions averaged into a tone level and into the noise power. Noisy level
// estimates move the decision threshold away from its best place in steady
// conditions; 32 decisions of a tone (about 1.4 s at 45 baud) still follow a
// selective fade of about a second's period, because a stale level only
// shifts the threshold towards the tone that is still strong.
constexpr int kLevelSpan = 32;
constexpr int kNoiseSpan = 64;

// Tone levels within this share of their mean of each other are taken as
// equal (their difference is mostly estimation noise, and equal levels are
// the best threshold for a steady signal); the difference comes in fully from
// twice this share (about 3 dB) on.
constexpr double kEqualShare = 0.2;

// Running mean over the first `count` values, then an exponential average
// over `span`.
double Average(double old, double value, int count, int span) {
  const double rate = 1.0 / std::min(count, span);
  return old + rate * (value - old);
}

}  // namespace

void LevelTracker::Reset(int bitLength) {
  tracked_ = {};
  bootLevel_ = bootNoise_ = 0.0;
  // A window of quiet input (one unit of quantisation noise per sample) sets
  // the smallest noise power, so silence never divides by zero.
  noiseFloor_ = std::max(bitLength, 1);
  bootRate_ = 1.0 / noiseFloor_;
  markCount_ = spaceCount_ = 0;
  changed_ = true;
  Apply();
}

void LevelTracker::ObserveStart(double rMark, double rSpace) {
  const double high = std::max(rMark, rSpace);
  const double low = std::min(rMark, rSpace);
  bootLevel_ += bootRate_ * (high - bootLevel_);
  bootNoise_ += bootRate_ * (low * low - bootNoise_);
  changed_ = true;
}

void LevelTracker::Update(bool mark, double rMark, double rSpace) {
  const int noiseCount = markCount_ + spaceCount_ + 1;
  if (mark) {
    tracked_.mark = Average(tracked_.mark, rMark, ++markCount_, kLevelSpan);
    tracked_.noise = Average(tracked_.noise, rSpace * rSpace, noiseCount, kNoiseSpan);
  } else {
    tracked_.space = Average(tracked_.space, rSpace, ++spaceCount_, kLevelSpan);
    tracked_.noise = Average(tracked_.noise, rMark * rMark, noiseCount, kNoiseSpan);
  }
  changed_ = true;
}

bool LevelTracker::Recompute() {
  changed_ = false;
  ++generation_;
  if (markCount_ > 0 && spaceCount_ > 0) {
    current_ = tracked_;
    const double mean = 0.5 * (tracked_.mark + tracked_.space);
    const double apart = mean > 0.0 ? std::fabs(tracked_.mark - tracked_.space) / mean : 0.0;
    const double keep = std::clamp((apart - kEqualShare) / kEqualShare, 0.0, 1.0);
    current_.mark = mean + keep * (tracked_.mark - mean);
    current_.space = mean + keep * (tracked_.space - mean);
  } else if (markCount_ > 0 || spaceCount_ > 0) {
    // One tone seen so far: assume the other is as strong.
    const double level = markCount_ > 0 ? tracked_.mark : tracked_.space;
    current_ = {level, level, tracked_.noise};
  } else {
    current_ = {bootLevel_, bootLevel_, bootNoise_};
  }
  current_.noise = std::max(current_.noise, noiseFloor_);
  markGain_ = 2.0 * current_.mark / current_.noise;
  spaceGain_ = 2.0 * current_.space / current_.noise;
  bias_ = (current_.mark * current_.mark - current_.space * current_.space) / current_.noise;
  const double floor = std::sqrt(current_.noise);
  cleanEdge_ = Llr(current_.mark, floor) - Llr(floor, current_.space);
  return true;
}
