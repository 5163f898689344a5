// The harness's own parts: a wrong edit distance, noise level or file header
// would make every number it reports wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bench/accuracy/awgn.h"
#include "bench/accuracy/edit_distance.h"
#include "bench/accuracy/freq_shift.h"
#include "bench/accuracy/in_process.h"
#include "bench/accuracy/report.h"
#include "bench/accuracy/wav_out.h"

namespace {

TEST(EditDistance, CountsInsertionsDeletionsAndSubstitutions) {
  struct Case {
    std::u16string a, b;
    std::size_t distance;
  } cases[] = {
      {u"", u"", 0},
      {u"CQ", u"", 2},
      {u"", u"CQ", 2},
      {u"CQ TEST", u"CQ TEST", 0},
      {u"CQ TEST", u"CQ TST", 1},
      {u"CQ TEST", u"CQ TEAST", 1},
      {u"CQ TEST", u"CQ TOST", 1},
      {u"599", u"959", 2},
      {u"QZ1ABC", u"ABC", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << std::string(c.a.begin(), c.a.end());
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance);
  }
}

TEST(Awgn, NoisePowerIn3kHzMatchesTheSnr) {
  // A full-scale-like sine of amplitude 3000: power 4.5e6. At 0 dB the noise
  // power in 3 kHz equals it, so the total noise power is 4/3 of it.
  std::vector<int16_t> clean(400000);
  for (std::size_t i = 0; i < clean.size(); ++i) {
    clean[i] = static_cast<int16_t>(std::lround(
        3000.0 * std::sin(2.0 * std::numbers::pi * 2125.0 * static_cast<double>(i) / 8000.0)));
  }
  for (double snr : {10.0, 0.0, -10.0}) {
    const std::vector<int16_t> noisy = AddNoise(clean, snr, 7);
    double noise = 0.0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
      const double d = noisy[i] - clean[i];
      noise += d * d;
    }
    noise /= static_cast<double>(clean.size());
    const double want = MeanPower(clean) / std::pow(10.0, snr / 10.0) * 4.0 / 3.0;
    EXPECT_NEAR(noise / want, 1.0, 0.02) << snr;
  }
}

TEST(Awgn, SeedsGiveRepeatableAndDistinctNoise) {
  const std::vector<int16_t> quiet(1000, 0);
  std::vector<int16_t> tone(1000, 1000);
  EXPECT_EQ(AddNoise(tone, 0.0, 1), AddNoise(tone, 0.0, 1));
  EXPECT_NE(AddNoise(tone, 0.0, 1), AddNoise(tone, 0.0, 2));
  EXPECT_EQ(AddNoise(quiet, 0.0, 1), quiet);  // no signal, no noise to scale
}

TEST(WavBytes, WritesTheBenchLayout) {
  const std::vector<uint8_t> b = WavBytes({1, -2, 0x1234});
  ASSERT_EQ(b.size(), 46u + 6u);
  auto u32 = [&](std::size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
  };
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(b[at] | b[at + 1] << 8); };
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(16), 18u);
  EXPECT_EQ(u16(20), 1u);      // PCM
  EXPECT_EQ(u16(22), 1u);      // mono
  EXPECT_EQ(u32(24), 8000u);   // samples per second
  EXPECT_EQ(u32(28), 16000u);  // bytes per second
  EXPECT_EQ(u16(32), 2u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(u16(36), 0u);
  EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 42), "data");
  EXPECT_EQ(u32(42), 6u);
  EXPECT_EQ(u16(46), 1u);
  EXPECT_EQ(u16(48), 0xFFFEu);
  EXPECT_EQ(u16(50), 0x1234u);
}

TEST(SnrAtCer, InterpolatesTheCrossingInLogCer) {
  auto curve = [](std::vector<std::size_t> errors) {
    CerCurve c{"x", "45.45", {}};
    double snr = 2.0;
    for (std::size_t e : errors) c.points.push_back({snr--, e, 1000});
    return c;
  };
  // 0.1% at 0 dB, 10% at -1 dB: 1% lies halfway in log CER.
  EXPECT_NEAR(*SnrAtCer(curve({0, 0, 1, 100}), 0.01), -0.5, 1e-9);
  EXPECT_EQ(*SnrAtCer(curve({0, 1, 2, 5}), 0.01), -INFINITY);  // never reaches 1%
  EXPECT_EQ(*SnrAtCer(curve({20, 30, 40}), 0.01), INFINITY);   // above 1% at the top
  EXPECT_EQ(SnrText(-INFINITY, -10, 10), "below -10 dB");
  EXPECT_FALSE(SnrAtCer(CerCurve{}, 0.01));
}

TEST(MarkdownTable, LabelsWholeAndHalfDecibelRows) {
  const CerCurve c{"weak", "45.45", {{-5.0, 0, 1000}, {-5.5, 1, 1000}, {-6.0, 100, 1000}}};
  const std::string table = MarkdownTable({c});
  EXPECT_NE(table.find("| -5 | 0 |\n| -5.5 | 0.100 |\n| -6 | 10.0 |\n"), std::string::npos)
      << table;
  EXPECT_NE(table.find("| **SNR at 1% CER** | **-5.8 dB** |"), std::string::npos) << table;
}

TEST(TuningTable, GivesTheLossAgainstZeroOffsetPerReceiver) {
  // 0.1% CER down to +2 dB, 10% from 0 dB: 1% at +1 dB, halfway in log CER,
  // then moved by `at` dB.
  auto curve = [](const char* decoder, double at) {
    CerCurve c{decoder, "", {}};
    for (double snr = 4.0; snr >= -4.0; snr -= 2.0) {
      c.points.push_back({snr + at, snr > 0 ? std::size_t{1} : std::size_t{100}, 1000});
    }
    return c;
  };
  CerCurve deaf{"b", "", {{4, 500, 1000}, {2, 600, 1000}}};  // above 1% everywhere
  const std::vector<TuningRun> runs = {{-10, {curve("a", 2.0), deaf}},
                                       {0, {curve("a", 0.0), curve("b", -1.0)}},
                                       {10, {curve("a", -0.5), curve("b", 1.0)}}};
  const std::string table = TuningTable(runs);
  EXPECT_NE(table.find("| offset | a | b |"), std::string::npos) << table;
  EXPECT_NE(table.find("| -10 Hz | +3.0 dB (+2.0) | above +4 dB |"), std::string::npos) << table;
  EXPECT_NE(table.find("| 0 Hz | +1.0 dB | +0.0 dB |"), std::string::npos) << table;
  EXPECT_NE(table.find("| +10 Hz | +0.5 dB (-0.5) | +2.0 dB (+2.0) |"), std::string::npos) << table;
}

TEST(InProcess, EveryReceiverReadsTheCleanTransmission) {
  const std::u16string text = u"CQ TEST DE QZ1ABC 599-001 K";
  const std::vector<int16_t> clean = EncodeTransmission(text, 455, 0.08);
  for (Decoder d : {Decoder::Engine, Decoder::Weak, Decoder::Ideal}) {
    EXPECT_EQ(CodesToText(DecodeCodes(d, 455, clean), true), text) << static_cast<int>(d);
  }
}

TEST(ShiftFrequency, MovesAToneByTheOffsetAndKeepsItsPowerAndPhase) {
  // A tone at f comes out as the tone at f + offset with the same amplitude
  // and starting phase: anything left after subtracting that tone (an image,
  // a wrong delay, a wrong gain) counts as error. The ends, where the
  // transformer runs off the signal, are left out.
  constexpr double kAmplitude = 3000.0, kPhase = 0.7;
  auto tone = [&](double hz, std::size_t n) {
    return kAmplitude *
           std::cos(2.0 * std::numbers::pi * hz * static_cast<double>(n) / 8000.0 + kPhase);
  };
  struct Case {
    double hz, offset;
  } cases[] = {{2125.0, 10.0}, {2125.0, -10.0}, {2295.0, 10.0}, {2295.0, -10.0}, {1000.0, 250.0}};
  for (const Case& c : cases) {
    std::vector<int16_t> in(16000);
    for (std::size_t n = 0; n < in.size(); ++n)
      in[n] = static_cast<int16_t>(std::lround(tone(c.hz, n)));
    const std::vector<int16_t> out = ShiftFrequency(in, c.offset);
    ASSERT_EQ(out.size(), in.size());
    double power = 0.0, error = 0.0;
    for (std::size_t n = 1000; n < in.size() - 1000; ++n) {
      power += static_cast<double>(out[n]) * out[n];
      const double d = out[n] - tone(c.hz + c.offset, n);
      error += d * d;
    }
    const double count = static_cast<double>(in.size() - 2000);
    EXPECT_NEAR(10.0 * std::log10(power / count / (kAmplitude * kAmplitude / 2.0)), 0.0, 0.01)
        << c.hz << " " << c.offset;
    EXPECT_LT(error / power, 1e-5) << c.hz << " " << c.offset;
  }
}

}  // namespace
