// In-process tests of the transmitter: framing, tones, phase, truncation, idle
// signals and the text encoders, driven through the setters and the settings.
#include "module/tx/transmitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "module/coding/baudot.h"
#include "module/tx/sine_block.h"
#include "module/tx/text_encoder.h"
#include "testing/tone_check.h"

#include "testing/allocation_counter.h"  // proves the wide path allocates nothing

namespace {

using qztest::ExpectSpans;
using qztest::Frame;
using qztest::kMarkLow;
using qztest::kSpaceHigh;
using qztest::Span;

constexpr int16_t kUntouched = 0x5A5A;

// One speed's bit and stop-bit lengths in samples.
struct Speed {
  int code;
  int bit;
  int stop;
};

// Each test on a fresh transmitter (phase 0), the transmit shift in letters.
class Transmit : public ::testing::Test {
 protected:
  void SetUp() override { Configure(455, 5, false, false); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }

  // Takes the settings and pushes them in the order the module uses.
  void Configure(int baud, int bits, bool polarity, bool reverse, bool twiddle = false,
                 bool twiddle2 = false) {
    bits_ = bits;
    idle_ = {twiddle, twiddle2, bits};
    tx_.SetReverse(reverse);
    tx_.SetPolarity(polarity);
    tx_.SetDataBits(bits);
    tx_.SetBaud(baud);
  }

  // Runs `fill` on a buffer of `capacity` samples, checks that the returned
  // count stays within it and the rest is untouched, and returns the samples.
  template <typename Fill>
  static std::vector<int16_t> Produce(int capacity, Fill fill) {
    std::vector<int16_t> buffer(static_cast<size_t>(capacity) + 16, kUntouched);
    const int n = fill(buffer.data(), capacity);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, std::max(capacity, 0));
    for (size_t i = static_cast<size_t>(std::max(n, 0)); i < buffer.size(); ++i) {
      if (buffer[i] != kUntouched) {
        ADD_FAILURE() << "sample " << i << " written beyond the returned count " << n;
        break;
      }
    }
    buffer.resize(static_cast<size_t>(std::max(n, 0)));
    return buffer;
  }

  std::vector<int16_t> Word(unsigned code, int capacity = 8000) {
    return Produce(capacity, [&](int16_t* s, int c) { return tx_.TransmitCodeWord(code, s, c); });
  }
  std::vector<int16_t> Steady(int capacity) {
    return Produce(capacity, [&](int16_t* s, int c) { return tx_.GenerateSteadyTone(s, c); });
  }
  int EncodeW(int16_t* samples, int capacity, const char16_t* text, int length) {
    return EncodeText(tx_, text, length, {bits_, 0, false, shift_}, samples, capacity);
  }
  int EncodeA(int16_t* samples, int capacity, const char* text, int length) {
    return EncodeNarrowText(tx_, text, length, {bits_, 0, false, shift_}, samples, capacity);
  }
  int IdleInto(int16_t* samples, int capacity) {
    return GenerateIdle(tx_, idle_, shift_, samples, capacity);
  }
  std::vector<int16_t> Text(const std::u16string& text, int capacity = 16000) {
    return Produce(capacity, [&](int16_t* s, int c) {
      return EncodeW(s, c, text.data(), static_cast<int>(text.size()));
    });
  }
  std::vector<int16_t> Narrow(const std::string& text, int capacity = 16000) {
    return Produce(capacity, [&](int16_t* s, int c) {
      return EncodeA(s, c, text.data(), static_cast<int>(text.size()));
    });
  }
  std::vector<int16_t> Idle(int capacity) {
    return Produce(capacity, [&](int16_t* s, int c) { return IdleInto(s, c); });
  }

  static std::vector<int> Bits(unsigned value, int count) {
    std::vector<int> levels;
    for (int i = 0; i < count; ++i) levels.push_back(static_cast<int>((value >> i) & 1u));
    return levels;
  }

  ::Transmitter tx_;
  int bits_ = 0;
  IdleSignal idle_;
  Shift shift_ = Shift::Letters;  // the transmit shift
};

const Speed kSpeeds[] = {{375, 214, 320}, {450, 178, 267}, {455, 176, 264}, {500, 160, 240},
                         {569, 141, 211}, {742, 108, 162}, {1500, 54, 80},  {3000, 27, 40}};

TEST_F(Transmit, FrameLengthsForEverySpeedAndFraming) {
  struct Row {
    int code;
    int frames[4];  // 5, 7, 8 and 16 data bits
  };
  const Row table[] = {{375, {1604, 2032, 2246, 3958}}, {450, {1335, 1691, 1869, 3293}},
                       {455, {1320, 1672, 1848, 3256}}, {500, {1200, 1520, 1680, 2960}},
                       {569, {1057, 1339, 1480, 2608}}, {742, {810, 1026, 1134, 1998}},
                       {1500, {404, 512, 566, 998}},    {3000, {202, 256, 283, 499}}};
  const int widths[4] = {5, 7, 8, 16};
  for (const Row& row : table) {
    for (int w = 0; w < 4; ++w) {
      for (bool reverse : {false, true}) {
        Configure(row.code, widths[w], false, reverse);
        EXPECT_EQ(Word(0x5555).size(), static_cast<size_t>(row.frames[w]))
            << "baud code " << row.code << ", " << widths[w] << " bits, reverse " << reverse;
      }
    }
  }
}

TEST_F(Transmit, EveryBitSpanCarriesItsTone) {
  struct Case {
    int speed;  // index into kSpeeds
    int bits;
    bool polarity;
    bool reverse;
    unsigned code;
    std::vector<int> levels;  // data bits in the order they go out
  };
  const std::vector<Case> cases = {
      // The letter A (code 3) at 45.45 baud, as sent, inverted and reversed.
      {2, 5, false, false, 3, {1, 1, 0, 0, 0}},
      {2, 5, true, false, 3, {1, 1, 0, 0, 0}},
      {2, 5, false, true, 3, {0, 0, 0, 1, 1}},
      {2, 5, true, true, 3, {0, 0, 0, 1, 1}},
      // Bits above the framing are never sent, in either order.
      {7, 7, false, false, 0xFF81, {1, 0, 0, 0, 0, 0, 0}},
      {7, 7, false, true, 0xE0, {1, 1, 0, 0, 0, 0, 0}},
      {0, 8, false, false, 0xC1, {1, 0, 0, 0, 0, 0, 1, 1}},
      {0, 8, true, true, 0xC1, {1, 1, 0, 0, 0, 0, 0, 1}},
      {6, 16, false, false, 0x8002, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {6, 16, false, true, 0x8002, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      // A width outside the four framings: least significant bit first, or all
      // space when reversed.
      {2, 6, false, false, 0x25, {1, 0, 1, 0, 0, 1}},
      {2, 6, false, true, 0x3F, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Speed& sp = kSpeeds[c.speed];
    Configure(sp.code, c.bits, c.polarity, c.reverse);
    ExpectSpans(Word(c.code), Frame(sp.bit, sp.stop, c.levels, c.polarity),
                "code " + std::to_string(c.code) + " at " + std::to_string(sp.code) +
                    (c.polarity ? " inverted" : "") + (c.reverse ? " reversed" : ""));
  }
}

TEST_F(Transmit, PhaseRunsOnAcrossCallsAndFunctions) {
  // Frames, a steady tone, frames with other settings and text, each its own
  // call, checked as one signal.
  std::vector<int16_t> audio;
  std::vector<Span> spans;
  auto add = [&](const std::vector<int16_t>& part) {
    audio.insert(audio.end(), part.begin(), part.end());
  };
  add(Word(3));
  qztest::Append(spans, Frame(176, 264, {1, 1, 0, 0, 0}, false));
  add(Word(0x1F));
  qztest::Append(spans, Frame(176, 264, {1, 1, 1, 1, 1}, false));
  add(Steady(333));
  spans.push_back({333, kMarkLow});
  Configure(3000, 8, true, false);
  add(Word(0x0F));
  qztest::Append(spans, Frame(27, 40, {1, 1, 1, 1, 0, 0, 0, 0}, true));
  Configure(455, 5, false, false);
  add(Text(u"A"));
  qztest::Append(spans, Frame(176, 264, {1, 1, 0, 0, 0}, false));
  ExpectSpans(audio, spans, "joined calls");
}

TEST_F(Transmit, FullBufferCutsTheFrameAndTheNextCallStartsAfresh) {
  std::vector<int16_t> audio = Word(3, 1000);
  ASSERT_EQ(audio.size(), 1000u);
  const std::vector<int16_t> next = Word(3, 8000);
  ASSERT_EQ(next.size(), 1320u);
  audio.insert(audio.end(), next.begin(), next.end());
  // 1000 = start + four data bits + 120 samples of the fifth.
  std::vector<Span> spans = {{176, kSpaceHigh}, {176, kMarkLow},   {176, kMarkLow},
                             {176, kSpaceHigh}, {176, kSpaceHigh}, {120, kSpaceHigh}};
  qztest::Append(spans, Frame(176, 264, {1, 1, 0, 0, 0}, false));
  ExpectSpans(audio, spans, "cut frame, then a whole one");
}

TEST_F(Transmit, NoRoomWritesNothing) {
  for (int capacity : {0, -1, INT_MIN}) {
    EXPECT_EQ(tx_.TransmitCodeWord(3, nullptr, capacity), 0);
    int16_t one = kUntouched;
    EXPECT_EQ(tx_.TransmitCodeWord(3, &one, capacity), 0);
    EXPECT_EQ(tx_.GenerateSteadyTone(&one, capacity), 0);
    EXPECT_EQ(EncodeW(&one, capacity, u"A", 1), 0);
    EXPECT_EQ(one, kUntouched);
  }
  // A text that cannot even start leaves the shift alone.
  int16_t one = kUntouched;
  EXPECT_EQ(EncodeW(&one, 0, u"1", 1), 0);
  EXPECT_EQ(shift_, Shift::Letters);
}

TEST_F(Transmit, TextInEachFraming) {
  struct Case {
    int speed;
    int bits;
    std::u16string text;
    std::vector<unsigned> codes;  // the code words sent, in order
  };
  const std::vector<Case> cases = {
      {2, 5, u"A", {3}},
      {2, 5, u"1", {27, 27, 23}},            // FIGS FIGS 1 from letters shift
      {2, 5, u"1 2", {27, 27, 23, 4, 19}},   // the shift holds
      {2, 5, std::u16string(1, u'\0'), {}},  // no code: nothing sent
      {3, 16, std::u16string(1, u'\0'), {0}},
      {3, 16, u"\xFFFF\x8001", {0xFFFF, 0x8001}},
      {7, 8, u"\x01C1", {0xC1}},
      {7, 7, u"\x01C1", {0x41}},
      {7, 7, std::u16string(u"A\0B", 3), {0x41, 0, 0x42}},  // a zero unit is sent
  };
  for (const Case& c : cases) {
    const Speed& sp = kSpeeds[c.speed];
    Configure(sp.code, c.bits, false, false);
    shift_ = Shift::Letters;
    std::vector<Span> spans;
    for (unsigned code : c.codes)
      qztest::Append(spans, Frame(sp.bit, sp.stop, Bits(code, c.bits), false));
    ExpectSpans(
        Text(c.text), spans,
        std::to_string(c.bits) + "-bit text of " + std::to_string(c.text.size()) + " units");
  }
}

TEST_F(Transmit, OneCharacterFitsEveryCallerBlockOfEightThousand) {
  // The longest single characters: a shifted figure at the slowest speed, and
  // a 16-bit frame at the slowest speed.
  Configure(375, 5, false, false);
  EXPECT_EQ(Text(u"1", 8000).size(), 3u * 1604u);
  Configure(375, 16, false, false);
  EXPECT_EQ(Text(u"\x1234", 8000).size(), 3958u);
}

TEST_F(Transmit, CharactersBeyondTheCapacityAreDropped) {
  // The second frame of "AB" is cut short.
  EXPECT_EQ(Text(u"AB", 1400).size(), 1400u);
  // "1" is never converted once "A" has filled the buffer: the shift stays.
  EXPECT_EQ(Text(u"A1", 1320).size(), 1320u);
  EXPECT_EQ(shift_, Shift::Letters);
  // Units after the buffer is full in a shifted character still convert once.
  EXPECT_EQ(Text(u"1", 1400).size(), 1400u);
  EXPECT_EQ(shift_, Shift::Figures);
}

TEST_F(Transmit, OtherWidthsSendNoText) {
  for (int bits : {6, 0, -5, 32}) {
    Configure(455, bits, false, false);
    EXPECT_EQ(Text(u"AB").size(), 0u) << bits << " bits";
  }
}

TEST_F(Transmit, LtrsIdleFramesAreWholeAfterTheFirst) {
  struct Case {
    int capacity;
    size_t samples;
  };
  const Case cases[] = {{16000, 12 * 1320}, {2640, 1320}, {2641, 2640},
                        {1000, 1000},       {1320, 1320}, {1, 1}};
  for (const Case& c : cases) {
    Configure(455, 5, false, false, false, true);
    const std::vector<int16_t> audio = Idle(c.capacity);
    ASSERT_EQ(audio.size(), c.samples) << "capacity " << c.capacity;
    if (c.samples % 1320 == 0) {
      std::vector<Span> spans;
      for (size_t f = 0; f < c.samples / 1320; ++f) {
        qztest::Append(spans, Frame(176, 264, {1, 1, 1, 1, 1}, false));
      }
      ExpectSpans(audio, spans, "idle frames in " + std::to_string(c.capacity));
    }
  }
  // Sixteen-bit framing: every data bit mark, no shift involved.
  Configure(3000, 16, true, false, false, true);
  ExpectSpans(Idle(499), Frame(27, 40, std::vector<int>(16, 1), true), "16-bit idle frame");
}

TEST_F(Transmit, LtrsIdleReturnsTheSenderToLetters) {
  for (int bits : {5, 8}) {
    Configure(455, bits, false, false, false, true);
    uint8_t codes[3];
    TextToBaudot(u'1', 0, false, shift_, codes);
    ASSERT_EQ(shift_, Shift::Figures);
    Idle(2000);
    EXPECT_EQ(shift_, bits == 5 ? Shift::Letters : Shift::Figures) << bits << " bits";
  }
}

TEST_F(Transmit, SteadyIdleToneFillsTheBufferAtTheLowTone) {
  for (bool polarity : {false, true}) {
    Configure(455, 5, polarity, false, true, false);
    ExpectSpans(Idle(5000), {{5000, kMarkLow}}, polarity ? "inverted" : "normal");
  }
}

TEST_F(Transmit, NoIdleSignalWritesNothing) {
  Configure(455, 5, false, false, false, false);
  EXPECT_TRUE(Idle(4000).empty());
}

TEST_F(Transmit, SettingsOutsideTheContractNeverHang) {
  struct Case {
    int baud;
    int bits;
  };
  const Case cases[] = {{0, 5},       {-455, 5}, {INT_MIN, 16},  {455, -1},
                        {455, -2},    {455, 0},  {455, INT_MAX}, {0, INT_MAX},
                        {INT_MAX, 5}, {1, 5},    {455, -7},      {3000, INT_MIN}};
  for (const Case& c : cases) {
    for (bool reverse : {false, true}) {
      Configure(c.baud, c.bits, false, reverse, false, true);
      const std::vector<int16_t> idle = Idle(16000);
      const std::vector<int16_t> word = Word(0x1234, 16000);
      // Bits of no length make empty frames; anything else fits the buffer.
      if (c.baud <= 0 || c.bits < -1) {
        EXPECT_TRUE(idle.empty()) << c.baud << "/" << c.bits;
        EXPECT_TRUE(word.empty()) << c.baud << "/" << c.bits;
      }
    }
  }
  // A start bit alone is what a width of -1 leaves of a frame.
  Configure(455, -1, false, false, false, true);
  EXPECT_EQ(Word(0).size(), 176u);
  EXPECT_EQ(Idle(1000).size(), 5u * 176u);
}

TEST_F(Transmit, WidePathAndIdleSignalsAllocateNothing) {
  std::vector<int16_t> block(16000);
  const std::u16string text = u"RY 1/2 \x00C9\x0416";
  for (int bits : {5, 7, 8, 16}) {
    for (bool steady : {false, true}) {
      Configure(375, bits, true, true, steady, !steady);
      const long before = qztest::g_allocations;
      int n = EncodeW(block.data(), 16000, text.data(), static_cast<int>(text.size()));
      n += IdleInto(block.data(), 16000);
      EXPECT_GT(n, 0);
      EXPECT_EQ(qztest::g_allocations, before) << bits << " bits";
    }
  }
}

TEST_F(Transmit, NarrowTextIsConvertedInTheCurrentLocale) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  Configure(1500, 16, false, false);
  struct Case {
    std::string text;
    std::vector<unsigned> codes;
  };
  const std::vector<Case> cases = {
      {"A", {0x41}},
      {"\xC3\xA9", {0xE9}},                     // two bytes, one unit
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},   // one character, two units
      {std::string("AB\0C", 4), {0x41, 0x42}},  // stops at a zero byte
      {"\xC3", {}},                             // unfinished sequence
      {"A\xFF", {}},                            // invalid byte: nothing at all
  };
  for (const Case& c : cases) {
    std::vector<Span> spans;
    for (unsigned code : c.codes) qztest::Append(spans, Frame(54, 80, Bits(code, 16), false));
    ExpectSpans(Narrow(c.text), spans,
                "narrow text of " + std::to_string(c.text.size()) + " bytes");
  }
}

TEST_F(Transmit, NarrowTextReadsNoMoreThanItsLength) {
  // A heap block of exactly one byte: the sanitizer build catches any read past it.
  const std::unique_ptr<char[]> one(new char[1]{'A'});
  int16_t buffer[2000];
  EXPECT_EQ(EncodeA(buffer, 2000, one.get(), 1), 1320);
  EXPECT_EQ(EncodeA(buffer, 2000, "AB", 1), 1320);
  EXPECT_EQ(EncodeA(buffer, 2000, "AB", 0), 0);
  EXPECT_EQ(EncodeA(buffer, 2000, nullptr, 5), 0);
}

TEST_F(Transmit, SamplesFollowThePhaseAddedSampleBySample) {
  // Frames of random 16-bit codes, then a steady tone, at every speed and
  // polarity, against the definition run one sample at a time: the sample
  // from the phase, then the tone's step added and 1.0 taken off once the
  // phase reaches 1.0. Both use the same sine, so they agree exactly.
  std::mt19937 rng(3);
  for (const Speed& sp : kSpeeds) {
    for (bool polarity : {false, true}) {
      Configure(sp.code, 16, polarity, false);
      double phase = tx_.Phase();
      std::vector<int16_t> audio;
      std::vector<Span> spans;
      for (int f = 0; f < 40; ++f) {
        const unsigned code = rng() & 0xFFFFu;
        const std::vector<int16_t> word = Word(code);
        audio.insert(audio.end(), word.begin(), word.end());
        qztest::Append(spans, Frame(sp.bit, sp.stop, Bits(code, 16), polarity));
      }
      const std::vector<int16_t> steady = Steady(5001);
      audio.insert(audio.end(), steady.begin(), steady.end());
      spans.push_back({5001, kMarkLow});

      std::vector<double> phases;
      for (const Span& span : spans) {
        const double step = span.hz / 8000.0;
        for (int k = 0; k < span.length; ++k) {
          phases.push_back(phase);
          phase += step;
          if (phase >= 1.0) phase -= 1.0;
        }
      }
      std::vector<int16_t> want(phases.size());
      SineSamples(phases.data(), static_cast<int>(phases.size()), want.data());
      const std::string what =
          "baud code " + std::to_string(sp.code) + (polarity ? ", inverted" : "");
      ASSERT_EQ(audio, want) << what;
      EXPECT_EQ(tx_.Phase(), phase) << what;
    }
  }
}

}  // namespace
