// Reads the spectrum around the tone pair (pair_spectrum.h): where the pair
// is, how far it stands above the noise, and where the tone filters should
// be tuned to follow it (automatic frequency control).
//
// A pair at offset o is the power at o - 85 Hz plus that at o + 85 Hz. Its
// place is the largest such sum of the slow averages within the offsets
// followed, to a fraction of a step by a parabola through the neighbours.
// The noise is the mean slow power of the bins at least 60 Hz from both
// tones. The ratio of the pair's fast power to twice that noise is about 1
// on noise alone and 1 + Eb/N0 / 2 on a keyed signal (5.6 at -8.5 dB SNR in
// 3 kHz at 45.45 baud). The tone filters follow only a pair whose place is
// certain.
#ifndef QZ_RX_WEAK_PAIR_TRACKER_H
#define QZ_RX_WEAK_PAIR_TRACKER_H

#include <array>

#include "module/rx/weak/pair_spectrum.h"

class PairTracker {
 public:
  // The farthest the tone filters follow the pair from its nominal place.
  static constexpr int kMaxOffsetHz = 100;

  struct Reading {
    double offsetHz = 0.0;  // where the pair lies, from its nominal place
    double ratio = 0.0;     // its fast power over twice the noise
    // The pair's place is certain: both tones stand out of the noise (in the
    // fast averages, so the pair is keyed), or the one that does could not
    // be the other tone of a pair within the offsets followed (a steady tone
    // alone could be either tone of two pairs 170 Hz apart).
    bool certain = false;
  };

  // The loops Read runs, each giving exactly the plain loops' reading: the
  // pair's powers and the noise bins four or eight at a time with AVX2 (the
  // noise sum only when its additions are exact in any order, else in bin
  // order). The widest the processor runs is the default.
  enum class Kernel { kPlain, kAvx2 };
  static bool Runs(Kernel kernel);
  static Kernel Widest();

  // Reads the pair from a spectrum that has taken in at least one window.
  static Reading Read(const PairSpectrum& spectrum, Kernel kernel = Widest());

  // The bins the noise is measured in: [0, firstEnd), [secondFrom,
  // secondEnd) and [thirdFrom, kBins), which do not overlap and lie in this
  // order (a run may be empty).
  struct NoiseRuns {
    int firstEnd, secondFrom, secondEnd, thirdFrom;
  };
  // The sum in double of the bins of `runs`, taken in bin order from zero.
  static double NoiseSum(const std::array<float, PairSpectrum::kBins>& bins, const NoiseRuns& runs,
                         Kernel kernel = Widest());

  // The tuning (a whole multiple of the spectrum's step, within
  // +-kMaxOffsetHz) for a pair read at `offsetHz` while the filters are at
  // `tunedHz`: they stay unless the pair lies more than 3 Hz away (a little
  // over half a step, so that an offset between two steps does not flip
  // them back and forth).
  static int Follow(int tunedHz, double offsetHz);
};

// Whether a signal is present, from the pair's ratio, with hysteresis: opens
// above kOpenRatio and closes below kCloseRatio.
class Squelch {
 public:
  static constexpr double kOpenRatio = 2.4;
  static constexpr double kCloseRatio = 1.7;
  // Windows open in a row after which the slow averages are mostly signal.
  static constexpr int kSettledWindows = 16;

  void Reset() { openFor_ = 0; }
  void Update(double ratio) {
    const bool open = ratio > (Open() ? kCloseRatio : kOpenRatio);
    openFor_ = open ? openFor_ + 1 : 0;
  }
  bool Open() const { return openFor_ > 0; }
  // Open long enough that the pair's place can be trusted.
  bool Settled() const { return openFor_ >= kSettledWindows; }

 private:
  int openFor_ = 0;
};

#endif
