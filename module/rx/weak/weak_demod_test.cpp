#include "module/rx/weak/weak_demod.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "module/rx/weak/test_signal.h"

namespace {

using weaktest::FrameWriter;
using weaktest::Keying;

// Characters as delivered: words keep their value, bytes are tagged.
constexpr unsigned kByteTag = 0x10000;
std::vector<unsigned> g_received;
void OnWord(unsigned v) {
  g_received.push_back(v);
}
void OnByte(unsigned v) {
  g_received.push_back(v | kByteTag);
}

// What a code word should arrive as under the delivery rule.
unsigned Expected(unsigned code, int bits) {
  const unsigned mask = bits == 16 ? 0xFFFFu : (1u << bits) - 1u;
  code &= mask;
  if (bits == 16 && code != 0xFFFF) return code;
  return (code & 0xFF) | kByteTag;
}

std::unique_ptr<CWeakRttyDemod> MakeDemod(const Keying& k) {
  auto demod = std::make_unique<CWeakRttyDemod>();
  demod->SetCallbacks(OnWord, OnByte);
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

// Idle mark, the frames, then idle mark long enough to flush the last one.
std::vector<double> Transmission(const Keying& k, const std::vector<unsigned>& codes) {
  FrameWriter w(k);
  const int bit = (80000 + k.baudCode - 1) / k.baudCode;
  w.Bits(true, 3 * bit);
  for (unsigned c : codes) w.Frame(c);
  w.Bits(true, 3 * bit);
  return w.samples();
}

std::vector<unsigned> RandomCodes(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned> codes;
  for (int i = 0; i < count; ++i) codes.push_back(rng() & 0xFFFF);
  return codes;
}

std::vector<unsigned> Decode(const Keying& k, const std::vector<int16_t>& samples) {
  g_received.clear();
  auto demod = MakeDemod(k);
  FeedRing(*demod, samples);
  demod->Flush();
  return g_received;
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

std::vector<unsigned> ExpectedAll(const std::vector<unsigned>& codes, int bits) {
  std::vector<unsigned> want;
  for (unsigned c : codes) want.push_back(Expected(c, bits));
  return want;
}

class CleanRoundTrip : public ::testing::TestWithParam<std::tuple<int, int, bool, bool>> {};

TEST_P(CleanRoundTrip, EveryFrameArrivesUnchanged) {
  Keying k;
  std::tie(k.baudCode, k.dataBits, k.polarity, k.reverse) = GetParam();
  // Random values plus the extremes: all space, all mark, and single bits at
  // both ends, so bit order and the 0xFFFF delivery rule are exercised.
  std::vector<unsigned> codes = {0x0000, 0xFFFF, 0x0001, 0x8000u >> (16 - k.dataBits)};
  for (unsigned c : RandomCodes(24, 7)) codes.push_back(c);
  const auto samples = weaktest::AddNoise(Transmission(k, codes), k.amplitude, INFINITY, 1);
  EXPECT_EQ(Decode(k, samples), ExpectedAll(codes, k.dataBits));
}

INSTANTIATE_TEST_SUITE_P(
    AllSpeedsAndFramings, CleanRoundTrip,
    ::testing::Combine(::testing::Values(375, 450, 455, 500, 569, 742, 1500, 3000),
                       ::testing::Values(5, 7, 8, 16), ::testing::Bool(), ::testing::Bool()));

TEST(WeakDemod, ToleratesTuningError) {
  for (int baud : {375, 455, 3000}) {
    for (double offset : {-10.0, 10.0}) {
      Keying k;
      k.baudCode = baud;
      k.offsetHz = offset;
      const auto codes = RandomCodes(40, 3);
      const auto samples = weaktest::AddNoise(Transmission(k, codes), k.amplitude, 10.0, 5);
      EXPECT_EQ(Decode(k, samples), ExpectedAll(codes, 5)) << baud << " baud, " << offset << " Hz";
    }
  }
}

TEST(WeakDemod, OneFadedToneStillDecodes) {
  // One tone 20 dB down, in noise that makes it useless on its own: comparing
  // the two tone envelopes directly would read most of its bits wrongly.
  for (bool fadeMark : {true, false}) {
    Keying k;
    (fadeMark ? k.markGain : k.spaceGain) = 0.1;
    const auto codes = RandomCodes(200, 11);
    const auto samples = weaktest::AddNoise(Transmission(k, codes), k.amplitude, 0.0, 13);
    const auto got = Decode(k, samples);
    EXPECT_LE(Errors(ExpectedAll(codes, 5), got), 4) << (fadeMark ? "mark" : "space") << " faded";
  }
}

TEST(WeakDemod, NoisyFixtureStaysUnderErrorBound) {
  // 45.45 baud, five bits, -6 dB in 3 kHz: an ideal non-coherent receiver
  // loses well under 1% of characters here.
  Keying k;
  const auto codes = RandomCodes(400, 21);
  const auto samples = weaktest::AddNoise(Transmission(k, codes), k.amplitude, -6.0, 42);
  EXPECT_LE(Errors(ExpectedAll(codes, 5), Decode(k, samples)), 4);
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
      samples[i] = static_cast<int16_t>(
          8000.0 * std::sin(2.0 * std::numbers::pi * c.hz * static_cast<double>(i) / 8000.0));
    }
    EXPECT_TRUE(Decode(k, samples).empty()) << c.polarity << " " << c.hz;
  }
}

TEST(WeakDemod, OutOfRangeSettingsKeepThePreviousOnes) {
  Keying k;
  k.baudCode = 500;
  k.dataBits = 7;
  const auto codes = RandomCodes(20, 9);
  const auto samples = weaktest::AddNoise(Transmission(k, codes), k.amplitude, INFINITY, 1);
  g_received.clear();
  auto demod = MakeDemod(k);
  for (int code : {0, -455, 100, 20000}) demod->SetBaud(code);
  for (int bits : {0, -1, 17, 32}) demod->SetDataBits(bits);
  FeedRing(*demod, samples);
  demod->Flush();
  EXPECT_EQ(g_received, ExpectedAll(codes, 7));
  EXPECT_EQ(demod->bitLength(), 160);
}

TEST(WeakDemod, ResetDropsUndeliveredFramesOnly) {
  Keying k;
  const std::vector<unsigned> codes = {3, 25, 7, 12, 30, 1};
  const auto samples = weaktest::AddNoise(Transmission(k, codes), k.amplitude, INFINITY, 1);
  g_received.clear();
  auto demod = MakeDemod(k);
  // Reset in the middle of the fourth frame: what was delivered stays, the
  // frames still waiting for confirmation may be lost, and the frames after
  // the reset arrive.
  const std::size_t cut = 3 * 176 + 3 * 1320 + 660;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i == cut) demod->Reset();
    demod->Process(samples[i]);
  }
  demod->Flush();
  ASSERT_GE(g_received.size(), 3u);
  EXPECT_EQ(g_received.front(), Expected(3, 5));
  EXPECT_EQ(g_received[g_received.size() - 2], Expected(30, 5));
  EXPECT_EQ(g_received.back(), Expected(1, 5));
}

}  // namespace
