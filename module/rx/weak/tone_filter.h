// One tone's matched filter: the input mixed down to baseband by a complex
// oscillator at the tone frequency and integrated over exactly one bit period
// (a moving sum). Its magnitude is the non-coherent detector output for a bit
// that ends at the current sample.
#ifndef QZ_RX_WEAK_TONE_FILTER_H
#define QZ_RX_WEAK_TONE_FILTER_H

#include <array>
#include <complex>
#include <cstddef>

class ToneMatchedFilter {
 public:
  // The longest integration window, in samples (37.5 baud needs 214).
  static constexpr int kMaxLength = 256;

  // Tunes to `freqHz` (at 8000 samples per second), integrates over `length`
  // samples (1..kMaxLength, clamped) and clears the history.
  void Configure(double freqHz, int length);

  // Retunes without clearing the history (for a frequency correction).
  void Retune(double freqHz);

  // Clears the history and the window sum; keeps frequency and length.
  void Clear();

  // Adds one sample and returns the window sum of the mixed-down input. A tone
  // of amplitude A at the filter's frequency filling the window gives a
  // magnitude of A * length / 2.
  std::complex<double> Push(double x) {
    const std::complex<double> y = x * osc_;
    osc_ *= step_;
    if (++sinceRenorm_ == kRenormInterval) {
      osc_ /= std::abs(osc_);  // keeps the oscillator on the unit circle
      sinceRenorm_ = 0;
    }
    sum_ += y - history_[pos_];
    history_[pos_] = y;
    if (++pos_ == static_cast<std::size_t>(length_)) pos_ = 0;
    return sum_;
  }

  int length() const { return length_; }
  double frequency() const { return freqHz_; }

 private:
  static constexpr int kRenormInterval = 1024;

  std::array<std::complex<double>, kMaxLength> history_{};
  std::complex<double> sum_{};
  std::complex<double> osc_{1.0, 0.0};
  std::complex<double> step_{1.0, 0.0};
  double freqHz_ = 0.0;
  int length_ = 1;
  std::size_t pos_ = 0;
  int sinceRenorm_ = 0;
};

#endif
