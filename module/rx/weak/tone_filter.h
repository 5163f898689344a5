// One tone's matched filter: the input mixed down to baseband by a complex
// oscillator at the tone frequency and integrated over exactly one bit period
// (a moving sum). Its magnitude is the non-coherent detector output for a bit
// that ends at the current sample.
#ifndef QZ_RX_WEAK_TONE_FILTER_H
#define QZ_RX_WEAK_TONE_FILTER_H

#include <array>
#include <cmath>
#include <cstddef>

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

#endif
