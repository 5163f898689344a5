#include "module/rx/weak/frame_clock.h"

#include <algorithm>
#include <cmath>

namespace {

// Share of a near frame's timing error that moves the clock, and share that
// goes into the learnt period (a second-order loop).
constexpr double kTimingGain = 0.1;
constexpr double kPeriodGain = 0.02;
// The learnt period stays within this share of a bit of the nominal one.
constexpr double kMaxPeriodShare = 1.0 / 16.0;

}  // namespace

void FrameClock::Reset(int bitLength, int frameLength) {
  bitLength_ = bitLength;
  frameLength_ = frameLength;
  hasPrediction_ = false;
  periodAdjust_ = 0.0;
  run_ = 0;
  near_ = false;
}

int64_t FrameClock::Settle(int64_t measured, bool keepPredicted) {
  double start = static_cast<double>(measured);
  near_ = false;
  if (hasPrediction_) {
    const double error = start - exact_;
    const bool near = std::fabs(error) <= LockWidth();
    near_ = near || keepPredicted;
    if (near) {
      start = exact_ + kTimingGain * error;
      const double most = kMaxPeriodShare * bitLength_;
      periodAdjust_ = std::clamp(periodAdjust_ + kPeriodGain * error, -most, most);
    } else if (keepPredicted) {
      start = exact_;
    } else {
      periodAdjust_ = 0.0;  // a new run starts
    }
    run_ = near || keepPredicted ? run_ + 1 : 0;
  }
  hasPrediction_ = true;
  exact_ = start + frameLength_ + periodAdjust_;
  predicted_ = std::llround(exact_);
  lockEnd_ = predicted_ + static_cast<int64_t>(LockWidth());
  return std::llround(start);
}
