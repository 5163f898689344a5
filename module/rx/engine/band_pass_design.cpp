/*
 * Turns a band, a tap count and an attenuation into an integer FIR table. The attenuation gives
 * the window's beta, the window tapers the sampled ideal response, and the largest response inside
 * the band sets the scale before rounding. Only the input table has taps overwritten after that.
 */
#include "module/rx/engine/band_pass_design.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace rxdesign {

namespace {
constexpr double kSampleRate = 8000.0;
constexpr int kGridPoints = 2048;
constexpr double kPassBandGain = 32768.0;
}  // namespace

double KaiserBeta(double a) {
  if (a > 50.0) return 0.1102 * (a - 8.7);
  if (a >= 21.0) return 0.5842 * std::pow(a - 21.0, 0.4) + 0.07886 * (a - 21.0);
  return 0.0;
}

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double half = x / 2.0;
  for (int k = 1; k < 500; ++k) {
    term *= (half / k) * (half / k);
    sum += term;
    // A term this small no longer changes the sum in double precision.
    if (term < 1e-18 * sum) break;
  }
  return sum;
}

std::vector<double> WindowedBandPass(const BandPassParams& params) {
  const double pi = std::numbers::pi;
  const int n = params.taps;
  const double centre = (n - 1) / 2.0;
  const double beta = KaiserBeta(params.attenuationDb);
  const double norm = BesselI0(beta);
  std::vector<double> h(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double m = i - centre;
    // With an odd tap count m reaches exactly 0 at the centre, where the sine quotient would be
    // 0/0. Its limit stands in: 2 * 580 / 8000 = 0.145 for the input filter.
    const double ideal = m == 0.0 ? 2.0 * (params.highEdgeHz - params.lowEdgeHz) / kSampleRate
                                  : (std::sin(2.0 * pi * params.highEdgeHz * m / kSampleRate) -
                                     std::sin(2.0 * pi * params.lowEdgeHz * m / kSampleRate)) /
                                        (pi * m);
    // r runs from -1 to 1, which keeps the root real. At least two taps are needed, since n - 1
    // divides.
    const double r = 2.0 * i / (n - 1) - 1.0;
    h[static_cast<size_t>(i)] = ideal * BesselI0(beta * std::sqrt(1.0 - r * r)) / norm;
  }
  return h;
}

double Magnitude(const std::vector<double>& taps, double hz) {
  std::complex<double> sum = 0.0;
  const double w = 2.0 * std::numbers::pi * hz / kSampleRate;
  for (size_t i = 0; i < taps.size(); ++i) {
    sum += taps[i] * std::polar(1.0, -w * static_cast<double>(i));
  }
  return std::abs(sum);
}

std::vector<int32_t> DesignBandPass(const BandPassParams& params) {
  const std::vector<double> h = WindowedBandPass(params);
  double peak = 0.0;
  // Grid points lie 3.90625 Hz apart, so 1920 to 2500 Hz takes k = 492 to 640. A band holding no
  // grid point would leave peak at 0.
  for (int k = 0; k <= kGridPoints / 2; ++k) {
    const double hz = k * kSampleRate / kGridPoints;
    if (hz < params.lowEdgeHz || hz > params.highEdgeHz) continue;
    peak = std::max(peak, Magnitude(h, hz));
  }
  std::vector<int32_t> table(h.size());
  for (size_t i = 0; i < h.size(); ++i) {
    table[i] = static_cast<int32_t>(std::lround(h[i] * kPassBandGain / peak));
  }
  return table;
}

std::vector<int32_t> InputBandPassTable() {
  std::vector<int32_t> t = DesignBandPass(kInputBandPassParams);
  // These two taps sit within a rounding hair of -255.5; the table pins them.
  t[61] = -255;
  // 61 + 85 = 146, the last index, so setting both keeps the table symmetric.
  t[85] = -255;
  return t;
}

std::vector<int32_t> HighToneTable() {
  return DesignBandPass(kHighToneParams);
}
std::vector<int32_t> LowToneTable() {
  return DesignBandPass(kLowToneParams);
}

}  // namespace rxdesign
