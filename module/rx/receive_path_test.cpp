// The receive path in process: gain, sample intake, the two queues and their
// drains, and the two decode exports.
#include "module/rx/receive_path.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "module/coding/baudot.h"
#include "module/rx/char_queues.h"
#include "module/rx/engine/demod.h"
#include "testing/rx_test_support.h"

namespace {

TEST(Gain, ShiftTable) {
  struct Case {
    int32_t from, to;
    int shift;
  };
  const Case cases[] = {{0, 6, 0}, {7, 12, 1}, {13, 18, 2}, {19, 24, 3}, {25, 30, 4}, {31, 36, 5}};
  for (const Case& c : cases) {
    for (int32_t g = c.from; g <= c.to; ++g) {
      EXPECT_EQ(GainShift(g), c.shift) << g << " dB";
      EXPECT_EQ(GainShift(-g), c.shift) << -g << " dB";
    }
  }
  // Gains no dialog offers stay defined: everything is shifted out.
  for (int32_t g : {400, INT_MAX, INT_MIN}) EXPECT_EQ(GainShift(g), 16) << g;
}

TEST(Gain, SamplesShiftWithWrapAndArithmeticRightShift) {
  struct Case {
    int32_t gain;
    int16_t in, out;
  };
  const Case cases[] = {
      {6, 1234, 1234},       {6, -32768, -32768}, {0, -5, -5},          {7, 1000, 2000},
      {7, -1000, -2000},     {-7, -1, -1},        {-7, -3, -2},         {-7, 3, 1},
      {-12, -32768, -16384}, {36, 1024, -32768},  {36, 1023, 32736},    {36, 2048, 0},
      {13, 16384, 0},        {13, -16385, -4},    {-36, -32768, -1024}, {INT_MAX, 1, 0},
      {INT_MIN, -1, -1},     {INT_MIN, 32767, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyGain(c.in, c.gain, GainShift(c.gain)), c.out) << c.gain << " dB, " << c.in;
  }
}

// What reaches the engine: the filters see the gain-adjusted history.
TEST(Intake, HistoryHoldsGainAdjustedSamplesAndWraps) {
  CRttyDemod engine;
  SampleHistory history;
  std::vector<int16_t> block(200);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int16_t>(i + 1);
  FeedSamples(history, &engine, nullptr, block.data(), static_cast<int32_t>(block.size()), 7);
  EXPECT_EQ(history.index, 200 - 147);
  for (int i = 0; i < 147; ++i) {
    // Entry i was last written by sample 147 + i when that exists.
    const int sample = i < 53 ? 147 + i + 1 : i + 1;
    EXPECT_EQ(history.ring[static_cast<size_t>(i)], 2 * sample) << i;
  }
  for (size_t i = 147; i < history.ring.size(); ++i) EXPECT_EQ(history.ring[i], 0);
}

TEST(Intake, WithoutEngineSamplesAreIgnoredInPlace) {
  SampleHistory history;
  history.index = 5;
  const int16_t block[] = {1, 2, 3};
  FeedSamples(history, nullptr, nullptr, block, 3, 0);
  EXPECT_EQ(history.index, 5);
  EXPECT_EQ(history.ring[5], 3);
  FeedSamples(history, nullptr, nullptr, nullptr, 10, 0);
  FeedSamples(history, nullptr, nullptr, block, -1, 0);
  EXPECT_EQ(history.ring[5], 3);
}

// Queues and drains, on private queues. Five-bit drains convert under a
// receive shift of their own and the USA/ITA2 variant.
class Drain : public ::testing::Test {
 protected:
  std::u16string Take(int32_t bits, int32_t capacity) {
    std::u16string out(static_cast<size_t>(std::max(capacity, 0)) + 1, u'#');
    const int32_t n =
        queues_.Drain(bits, conversion_, capacity > 0 ? out.data() : nullptr, capacity);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, std::max(capacity, 0));
    EXPECT_EQ(out[static_cast<size_t>(std::max(n, 0))], u'#') << "wrote past its count";
    return out.substr(0, static_cast<size_t>(std::max(n, 0)));
  }
  void PushBytes(const std::vector<unsigned>& v) {
    for (unsigned b : v) queues_.PushByte(b);
  }

  Shift shift_ = Shift::Letters;
  const CharQueues::Conversion conversion_{0, false, shift_};
  CharQueues queues_;
};

// ITA2 letters: A=3, B=25, C=14, D=9, E=1; FIGS=27, LTRS=31; figures 1 = Q (23), 2 = W (19).
constexpr unsigned A = 3, B = 25, C = 14, D = 9, E = 1, FIGS = 27, LTRS = 31, ONE = 23, TWO = 19;

TEST_F(Drain, QueuesHold4096AndDropTheRest) {
  for (unsigned i = 0; i < 5000; ++i) {
    queues_.PushByte(0x100 + 'a' + i % 26);  // only the low byte is kept
    queues_.PushWord(0x10000 + i);           // only the low 16 bits are kept
  }
  EXPECT_EQ(queues_.ByteCount(), 4096);
  EXPECT_EQ(queues_.WordCount(), 4096);
  const std::u16string bytes = Take(8, 4096);
  ASSERT_EQ(bytes.size(), 4096u);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], u'a' + i % 26) << i;
  const std::u16string words = Take(16, 4096);
  ASSERT_EQ(words.size(), 4096u);
  for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(words[i], i) << i;
  EXPECT_EQ(Take(8, 4096), u"");
  EXPECT_EQ(Take(16, 4096), u"");
}

TEST_F(Drain, WordsInPiecesWithoutLossOrRepetition) {
  for (unsigned i = 1; i <= 10; ++i) queues_.PushWord(0x400 + i);
  std::u16string all;
  for (int32_t cap : {3, 3, 1, 10, 10}) all += Take(16, cap);
  EXPECT_EQ(all, u"\u0401\u0402\u0403\u0404\u0405\u0406\u0407\u0408\u0409\u040A");
  // A zero word is a character like any other in this framing.
  queues_.PushWord(0);
  EXPECT_EQ(Take(16, 5), std::u16string(1, u'\0'));
}

TEST_F(Drain, BaudotInPiecesConsumesShiftsOnce) {
  // "A1B2" with the shifts a sender puts in, behind an idle LTRS.
  PushBytes({LTRS, A, FIGS, ONE, LTRS, B, FIGS, TWO, LTRS, C});
  std::u16string all;
  for (int32_t cap : {1, 1, 2, 1, 5}) all += Take(5, cap);
  EXPECT_EQ(all, u"A1B2C");
  EXPECT_EQ(queues_.ByteCount(), 0);
}

TEST_F(Drain, PartialBaudotDrainLeavesTheRestAtTheFront) {
  PushBytes({A, B, FIGS, ONE, LTRS, C});
  EXPECT_EQ(Take(5, 2), u"AB");
  EXPECT_EQ(queues_.ByteCount(), 4);  // FIGS, 1, LTRS, C still queued
  EXPECT_EQ(shift_, Shift::Letters);
  EXPECT_EQ(Take(5, 1), u"1");
  EXPECT_EQ(queues_.ByteCount(), 2);  // the shift after the last character waits
  EXPECT_EQ(Take(5, 4096), u"C");
}

TEST_F(Drain, PausesAndIdleYieldNothingAndLoseNothing) {
  // A pause between characters leaves zeros in the queue, the idle signal
  // all-marks bytes (0x7F in 7 bits, 0xFF in 7 and 8): they are skipped, and
  // what follows them is kept, whether the queue fits or not.
  struct Case {
    int32_t bits;
    std::vector<unsigned> queued;
    std::vector<int32_t> capacities;
    std::u16string text;
  };
  const Case cases[] = {
      {5, {A, 0, B, 0, 0, C}, {4096}, u"ABC"},
      {5, {0, 0, 0, D, E}, {1, 1}, u"DE"},
      {5, {A, 0, 0, 0, B}, {1, 1, 1}, u"AB"},
      {8, {'h', 0, 'i', 0, 0}, {4096}, u"hi"},
      {8, {0, 0, 0, 0, 'x', 'y'}, {1, 1}, u"xy"},
      {7, {'o', 0, 'k'}, {1, 1, 1}, u"ok"},
      {7, {0x7F, 'o', 0xFF, 0x7F, 'k', 0x7F}, {1, 1}, u"ok"},
      {8, {0xFF, 0xFF, 'h', 0x7F, 0xFF, 0xFE, 0xFF}, {1, 1, 4096}, u"h\u007F\u00FE"},
  };
  for (const Case& c : cases) {
    PushBytes(c.queued);
    std::u16string got;
    for (int32_t cap : c.capacities) got += Take(c.bits, cap);
    EXPECT_EQ(got, c.text) << c.bits << " bits";
    EXPECT_EQ(Take(c.bits, 4096), u"");
    EXPECT_EQ(queues_.ByteCount(), 0);
  }
}

TEST_F(Drain, EachFramingDrainsItsOwnQueue) {
  queues_.PushWord(0x263A);
  PushBytes({0xE9, 'A'});
  EXPECT_EQ(Take(16, 10), u"\u263A");
  EXPECT_EQ(queues_.ByteCount(), 2);  // kept for a byte framing
  EXPECT_EQ(Take(8, 10), u"\u00E9A");
  // Framings without a conversion leave both queues alone.
  queues_.PushWord(1);
  PushBytes({'B'});
  for (int32_t bits : {0, 6, 9, 15, 17, -5}) EXPECT_EQ(Take(bits, 10), u"") << bits;
  EXPECT_EQ(queues_.ByteCount(), 1);
  EXPECT_EQ(queues_.WordCount(), 1);
}

TEST_F(Drain, CapacityZeroOrNegativeDrainsNothing) {
  PushBytes({'A'});
  queues_.PushWord('B');
  for (int32_t bits : {5, 8, 16}) {
    for (int32_t cap : {0, -1, INT_MIN}) EXPECT_EQ(Take(bits, cap), u"");
  }
  char16_t one = 0;
  EXPECT_EQ(queues_.Drain(8, conversion_, nullptr, 10), 0);  // no buffer: nothing taken
  EXPECT_EQ(queues_.Drain(8, conversion_, &one, 1), 1);
  EXPECT_EQ(one, u'A');
}

}  // namespace
