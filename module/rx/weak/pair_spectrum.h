// The spectrum around the tone pair, for judging whether a signal is there
// and where its tones lie.
//
// The input is mixed down by the nominal centre of the pair (2210 Hz),
// summed over eight samples at a time (1000 complex samples per second,
// enough for the +-250 Hz looked at) and cut into windows about one bit long.
// Each window's power is measured at every 5 Hz from -250 to +250 Hz around
// the centre: the bit-matched filter's response at those frequencies, with
// the eight-sample sum's own roll-off taken out. The powers are averaged in
// two ways, over about four windows (fast: a signal that starts shows within
// a character) and over about thirty-two (slow: a steady estimate of where
// the tones are and of the noise).
#ifndef QZ_RX_WEAK_PAIR_SPECTRUM_H
#define QZ_RX_WEAK_PAIR_SPECTRUM_H

#include <array>
#include <cstddef>
#include <cstdint>

class PairSpectrum {
 public:
  static constexpr int kStepHz = 5;
  static constexpr int kSpanHz = 250;
  static constexpr int kBins = 2 * kSpanHz / kStepHz + 1;
  // Bins rounded up to whole vectors of sixteen.
  static constexpr int kPaddedBins = (kBins + 15) / 16 * 16;
  // Input samples summed into one decimated sample.
  static constexpr int kDecimation = 8;
  // The longest window, in decimated samples (37.5 baud needs 27).
  static constexpr int kMaxWindow = 32;

  // Centres on the pair of `lowHz` and `highHz` (whole hertz, 170 apart in
  // use) with windows of about `bitLength` samples (at least 22 ms, so that
  // the pair stays resolved at high speeds); clears everything.
  void Configure(int lowHz, int highHz, int bitLength);

  // Input samples per window.
  int WindowLength() const { return window_ * kDecimation; }
  // Samples still to come before the current window is complete.
  int UntilWindowEnd() const { return WindowLength() - filled_; }

  // The loops that take a window's powers at every bin, each giving exactly
  // the plain loops' results (the same operations in the same order, several
  // bins at a time); the widest the processor runs is chosen at Configure.
  // kFma: AVX, each pair of bins mirrored about the centre sharing its four
  // products (their coefficients are each other's conjugates), and some of
  // the additions done as multiply-adds by one, which round alike; the
  // plain AVX loops where the table is not mirrored exactly.
  enum class Kernel { kPlain, kSse2, kAvx, kAvx512, kFma };
  static bool Runs(Kernel kernel);
  static Kernel Widest();
  void SetKernel(Kernel kernel) {
    if (Runs(kernel)) kernel_ = kernel;
  }

  // Adds one sample; returns true when it completed a window and the averages
  // took it in.
  bool Push(int16_t x) {
    const Phasor& o = oscillator_[phase_];
    if (++phase_ == period_) phase_ = 0;
    accRe_ += static_cast<float>(x) * o.re;
    accIm_ += static_cast<float>(x) * o.im;
    if (++filled_ % kDecimation != 0) return false;
    const std::size_t k = static_cast<std::size_t>(filled_ / kDecimation - 1);
    decRe_[k] = accRe_;
    decIm_[k] = accIm_;
    accRe_ = accIm_ = 0.0f;
    if (filled_ < WindowLength()) return false;
    filled_ = 0;
    CloseWindow();
    return true;
  }

  // Push for each of `count` samples in turn, with exactly its results;
  // `count` is at most UntilWindowEnd(). Returns whether the last sample
  // completed a window.
  bool PushBlock(const int16_t* x, std::size_t count);

  // Bin of a frequency `offsetHz` from the centre (a multiple of kStepHz
  // within the span).
  static int Bin(int offsetHz) { return (offsetHz + kSpanHz) / kStepHz; }
  // Offset from the centre of the pair's nominal low tone.
  int LowOffset() const { return -halfShift_; }
  int HighOffset() const { return halfShift_; }

  // The newest window's power, and the two averages.
  float Last(int bin) const { return last_[static_cast<std::size_t>(bin)]; }
  float Fast(int bin) const { return fast_[static_cast<std::size_t>(bin)]; }
  float Slow(int bin) const { return slow_[static_cast<std::size_t>(bin)]; }
  // Every bin's slow average, lowest bin first.
  const std::array<float, kBins>& SlowBins() const { return slow_; }
  // Windows taken in since Configure.
  int64_t Windows() const { return windows_; }

 private:
  struct Phasor {
    float re, im;
  };
  void CloseWindow();

  static constexpr int kMaxPeriod = 1600;
  std::array<Phasor, kMaxPeriod> oscillator_{};
  // The oscillator's parts apart, and on past its period for one pass of the
  // wide decimation (eight decimated samples) from any phase.
  std::array<float, kMaxPeriod + 8 * kDecimation> oscRe_{}, oscIm_{};
  // The same by place in a decimated sample: entry m of row j is the
  // oscillator at phase 8 m + j, for every phase of a whole decimated sample
  // and on for one pass of the wide decimation; used when the period is a
  // multiple of eight.
  static constexpr std::size_t kPlaceRow = kMaxPeriod / kDecimation + 8;
  std::array<float, kDecimation * kPlaceRow> placeRe_{}, placeIm_{};
  bool byPlace_ = false;
  // Per bin, the window's coefficients: coefficient k of bin b at
  // [k * kPaddedBins + b].
  alignas(64) std::array<float, kMaxWindow * kPaddedBins> coefRe_{}, coefIm_{};
  // Bin kBins - 1 - b's coefficients are bin b's conjugates, bit for bit
  // (cos and sin of opposite phases).
  bool mirrored_ = false;
  std::array<float, kBins> equalise_{};
  std::array<float, kMaxWindow> decRe_{}, decIm_{};
  std::array<float, kBins> last_{}, fast_{}, slow_{};
  Kernel kernel_ = Widest();
  std::size_t period_ = 1, phase_ = 0;
  int window_ = 22;
  int filled_ = 0;
  int halfShift_ = 85;
  float accRe_ = 0.0f, accIm_ = 0.0f;
  int64_t windows_ = 0;
};

#endif
