// The one-line meter of a live decode: the signal's level and where its
// strongest tone sits against the nearer of the two tuning tones.
#ifndef QZ_HOST_TUNING_METER_H
#define QZ_HOST_TUNING_METER_H

#include <cstdint>
#include <optional>
#include <string>

#include "host/core/spectrum.h"

namespace qz::bench {

class TuningMeter {
 public:
  void Feed(const int16_t* samples, int count);

  // RMS level of the last block fed, in dB against full scale.
  double levelDb() const { return levelDb_; }
  // The strongest tone of the tuning band in the last spectrum, when it
  // stands well clear of the rest of the band.
  std::optional<double> toneHz() const { return toneHz_; }
  // "level -12.3 dBFS  tone 2131 Hz (+6 Hz)", or "... no tone".
  std::string Text() const;

 private:
  Spectrum spectrum_;
  double levelDb_ = -120;
  std::optional<double> toneHz_;
};

}  // namespace qz::bench

#endif
