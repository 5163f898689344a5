#include "module/rx/weak/phase_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "module/rx/weak/bit_metric.h"

namespace {

using Phasor = PhaseReference::Phasor;

constexpr int kBit = 176;
constexpr double kLow = 2125.0, kHigh = 2295.0;
constexpr double kSize = 100.0;  // a bit's window sum

// Levels of a clean signal: both tones at kSize, little noise.
LevelTracker Levels() {
  LevelTracker levels;
  levels.Reset(kBit);
  for (int i = 0; i < 8; ++i)
    levels.Update(i % 2 == 0, i % 2 == 0 ? kSize : 5.0, i % 2 ? kSize : 5.0);
  levels.Apply();
  return levels;
}

// A continuous-phase transmitter, tuned `offsetHz` off, seen through bit
// windows that start `late` samples after the true bit edges: the sum of the
// window of each bit in turn, tone by tone. Low tone is mark.
class Transmitter {
 public:
  Transmitter(double offsetHz, int late, bool phaseJumps)
      : offset_(offsetHz), late_(late), jumps_(phaseJumps) {}
  // The window sum of the next bit, of the high tone or not.
  Phasor Next(bool high) {
    const double hz = (high ? kHigh : kLow) + offset_;
    if (jumps_ && high != lastHigh_) phase_ = rng_() / 4294967296.0;
    // The window starts late_ samples after the bit's edge (before it when
    // negative); the tone's part of its sum has the tone's phase carried to
    // the window's first sample.
    const double at = phase_ + hz * late_ / 8000.0;
    phase_ += hz * kBit / 8000.0;
    lastHigh_ = high;
    return std::polar(kSize, 2.0 * std::numbers::pi * at);
  }

  // `samples` samples of the mark (low) tone, not decided.
  void Idle(int samples) {
    const double hz = kLow + offset_;
    phase_ += hz * samples / 8000.0;
    lastHigh_ = false;
  }

 private:
  double offset_;
  int late_;
  bool jumps_;
  double phase_ = 0.0;  // in cycles, at the edge of the next bit
  bool lastHigh_ = false;
  std::mt19937 rng_{5};
};

// Feeds `frames` frames of random bits (start, five data bits, stop) through
// the reference, with `trusted` timing, frames back to back.
void SendFrames(PhaseReference& ref, const LevelTracker& levels, Transmitter& tx, int frames,
                bool trusted = true) {
  std::mt19937 rng(9);
  int64_t start = 0;
  for (int f = 0; f < frames; ++f) {
    ref.Bridge(start, false, trusted);
    for (int b = 0; b < 7; ++b) {
      const bool mark = b == 6 || (b > 0 && (rng() & 1) != 0);
      const Phasor sum = tx.Next(!mark);
      ref.Accept(levels, sum, !mark, mark);
    }
    tx.Idle(kBit / 2);  // the second half of the stop bit
    start += 7 * kBit + kBit / 2;
  }
}

TEST(PhaseReference, LearnsContinuousPhaseAndPredictsTheNextBit) {
  // Clean tones, tuned off or not, windows on the edges or well off them:
  // the reference counts fully and points where the next bit's sum will be.
  // Without its tuning error taken out it would be 1.4 rad off after one bit
  // at 10 Hz, without the edge offset 1.6 rad at 12 samples.
  struct Case {
    double offsetHz;
    int late;
  } cases[] = {{0.0, 0}, {10.0, 0}, {-10.0, 12}, {0.0, -12}};
  for (const Case& c : cases) {
    const LevelTracker levels = Levels();
    PhaseReference ref;
    ref.Reset(kBit, kLow, kHigh);
    Transmitter tx(c.offsetHz, c.late, false);
    SendFrames(ref, levels, tx, 40);
    EXPECT_NEAR(ref.Weight(), 1.0, 1e-9) << c.offsetHz << " " << c.late;
    // The next frame's start bit (space, the high tone) counts towards space
    // in its own phase and not in the opposite one: by twice the size of the
    // reference (half a bit's) when the prediction is right.
    ref.Bridge(40 * (7 * kBit + kBit / 2), false, true);
    const Phasor space = tx.Next(true);
    const double toward = ref.Llr(levels, 0.0, -space, false) - ref.Llr(levels, 0.0, space, false);
    EXPECT_GT(toward, 0.6 * levels.SpaceGain() * kSize) << c.offsetHz << " " << c.late;
  }
}

TEST(PhaseReference, LeavesThePlainDecisionWithoutAFollowingPhase) {
  // Phase jumps at every tone change, an untrusted frame start, and a start
  // before the end of the last frame: Llr is the bit metric's own.
  const LevelTracker levels = Levels();
  const Phasor mark = std::polar(80.0, 1.0), space = std::polar(60.0, -2.0);
  const double plain = levels.Llr(80.0, 60.0);
  {
    PhaseReference ref;
    ref.Reset(kBit, kLow, kHigh);
    Transmitter tx(0.0, 0, true);
    SendFrames(ref, levels, tx, 40);
    EXPECT_EQ(ref.Weight(), 0.0);
  }
  for (int variant = 0; variant < 2; ++variant) {
    PhaseReference ref;
    ref.Reset(kBit, kLow, kHigh);
    Transmitter tx(0.0, 0, false);
    SendFrames(ref, levels, tx, 40);
    const int64_t end = 40 * (7 * kBit + kBit / 2);
    if (variant == 0) ref.Bridge(end, false, false);
    if (variant == 1) ref.Bridge(end - 7 * kBit, false, true);
    EXPECT_NEAR(ref.Llr(levels, mark, space, false), plain, 1e-9 * std::fabs(plain)) << variant;
  }
}

}  // namespace
