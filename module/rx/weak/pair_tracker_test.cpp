#include "module/rx/weak/pair_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Kernel = PairTracker::Kernel;

struct Input {
  const char* what;
  double noise;    // standard deviation of the noise
  double pair;     // amplitude of a pair keyed 35 Hz above the nominal tones
  double stray;    // amplitude of a tone below the pair
  double strayHz;  // its frequency
  double slew;     // hertz per second it moves by
};

std::vector<int16_t> Samples(const Input& in, int count) {
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<int16_t> x(static_cast<std::size_t>(count));
  double pairPhase = 0.0, strayPhase = 0.0;
  for (int n = 0; n < count; ++n) {
    const double hz = (n / 176) % 3 == 0 ? 2160.0 : 2330.0;
    pairPhase += 2.0 * std::numbers::pi * hz / 8000.0;
    strayPhase += 2.0 * std::numbers::pi * (in.strayHz + in.slew * n / 8000.0) / 8000.0;
    const double v =
        in.pair * std::sin(pairPhase) + in.stray * std::sin(strayPhase) + in.noise * noise(rng);
    x[static_cast<std::size_t>(n)] =
        static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  return x;
}

// Every window's reading must be the plain loops' bit for bit: the squelch
// and the tuning must not depend on the processor. The inputs span noise
// alone, a keyed pair in noise, silence (every bin zero), and a loud tone
// over faint noise, whose bins lie too many binades apart for the noise sum
// to be taken in any order.
TEST(PairTracker, EveryKernelReadsAsThePlainLoops) {
  const Input inputs[] = {
      {"noise", 3000.0, 0.0, 0.0, 0.0, 0.0},
      {"keyed pair in noise", 9000.0, 8000.0, 0.0, 0.0, 0.0},
      {"silence", 0.0, 0.0, 0.0, 0.0, 0.0},
      // The window's response to the tone is zero at 2010 Hz, a noise bin.
      {"loud tone, a null on a noise bin", 0.0, 0.0, 30000.0, 2010.0 + 1000.0 / 22.0, 0.0},
      {"faint pair, drifting tone", 2.0, 40.0, 3000.0, 2010.0, 20.0},
  };
  for (const Input& in : inputs) {
    const std::vector<int16_t> x = Samples(in, 60000);
    auto s = std::make_unique<PairSpectrum>();
    s->Configure(2125, 2295, 176);
    int windows = 0;
    for (int16_t sample : x) {
      if (!s->Push(sample)) continue;
      ++windows;
      const PairTracker::Reading want = PairTracker::Read(*s, Kernel::kPlain);
      for (Kernel k : {Kernel::kPlain, Kernel::kAvx2}) {
        if (!PairTracker::Runs(k)) continue;
        const PairTracker::Reading got = PairTracker::Read(*s, k);
        ASSERT_EQ(std::bit_cast<uint64_t>(got.offsetHz), std::bit_cast<uint64_t>(want.offsetHz))
            << in.what << ", window " << windows << ", kernel " << static_cast<int>(k);
        ASSERT_EQ(std::bit_cast<uint64_t>(got.ratio), std::bit_cast<uint64_t>(want.ratio))
            << in.what << ", window " << windows << ", kernel " << static_cast<int>(k);
        ASSERT_EQ(got.certain, want.certain)
            << in.what << ", window " << windows << ", kernel " << static_cast<int>(k);
      }
    }
    ASSERT_GT(windows, 300) << in.what;
  }
}

// Sums whose additions round differ with their order; the bins of the three
// runs only, each once.
TEST(PairTracker, NoiseSumsAsThePlainLoopInBinOrder) {
  constexpr int kBins = PairSpectrum::kBins;
  struct Case {
    const char* what;
    float large;  // the first bin of the second run
    float small;  // every other bin, times 1, 2 or 3
  } cases[] = {
      {"exact in any order", 3.0e6f, 1.25f},
      {"22 binades apart", 0x1.fffffep+22f, 1.0f},
      // Summed in another order, these round differently.
      {"30 binades apart", 0x1.0p+30f, 0x1.000002p+0f},
      {"60 binades apart", 0x1.0p+60f, 20.0f},
      {"near the largest float", 3.0e38f, 1.0e31f},
      {"smallest numbers", 1.0e-38f, 1.0e-45f},
      {"all zero", 0.0f, 0.0f},
  };
  const PairTracker::NoiseRuns runs[] = {{30, 42, 60, 72},
                                         {0, 0, 0, 0},
                                         {0, 10, 10, kBins},
                                         {kBins, kBins, kBins, kBins},
                                         {5, 5, 90, 95}};
  for (const Case& c : cases) {
    std::array<float, kBins> bins;
    for (int b = 0; b < kBins; ++b) bins[static_cast<std::size_t>(b)] = c.small * (1 + b % 3);
    for (const PairTracker::NoiseRuns& r : runs) {
      std::array<float, kBins> v = bins;
      if (r.secondFrom < r.secondEnd) v[static_cast<std::size_t>(r.secondFrom)] = c.large;
      double want = 0.0;
      for (int b = 0; b < kBins; ++b) {
        const bool taken =
            b < r.firstEnd || (b >= r.secondFrom && b < r.secondEnd) || b >= r.thirdFrom;
        if (taken) want += v[static_cast<std::size_t>(b)];
      }
      for (Kernel k : {Kernel::kPlain, Kernel::kAvx2}) {
        if (!PairTracker::Runs(k)) continue;
        EXPECT_EQ(std::bit_cast<uint64_t>(PairTracker::NoiseSum(v, r, k)),
                  std::bit_cast<uint64_t>(want))
            << c.what << ", runs to " << r.firstEnd << ", kernel " << static_cast<int>(k);
      }
    }
  }
}

}  // namespace
