// The transmitter's sine against the library sine.
#include "module/tx/sine_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Phases that stress the octant reduction, then random ones.
std::vector<double> Phases() {
  std::vector<double> p = {0.0, 1e-300, 1e-17, 0.5, std::nextafter(1.0, 0.0)};
  for (int o = 1; o < 8; ++o) {
    const double edge = o / 8.0;
    p.insert(p.end(), {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 1.0)});
  }
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 2000000; ++i) p.push_back(unit(rng));
  return p;
}

// The library's own result is only as good as 2 pi x rounded, about 1e-15
// off near a whole cycle: the argument is reduced to [-0.5, 0.5] first.
TEST(SineBlock, ValueWithinAnUlpOrTwo) {
  for (double x : Phases()) {
    const double r = x <= 0.5 ? x : x - 1.0;
    const double want = std::sin(2.0 * std::numbers::pi * r);
    ASSERT_NEAR(SineCycles(x), want, 1e-15) << "phase " << x;
  }
  EXPECT_EQ(SineCycles(0.0), 0.0);
}

// Every way of computing a run gives the library's samples: a one-unit
// difference needs 32767 sin within about 1e-11 of a whole number, which
// none of these phases comes near.
TEST(SineBlock, SamplesEqualTheLibrarySine) {
  const std::vector<double> phases = Phases();
  for (int count : {0, 1, 3, 4, 5, 7, static_cast<int>(phases.size())}) {
    std::vector<int16_t> out(static_cast<size_t>(count) + 1, int16_t{12345});
    SineSamples(phases.data(), count, out.data());
    for (int i = 0; i < count; ++i) {
      const double want =
          32767.0 * std::sin(2.0 * std::numbers::pi * phases[static_cast<size_t>(i)]);
      ASSERT_EQ(out[static_cast<size_t>(i)], static_cast<int16_t>(want))
          << "phase " << phases[static_cast<size_t>(i)];
    }
    EXPECT_EQ(out[static_cast<size_t>(count)], 12345) << "nothing written past the run";
  }
}

// The closed-form phases of a tone against the double accumulation they stand
// for: from a start, each sample's phase gets the step added and 1.0 taken off
// once the sum reaches 1.0. Equal samples and an equal end phase, exactly, for
// both tones, starting anywhere on the grid, over runs short and long.
TEST(SineBlock, ToneRunsEqualTheAccumulatedPhase) {
  const double steps[] = {2125.0 / 8000.0, 2295.0 / 8000.0};
  const double unitsPerCycle = static_cast<double>(uint64_t{1} << kPhaseBits);
  std::mt19937_64 rng(11);
  std::vector<uint64_t> starts = {0, 1, kPhaseMask, kPhaseMask - (kPhaseMask >> 2)};
  for (int i = 0; i < 4; ++i) starts.push_back(rng() & kPhaseMask);
  for (double step : steps) {
    const auto units = static_cast<uint64_t>(step * unitsPerCycle);
    ASSERT_EQ(static_cast<double>(units) * kPhaseUnit, step) << "the step is on the grid";
    for (uint64_t start : starts) {
      for (int count : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 129, 176, 264, 300001}) {
        std::vector<double> phases(static_cast<size_t>(count));
        double phase = static_cast<double>(start) * kPhaseUnit;
        for (double& p : phases) {
          p = phase;
          phase += step;
          if (phase >= 1.0) phase -= 1.0;
        }
        std::vector<int16_t> want(phases.size() + 1, int16_t{12345});
        std::vector<int16_t> got(phases.size() + 1, int16_t{12345});
        SineSamples(phases.data(), count, want.data());
        const uint64_t end = ToneSamples(start, units, count, got.data());
        ASSERT_EQ(got, want) << "step " << step << ", start " << start << ", " << count;
        ASSERT_EQ(static_cast<double>(end) * kPhaseUnit, phase)
            << "step " << step << ", start " << start << ", " << count;
      }
    }
  }
}

}  // namespace
