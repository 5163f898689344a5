#include "bench/accuracy/freq_shift.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace {

constexpr double kRate = 8000.0;
// Odd length, so the delay is a whole number of samples. With a Blackman
// window the gain is flat to well under 0.01 dB from 150 Hz to 3850 Hz.
constexpr std::ptrdiff_t kHalf = 127;

std::vector<double> HilbertTaps() {
  std::vector<double> h(2 * kHalf + 1, 0.0);
  for (std::ptrdiff_t k = -kHalf; k <= kHalf; ++k) {
    if (k % 2 == 0) continue;  // the ideal response is zero at even lags
    const double n = static_cast<double>(k + kHalf) / static_cast<double>(2 * kHalf);
    const double window = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * n) +
                          0.08 * std::cos(4.0 * std::numbers::pi * n);
    h[static_cast<std::size_t>(k + kHalf)] =
        2.0 / (std::numbers::pi * static_cast<double>(k)) * window;
  }
  return h;
}

// Mixes the analytic signal with exp(j phase(i)).
template <class Phase>
std::vector<int16_t> Mix(const std::vector<int16_t>& samples, Phase phaseAt) {
  static const std::vector<double> taps = HilbertTaps();
  const auto size = static_cast<std::ptrdiff_t>(samples.size());
  std::vector<int16_t> out(samples.size());
  for (std::ptrdiff_t i = 0; i < size; ++i) {
    // Quadrature part centred on sample i; samples outside the signal are zero.
    double quadrature = 0.0;
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(-kHalf, -i);
    const std::ptrdiff_t last = std::min<std::ptrdiff_t>(kHalf, size - 1 - i);
    for (std::ptrdiff_t k = first; k <= last; ++k) {
      quadrature +=
          taps[static_cast<std::size_t>(kHalf - k)] * samples[static_cast<std::size_t>(i + k)];
    }
    const double phase = phaseAt(i);
    const double v =
        samples[static_cast<std::size_t>(i)] * std::cos(phase) - quadrature * std::sin(phase);
    out[static_cast<std::size_t>(i)] =
        static_cast<int16_t>(std::clamp(std::round(v), -32768.0, 32767.0));
  }
  return out;
}

}  // namespace

std::vector<int16_t> ShiftFrequency(const std::vector<int16_t>& samples, double offsetHz) {
  const double step = 2.0 * std::numbers::pi * offsetHz / kRate;
  // Real part of (x + j Hx) * exp(j step i); the phase is taken modulo one
  // turn so that it stays exact over long signals.
  return Mix(samples, [step](std::ptrdiff_t i) {
    return std::fmod(step * static_cast<double>(i), 2.0 * std::numbers::pi);
  });
}

std::vector<int16_t> SweepFrequency(const std::vector<int16_t>& samples, double startHz,
                                    double hzPerSecond) {
  return Mix(samples, [=](std::ptrdiff_t i) {
    const double t = static_cast<double>(i) / kRate;
    const double cycles = startHz * t + 0.5 * hzPerSecond * t * t;
    return 2.0 * std::numbers::pi * (cycles - std::floor(cycles));
  });
}
