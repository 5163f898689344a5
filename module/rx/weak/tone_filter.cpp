#include "module/rx/weak/tone_filter.h"

#include <algorithm>
#include <cstring>
#include <numbers>
#include <numeric>

#if defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#define QZ_WIDE_TONES 1
#endif

namespace {
constexpr int kSampleRate = 8000;

#if defined(QZ_WIDE_TONES)
// `count` samples (a multiple of four) of TonePairFilter::Push, whose
// oscillator entries `osc` and history entries `history` (four lanes each)
// lie one after the other. Two samples share a register: the products of both
// at once, then the running sum through both, the second half adding the
// first half's difference. Integer sums wrap alike in any order, and the
// float operations round as Push's do (see below), so the results are
// Push's. Only this
// function uses AVX2 (a function attribute), and only after the processor
// said it has it.
template <int kShift>
__attribute__((target("avx2"))) void Avx2Run(const int16_t* x, std::size_t count,
                                             const int32_t* osc, int32_t* history, __m128i* sumIo,
                                             float scaleValue, float* low, float* high) {
  // Each 32-bit lane needs a sample in its low 16 bits (against (coefficient,
  // 0)): from the four samples in both halves, samples 0 and 1, or 2 and 3.
  const __m256i first = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,  //
                                         2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3);
  const __m256i second = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5,  //
                                          6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7);
  // hadd leaves (low, high) of samples 0 and 2 in the lower half and of 1
  // and 3 in the upper half; this puts the four lows first, then the highs.
  const __m256i order = _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7);
  const __m256 scale = _mm256_set1_ps(scaleValue);
  __m256i carry = _mm256_broadcastsi128_si256(_mm_loadu_si128(sumIo));
  for (std::size_t i = 0; i < count; i += 4) {
    const __m256i samples =
        _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + i)));
    const __m256i xa = _mm256_shuffle_epi8(samples, first);
    const __m256i xb = _mm256_shuffle_epi8(samples, second);
    auto* h = reinterpret_cast<__m256i*>(history + 4 * i);
    const auto* o = reinterpret_cast<const __m256i*>(osc + 4 * i);
    const __m256i pa = _mm256_srai_epi32(_mm256_madd_epi16(xa, _mm256_loadu_si256(o)), kShift);
    const __m256i pb = _mm256_srai_epi32(_mm256_madd_epi16(xb, _mm256_loadu_si256(o + 1)), kShift);
    __m256i da = _mm256_sub_epi32(pa, _mm256_loadu_si256(h));
    __m256i db = _mm256_sub_epi32(pb, _mm256_loadu_si256(h + 1));
    _mm256_storeu_si256(h, pa);
    _mm256_storeu_si256(h + 1, pb);
    // [d0 | d0 + d1] and [d2 | d2 + d3]; the sums are the sum so far plus
    // these, and the next sum so far is this one plus the four differences,
    // so the running sum does not wait on the shuffles.
    da = _mm256_add_epi32(da, _mm256_permute2x128_si256(da, da, 0x08));
    db = _mm256_add_epi32(db, _mm256_permute2x128_si256(db, db, 0x08));
    const __m256i ta = _mm256_permute2x128_si256(da, da, 0x11);
    const __m256i tb = _mm256_permute2x128_si256(db, db, 0x11);
    const __m256i sa = _mm256_add_epi32(da, carry);
    const __m256i sb = _mm256_add_epi32(db, _mm256_add_epi32(ta, carry));
    carry = _mm256_add_epi32(carry, _mm256_add_epi32(ta, tb));
    // Push scales each sum by a power of two before the squares and the
    // root; scaling the root instead rounds alike (no sum is too large or
    // too small for that to hold), with one multiplication instead of two.
    const __m256 fa = _mm256_cvtepi32_ps(sa);
    const __m256 fb = _mm256_cvtepi32_ps(sb);
    const __m256 mag = _mm256_mul_ps(
        _mm256_sqrt_ps(_mm256_hadd_ps(_mm256_mul_ps(fa, fa), _mm256_mul_ps(fb, fb))), scale);
    const __m256 sorted = _mm256_permutevar8x32_ps(mag, order);
    _mm_storeu_ps(low + i, _mm256_castps256_ps128(sorted));
    _mm_storeu_ps(high + i, _mm256_extractf128_ps(sorted, 1));
  }
  _mm_storeu_si128(sumIo, _mm256_castsi256_si128(carry));
}

// The four sums of TonePairFilter::Window over `pairs` pairs of samples that
// lie one after the other from `x` on, into out[0..3]: two pairs at a time
// against their coefficients `coef` (four lanes a pair). The sums wrap alike
// in any order, so they are the pair-by-pair loop's.
template <int kShift>
__attribute__((target("avx2"))) void Avx2Window(const int16_t* x, std::size_t pairs,
                                                const int32_t* coef, int32_t* out) {
  const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i spreadHigh = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
  __m256i sum = _mm256_setzero_si256();
  std::size_t i = 0;
  // Four pairs from one load, then two.
  for (; i + 4 <= pairs; i += 4) {
    const __m256i eight =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 2 * i)));
    const auto* c = reinterpret_cast<const __m256i*>(coef + 4 * i);
    const __m256i low =
        _mm256_madd_epi16(_mm256_permutevar8x32_epi32(eight, spread), _mm256_loadu_si256(c));
    const __m256i high = _mm256_madd_epi16(_mm256_permutevar8x32_epi32(eight, spreadHigh),
                                           _mm256_loadu_si256(c + 1));
    sum = _mm256_add_epi32(
        sum, _mm256_add_epi32(_mm256_srai_epi32(low, kShift), _mm256_srai_epi32(high, kShift)));
  }
  for (; i + 2 <= pairs; i += 2) {
    // Two pairs, each as one 32-bit word, each spread over four lanes.
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + 2 * i));
    const __m256i words = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(four), spread);
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coef + 4 * i));
    sum = _mm256_add_epi32(sum, _mm256_srai_epi32(_mm256_madd_epi16(words, c), kShift));
  }
  __m128i lanes = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  if (i < pairs) {
    int32_t word;
    std::memcpy(&word, x + 2 * i, sizeof word);
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 4 * i));
    lanes = _mm_add_epi32(lanes, _mm_srai_epi32(_mm_madd_epi16(_mm_set1_epi32(word), c), kShift));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lanes);
}
#endif
}  // namespace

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
  // One sample: the same operations as Push, so the same results.
  auto single = [&](std::size_t i) {
    const Lanes& osc = oscillator_[phase];
    if (++phase == period_) phase = 0;
    Lanes& old = history_[pos];
    if (++pos == length_) pos = 0;
    const __m128i product =
        _mm_srai_epi32(_mm_madd_epi16(_mm_set1_epi16(x[i]), Load(osc)), kProductShift);
    sum = _mm_add_epi32(sum, _mm_sub_epi32(product, Load(old)));
    _mm_store_si128(reinterpret_cast<__m128i*>(&old), product);
    const __m128 s = _mm_mul_ps(_mm_cvtepi32_ps(sum), scale);
    const __m128 sq = _mm_mul_ps(s, s);
    const __m128 mag = _mm_sqrt_ps(_mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1))));
    low[i] = _mm_cvtss_f32(mag);
    high[i] = _mm_cvtss_f32(_mm_movehl_ps(mag, mag));
  };
  std::size_t i = 0;
#if defined(QZ_WIDE_TONES)
  if (kernel_ == Kernel::kAvx2) {
    while (count - i >= 4) {
      // A run within which neither the oscillator nor the history wraps.
      const std::size_t run =
          std::min({count - i, period_ - phase, length_ - pos}) & ~std::size_t{3};
      if (run == 0) {
        single(i++);
        continue;
      }
      Avx2Run<kProductShift>(x + i, run, oscillator_[phase].v, history_[pos].v, &sum, kScale,
                             low + i, high + i);
      i += run;
      phase += run;
      if (phase == period_) phase = 0;
      pos += run;
      if (pos == length_) pos = 0;
    }
  }
#endif
  for (; i < count; ++i) single(i);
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

bool TonePairFilter::Runs(Kernel kernel) {
  switch (kernel) {
    case Kernel::kSingle:
      return true;
    case Kernel::kAvx2:
#if defined(QZ_WIDE_TONES)
      return __builtin_cpu_supports("avx2") != 0;
#else
      return false;
#endif
  }
  return false;
}

TonePairFilter::Kernel TonePairFilter::Widest() {
  static const Kernel widest = Runs(Kernel::kAvx2) ? Kernel::kAvx2 : Kernel::kSingle;
  return widest;
}

TonePairFilter::Sums TonePairFilter::Window(const int16_t* ring, std::size_t ringSize,
                                            std::size_t first) const {
  const std::size_t mask = ringSize - 1;
  const std::size_t pairs = length_ / 2;
  int32_t v[4] = {};
  bool summed = false;
#if defined(QZ_WIDE_TONES)
  // The wide loop where the window does not wrap round the ring.
  if (kernel_ == Kernel::kAvx2 && first + 2 * pairs <= ringSize) {
    Avx2Window<kProductShift>(ring + first, pairs, windowPairs_[0].v, v);
    summed = true;
  }
#endif
#if defined(__SSE2__)
  if (!summed) {
    __m128i sum = _mm_setzero_si128();
    for (std::size_t i = 0; i < pairs; ++i) {
      const auto a = static_cast<uint16_t>(ring[(first + 2 * i) & mask]);
      const auto b = static_cast<uint16_t>(ring[(first + 2 * i + 1) & mask]);
      const __m128i x = _mm_set1_epi32(static_cast<int32_t>(a | static_cast<uint32_t>(b) << 16));
      sum = _mm_add_epi32(sum,
                          _mm_srai_epi32(_mm_madd_epi16(x, Load(windowPairs_[i])), kProductShift));
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
    for (std::size_t k = 0; k < 4; ++k) v[k] = lanes[k];
  }
#else
  for (std::size_t i = 0; i < pairs && !summed; ++i) {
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
