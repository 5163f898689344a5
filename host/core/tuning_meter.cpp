/*
 * Condenses fed audio into one line of text. Feed takes the level straight from the block, then
 * runs the samples through the spectrum, whose callback updates the tone and, where one was made,
 * the squelch estimate. Text only formats what these left behind.
 */
#include "host/core/tuning_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qz::bench {
namespace {

// A tone counts when its bin stands this far above the band's median.
constexpr float kToneClearanceDb = 20;

// The strongest bin of the band, placed between bins by a parabola through
// its neighbours; none when it does not stand clear of the band.
std::optional<double> StrongestTone(const std::vector<float>& db) {
  const int low = Spectrum::BinOf(kTuningLowHz);
  const int high = Spectrum::BinOf(kTuningHighHz);
  std::vector<float> band(db.begin() + low, db.begin() + high + 1);
  const int peak =
      low + static_cast<int>(std::max_element(band.begin(), band.end()) - band.begin());
  // This reorders the copy, so the peak's place has to be found first and its level read from db.
  std::nth_element(band.begin(), band.begin() + band.size() / 2, band.end());
  if (db[peak] - band[band.size() / 2] < kToneClearanceDb) return std::nullopt;
  const double a = db[peak - 1];
  const double b = db[peak];
  const double c = db[peak + 1];
  const double curve = a - 2 * b + c;
  // Vertex of the parabola, in bins from the peak: neighbours of -10 and -8 dB around -4 give a
  // curve of -10 and a shift of +0.1. Without a downward curve there is no vertex, and the bin's
  // centre stands.
  const double shift = curve < 0 ? 0.5 * (a - c) / curve : 0.0;
  return (peak + shift) * Spectrum::BinHz();
}

}  // namespace

TuningMeter::TuningMeter(bool showSquelch) {
  if (showSquelch) squelch_.emplace();
}

std::optional<bool> TuningMeter::squelchOpen() const {
  if (!squelch_) return std::nullopt;
  return squelch_->open();
}

void TuningMeter::Feed(const int16_t* samples, int count) {
  // An empty block would divide by zero below; it leaves the last readings as they were.
  if (count <= 0) return;
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  levelDb_ = 10 * std::log10(sum / count / (32768.0 * 32768.0) + 1e-12);
  // A block may complete no frame, and then tone and squelch stay from an earlier one while the
  // level is new; of several frames the last one's tone remains.
  spectrum_.Feed(samples, count, [this](const std::vector<float>& db) {
    toneHz_ = StrongestTone(db);
    if (squelch_) squelch_->Frame(db);
  });
}

std::string TuningMeter::Text() const {
  char line[96];
  if (toneHz_) {
    // A tone exactly midway, at 2210 Hz, is measured from the high tone and reads -85 Hz.
    const double nearer = std::abs(*toneHz_ - kLowToneHz) < std::abs(*toneHz_ - kHighToneHz)
                              ? kLowToneHz
                              : kHighToneHz;
    std::snprintf(line, sizeof line, "level %6.1f dBFS  tone %4.0f Hz (%+ld Hz)", levelDb_,
                  *toneHz_, std::lround(*toneHz_ - nearer));
  } else {
    std::snprintf(line, sizeof line, "level %6.1f dBFS  no tone", levelDb_);
  }
  std::string text = line;
  if (squelch_) text += squelch_->open() ? "  squelch open" : "  squelch closed";
  return text;
}

}  // namespace qz::bench
