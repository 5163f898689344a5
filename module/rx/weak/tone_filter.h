// One tone's matched filter: the input mixed down to baseband by a complex
// oscillator at the tone frequency and integrated over exactly one bit period
// (a moving sum). Its magnitude is the non-coherent detector output for a bit
// that ends at the current sample.
#ifndef QZ_RX_WEAK_TONE_FILTER_H
#define QZ_RX_WEAK_TONE_FILTER_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class ToneMatchedFilter {
 public:
  // The longest integration window, in samples (37.5 baud needs 214).
  static constexpr int kMaxLength = 256;
  // The longest oscillator period, in samples: a whole number of hertz f
  // repeats after 8000 / gcd(f, 8000) samples (1600 for 2295 Hz).
  static constexpr int kMaxPeriod = 1600;

  // Tunes to a whole number of hertz at 8000 samples per second whose
  // oscillator period is at most kMaxPeriod (2125 and 2295 Hz are), integrates
  // over `length` samples (1..kMaxLength, clamped) and clears the history.
  // Returns false, changing nothing, for a frequency it cannot take.
  bool Configure(int freqHz, int length);

  // Clears the history and the window sum; keeps frequency and length.
  void Clear();

  // Adds one sample; returns the magnitude of the window sum of the mixed-down
  // input. A tone of amplitude A at the filter's frequency filling the window
  // gives A * length / 2.
  float Push(float x) {
    const Phasor& o = oscillator_[phase_];
    if (++phase_ == period_) phase_ = 0;
    const float re = x * o.re, im = x * o.im;
    Phasor& old = history_[pos_];
    if (++pos_ == length_) pos_ = 0;
    // The history holds exactly the values added, so subtracting them later
    // in double precision cancels them exactly: the sum never drifts.
    sumRe_ += static_cast<double>(re) - old.re;
    sumIm_ += static_cast<double>(im) - old.im;
    old = {re, im};
    const auto re2 = static_cast<float>(sumRe_), im2 = static_cast<float>(sumIm_);
    return std::sqrt(re2 * re2 + im2 * im2);
  }

 private:
  struct Phasor {
    float re, im;
  };

  std::array<Phasor, kMaxPeriod> oscillator_{};  // e^(-j 2 pi f n / 8000)
  std::array<Phasor, kMaxLength> history_{};
  double sumRe_ = 0.0, sumIm_ = 0.0;
  std::size_t period_ = 1, phase_ = 0;
  std::size_t length_ = 1, pos_ = 0;
};

// Both tones' matched filters in one pass, the decoder's per-sample work.
// The input is a 16-bit sample; each tone's oscillator is tabulated in 14-bit
// fixed point and each product kept to 1/128 of an input step, so the moving
// sums are exact integers: they never drift, and the same input gives the
// same output on every platform. Products and sums of the two tones sit side
// by side in the four lanes of one vector. Envelopes come in the units of
// ToneMatchedFilter (a tone of amplitude A filling the window gives
// A * length / 2).
class TonePairFilter {
 public:
  static constexpr int kMaxLength = ToneMatchedFilter::kMaxLength;
  // The longest common period of the two oscillators, in samples (1600 for
  // 2125 and 2295 Hz).
  static constexpr int kMaxPeriod = 1600;

  struct Envelopes {
    float low, high;
  };
  // A window's complex sums: low tone (re, im), high tone (re, im).
  struct Sums {
    float lowRe, lowIm, highRe, highIm;
  };

  // Tunes to two whole numbers of hertz whose common oscillator period is at
  // most kMaxPeriod, integrates over `length` samples (1..kMaxLength,
  // clamped) and clears the history. Returns false, changing nothing, for
  // frequencies it cannot take.
  bool Configure(int lowHz, int highHz, int length);

  // Clears the history and the window sums; keeps frequencies and length.
  void Clear();

  int length() const { return static_cast<int>(length_); }

  // Adds one sample; returns the magnitudes of the window that ends at it.
  Envelopes Push(int16_t x) {
    const Lanes& osc = oscillator_[phase_];
    if (++phase_ == period_) phase_ = 0;
    Lanes& old = history_[pos_];
    if (++pos_ == length_) pos_ = 0;
#if defined(__SSE2__)
    // Every 32-bit lane of the oscillator holds (coefficient, 0) as 16-bit
    // halves, so multiply-add gives the exact product x * coefficient.
    const __m128i product =
        _mm_srai_epi32(_mm_madd_epi16(_mm_set1_epi16(x), Load(osc)), kProductShift);
    // A local copy: the store into the history could alias the member.
    const __m128i sum = _mm_add_epi32(sum_, _mm_sub_epi32(product, Load(old)));
    _mm_store_si128(reinterpret_cast<__m128i*>(&old), product);
    sum_ = sum;
    const __m128 s = _mm_mul_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(kScale));
    const __m128 sq = _mm_mul_ps(s, s);
    const __m128 mag = _mm_sqrt_ps(_mm_add_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1))));
    return {_mm_cvtss_f32(mag), _mm_cvtss_f32(_mm_movehl_ps(mag, mag))};
#else
    float f[4];
    for (std::size_t k = 0; k < 4; ++k) {
      const int32_t product = Product(x, osc.v[k]);
      // Wrapping arithmetic, as the vector lanes do.
      sum_.v[k] =
          static_cast<int32_t>(static_cast<uint32_t>(sum_.v[k]) +
                               (static_cast<uint32_t>(product) - static_cast<uint32_t>(old.v[k])));
      old.v[k] = product;
      f[k] = static_cast<float>(sum_.v[k]) * kScale;
    }
    return {std::sqrt(f[0] * f[0] + f[1] * f[1]), std::sqrt(f[2] * f[2] + f[3] * f[3])};
#endif
  }

  // Push for each of `count` samples in turn, with exactly its results: the
  // envelopes go to low[i] and high[i]. The running state stays in registers
  // over the block instead of going through memory at every sample.
  void PushBlock(const int16_t* x, std::size_t count, float* low, float* high);

  // The loops PushBlock and Window run, each giving exactly the same
  // results: one sample (one pair of samples) at a time in four lanes, or
  // (AVX2) four samples (two pairs) at a time in 256-bit registers. The
  // widest the processor runs is chosen at construction.
  enum class Kernel { kSingle, kAvx2 };
  static bool Runs(Kernel kernel);
  static Kernel Widest();
  void SetKernel(Kernel kernel) {
    if (Runs(kernel)) kernel_ = kernel;
  }

  // The sums of one window of `length` samples, read from a ring of
  // `ringSize` (a power of two) samples from index `first` on, each mixed with
  // e^(-j 2 pi f k / 8000) for its place k in the window: the phase of each
  // sum is the phase of its tone at the window's first sample. Products are
  // summed in pairs before they are scaled, so the result may differ from the
  // moving sum's by a few units in the last place.
  Sums Window(const int16_t* ring, std::size_t ringSize, std::size_t first) const;

 private:
  struct alignas(16) Lanes {
    int32_t v[4];
  };
  // Oscillator coefficients in units of 2^-14; products shifted right by 7:
  // a window of kMaxLength full-scale products stays within 32 bits.
  static constexpr int kCoefficientBits = 14;
  static constexpr int kProductShift = 7;
  static constexpr float kScale = 1.0f / (1 << (kCoefficientBits - kProductShift));

  static int32_t Product(int16_t x, int32_t lane) {
    return (x * static_cast<int16_t>(lane & 0xFFFF)) >> kProductShift;
  }
#if defined(__SSE2__)
  static __m128i Load(const Lanes& l) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(&l));
  }
#endif

  std::array<Lanes, kMaxPeriod> oscillator_{};
  Kernel kernel_ = Widest();
  // The window's coefficients two places at a time: each lane holds the
  // coefficients of places 2i and 2i + 1 as 16-bit halves.
  std::array<Lanes, kMaxLength / 2> windowPairs_{};
  std::array<Lanes, kMaxLength> history_{};
#if defined(__SSE2__)
  __m128i sum_ = _mm_setzero_si128();
#else
  Lanes sum_{};
#endif
  std::size_t period_ = 1, phase_ = 0;
  std::size_t length_ = 1, pos_ = 0;
};

#endif
