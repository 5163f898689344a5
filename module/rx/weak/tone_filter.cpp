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

bool TonePairFilter::Configure(int lowHz, int highHz, int length) {
  if (lowHz <= 0 || highHz <= 0) return false;
  const long lowPeriod = kSampleRate / std::gcd(lowHz, kSampleRate);
  const long highPeriod = kSampleRate / std::gcd(highHz, kSampleRate);
  const long period = std::lcm(lowPeriod, highPeriod);
  if (period > kMaxPeriod) return false;
  period_ = static_cast<std::size_t>(period);
  const int scale = 1 << kCoefficientBits;
  auto coefficient = [&](int hz, std::size_t n, bool im) {
    const long cycles = static_cast<long>(n) * hz % kSampleRate;
    const double phase = -2.0 * std::numbers::pi * static_cast<double>(cycles) / kSampleRate;
    const long c = std::lround(scale * (im ? std::sin(phase) : std::cos(phase)));
    // (coefficient, 0) as the two 16-bit halves of the lane.
    return static_cast<int32_t>(static_cast<uint16_t>(static_cast<int16_t>(c)));
  };
  for (std::size_t n = 0; n < period_; ++n) {
    oscillator_[n] = {{coefficient(lowHz, n, false), coefficient(lowHz, n, true),
                       coefficient(highHz, n, false), coefficient(highHz, n, true)}};
  }
  phase_ = 0;
  length_ = static_cast<std::size_t>(std::clamp(length, 1, kMaxLength));
  for (std::size_t i = 0; i < length_ / 2; ++i) {
    const Lanes& a = oscillator_[(2 * i) % period_];
    const Lanes& b = oscillator_[(2 * i + 1) % period_];
    for (std::size_t k = 0; k < 4; ++k) {
      // Both lanes hold (coefficient, 0); join the two coefficients.
      windowPairs_[i].v[k] = static_cast<int32_t>((static_cast<uint32_t>(a.v[k]) & 0xFFFFu) |
                                                  static_cast<uint32_t>(b.v[k]) << 16);
    }
  }
  Clear();
  return true;
}

void TonePairFilter::PushBlock(const int16_t* x, std::size_t count, float* low, float* high) {
#if defined(__SSE2__)
  std::size_t phase = phase_, pos = pos_;
  __m128i sum = sum_;
  const __m128 scale = _mm_set1_ps(kScale);
  for (std::size_t i = 0; i < count; ++i) {
    const Lanes& osc = oscillator_[phase];
    if (++phase == period_) phase = 0;
    Lanes& old = history_[pos];
    if (++pos == length_) pos = 0;
    // The same operations as Push, so the same results.
    const __m128i product =
        _mm_srai_epi32(_mm_madd_epi16(_mm_set1_epi16(x[i]), Load(osc)), kProductShift);
    sum = _mm_add_epi32(sum, _mm_sub_epi32(product, Load(old)));
    _mm_store_si128(reinterpret_cast<__m128i*>(&old), product);
    const __m128 s = _mm_mul_ps(_mm_cvtepi32_ps(sum), scale);
    const __m128 sq = _mm_mul_ps(s, s);
    const __m128 mag = _mm_sqrt_ps(_mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1))));
    low[i] = _mm_cvtss_f32(mag);
    high[i] = _mm_cvtss_f32(_mm_movehl_ps(mag, mag));
  }
  sum_ = sum;
  phase_ = phase;
  pos_ = pos;
#else
  for (std::size_t i = 0; i < count; ++i) {
    const Envelopes e = Push(x[i]);
    low[i] = e.low;
    high[i] = e.high;
  }
#endif
}

TonePairFilter::Sums TonePairFilter::Window(const int16_t* ring, std::size_t ringSize,
                                            std::size_t first) const {
  const std::size_t mask = ringSize - 1;
  const std::size_t pairs = length_ / 2;
  int32_t v[4] = {};
#if defined(__SSE2__)
  __m128i sum = _mm_setzero_si128();
  for (std::size_t i = 0; i < pairs; ++i) {
    const auto a = static_cast<uint16_t>(ring[(first + 2 * i) & mask]);
    const auto b = static_cast<uint16_t>(ring[(first + 2 * i + 1) & mask]);
    const __m128i x = _mm_set1_epi32(static_cast<int32_t>(a | static_cast<uint32_t>(b) << 16));
    sum =
        _mm_add_epi32(sum, _mm_srai_epi32(_mm_madd_epi16(x, Load(windowPairs_[i])), kProductShift));
  }
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
  for (std::size_t k = 0; k < 4; ++k) v[k] = lanes[k];
#else
  for (std::size_t i = 0; i < pairs; ++i) {
    const int16_t a = ring[(first + 2 * i) & mask];
    const int16_t b = ring[(first + 2 * i + 1) & mask];
    for (std::size_t k = 0; k < 4; ++k) {
      const int32_t lane = windowPairs_[i].v[k];
      const auto ca = static_cast<int16_t>(lane & 0xFFFF);
      const auto cb = static_cast<int16_t>((lane >> 16) & 0xFFFF);
      v[k] += (a * ca + b * cb) >> kProductShift;
    }
  }
#endif
  if (length_ % 2 == 1) {  // the odd place at the end
    const int16_t x = ring[(first + length_ - 1) & mask];
    const Lanes& osc = oscillator_[(length_ - 1) % period_];
    for (std::size_t k = 0; k < 4; ++k) v[k] += Product(x, osc.v[k]);
  }
  return {static_cast<float>(v[0]) * kScale, static_cast<float>(v[1]) * kScale,
          static_cast<float>(v[2]) * kScale, static_cast<float>(v[3]) * kScale};
}

void TonePairFilter::Clear() {
  history_.fill({});
#if defined(__SSE2__)
  sum_ = _mm_setzero_si128();
#else
  sum_ = {};
#endif
  pos_ = 0;
}
