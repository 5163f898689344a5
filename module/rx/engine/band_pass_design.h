// The design rule of the receiver's band-pass tables: a Kaiser-windowed ideal
// band-pass, scaled to a pass-band gain of 32768 and rounded. Runs in double
// precision off line (table generator and tests); the engine only sees the
// integer tables it produces.
#ifndef QZ_RX_BAND_PASS_DESIGN_H
#define QZ_RX_BAND_PASS_DESIGN_H

#include <cstdint>
#include <vector>

namespace rxdesign {

struct BandPassParams {
  int taps;
  double lowEdgeHz;
  double highEdgeHz;
  double attenuationDb;  // stop-band attenuation that selects the Kaiser beta
};

inline constexpr BandPassParams kInputBandPassParams{147, 1920.0, 2500.0, 60.0};
inline constexpr BandPassParams kHighToneParams{121, 2170.0, 2420.0, 40.0};
inline constexpr BandPassParams kLowToneParams{121, 2000.0, 2250.0, 40.0};

// Kaiser's beta for a stop-band attenuation in dB.
double KaiserBeta(double attenuationDb);

// Zeroth-order modified Bessel function of the first kind (power series).
double BesselI0(double x);

// The windowed ideal band-pass before scaling (length params.taps).
std::vector<double> WindowedBandPass(const BandPassParams& params);

// Magnitude of the frequency response of `taps` at `hz` (8000 Hz sampling).
double Magnitude(const std::vector<double>& taps, double hz);

// The rule's integer table: scaled so that the largest response on the
// 2048-point grid between the band edges is 32768, rounded to nearest.
std::vector<int32_t> DesignBandPass(const BandPassParams& params);

// The three tables the engine uses: the tone filters are the rule itself; the
// input band-pass holds -255 at taps 61 and 85.
std::vector<int32_t> InputBandPassTable();
std::vector<int32_t> HighToneTable();
std::vector<int32_t> LowToneTable();

}  // namespace rxdesign

#endif
