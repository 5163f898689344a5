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

}  // namespace
