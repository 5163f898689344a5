// The engine on its own: bit timing, the bit clock and framing driven level by
// level, and the filter chain driven by tones.
#include "module/rx/engine/demod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "module/rx/engine/filter_tables.h"
#include "testing/rx_test_support.h"

namespace {

using qzspeed::BitTiming;
using rxtest::Delivery;
using rxtest::Line;
using rxtest::Sink;

TEST(Engine, StartsAt300AndRefusesUnusableCodes) {
  CRttyDemod engine;
  EXPECT_EQ(engine.Timing(), (BitTiming{3, 800, 400}));
  EXPECT_EQ(engine.PreFilterLength(), 147);
  engine.SetBaud(500);
  for (int32_t code : {0, 9, -455}) {
    engine.SetBaud(code);
    EXPECT_EQ(engine.Timing(), (BitTiming{1, 160, 80})) << code;
  }
}

// Level-driven tests run at 50 baud: one step per sample, bit length 160, half
// bit 80, so sampling points fall 80, 241, 402, ... steps after a start edge.
class BitClock : public ::testing::Test {
 protected:
  static constexpr int kCell = 160;
  static constexpr long kIdle = 100;  // the start edge comes at this step

  void SetUp() override {
    Sink::Attach(engine_);
    engine_.SetBaud(500);
    engine_.SetDataBits(5);
  }
  // Idle mark, then a start bit and data cells of one bit length each.
  static Line Frame(const std::vector<int>& data) {
    Line line;
    line.Mark(kIdle).Space(kCell).Cells(data, kCell);
    return line;
  }
  const std::vector<Delivery>& Run(const Line& line) { return rxtest::Run(engine_, line); }

  CRttyDemod engine_;
};

TEST_F(BitClock, SamplingPointsAre161StepsApartWithoutLevelChanges) {
  // A frame of five space bits; the stop is sampled 80 + 6 * 161 = 1046 steps
  // after the start edge. A mark from that step on completes the frame there;
  // one step later the stop reads space, the frame re-frames, and the next
  // sampling point, 161 steps on, completes it.
  struct Case {
    long markFrom;  // steps after the start edge
    long deliveredAt;
  };
  for (const Case& c : {Case{900, 1046}, Case{1046, 1046}, Case{1047, 1207}}) {
    SetUp();
    Line line;
    line.Mark(kIdle).Space(static_cast<int>(c.markFrom)).Mark(600);
    EXPECT_EQ(Run(line), (std::vector<Delivery>{{false, 0, kIdle + c.deliveredAt}}))
        << "mark from " << c.markFrom;
  }
}

TEST_F(BitClock, CorrectionFromTheThirdDataBitOn) {
  // Space from the start edge until `edge`, mark after it. Nominal sampling
  // points: start 80, data 241, 402, 563, 724, 885, stop 1046. A change seen
  // before the third data bit's sampling point or later moves the next point
  // to edge + 160 + 80 + 1; the first two data bits make no correction.
  struct Case {
    long edge;
    long deliveredAt;
    unsigned value;
  };
  const Case cases[] = {
      {200, 1046, 0x1F},  // before the first data bit: no data change to correct
      {350, 1046, 0x1E},  // between the first and second data bit: no correction
      {500, 1063, 0x1C},  // seen at the third: d3 at 741, d4 at 902, stop at 1063
      {564, 966, 0x18},   // just after the third: d4 at 805, stop at 966
      {723, 1125, 0x18},  // just before the fourth: counter goes negative
  };
  for (const Case& c : cases) {
    SetUp();
    Line line;
    line.Mark(kIdle).Space(static_cast<int>(c.edge)).Mark(1500);
    EXPECT_EQ(Run(line), (std::vector<Delivery>{{false, c.value, kIdle + c.deliveredAt}}))
        << "edge at " << c.edge;
  }
}

TEST_F(BitClock, SpacePulseMustLastPastMidStartBit) {
  // The start is confirmed 80 steps after its edge; a mark edge at or before
  // that step cancels it.
  struct Case {
    int pulse;
    std::vector<unsigned> values;
  };
  const Case cases[] = {{1, {}}, {40, {}}, {79, {}}, {80, {}}, {81, {0x1F}}};
  for (const Case& c : cases) {
    SetUp();
    Line line;
    line.Mark(kIdle).Space(c.pulse).Mark(2000);
    EXPECT_EQ(rxtest::Values(Run(line)), c.values) << "pulse " << c.pulse;
  }
}

TEST_F(BitClock, ReframingAndDroppedFrames) {
  // Data cells, then `spaceCells` cells of space at the stop position, then
  // mark. A space first data bit is taken for the real start bit, again and
  // again; a mark first data bit drops the frame.
  struct Case {
    std::vector<int> data;
    int spaceCells;
    std::vector<unsigned> values;
  };
  const Case cases[] = {
      {{0, 1, 1, 0, 1}, 0, {0x16}},
      {{0, 1, 1, 0, 1}, 1, {0x0B}},  // bits 1,1,0,1,0 after one re-frame
      {{0, 0, 1, 0, 1}, 2, {0x05}},  // bits 1,0,1,0,0 after two
      {{0, 1, 1, 0, 1}, 2, {}},      // the second re-frame meets a mark first bit
      {{1, 0, 0, 0, 0}, 1, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    Line line = Frame(c.data);
    line.Space(c.spaceCells * kCell).Mark(1000);
    EXPECT_EQ(rxtest::Values(Run(line)), c.values) << "space cells " << c.spaceCells;
  }
}

TEST_F(BitClock, DroppedFrameIgnoresStartsUntilAMarkEdge) {
  // After a dropped frame the line stays space: no start is taken from it.
  // A single mark step re-arms the receiver, and the long space that follows
  // then runs as a frame re-framed until the mark completes it with zeros.
  struct Case {
    int markSteps;
    std::vector<unsigned> values;
  };
  for (const Case& c : {Case{0, {}}, Case{1, {0}}}) {
    SetUp();
    Line line = Frame({1, 0, 0, 0, 0});
    line.Space(kCell);  // the stop is sampled here and the frame dropped
    line.Mark(c.markSteps).Space(3000).Mark(1000);
    EXPECT_EQ(rxtest::Values(Run(line)), c.values) << "mark steps " << c.markSteps;
  }
  // Once the line has returned to mark, the next frame is received.
  SetUp();
  Line line = Frame({1, 0, 0, 0, 0});
  line.Space(kCell).Space(3000).Mark(500);
  line.Space(kCell).Cells({1, 0, 1, 0, 1}, kCell).Mark(500);
  EXPECT_EQ(rxtest::Values(Run(line)), (std::vector<unsigned>{0x15}));
}

TEST_F(BitClock, BitOrderAndDelivery) {
  struct Case {
    int bits;
    bool reverse;
    std::vector<int> data;  // in the order received
    Delivery expected;      // `at` unused
  };
  const std::vector<int> ones16(16, 1), zeros16(16, 0);
  std::vector<int> ends16(16, 0);
  ends16.front() = ends16.back() = 1;
  std::vector<int> head16(16, 0);
  head16[0] = head16[1] = 1;
  const Case cases[] = {
      {5, false, {1, 0, 0, 0, 0}, {false, 0x01, 0}},
      {5, true, {1, 0, 0, 0, 0}, {false, 0x10, 0}},
      {7, false, {1, 1, 0, 0, 0, 0, 1}, {false, 0x43, 0}},
      {7, true, {1, 1, 0, 0, 0, 0, 1}, {false, 0x61, 0}},
      {8, false, {0, 1, 0, 0, 0, 0, 0, 1}, {false, 0x82, 0}},
      {8, true, {0, 1, 0, 0, 0, 0, 0, 1}, {false, 0x41, 0}},
      {16, false, ends16, {true, 0x8001, 0}},
      {16, false, head16, {true, 0x0003, 0}},
      {16, true, head16, {true, 0xC000, 0}},
      {16, false, zeros16, {true, 0x0000, 0}},
      {16, false, ones16, {false, 0xFF, 0}},  // all marks go to the byte receiver
      {16, true, ones16, {false, 0xFF, 0}},
  };
  for (const Case& c : cases) {
    SetUp();
    engine_.SetDataBits(c.bits);
    engine_.SetReverse(c.reverse);
    Line line = Frame(c.data);
    line.Mark(2 * kCell);
    const std::vector<Delivery>& got = Run(line);
    ASSERT_EQ(got.size(), 1u) << c.bits << " bits, reverse " << c.reverse;
    EXPECT_EQ(got[0].word, c.expected.word) << c.bits << " bits, reverse " << c.reverse;
    EXPECT_EQ(got[0].value, c.expected.value) << c.bits << " bits, reverse " << c.reverse;
  }
}

TEST_F(BitClock, ResetLeavesTheFrameButKeepsAPendingStart) {
  // Reset in mid frame: the rest of the frame (all mark) is idle line.
  Line head = Frame({0, 0, 0});
  Run(head);
  engine_.Reset();
  Line tail;
  tail.Cells({1, 1, 1}, kCell).Mark(500);
  EXPECT_TRUE(Run(tail).empty());

  // Reset while the start bit is being timed: the frame still arrives.
  SetUp();
  Line start;
  start.Mark(kIdle).Space(40);
  Run(start);
  engine_.Reset();
  Line rest;
  rest.Space(kCell - 40).Cells({1, 1, 0, 0, 0}, kCell).Mark(500);
  EXPECT_EQ(rxtest::Values(Run(rest)), (std::vector<unsigned>{0x03}));
}

TEST_F(BitClock, UnusualDataBitCountsRunSafely) {
  // Counts no framing offers: frames still end, only bytes are delivered.
  for (int bits : {0, 1, 6, 15, 17, 31, 32, 33, 1000, -3, INT_MIN, INT_MAX}) {
    SetUp();
    engine_.SetDataBits(bits);
    for (bool reverse : {false, true}) {
      engine_.SetReverse(reverse);
      Line line;
      for (int i = 0; i < 40; ++i) line.Mark(kIdle).Space(kCell).Cells({1, 0, 1, 1, 0}, kCell);
      line.Space(5000).Mark(5000);
      for (const Delivery& d : Run(line)) EXPECT_FALSE(d.word) << bits;
    }
  }
}

TEST(Engine, MissingCallbacksDiscardCharacters) {
  auto setUp = [](CRttyDemod& engine) {
    engine.SetBaud(500);
    engine.SetDataBits(16);
  };
  // Two 16-bit frames, which an engine with its callbacks delivers as words.
  Line line;
  line.Mark(100).Space(160).Cells(std::vector<int>(16, 0), 160).Mark(400);
  line.Space(160).Cells({1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, 160).Mark(400);
  CRttyDemod attached;
  setUp(attached);
  Sink::Attach(attached);
  const std::vector<Delivery> expected = rxtest::Run(attached, line);
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_TRUE(expected[0].word && expected[1].word);
  EXPECT_EQ(rxtest::Values(expected), (std::vector<unsigned>{0x0000, 0x5555}));

  // Without callbacks the same frames are decoded and dropped, not kept: once
  // the callbacks are installed, the next frames come out as they would have.
  CRttyDemod bare;
  setUp(bare);
  rxtest::Run(bare, line);
  Sink::Attach(bare);
  EXPECT_EQ(rxtest::Run(bare, line), expected);
}

// The filter chain, driven by tones through a sample history.
struct ToneCase {
  double hz;  // 0: silence
  bool polarity;
  bool space;  // the settled line level
};

TEST(Detector, TonesAndSilenceReadAsTheToneRuleSays) {
  const ToneCase cases[] = {
      {2295.0, false, true}, {2125.0, false, false}, {0.0, false, false},
      {2295.0, true, false}, {2125.0, true, true},   {0.0, true, false},
  };
  for (const ToneCase& c : cases) {
    CRttyDemod engine;
    engine.SetPolarity(c.polarity);
    double phase = 0.0;
    const std::vector<int16_t> tone = rxtest::Tone(c.hz, 2000, c.hz > 0 ? 16000.0 : 0.0, phase);
    SampleHistory history;
    for (size_t i = 0; i < tone.size(); ++i) {
      history.ring[static_cast<size_t>(history.index)] = tone[i];
      const int32_t d = engine.Detect(history.ring.data(), history.index);
      if (++history.index == 147) history.index = 0;
      if (c.hz == 0.0) {
        EXPECT_EQ(d, 0);
      }
      if (i >= 300) {
        ASSERT_EQ(engine.LevelIsSpace(d), c.space)
            << c.hz << " Hz, polarity " << c.polarity << ", sample " << i << ", D " << d;
      }
    }
  }
}

TEST(Detector, ThresholdOfTwelveMirroredByPolarity) {
  // Polarity swaps the tones: space is D > 12 normally and D < -12 inverted,
  // so a level near zero reads as mark either way.
  struct Case {
    int32_t d;
    bool spaceWhenNormal;
    bool spaceWhenInverted;
  };
  for (const Case& c : {Case{-5000, false, true}, Case{-13, false, true}, Case{-12, false, false},
                        Case{0, false, false}, Case{12, false, false}, Case{13, true, false},
                        Case{5000, true, false}}) {
    CRttyDemod engine;
    EXPECT_EQ(engine.LevelIsSpace(c.d), c.spaceWhenNormal) << c.d;
    engine.SetPolarity(true);
    EXPECT_EQ(engine.LevelIsSpace(c.d), c.spaceWhenInverted) << c.d;
  }
}

// Floor division, the meaning of an arithmetic right shift.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

TEST(Detector, MatchesAPlainEvaluationOfTheChain) {
  // The chain written out over whole signal histories (no rings, 64-bit sums,
  // floor divisions) must give the same D for every sample. The input sweeps
  // from silence through weak to clipping levels, keyed and noisy.
  std::vector<int16_t> in;
  double phase = 0.0;
  uint32_t noise = 12345;
  for (int i = 0; i < 24000; ++i) {
    const double hz = (i / 176) % 3 == 0 ? 2295.0 : 2125.0;
    const double amplitude = i < 1000 ? 0.0 : 12000.0 * (i - 1000) / 23000.0;
    noise = noise * 1664525u + 1013904223u;
    const double n = (static_cast<double>(noise >> 16) - 32768.0) / 32768.0 * 1500.0;
    const double v = amplitude * std::sin(2.0 * std::numbers::pi * phase) + n;
    in.push_back(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
    phase += hz / 8000.0;
    if (phase >= 1.0) phase -= 1.0;
  }
  auto fir = [](const auto& taps, const std::vector<int64_t>& x, size_t t) {
    int64_t sum = 0;
    const size_t n = taps.size();
    for (size_t j = 0; j < n; ++j) {
      if (t + j + 1 >= n) sum += taps[j] * x[t + j + 1 - n];  // c[n-1] weighs x[t]
    }
    return sum;
  };
  std::vector<int64_t> x(in.begin(), in.end()), tone, det;
  CRttyDemod engine;
  SampleHistory history;
  for (size_t t = 0; t < in.size(); ++t) {
    const int64_t y =
        std::clamp<int64_t>(FloorDiv(fir(rxtables::kInputBandPass, x, t), 65536), -1024, 1024);
    tone.push_back(FloorDiv(y, 2));
    const int64_t s = FloorDiv(fir(rxtables::kHighTone, tone, t), 65536);
    const int64_t m = FloorDiv(fir(rxtables::kLowTone, tone, t), 65536);
    det.push_back(
        static_cast<int16_t>(FloorDiv(FloorDiv(s * s, 1024) - FloorDiv(m * m, 1024), 16)));
    const int64_t expected = FloorDiv(fir(rxtables::kPostLowPass, det, t), 16);

    history.ring[static_cast<size_t>(history.index)] = in[t];
    ASSERT_EQ(engine.Detect(history.ring.data(), history.index), expected) << "sample " << t;
    if (++history.index == 147) history.index = 0;
  }
}

TEST(Detector, FiltersFillForAbout110Samples) {
  // A 2295 Hz tone from the first sample: D stays at or below the threshold
  // while the filters fill (the low-tone filter rings for a moment after
  // that), and from about 150 samples on it is above the threshold for good.
  CRttyDemod engine;
  double phase = 0.0;
  const std::vector<int16_t> tone = rxtest::Tone(2295.0, 1000, 30000.0, phase);
  SampleHistory history;
  for (int i = 0; i < 1000; ++i) {
    history.ring[static_cast<size_t>(history.index)] = tone[static_cast<size_t>(i)];
    const int32_t d = engine.Detect(history.ring.data(), history.index);
    if (++history.index == 147) history.index = 0;
    if (i < 110) {
      ASSERT_LE(d, CRttyDemod::kThreshold) << "sample " << i;
    } else if (i >= 150) {
      ASSERT_GT(d, CRttyDemod::kThreshold) << "sample " << i;
    }
  }
}

TEST(Detector, StrayNewestIndexStaysInsideTheRing) {
  // A newest index outside the ring reads as the index it equals modulo the
  // ring's length: the same levels come out, and nothing outside the ring is
  // read (the sanitizers would stop that).
  constexpr int32_t n = 147;
  double phase = 0.0;
  std::vector<int16_t> tone = rxtest::Tone(2295.0, 400, 16000.0, phase);
  const std::vector<int16_t> other = rxtest::Tone(2125.0, 400, 16000.0, phase);
  tone.insert(tone.end(), other.begin(), other.end());
  const int32_t offsets[] = {n, 1000 * n, -n, -1000 * n, (INT_MAX / n - 1) * n, -(INT_MAX / n) * n};
  for (int32_t offset : offsets) {
    CRttyDemod straight;
    CRttyDemod stray;
    std::vector<int16_t> ring(n, 0);
    bool levelsVary = false;
    int32_t first = 0;
    for (size_t i = 0; i < tone.size(); ++i) {
      const auto newest = static_cast<int32_t>(i % n);
      ring[static_cast<size_t>(newest)] = tone[i];
      const int32_t d = straight.Detect(ring.data(), newest);
      ASSERT_EQ(stray.Detect(ring.data(), newest + offset), d) << offset << ", sample " << i;
      if (i == 0) first = d;
      levelsVary = levelsVary || d != first;
    }
    EXPECT_TRUE(levelsVary);
  }
}

TEST(Engine, NoSignalOrSteadyToneGivesNoCharacterWithEitherPolarity) {
  // Silence, the filling filters and a steady mark read as mark, and a steady
  // space never meets a stop bit; a mark tone after silence completes nothing.
  struct Case {
    double firstHz;  // 0: silence
    double thenHz;   // the tone that follows, if any
  };
  const Case cases[] = {{2295.0, 0.0}, {2125.0, 0.0}, {0.0, 0.0}, {0.0, 2295.0}, {0.0, 2125.0}};
  for (bool polarity : {true, false}) {
    for (int bits : {5, 8, 16}) {
      for (const Case& c : cases) {
        CRttyDemod engine;
        Sink::Attach(engine);
        engine.SetPolarity(polarity);
        engine.SetDataBits(bits);
        engine.SetBaud(455);
        double phase = 0.0;
        rxtest::Receiver rx(engine);
        rx.Feed(rxtest::Tone(c.firstHz, 16000, c.firstHz > 0 ? 20000.0 : 0.0, phase));
        if (c.thenHz > 0) rx.Feed(rxtest::Tone(c.thenHz, 8000, 20000.0, phase));
        EXPECT_EQ(rxtest::Values(Sink::Got()), std::vector<unsigned>{})
            << c.firstHz << " Hz then " << c.thenHz << " Hz, polarity " << polarity << ", " << bits
            << " bits";
      }
    }
  }
}

}  // namespace
