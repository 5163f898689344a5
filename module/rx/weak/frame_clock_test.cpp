#include "module/rx/weak/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kBit = 176;
constexpr int kFrame = 1320;

TEST(FrameClock, PredictsBackToBackFramesAndSmoothsTheirTiming) {
  FrameClock clock;
  clock.Reset(kBit, kFrame);
  EXPECT_FALSE(clock.HasPrediction());
  EXPECT_EQ(clock.Settle(1000, false), 1000);  // the first frame is taken as measured
  EXPECT_FALSE(clock.Near());
  EXPECT_EQ(clock.Predicted(), 2320);
  // 20 samples late, within a quarter bit: the clock moves a tenth of the way.
  EXPECT_EQ(clock.Settle(2340, false), 2322);
  EXPECT_TRUE(clock.Near());
  // Far off and not kept: a new run starts at the measurement.
  EXPECT_EQ(clock.Settle(9000, false), 9000);
  EXPECT_FALSE(clock.Near());
  EXPECT_EQ(clock.Predicted(), 10320);
  // Far off but kept: the prediction wins.
  EXPECT_EQ(clock.Settle(10500, true), 10320);
  EXPECT_TRUE(clock.Near());
}

TEST(FrameClock, ClosenessFallsOffAcrossTheLockWindow) {
  FrameClock clock;
  clock.Reset(kBit, kFrame);
  EXPECT_LT(clock.Closeness(0), 0.0);  // no prediction yet
  clock.Settle(0, false);
  EXPECT_DOUBLE_EQ(clock.Closeness(kFrame), 1.0);
  EXPECT_DOUBLE_EQ(clock.Closeness(kFrame - 22), 0.5);
  EXPECT_DOUBLE_EQ(clock.Closeness(kFrame + 44), 0.0);
  EXPECT_LT(clock.Closeness(kFrame + 45), 0.0);
  EXPECT_EQ(clock.LockEnd(), kFrame + 44);
}

TEST(FrameClock, LearnsAPeriodThatIsNotWholeSamples) {
  // A transmitter at 45 baud with exact bits: 7.5 x 177.78 = 1333.33 samples
  // per frame, where whole-sample bits give 1335. The measurements carry no
  // noise; after a few hundred frames the clock is within a sample of them.
  FrameClock clock;
  clock.Reset(178, 1335);
  const double period = 7.5 * 80000.0 / 450.0;
  double worst = 0.0;
  for (int f = 0; f < 600; ++f) {
    const auto measured = std::llround(5000.0 + f * period);
    const int64_t settled = clock.Settle(measured, false);
    if (f >= 300) worst = std::max(worst, std::fabs(static_cast<double>(settled - measured)));
  }
  EXPECT_LE(worst, 1.0);
  EXPECT_TRUE(clock.Steady());
}

TEST(FrameClock, SteadyOnlyAfterARunOfPredictedFrames) {
  FrameClock clock;
  clock.Reset(kBit, kFrame);
  int64_t at = 0;
  for (int f = 0; f <= FrameClock::kSteadyRun; ++f, at += kFrame) {
    EXPECT_FALSE(clock.Steady()) << f;
    clock.Settle(at, false);
  }
  EXPECT_TRUE(clock.Steady());
  clock.Settle(at + 500, false);  // a pause: the run starts again
  EXPECT_FALSE(clock.Steady());
}

}  // namespace
