#include "module/rx/weak/tone_filter.h"

#include <algorithm>
#include <numbers>
#include <numeric>

namespace {
constexpr int kSampleRate = 8000;
}

bool ToneMatchedFilter::Configure(int freqHz, int length) {
  if (freqHz <= 0) return false;
  const int period = kSampleRate / std::gcd(freqHz, kSampleRate);
  if (period > kMaxPeriod) return false;
  period_ = static_cast<std::size_t>(period);
  for (std::size_t n = 0; n < period_; ++n) {
    // The phase reduced to whole cycles first keeps the table exact.
    const long cycles = static_cast<long>(n) * freqHz % kSampleRate;
    const double phase = -2.0 * std::numbers::pi * static_cast<double>(cycles) / kSampleRate;
    oscillator_[n] = {static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
  }
  phase_ = 0;
  length_ = static_cast<std::size_t>(std::clamp(length, 1, kMaxLength));
  Clear();
  return true;
}

void ToneMatchedFilter::Clear() {
  history_.fill({});
  sumRe_ = sumIm_ = 0.0;
  pos_ = 0;
}
