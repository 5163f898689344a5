#include "module/rx/weak/tone_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

double Tone(double hz, int n) {
  return 1000.0 * std::sin(2.0 * std::numbers::pi * hz * n / 8000.0 + 0.3);
}

// The window's magnitude after `samples` samples of a 1000-amplitude tone.
float After(ToneMatchedFilter& f, double hz, int samples) {
  float r = 0.0f;
  for (int n = 0; n < samples; ++n) r = f.Push(static_cast<float>(Tone(hz, n)));
  return r;
}

TEST(ToneMatchedFilter, PassesItsToneAndRejectsTheOther) {
  // Magnitudes as shares of a full-window tone, amplitude * length / 2.
  struct Case {
    int filterHz, length;
    double toneHz;
    double low, high;
  } cases[] = {
      {2125, 176, 2125.0, 0.99, 1.01}, {2295, 176, 2295.0, 0.99, 1.01},
      {2125, 176, 2295.0, 0.0, 0.10},   // the other tone of a 45.45-baud bit
      {2295, 214, 2125.0, 0.0, 0.10},   // ... of a 37.5-baud bit
      {2125, 176, 2135.0, 0.91, 0.93},  // 10 Hz off tune: sin(x) / x at x = pi 10 176 / 8000
  };
  for (const Case& c : cases) {
    ToneMatchedFilter f;
    ASSERT_TRUE(f.Configure(c.filterHz, c.length));
    const double share = After(f, c.toneHz, 3 * c.length) / (1000.0 * c.length / 2.0);
    EXPECT_GE(share, c.low) << c.filterHz << " " << c.toneHz;
    EXPECT_LE(share, c.high) << c.filterHz << " " << c.toneHz;
  }
}

TEST(ToneMatchedFilter, ReturnsExactlyToZeroAfterLongInput) {
  // A million samples of loud noise, then one window of silence: the moving
  // sum holds nothing left over.
  ToneMatchedFilter f;
  ASSERT_TRUE(f.Configure(2295, 176));
  std::mt19937 rng(1);
  for (int i = 0; i < 1000000; ++i)
    f.Push(static_cast<float>(static_cast<int>(rng() % 65536) - 32768));
  float r = 1.0f;
  for (int i = 0; i < 176; ++i) r = f.Push(0.0f);
  EXPECT_EQ(r, 0.0f);
}

TEST(ToneMatchedFilter, RefusesFrequenciesItCannotTabulate) {
  ToneMatchedFilter f;
  EXPECT_FALSE(f.Configure(0, 176));
  EXPECT_FALSE(f.Configure(2297, 176));  // repeats only after 8000 samples
}

}  // namespace
