#include "module/rx/weak/bit_metric.h"

#include <gtest/gtest.h>

namespace {

// Levels after a run of clean decisions: mark and space envelopes of 100 and
// noise power 4 in the other filter.
LevelTracker Trained(double mark, double space) {
  LevelTracker t;
  t.Reset(176);
  for (int i = 0; i < 64; ++i) {
    t.Update(true, mark, 2.0);
    t.Update(false, 2.0, space);
  }
  t.Apply();
  return t;
}

TEST(LevelTracker, EqualLevelsDecideByTheLargerEnvelope) {
  const LevelTracker t = Trained(100.0, 100.0);
  EXPECT_GT(t.Llr(60.0, 50.0), 0.0);
  EXPECT_LT(t.Llr(50.0, 60.0), 0.0);
  EXPECT_NEAR(t.Llr(55.0, 55.0), 0.0, 1e-9);
}

TEST(LevelTracker, NearlyEqualLevelsCountAsEqual) {
  // 10% apart is estimation noise: the threshold stays at equal envelopes.
  const LevelTracker t = Trained(100.0, 90.0);
  EXPECT_NEAR(t.Llr(70.0, 70.0), 0.0, 1e-9);
  // 60% apart is a fade: a bit with equal envelopes leans to the weaker tone.
  const LevelTracker faded = Trained(100.0, 50.0);
  EXPECT_LT(faded.Llr(70.0, 70.0), 0.0);
}

TEST(LevelTracker, FadedToneMovesTheThreshold) {
  // Mark has faded to a tenth of space. A bit without the space tone reads
  // mark even when noise makes its space envelope larger than the faint mark
  // envelope; a bit with the space tone reads space.
  const LevelTracker t = Trained(10.0, 100.0);
  EXPECT_GT(t.Llr(3.0, 6.0), 0.0);    // no space tone: mark, though 6 > 3
  EXPECT_LT(t.Llr(12.0, 90.0), 0.0);  // the space tone is there
}

TEST(LevelTracker, SilenceGivesNoEvidence) {
  LevelTracker t;
  t.Reset(176);
  for (int i = 0; i < 1000; ++i) t.Observe(0.0, 0.0);
  t.Apply();
  EXPECT_EQ(t.Llr(0.0, 0.0), 0.0);
  EXPECT_EQ(t.CleanEdge(), 0.0);
}

}  // namespace
