// Whether the RTTY module's weak-signal decoder would judge a signal present,
// estimated from the tuning displays' spectra for the listen meter. The module
// keeps its judgement to itself, so this mirrors the decoder's rule, applied
// to the audio the meter already analyses: the power of the tone pair,
// at the offset within +-100 Hz where it is strongest, against twice the mean
// noise power of the bins at least 60 Hz from both tones within 250 Hz of the
// pair's centre; open above 2.4, closed below 1.7. Each tone's power is the
// sum of the six bins around it (47 Hz, about the decoder's bit-matched
// filter at 45.45 baud), so the ratio is about 1 on noise alone and
// 1 + Eb/N0 / 2 on a keyed signal, as the decoder's is. The averages span
// about the same times as the decoder's: 0.1 s for the pair, 0.7 s for the
// noise and for finding the pair.
#ifndef QZ_HOST_SQUELCH_ESTIMATE_H
#define QZ_HOST_SQUELCH_ESTIMATE_H

#include <vector>

namespace qz::bench {

class SquelchEstimate {
 public:
  static constexpr double kOpenRatio = 2.4;
  static constexpr double kCloseRatio = 1.7;

  SquelchEstimate();

  // Takes one frame of the spectrum (Spectrum's powers in dB).
  void Frame(const std::vector<float>& powerDb);

  bool open() const { return open_; }
  // The pair's power over twice the noise, as of the last frame.
  double ratio() const { return ratio_; }

 private:
  // The pair's power over the bins of `average`, `shift` bins from the
  // nominal tones.
  double PairPower(const std::vector<double>& average, int shift) const;

  int firstBin_;                     // the lowest bin kept, 250 Hz below the pair's centre
  std::vector<double> fast_, slow_;  // linear power per kept bin
  int frames_ = 0;
  double ratio_ = 0;
  bool open_ = false;
};

}  // namespace qz::bench

#endif
