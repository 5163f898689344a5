#include "module/rx/weak/tone_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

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

TEST(TonePairFilter, GivesTheEnvelopesOfTwoSingleFilters) {
  // Loud noise through both: the fixed-point pair stays within a small share
  // of a full-window tone of the floating-point filters, at every sample.
  struct Case {
    int low, high, length;
  } cases[] = {{2125, 2295, 176}, {2125, 2295, 27}, {2125, 2295, 214}};
  for (const Case& c : cases) {
    TonePairFilter pair;
    ToneMatchedFilter low, high;
    ASSERT_TRUE(pair.Configure(c.low, c.high, c.length));
    ASSERT_TRUE(low.Configure(c.low, c.length));
    ASSERT_TRUE(high.Configure(c.high, c.length));
    std::mt19937 rng(4);
    double worst = 0.0;
    for (int i = 0; i < 20000; ++i) {
      const auto x = static_cast<int16_t>(static_cast<int>(rng() % 65536) - 32768);
      const TonePairFilter::Envelopes e = pair.Push(x);
      const double dLow = std::fabs(static_cast<double>(e.low) - low.Push(x));
      const double dHigh = std::fabs(static_cast<double>(e.high) - high.Push(x));
      worst = std::max({worst, dLow, dHigh});
    }
    EXPECT_LT(worst, 1e-4 * 32768.0 * c.length / 2.0) << c.length;
  }
}

TEST(TonePairFilter, ReturnsExactlyToZeroAfterLongInput) {
  TonePairFilter f;
  ASSERT_TRUE(f.Configure(2125, 2295, 176));
  std::mt19937 rng(1);
  for (int i = 0; i < 1000000; ++i)
    f.Push(static_cast<int16_t>(static_cast<int>(rng() % 65536) - 32768));
  TonePairFilter::Envelopes e{1.0f, 1.0f};
  for (int i = 0; i < 176; ++i) e = f.Push(0);
  EXPECT_EQ(e.low, 0.0f);
  EXPECT_EQ(e.high, 0.0f);
}

TEST(TonePairFilter, BlocksGiveExactlyThePushResults) {
  // Full-scale random input over several oscillator periods, at an odd and
  // an even window length, in blocks of 1, 7 and 333 samples, with every
  // kernel the processor runs: every envelope and the state left behind (the
  // samples after the blocks) as from Push.
  std::mt19937 rng(4);
  std::vector<int16_t> x(6000);
  for (int16_t& v : x) v = static_cast<int16_t>(static_cast<int>(rng() % 65536) - 32768);
  using Kernel = TonePairFilter::Kernel;
  for (int length : {175, 176}) {
    for (Kernel kernel : {Kernel::kSingle, Kernel::kAvx2}) {
      if (!TonePairFilter::Runs(kernel)) continue;
      for (std::size_t block : {1u, 7u, 333u}) {
        TonePairFilter one, blocks;
        ASSERT_TRUE(one.Configure(2125, 2295, length));
        ASSERT_TRUE(blocks.Configure(2125, 2295, length));
        blocks.SetKernel(kernel);
        std::vector<float> low(x.size()), high(x.size());
        const std::size_t split = x.size() - 500;
        for (std::size_t i = 0; i < split; i += block) {
          const std::size_t n = std::min(block, split - i);
          blocks.PushBlock(x.data() + i, n, low.data() + i, high.data() + i);
        }
        for (std::size_t i = 0; i < x.size(); ++i) {
          const TonePairFilter::Envelopes want = one.Push(x[i]);
          const TonePairFilter::Envelopes got =
              i < split ? TonePairFilter::Envelopes{low[i], high[i]} : blocks.Push(x[i]);
          ASSERT_EQ(got.low, want.low)
              << length << " " << block << " at " << i << " kernel " << static_cast<int>(kernel);
          ASSERT_EQ(got.high, want.high)
              << length << " " << block << " at " << i << " kernel " << static_cast<int>(kernel);
        }
      }
    }
  }
}

TEST(TonePairFilter, WindowsOfAContinuousToneFollowItsPhase) {
  // Two windows of one continuous tone, `length` samples apart: the later
  // sum is the earlier one turned by 2 pi f length / 8000, and each has the
  // size of the moving sum at its last sample. Odd and even lengths, the
  // ring wrapping inside the second window. The tone's image at twice its
  // frequency, which a window of whole cycles would cancel, leaves 1% of the
  // sum at 176 samples and 6% at 27.
  constexpr std::size_t kRing = 1024;
  for (const auto& [length, share] : {std::pair{176, 0.02}, std::pair{27, 0.1}}) {
    for (int hz : {2125, 2295}) {
      TonePairFilter f;
      ASSERT_TRUE(f.Configure(2125, 2295, length));
      std::vector<int16_t> ring(kRing);
      const std::size_t first = kRing - static_cast<std::size_t>(length) - 5;
      float envelope = 0.0f;
      for (std::size_t n = 0; n < first + 2 * static_cast<std::size_t>(length); ++n) {
        const auto x = static_cast<int16_t>(std::lround(Tone(hz, static_cast<int>(n)) * 8.0));
        ring[n % kRing] = x;
        const TonePairFilter::Envelopes e = f.Push(x);
        if (n == first + static_cast<std::size_t>(length) - 1)
          envelope = hz == 2125 ? e.low : e.high;
      }
      auto sum = [&](std::size_t at) {
        const TonePairFilter::Sums s = f.Window(ring.data(), kRing, at);
        return hz == 2125 ? std::complex<double>(s.lowRe, s.lowIm)
                          : std::complex<double>(s.highRe, s.highIm);
      };
      const std::complex<double> a = sum(first), b = sum(first + static_cast<std::size_t>(length));
      const std::complex<double> turn =
          std::polar(1.0, 2.0 * std::numbers::pi * hz * length / 8000.0);
      EXPECT_LT(std::abs(b - a * turn), share * std::abs(a)) << length << " " << hz;
      EXPECT_NEAR(std::abs(a), envelope, 1e-3 * envelope) << length << " " << hz;
    }
  }
}

TEST(TonePairFilter, WindowsGiveTheSameSumsWithEveryKernel) {
  // Full-scale random samples in a ring, windows at odd and even lengths
  // starting everywhere, wrapping round the ring's end or not.
  constexpr std::size_t kRing = 512;
  std::mt19937 rng(9);
  std::vector<int16_t> ring(kRing);
  for (int16_t& v : ring) v = static_cast<int16_t>(static_cast<int>(rng() % 65536) - 32768);
  using Kernel = TonePairFilter::Kernel;
  for (int length : {8, 175, 176, 178, 180, 256}) {
    TonePairFilter single, wide;
    ASSERT_TRUE(single.Configure(2125, 2295, length));
    ASSERT_TRUE(wide.Configure(2125, 2295, length));
    single.SetKernel(Kernel::kSingle);
    wide.SetKernel(Kernel::kAvx2);
    for (std::size_t first = 0; first < kRing; ++first) {
      const TonePairFilter::Sums want = single.Window(ring.data(), kRing, first);
      const TonePairFilter::Sums got = wide.Window(ring.data(), kRing, first);
      ASSERT_EQ(got.lowRe, want.lowRe) << length << " at " << first;
      ASSERT_EQ(got.lowIm, want.lowIm) << length << " at " << first;
      ASSERT_EQ(got.highRe, want.highRe) << length << " at " << first;
      ASSERT_EQ(got.highIm, want.highIm) << length << " at " << first;
    }
  }
}

TEST(TonePairFilter, RefusesFrequenciesItCannotTabulate) {
  TonePairFilter f;
  EXPECT_FALSE(f.Configure(0, 2295, 176));
  EXPECT_FALSE(f.Configure(2125, 2297, 176));  // repeats only after 8000 samples
  // 125 and 1600 samples apart, 8000 together.
  EXPECT_FALSE(f.Configure(2112, 2295, 176));
  EXPECT_TRUE(f.Configure(2112, 2000, 176));  // 125 and 4
}

}  // namespace
