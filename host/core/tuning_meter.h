// The one-line meter of a live decode: the signal's level, where its
// strongest tone sits against the nearer of the two tuning tones and, when
// the weak-signal decoder listens with its squelch, whether that squelch is
// open (as estimated from the same spectra, squelch_estimate.h).
#ifndef QZ_HOST_TUNING_METER_H
#define QZ_HOST_TUNING_METER_H

#include <cstdint>
#include <optional>
#include <string>

#include "host/core/spectrum.h"
#include "host/core/squelch_estimate.h"

namespace qz::bench {

class TuningMeter {
 public:
  // With `showSquelch`, the text ends with the squelch state.
  explicit TuningMeter(bool showSquelch = false);

  void Feed(const int16_t* samples, int count);

  // RMS level of the last block fed, in dB against full scale.
  double levelDb() const { return levelDb_; }
  // The strongest tone of the tuning band in the last spectrum, when it
  // stands well clear of the rest of the band.
  std::optional<double> toneHz() const { return toneHz_; }
  // Whether the squelch is open; none when it is not shown.
  std::optional<bool> squelchOpen() const;
  // "level -12.3 dBFS  tone 2131 Hz (+6 Hz)", or "... no tone", then
  // "  squelch open" or "  squelch closed" when it is shown.
  std::string Text() const;

 private:
  Spectrum spectrum_;
  double levelDb_ = -120;
  std::optional<double> toneHz_;
  std::optional<SquelchEstimate> squelch_;
};

}  // namespace qz::bench

#endif
