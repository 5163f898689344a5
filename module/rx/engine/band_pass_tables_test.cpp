// The committed band-pass tables against their design rule, and the responses
// the receiver relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "module/rx/engine/band_pass_design.h"
#include "module/rx/engine/filter_tables.h"

namespace {

template <size_t N>
std::vector<int32_t> AsVector(const std::array<int32_t, N>& a) {
  return {a.begin(), a.end()};
}

std::vector<double> AsDouble(const std::vector<int32_t>& t) {
  return {t.begin(), t.end()};
}

// 0 dB is a response of 32768, the pass-band gain the tables are scaled to, so results are
// absolute and not relative to the table's own peak.
double GainDb(const std::vector<int32_t>& table, double hz) {
  return 20.0 * std::log10(rxdesign::Magnitude(AsDouble(table), hz) / 32768.0);
}

struct TableCase {
  const char* name;
  std::vector<int32_t> committed;
  std::vector<int32_t> regenerated;
  std::vector<int32_t> firstTaps;
  std::vector<int32_t> centreAndNext;  // centre tap and the next three
};

// Each call runs the design again for all three tables. The centre taps follow from the bandwidth:
// 2 * 250 / 8000 * 32768 = 2048 for both tone filters, which dividing by a peak slightly above 1
// brings to 2041.
std::vector<TableCase> Tables() {
  return {
      {"input",
       AsVector(rxtables::kInputBandPass),
       rxdesign::InputBandPassTable(),
       {-2, -4, 3},
       {4747, -772, -4329, 2074}},
      {"high",
       AsVector(rxtables::kHighTone),
       rxdesign::HighToneTable(),
       {-5, -24, 23},
       {2041, -468, -1811, 1284}},
      {"low",
       AsVector(rxtables::kLowTone),
       rxdesign::LowToneTable(),
       {-18, 13, 29},
       {2041, -200, -1986, 582}},
  };
}

TEST(BandPassTables, CommittedTablesAreTheRegeneratedOnes) {
  for (const TableCase& t : Tables()) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.committed, t.regenerated);
  }
}

TEST(BandPassTables, ListedTapsAndSymmetry) {
  for (const TableCase& t : Tables()) {
    SCOPED_TRACE(t.name);
    const std::vector<int32_t>& c = t.committed;
    const size_t centre = (c.size() - 1) / 2;
    EXPECT_EQ(std::vector<int32_t>(c.begin(), c.begin() + 3), t.firstTaps);
    EXPECT_EQ(std::vector<int32_t>(c.begin() + static_cast<long>(centre),
                                   c.begin() + static_cast<long>(centre) + 4),
              t.centreAndNext);
    // Mirrored taps must be equal, which gives the filter the same delay at every frequency. A
    // hand edit to one tap therefore needs the same edit at its mirror.
    for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i], c[c.size() - 1 - i]) << "tap " << i;
  }
  EXPECT_EQ(rxtables::kInputBandPass.size(), 147u);
  EXPECT_EQ(rxtables::kHighTone.size(), 121u);
  EXPECT_EQ(rxtables::kLowTone.size(), 121u);
  EXPECT_EQ(rxtables::kInputBandPass[61], -255);
  EXPECT_EQ(rxtables::kInputBandPass[85], -255);
}

// Calls the rule directly, so the two fixed taps of the input table play no part here. The peak
// search is repeated with literal numbers and has to follow any change of grid or sampling rate in
// the design code.
TEST(BandPassTables, DesignRuleScalesThePassBandPeakTo32768) {
  // Unrounded, the rule's table peaks at exactly 32768 on the 2048-point grid.
  for (const rxdesign::BandPassParams& params :
       {rxdesign::kInputBandPassParams, rxdesign::kHighToneParams, rxdesign::kLowToneParams}) {
    const std::vector<double> h = rxdesign::WindowedBandPass(params);
    double peak = 0.0;
    for (int k = 0; k <= 1024; ++k) {
      const double hz = k * 8000.0 / 2048.0;
      if (hz >= params.lowEdgeHz && hz <= params.highEdgeHz) {
        peak = std::max(peak, rxdesign::Magnitude(h, hz));
      }
    }
    const std::vector<int32_t> table = rxdesign::DesignBandPass(params);
    for (size_t i = 0; i < h.size(); ++i) {
      // Rounding to nearest moves a tap by at most 0.5. A scale wrong by only 0.1 percent would
      // shift the input filter's centre tap of 4747 by more than 4 and fail.
      EXPECT_LE(std::fabs(table[i] - h[i] * 32768.0 / peak), 0.5) << "tap " << i;
    }
  }
  // The two attenuations exercise different branches: 60 dB the linear formula, 0.1102 * 51.3 =
  // 5.6533, and 40 dB the one with the power term.
  EXPECT_NEAR(rxdesign::KaiserBeta(60.0), 5.6533, 5e-5);
  EXPECT_NEAR(rxdesign::KaiserBeta(40.0), 3.3953, 5e-5);
}

TEST(BandPassTables, ToneFiltersPassTheirOwnToneAndRejectTheOther) {
  const std::vector<int32_t> high = AsVector(rxtables::kHighTone);
  const std::vector<int32_t> low = AsVector(rxtables::kLowTone);
  EXPECT_NEAR(GainDb(high, 2295.0), 0.0, 0.1);
  EXPECT_NEAR(GainDb(low, 2125.0), 0.0, 0.1);
  // The other tone lies just 45 Hz beyond the band edge (2170 - 2125, 2295 - 2250), still on the
  // filter's slope, so the rejection is far short of the 40 dB design figure.
  EXPECT_NEAR(GainDb(high, 2125.0), -18.4, 0.3);
  EXPECT_NEAR(GainDb(low, 2295.0), -18.4, 0.3);
}

TEST(BandPassTables, InputBandPassPassesBothTonesAndStopsOutside) {
  const std::vector<int32_t> input = AsVector(rxtables::kInputBandPass);
  EXPECT_NEAR(GainDb(input, 2125.0), 0.0, 0.1);
  EXPECT_NEAR(GainDb(input, 2295.0), 0.0, 0.1);
  for (double hz = 0.0; hz <= 4000.0; hz += 2.5) {
    // Leaves 85 Hz outside each design edge for the slopes. The 2.5 Hz step is exact in binary, so
    // the sweep reaches 4000 Hz and the limits compare exactly.
    if (hz < 1835.0 || hz > 2585.0) {
      EXPECT_LE(GainDb(input, hz), -40.0) << hz << " Hz";
    }
  }
  // The 3 dB pass band.
  EXPECT_NEAR(GainDb(input, 1943.5), -3.0, 0.3);
  // Both 3 dB points fall 23.5 Hz inside the design edges, because the window rounds off the ideal
  // band's corners.
  EXPECT_NEAR(GainDb(input, 2476.5), -3.0, 0.3);
}

TEST(BandPassTables, PostDetectionLowPass) {
  const std::vector<int32_t> lp = AsVector(rxtables::kPostLowPass);
  int32_t sum = 0;
  for (int32_t c : lp) sum += c;
  // The sum of the taps is the gain at 0 Hz: 32239 / 32768 is about -0.14 dB. That is why the 3 dB
  // check below subtracts the gain at 0 Hz.
  EXPECT_EQ(sum, 32239);
  EXPECT_NEAR(GainDb(lp, 940.0) - GainDb(lp, 0.0), -3.0, 0.3);
  for (double hz = 2000.0; hz <= 4000.0; hz += 5.0) {
    EXPECT_LE(GainDb(lp, hz), -38.0) << hz << " Hz";
  }
}

}  // namespace
