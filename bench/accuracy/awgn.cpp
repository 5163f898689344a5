/*
 * Derives one noise level from the whole block's mean power, so silent stretches inside the block
 * lower it, then adds one normal deviate per sample in order. An all-zero block gives sigma 0 and
 * comes back unchanged.
 */
#include "bench/accuracy/awgn.h"

#include <algorithm>
#include <cmath>
#include <numbers>

uint64_t GaussianSource::NextBits() {
  // splitmix64: small, fast and fully specified.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double GaussianSource::Next() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  // Box-Muller on two uniforms in (0, 1).
  const double u1 = (static_cast<double>(NextBits() >> 11) + 0.5) * 0x1.0p-53;
  const double u2 = (static_cast<double>(NextBits() >> 11) + 0.5) * 0x1.0p-53;
  // The half step added above keeps u1 over zero, so the logarithm stays finite.
  const double r = std::sqrt(-2.0 * std::log(u1));
  const double a = 2.0 * std::numbers::pi * u2;
  // Two uniforms yield two deviates; the sine one waits for the next call, which then draws no
  // bits.
  spare_ = r * std::sin(a);
  hasSpare_ = true;
  return r * std::cos(a);
}

double MeanPower(const std::vector<int16_t>& samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return sum / static_cast<double>(samples.size());
}

double NoiseSigmaFor(double signalPower, double snrDb) {
  const double noiseIn3k = signalPower / std::pow(10.0, snrDb / 10.0);
  // Signal power 4.5e6 at 0 dB gives 6e6 over the full 4 kHz band, a sigma of about 2449.
  return std::sqrt(noiseIn3k * 4000.0 / 3000.0);
}

std::vector<int16_t> AddNoise(const std::vector<int16_t>& clean, double snrDb, uint64_t seed) {
  GaussianSource noise(seed);
  const double sigma = NoiseSigmaFor(MeanPower(clean), snrDb);
  std::vector<int16_t> out(clean.size());
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const double v = std::round(clean[i] + sigma * noise.Next());
    out[i] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
  return out;
}
