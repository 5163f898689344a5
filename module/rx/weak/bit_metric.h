// Soft bit decisions for two-tone non-coherent detection with separately
// tracked tone levels ("automatic threshold correction").
//
// Each bit yields two matched-filter envelopes, rMark and rSpace. With tone
// amplitudes aMark, aSpace and complex noise power P in each filter, the
// log-likelihood ratio of mark against space is
//   ln I0(2 aMark rMark / P) - ln I0(2 aSpace rSpace / P) - (aMark^2 - aSpace^2) / P,
// and since ln I0(x) grows like x for the arguments a decodable bit gives,
// its linear form is used:
//   (2 aMark rMark - 2 aSpace rSpace - aMark^2 + aSpace^2) / P.
// With equal amplitudes this is the plain "larger envelope wins" rule; when one
// tone fades, the bias term moves the threshold so the other tone alone still
// decides, instead of the faded tone being read as its opposite.
#ifndef QZ_RX_WEAK_BIT_METRIC_H
#define QZ_RX_WEAK_BIT_METRIC_H

#include <cstdint>

struct ToneLevels {
  double mark = 0.0;   // envelope of the mark filter while mark is sent
  double space = 0.0;  // envelope of the space filter while space is sent
  double noise = 0.0;  // mean power of either filter's output without its tone
};

class LevelTracker {
 public:
  // Starts over for a bit window of `bitLength` samples.
  void Reset(int bitLength);

  // Per-sample statistics, used only until decisions of both tones have been
  // seen: the larger envelope stands for both tone levels, the smaller one for
  // the noise.
  void Observe(double rMark, double rSpace) {
    if (Learning()) ObserveStart(rMark, rSpace);
  }
  // Decisions of both tones have not been seen yet: Observe still counts.
  bool Learning() const { return markCount_ == 0 || spaceCount_ == 0; }

  // One decided bit at its sampling point: the chosen tone's envelope updates
  // that tone's level, the other filter's power updates the noise.
  void Update(bool mark, double rMark, double rSpace);

  // Takes the observations and updates so far into the levels that Llr and
  // CleanEdge use; returns whether they changed. Between two calls the scale
  // stays fixed, so scores taken at different times can be compared.
  bool Apply() { return changed_ && Recompute(); }

  // Log-likelihood ratio of mark against space for one bit window (the
  // linear form).
  double Llr(double rMark, double rSpace) const {
    return markGain_ * rMark - spaceGain_ * rSpace - bias_;
  }

  // The terms of Llr: the gains of the two envelopes and the bias.
  double MarkGain() const { return markGain_; }
  double SpaceGain() const { return spaceGain_; }
  double Bias() const { return bias_; }

  // What a clean mark-to-space edge scores: Llr of a mark bit minus Llr of a
  // space bit, each with the other filter at its noise level. At high speeds
  // the "noise" includes the other tone's leakage through the short window.
  double CleanEdge() const { return cleanEdge_; }

  ToneLevels levels() const { return current_; }

  // Counts the times the terms of Llr were recomputed: scores kept from an
  // earlier count may differ from what Llr gives now.
  int64_t Generation() const { return generation_; }

 private:
  void ObserveStart(double rMark, double rSpace);
  bool Recompute();

  ToneLevels current_;
  ToneLevels tracked_;
  double bootLevel_ = 0.0, bootNoise_ = 0.0, bootRate_ = 0.0;
  double noiseFloor_ = 1.0;
  int markCount_ = 0, spaceCount_ = 0;
  bool changed_ = true;
  double markGain_ = 0.0, spaceGain_ = 0.0, bias_ = 0.0, cleanEdge_ = 0.0;
  int64_t generation_ = 0;
};

#endif
