#include "module/rx/weak/weak_demod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "module/rx/receive_path.h"
#include "module/speed/speed.h"
#include "module/tx/transmitter.h"
#include "testing/test_signal.h"

namespace {

using weaktest::FrameWriter;
using weaktest::Keying;

// Characters as delivered: words keep their value, bytes are tagged.
constexpr unsigned kByteTag = 0x10000;
std::vector<unsigned> g_received;
void OnWord(void*, unsigned v) {
  g_received.push_back(v);
}
void OnByte(void*, unsigned v) {
  g_received.push_back(v | kByteTag);
}

// What a code word should arrive as under the delivery rule.
unsigned Expected(unsigned code, int bits) {
  code &= bits == 16 ? 0xFFFFu : (1u << bits) - 1u;
  if (bits == 16 && code != 0xFFFF) return code;
  return (code & 0xFF) | kByteTag;
}

std::vector<unsigned> ExpectedAll(const std::vector<unsigned>& codes, int bits) {
  std::vector<unsigned> want;
  for (unsigned c : codes) want.push_back(Expected(c, bits));
  return want;
}

int BitLength(int baudCode) {
  return qzspeed::FrameLengthsFor(baudCode).bit;
}

std::unique_ptr<CWeakRttyDemod> MakeDemod(const Keying& k) {
  auto demod = std::make_unique<CWeakRttyDemod>();
  demod->SetCallbacks(OnWord, OnByte, nullptr);
  demod->Reset();
  demod->SetReverse(k.reverse);
  demod->SetPolarity(k.polarity);
  demod->SetDataBits(k.dataBits);
  demod->SetBaud(k.baudCode);
  return demod;
}

// Feeds samples through a 147-entry history, as the receive path does.
void FeedRing(CWeakRttyDemod& demod, const std::vector<int16_t>& samples) {
  int16_t ring[CWeakRttyDemod::kRingLength] = {};
  int32_t pos = 0;
  for (int16_t s : samples) {
    ring[pos] = s;
    demod.ProcessSample(ring, pos);
    if (++pos == CWeakRttyDemod::kRingLength) pos = 0;
  }
}

std::vector<unsigned> Decode(const Keying& k, const std::vector<int16_t>& samples) {
  g_received.clear();
  auto demod = MakeDemod(k);
  FeedRing(*demod, samples);
  demod->Flush();
  return g_received;
}

// The frames as the module's transmitter sends them, between three bits of
// silence.
std::vector<int16_t> Transmit(const Keying& k, const std::vector<unsigned>& codes) {
  Transmitter tx;
  tx.SetReverse(k.reverse);
  tx.SetPolarity(k.polarity);
  tx.SetDataBits(k.dataBits);
  tx.SetBaud(k.baudCode);
  const std::size_t quiet = static_cast<std::size_t>(3 * BitLength(k.baudCode));
  std::vector<int16_t> out(quiet, 0);
  int16_t frame[4000];
  for (unsigned c : codes) {
    const int n = tx.TransmitCodeWord(c, frame, 4000);
    out.insert(out.end(), frame, frame + n);
  }
  out.insert(out.end(), quiet, 0);
  return out;
}

// The same from the test's own generator: idle mark, the frames, idle mark.
std::vector<double> Generate(const Keying& k, const std::vector<unsigned>& codes) {
  FrameWriter w(k);
  w.Bits(true, 3 * BitLength(k.baudCode));
  for (unsigned c : codes) w.Frame(c);
  w.Bits(true, 3 * BitLength(k.baudCode));
  return w.samples();
}

std::vector<unsigned> RandomCodes(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned> codes;
  for (int i = 0; i < count; ++i) codes.push_back(rng() & 0xFFFF);
  return codes;
}

// Edit distance between what was sent and what was received.
int Errors(const std::vector<unsigned>& want, const std::vector<unsigned>& got) {
  std::vector<int> row(got.size() + 1);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= want.size(); ++i) {
    int diag = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= got.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (want[i - 1] == got[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[got.size()];
}

class CleanRoundTrip : public ::testing::TestWithParam<std::tuple<int, int, bool, bool>> {};

TEST_P(CleanRoundTrip, EveryFrameOfTheTransmitterArrivesUnchanged) {
  Keying k;
  std::tie(k.baudCode, k.dataBits, k.polarity, k.reverse) = GetParam();
  // The extremes (all space, all mark, a single bit at either end, so bit
  // order and the 0xFFFF delivery rule show), then random values.
  std::vector<unsigned> codes = {0x0000, 0xFFFF, 0x0001, 0x8000u >> (16 - k.dataBits)};
  for (unsigned c : RandomCodes(24, 7)) codes.push_back(c);
  EXPECT_EQ(Decode(k, Transmit(k, codes)), ExpectedAll(codes, k.dataBits));
}

INSTANTIATE_TEST_SUITE_P(AllSpeedsAndFramings, CleanRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(qzspeed::kBaudCodes),
                                            ::testing::Values(5, 7, 8, 16), ::testing::Bool(),
                                            ::testing::Bool()));

// Transmitters that differ from the module's own.
TEST(WeakDemod, FollowsOtherTransmitters) {
  struct Case {
    const char* what;
    int baudCode;
    double offsetHz;
    bool fractional;    // bits of 80000 / code samples on average, not whole samples
    double pauseShare;  // share of frames that follow a pause of up to 3 bits
    double snrDb;
  } cases[] = {
      {"tuned 10 Hz low", 455, -10.0, false, 0.0, 3.0},
      {"tuned 10 Hz high", 455, 10.0, false, 0.0, 3.0},
      {"37.5 baud, 10 Hz high", 375, 10.0, false, 0.0, 3.0},
      {"300 baud, 10 Hz low", 3000, -10.0, false, 0.0, 10.0},
      {"fractional bits at 45 baud", 450, 0.0, true, 0.0, -4.0},
      {"fractional bits at 56.9 baud", 569, 0.0, true, 0.0, -4.0},
      {"pauses between frames", 455, 0.0, false, 0.3, 0.0},
  };
  for (const Case& c : cases) {
    Keying k;
    k.baudCode = c.baudCode;
    k.offsetHz = c.offsetHz;
    k.fractional = c.fractional;
    FrameWriter w(k);
    const int bit = BitLength(k.baudCode);
    w.Bits(true, 3 * bit);
    std::mt19937 rng(3);
    const auto codes = RandomCodes(60, 5);
    for (unsigned code : codes) {
      if (static_cast<double>(rng() % 1000) < 1000.0 * c.pauseShare) {
        w.Bits(true, 1 + static_cast<int>(rng() % static_cast<unsigned>(3 * bit)));
      }
      w.Frame(code);
    }
    w.Bits(true, 3 * bit);
    const auto samples = weaktest::AddNoise(w.samples(), k.amplitude, c.snrDb, 5);
    EXPECT_EQ(Decode(k, samples), ExpectedAll(codes, 5)) << c.what;
  }
}

TEST(WeakDemod, OneFadedToneStillDecodes) {
  // The mark tone 30 dB down, steadily or swinging there and back once a
  // second, at +3 dB: comparing the two envelopes directly loses about a
  // third of the characters here.
  struct Case {
    double markGain, fadePeriodSeconds;
  } cases[] = {{0.03, 0.0}, {0.03, 1.0}, {1.0 / 0.03, 0.0}};
  for (const Case& c : cases) {
    Keying k;
    k.markGain = c.markGain;
    if (c.markGain > 1.0) {  // the space tone faded instead
      k.markGain = 1.0;
      k.spaceGain = 0.03;
    }
    k.markFadePeriod = 8000.0 * c.fadePeriodSeconds;
    const auto codes = RandomCodes(300, 11);
    const auto samples = weaktest::AddNoise(Generate(k, codes), k.amplitude, 3.0, 13);
    EXPECT_LE(Errors(ExpectedAll(codes, 5), Decode(k, samples)), 3)
        << c.markGain << " " << c.fadePeriodSeconds;
  }
}

TEST(WeakDemod, NoisyFixtureStaysUnderErrorBound) {
  // 45.45 baud, five bits, back to back, 1500 characters. An ideal
  // non-coherent receiver that is told the frame timing loses about 0.4% at
  // -7 dB in 3 kHz and 3% at -8.5 dB. Carrying the phase from bit to bit
  // does better: over ten noise seeds at most 3 and 20 here, and this seed
  // loses 2 and 14. A transmitter whose phase jumps at every tone change
  // gets the non-coherent decision (this seed: 13, as without the phase).
  struct Case {
    double snrDb;
    bool phaseJumps;
    int bound;
  } cases[] = {{-7.0, false, 6}, {-8.5, false, 25}, {-7.0, true, 16}};
  for (const Case& c : cases) {
    Keying k;
    k.phaseJumps = c.phaseJumps;
    const auto codes = RandomCodes(1500, 21);
    const auto samples = weaktest::AddNoise(Generate(k, codes), k.amplitude, c.snrDb, 42);
    EXPECT_LE(Errors(ExpectedAll(codes, 5), Decode(k, samples)), c.bound)
        << c.snrDb << " dB, phase jumps " << c.phaseJumps;
  }
}

TEST(WeakDemod, RunOfFramesBridgesADrownedStartBit) {
  // In a steady run, the start bit of one frame carries the mark tone a
  // little more strongly than the space tone, and its first data bit is mark:
  // no start qualifies there, yet the frame is taken where the run puts it.
  Keying k;
  auto codes = RandomCodes(30, 17);
  codes[20] |= 1;
  std::vector<double> signal = Generate(k, codes);
  const int bit = BitLength(k.baudCode);
  const std::size_t first = static_cast<std::size_t>(3 * bit) + 20 * (6 * 176 + 264);
  for (std::size_t i = first; i < first + static_cast<std::size_t>(bit); ++i) {
    const double t = static_cast<double>(i) / 8000.0;
    signal[i] += 1.1 * k.amplitude * std::sin(2.0 * std::numbers::pi * 2125.0 * t);
  }
  const auto samples = weaktest::AddNoise(signal, k.amplitude, 10.0, 3);
  EXPECT_EQ(Decode(k, samples), ExpectedAll(codes, 5));
}

TEST(WeakDemod, NoCharactersWithoutKeying) {
  struct Case {
    bool polarity;
    double hz;  // 0: silence
  } cases[] = {{false, 0.0}, {true, 0.0}, {false, 2125.0}, {true, 2295.0}, {false, 2295.0}};
  for (const Case& c : cases) {
    Keying k;
    k.polarity = c.polarity;
    std::vector<int16_t> samples(40000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double t = static_cast<double>(i) / 8000.0;
      samples[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * std::numbers::pi * c.hz * t));
    }
    EXPECT_TRUE(Decode(k, samples).empty()) << c.polarity << " " << c.hz;
  }
}

TEST(WeakDemod, SquelchHoldsBackNoiseAndOpensForASignal) {
  // Ten seconds of noise, then frames at -5 dB in 3 kHz with the noise going
  // on. Without the squelch the noise alone makes five or six characters a
  // second.
  Keying k;
  const auto codes = RandomCodes(60, 5);
  std::vector<double> clean(80000, 0.0);
  const std::vector<double> frames = Generate(k, codes);
  clean.insert(clean.end(), frames.begin(), frames.end());
  const auto samples = weaktest::AddNoise(clean, k.amplitude, -5.0, 7);
  const std::vector<int16_t> noise(samples.begin(), samples.begin() + 80000);
  auto run = [&](bool squelch, const std::vector<int16_t>& input) {
    g_received.clear();
    auto demod = MakeDemod(k);
    demod->SetSquelch(squelch);
    FeedRing(*demod, input);
    demod->Flush();
    return demod->SignalPresent();
  };
  EXPECT_FALSE(run(true, noise));
  EXPECT_TRUE(g_received.empty()) << g_received.size();
  EXPECT_FALSE(run(false, noise));
  EXPECT_GT(g_received.size(), 30u);
  // At most the first frame is lost while the squelch opens.
  EXPECT_TRUE(run(true, samples));
  EXPECT_LE(Errors(ExpectedAll(codes, 5), g_received), 1);
}

TEST(WeakDemod, FollowsAMistunedSignal) {
  // Half a second of idle, then 150 frames at -3 dB in 3 kHz, the tones off
  // by up to 100 Hz: without following them, 40 Hz off loses the signal. The
  // idle is a steady mark, or LTRS frames as the bench sends: at +100 Hz a
  // steady tone could be either tone of a pair within reach, and the
  // filters wait for the keying (the first frames go while they move).
  const auto codes = RandomCodes(150, 8);
  struct Case {
    double offsetHz;
    bool ltrsIdle;
    int errors;
  } cases[] = {
      {-100.0, false, 0}, {-50.0, false, 0}, {35.0, false, 0}, {100.0, false, 3}, {100.0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offsetHz << " Hz, LTRS idle " << c.ltrsIdle);
    Keying k;
    k.offsetHz = c.offsetHz;
    FrameWriter w(k);
    if (c.ltrsIdle) {
      for (int i = 0; i < 3; ++i) w.Frame(31);
    } else {
      w.Bits(true, 4000);
    }
    for (unsigned code : codes) w.Frame(code);
    w.Bits(true, 3 * BitLength(k.baudCode));
    const auto samples = weaktest::AddNoise(w.samples(), k.amplitude, -3.0, 11);
    g_received.clear();
    auto demod = MakeDemod(k);
    FeedRing(*demod, samples);
    demod->Flush();
    // LTRS frames of the idle may arrive before the text.
    const auto text = std::find_if(g_received.begin(), g_received.end(),
                                   [](unsigned v) { return v != Expected(31, 5); });
    EXPECT_LE(Errors(ExpectedAll(codes, 5), std::vector<unsigned>(text, g_received.end())),
              c.errors);
    EXPECT_NEAR(demod->TuningOffset(), c.offsetHz, 2.5);
  }
}

// Block sizes to feed with, taken in turn: single samples, a few, blocks
// larger than the decoder's and the receive path's pieces, and a mixture
// that crosses those pieces' edges at odd places.
const std::vector<std::vector<int32_t>> kSchedules = {
    {1}, {7}, {8000}, {1, 255, 256, 257, 3, 1023, 1025, 8000, 2}};

// Feeds samples[from, to) in blocks of the schedule's sizes.
template <typename FeedFn>
void FeedInBlocks(const std::vector<int16_t>& samples, std::size_t from, std::size_t to,
                  const std::vector<int32_t>& schedule, FeedFn feed) {
  for (std::size_t i = 0; from < to; ++i) {
    const auto n =
        std::min<std::size_t>(static_cast<std::size_t>(schedule[i % schedule.size()]), to - from);
    feed(samples.data() + from, static_cast<int32_t>(n));
    from += n;
  }
}

TEST(WeakDemod, FeedingInBlocksMatchesSampleBySample) {
  struct Case {
    const char* what;
    Keying k;
    double snrDb;  // 1000: clean, only rounded
  } cases[] = {
      {"clean 45.45 baud, 5 bits", {}, 1000.0},
      {"-7 dB 45.45 baud, 5 bits", {}, -7.0},
      {"0 dB 37.5 baud, 16 bits, reversed", {375, 16, false, true}, 0.0},
      {"3 dB 300 baud, 8 bits, polarity", {3000, 8, true}, 3.0},
      // The filters are retuned on the way.
      {"-3 dB 45.45 baud, 5 bits, 60 Hz off", {455, 5, false, false, 60.0}, -3.0},
  };
  for (const Case& c : cases) {
    const auto codes = RandomCodes(120, 31);
    const std::vector<double> clean = Generate(c.k, codes);
    const auto samples = weaktest::AddNoise(clean, c.k.amplitude, c.snrDb, 8);
    auto reference = MakeDemod(c.k);
    g_received.clear();
    for (int16_t x : samples) reference->Process(x);
    reference->Flush();
    const std::vector<unsigned> want = g_received;
    ASSERT_GE(want.size(), codes.size() / 2) << c.what;
    EXPECT_NEAR(reference->TuningOffset(), c.k.offsetHz, 2.5) << c.what;

    for (const auto& schedule : kSchedules) {
      const std::string where =
          std::string(c.what) + ", first block " + std::to_string(schedule[0]);
      // All in blocks; then blocks up to a split and sample by sample after
      // it, which shows the state the blocks leave.
      for (std::size_t split : {samples.size(), samples.size() / 2 + 13}) {
        auto demod = MakeDemod(c.k);
        g_received.clear();
        FeedInBlocks(samples, 0, split, schedule,
                     [&](const int16_t* x, int32_t n) { demod->Feed(x, n); });
        for (std::size_t i = split; i < samples.size(); ++i) demod->Process(samples[i]);
        demod->Flush();
        EXPECT_EQ(g_received, want) << where << ", split at " << split;
      }

      // Through the receive path, gain included: the same characters and the
      // same history as one ProcessSample per gained sample. The history may
      // come from the engine, whose index can lie beyond the decoder's ring.
      const struct { int32_t gainDb, index; } paths[] = {{0, 0}, {7, 150}, {-7, 40}};
      for (const auto& path : paths) {
        const int32_t gainDb = path.gainDb;
        const int shift = GainShift(gainDb);
        auto one = MakeDemod(c.k);
        g_received.clear();
        SampleHistory oneHistory;
        oneHistory.index = path.index;
        for (int16_t x : samples) {
          oneHistory.ring[static_cast<std::size_t>(oneHistory.index)] = ApplyGain(x, gainDb, shift);
          one->ProcessSample(oneHistory.ring.data(), oneHistory.index);
          if (++oneHistory.index >= CWeakRttyDemod::kRingLength) oneHistory.index = 0;
        }
        one->Flush();
        const std::vector<unsigned> gained = g_received;

        auto demod = MakeDemod(c.k);
        g_received.clear();
        SampleHistory history;
        history.index = path.index;
        FeedInBlocks(samples, 0, samples.size(), schedule, [&](const int16_t* x, int32_t n) {
          FeedSamples(history, *demod, x, n, gainDb);
        });
        demod->Flush();
        EXPECT_EQ(g_received, gained) << where << ", gain " << gainDb;
        EXPECT_EQ(history.index, oneHistory.index) << where << ", gain " << gainDb;
        EXPECT_EQ(history.ring, oneHistory.ring) << where << ", gain " << gainDb;
      }
    }
  }
}

TEST(WeakDemod, OutOfRangeSettingsKeepThePreviousOnes) {
  Keying k;
  k.baudCode = 500;
  k.dataBits = 7;
  const auto codes = RandomCodes(20, 9);
  const auto samples = Transmit(k, codes);
  g_received.clear();
  auto demod = MakeDemod(k);
  for (int code : {0, -455, 100, 20000, 2147363648, 2147403649, INT_MAX, INT_MIN}) {
    demod->SetBaud(code);
  }
  for (int bits : {0, -1, 17, 32}) demod->SetDataBits(bits);
  FeedRing(*demod, samples);
  demod->Flush();
  EXPECT_EQ(g_received, ExpectedAll(codes, 7));
  EXPECT_EQ(demod->bitLength(), 160);
}

TEST(WeakDemod, ResetKeepsWhatWasDeliveredAndWhatFollows) {
  Keying k;
  const std::vector<unsigned> codes = {3, 25, 7, 12, 30, 1};
  const auto samples = Transmit(k, codes);
  g_received.clear();
  auto demod = MakeDemod(k);
  // Reset in the middle of the fourth frame: that frame may be lost, the
  // others arrive.
  const std::size_t cut = 3 * 176 + 3 * 1320 + 660;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i == cut) demod->Reset();
    demod->Process(samples[i]);
  }
  demod->Flush();
  ASSERT_GE(g_received.size(), 5u);
  const std::vector<unsigned> head(g_received.begin(), g_received.begin() + 3);
  const std::vector<unsigned> tail(g_received.end() - 2, g_received.end());
  EXPECT_EQ(head, ExpectedAll({3, 25, 7}, 5));
  EXPECT_EQ(tail, ExpectedAll({30, 1}, 5));
}

}  // namespace
