#include "module/rx/weak/pair_spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr int kSampleRate = 8000;
constexpr int kMinWindowSamples = 176;
// Windows averaged: a running mean at first, then exponential.
constexpr int kFastSpan = 4;
constexpr int kSlowSpan = 32;
}  // namespace

void PairSpectrum::Configure(int lowHz, int highHz, int bitLength) {
  const int centre = (lowHz + highHz) / 2;
  halfShift_ = (highHz - lowHz) / 2;
  const int period = kSampleRate / std::gcd(centre, kSampleRate);
  period_ = static_cast<std::size_t>(std::min(period, kMaxPeriod));
  for (std::size_t n = 0; n < period_; ++n) {
    const long cycles = static_cast<long>(n) * centre % kSampleRate;
    const double phase = -2.0 * std::numbers::pi * static_cast<double>(cycles) / kSampleRate;
    oscillator_[n] = {static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
  }
  const int samples = std::max(bitLength, kMinWindowSamples);
  window_ = std::clamp((samples + kDecimation / 2) / kDecimation, 1, kMaxWindow);
  constexpr double rate = static_cast<double>(kSampleRate) / kDecimation;
  for (int b = 0; b < kBins; ++b) {
    const double hz = -kSpanHz + kStepHz * b;
    for (int k = 0; k < window_; ++k) {
      const double phase = -2.0 * std::numbers::pi * hz * k / rate;
      coefRe_[static_cast<std::size_t>(k * kPaddedBins + b)] = static_cast<float>(std::cos(phase));
      coefIm_[static_cast<std::size_t>(k * kPaddedBins + b)] = static_cast<float>(std::sin(phase));
    }
    // The eight-sample sum passes hz at |sin(8 x) / sin(x)| / 8, x = pi hz / 8000.
    const double x = std::numbers::pi * hz / kSampleRate;
    const double gain = x == 0.0 ? 1.0 : std::sin(kDecimation * x) / (kDecimation * std::sin(x));
    equalise_[static_cast<std::size_t>(b)] = static_cast<float>(1.0 / (gain * gain));
  }
  phase_ = 0;
  filled_ = 0;
  accRe_ = accIm_ = 0.0f;
  last_.fill(0.0f);
  fast_.fill(0.0f);
  slow_.fill(0.0f);
  windows_ = 0;
}

void PairSpectrum::CloseWindow() {
  alignas(16) std::array<float, kPaddedBins> re{}, im{};
#if defined(__SSE2__)
  // Four bins at a time, in the same order of operations as below.
  for (std::size_t b = 0; b < kPaddedBins; b += 4) {
    __m128 sumRe = _mm_setzero_ps(), sumIm = _mm_setzero_ps();
    for (int k = 0; k < window_; ++k) {
      const __m128 dr = _mm_set1_ps(decRe_[static_cast<std::size_t>(k)]);
      const __m128 di = _mm_set1_ps(decIm_[static_cast<std::size_t>(k)]);
      const std::size_t at = static_cast<std::size_t>(k * kPaddedBins) + b;
      const __m128 cr = _mm_load_ps(&coefRe_[at]), ci = _mm_load_ps(&coefIm_[at]);
      sumRe = _mm_add_ps(sumRe, _mm_sub_ps(_mm_mul_ps(dr, cr), _mm_mul_ps(di, ci)));
      sumIm = _mm_add_ps(sumIm, _mm_add_ps(_mm_mul_ps(dr, ci), _mm_mul_ps(di, cr)));
    }
    _mm_store_ps(&re[b], sumRe);
    _mm_store_ps(&im[b], sumIm);
  }
#else
  for (int k = 0; k < window_; ++k) {
    const float dr = decRe_[static_cast<std::size_t>(k)], di = decIm_[static_cast<std::size_t>(k)];
    const float* cr = &coefRe_[static_cast<std::size_t>(k * kPaddedBins)];
    const float* ci = &coefIm_[static_cast<std::size_t>(k * kPaddedBins)];
    for (std::size_t b = 0; b < kBins; ++b) {
      re[b] += dr * cr[b] - di * ci[b];
      im[b] += dr * ci[b] + di * cr[b];
    }
  }
#endif
  ++windows_;
  const float fastRate = 1.0f / static_cast<float>(std::min<int64_t>(windows_, kFastSpan));
  const float slowRate = 1.0f / static_cast<float>(std::min<int64_t>(windows_, kSlowSpan));
  for (std::size_t b = 0; b < kBins; ++b) {
    const float p = (re[b] * re[b] + im[b] * im[b]) * equalise_[b];
    last_[b] = p;
    fast_[b] += fastRate * (p - fast_[b]);
    slow_[b] += slowRate * (p - slow_[b]);
  }
}
