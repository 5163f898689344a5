#include "module/rx/weak/tone_filter.h"

#include <algorithm>
#include <numbers>

namespace {
constexpr double kSampleRate = 8000.0;
}

void ToneMatchedFilter::Configure(double freqHz, int length) {
  length_ = std::clamp(length, 1, kMaxLength);
  Retune(freqHz);
  Clear();
}

void ToneMatchedFilter::Retune(double freqHz) {
  freqHz_ = freqHz;
  step_ = std::polar(1.0, -2.0 * std::numbers::pi * freqHz / kSampleRate);
}

void ToneMatchedFilter::Clear() {
  history_.fill({});
  sum_ = {};
  pos_ = 0;
}
