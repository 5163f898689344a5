// Test helpers: an independent two-tone frame generator (with tuning error and
// per-tone gain, which the module's transmitter cannot produce) and seeded
// white Gaussian noise.
#ifndef QZ_RX_WEAK_TEST_SIGNAL_H
#define QZ_RX_WEAK_TEST_SIGNAL_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace weaktest {

struct Keying {
  int baudCode = 455;
  int dataBits = 5;
  bool polarity = false;
  bool reverse = false;
  double offsetHz = 0.0;  // tuning error added to both tones
  double markGain = 1.0;
  double spaceGain = 1.0;
  // With a period, the mark tone's gain swings between markGain and 1 in
  // decibels along a cosine of this many samples: a slow selective fade.
  double markFadePeriod = 0.0;
  double amplitude = 8000.0;
  // Bits of exactly 80000 / code samples on average (the fractions carried
  // over), as some transmitters send them, instead of whole samples per bit.
  bool fractional = false;
  // A new random phase at every tone change, as a transmitter that switches
  // between two free-running oscillators gives, instead of continuous phase.
  bool phaseJumps = false;
};

// Continuous-phase frames as the transmitter sends them: start bit, data bits,
// a stop bit of ceil(1.5 L) samples, where L = 80000 / code.
class FrameWriter {
 public:
  explicit FrameWriter(const Keying& k) : k_(k) {}

  void Bits(bool mark, int samples) {
    if (k_.phaseJumps && mark != lastMark_) phase_ = jumps_() / 4294967296.0;
    lastMark_ = mark;
    const double low = 2125.0 + k_.offsetHz, high = 2295.0 + k_.offsetHz;
    const double hz = (mark != k_.polarity) ? low : high;
    for (int i = 0; i < samples; ++i) {
      double gain = mark ? k_.markGain : k_.spaceGain;
      if (mark && k_.markFadePeriod > 0.0) {
        const double t = static_cast<double>(out_.size()) / k_.markFadePeriod;
        gain = std::pow(k_.markGain, 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t));
      }
      out_.push_back(k_.amplitude * gain * std::sin(2.0 * std::numbers::pi * phase_));
      phase_ += hz / 8000.0;
      phase_ -= std::floor(phase_);
    }
  }

  void Frame(unsigned code) {
    const double bit = 80000.0 / k_.baudCode;
    Bit(false, bit);
    for (int i = 0; i < k_.dataBits; ++i) {
      const int pos = k_.reverse ? k_.dataBits - 1 - i : i;
      Bit(((code >> pos) & 1u) != 0, bit);
    }
    Bit(true, 1.5 * bit);
  }

  std::vector<double>& samples() { return out_; }

 private:
  void Bit(bool mark, double length) {
    if (!k_.fractional) {
      Bits(mark, static_cast<int>(std::ceil(length)));
      return;
    }
    const double end = late_ + length;
    Bits(mark, static_cast<int>(std::lround(end) - std::lround(late_)));
    late_ = end - std::floor(end);
  }

  Keying k_;
  std::vector<double> out_;
  double phase_ = 0.0;
  double late_ = 0.0;  // fraction of a sample carried to the next bit
  bool lastMark_ = true;
  std::mt19937 jumps_{77};
};

// Adds white Gaussian noise whose power in a 3 kHz bandwidth is `snrDb` below
// that of a sine of `amplitude`, and rounds to 16 bits with clipping.
inline std::vector<int16_t> AddNoise(const std::vector<double>& clean, double amplitude,
                                     double snrDb, uint32_t seed) {
  std::mt19937 rng(seed);
  const double signalPower = amplitude * amplitude / 2.0;
  const double sigma = std::sqrt(signalPower / std::pow(10.0, snrDb / 10.0) / 0.75);
  auto uniform = [&] { return (static_cast<double>(rng()) + 0.5) / 4294967296.0; };
  std::vector<int16_t> out(clean.size());
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const double gauss =
        std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * std::numbers::pi * uniform());
    const double v = std::round(clean[i] + sigma * gauss);
    out[i] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
  return out;
}

}  // namespace weaktest

#endif
