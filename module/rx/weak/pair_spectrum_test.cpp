/*
 * Checks the tone-pair spectrum on synthetic noisy input. One helper makes a repeatable signal,
 * another feeds it to a spectrum and gathers the newest, fast and slow powers after each completed
 * window. The first test compares these sequences exactly across kernels and block lengths, the
 * second looks for the tones in the slow average.
 */
#include "module/rx/weak/pair_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Kernel = PairSpectrum::Kernel;

// Loud noise with a keyed pair 35 Hz above the nominal tones.
std::vector<int16_t> NoisyPair(int samples) {
  // The fixed seed gives each call the same sequence, so the plain reference and the other kernels
  // see identical input.
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0.0, 9000.0);
  std::vector<int16_t> x(static_cast<std::size_t>(samples));
  double phase = 0.0;
  for (int n = 0; n < samples; ++n) {
    const double hz = (n / 176) % 3 == 0 ? 2160.0 : 2330.0;
    // Accumulating the phase keeps the tone continuous where the frequency changes.
    phase += 2.0 * std::numbers::pi * hz / 8000.0;
    const double v = 8000.0 * std::sin(phase) + noise(rng);
    x[static_cast<std::size_t>(n)] =
        static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  return x;
}

// Every window's powers at every bin.
std::vector<float> Powers(PairSpectrum& s, const std::vector<int16_t>& x, std::size_t block) {
  std::vector<float> out;
  std::size_t at = 0;
  while (at < x.size()) {
    // PushBlock takes at most the rest of the window; stopping there also lets the powers be read
    // before the next window replaces them.
    std::size_t n = std::min({block, x.size() - at, static_cast<std::size_t>(s.UntilWindowEnd())});
    const bool done = block == 1 ? s.Push(x[at]) : s.PushBlock(x.data() + at, n);
    if (block == 1) n = 1;
    at += n;
    if (!done) continue;
    for (int b = 0; b < PairSpectrum::kBins; ++b) {
      out.push_back(s.Last(b));
      out.push_back(s.Fast(b));
      out.push_back(s.Slow(b));
    }
  }
  return out;
}

TEST(PairSpectrum, EveryKernelAndBlockLengthGivesThePlainLoopsResults) {
  const std::vector<int16_t> x = NoisyPair(40000);
  for (int bitLength : {176, 214, 80}) {
    auto plain = std::make_unique<PairSpectrum>();
    plain->Configure(2125, 2295, bitLength);
    plain->SetKernel(Kernel::kPlain);
    const std::vector<float> expected = Powers(*plain, x, 1);
    // Guards against two empty or very short results comparing equal: 40000 samples in windows of
    // 176 give 227 windows of 303 values.
    ASSERT_GT(expected.size(), 100u * 3 * PairSpectrum::kBins);
    for (Kernel k : {Kernel::kPlain, Kernel::kSse2, Kernel::kAvx, Kernel::kAvx512, Kernel::kFma}) {
      if (!PairSpectrum::Runs(k)) continue;
      for (std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{256}}) {
        auto s = std::make_unique<PairSpectrum>();
        s->Configure(2125, 2295, bitLength);
        s->SetKernel(k);
        // Bit for bit: the squelch and the tuning must not depend on the processor.
        EXPECT_EQ(Powers(*s, x, block), expected)
            << "kernel " << static_cast<int>(k) << " block " << block << " bit " << bitLength;
      }
    }
  }
}

TEST(PairSpectrum, FindsTheKeyedPairAtItsOffset) {
  auto s = std::make_unique<PairSpectrum>();
  s->Configure(2125, 2295, 176);
  Powers(*s, NoisyPair(80000), 256);
  // With half shift 85 the tones lie at -50 and +120 Hz, so bins 40 and 74.
  const int low = PairSpectrum::Bin(35 + s->LowOffset()),
            high = PairSpectrum::Bin(35 + s->HighOffset());
  int peak = 0;
  for (int b = 1; b < PairSpectrum::kBins; ++b) {
    if (s->Slow(b) > s->Slow(peak)) peak = b;
  }
  // Either tone may be the stronger; one bin of tolerance is 5 Hz.
  EXPECT_TRUE(std::abs(peak - low) <= 1 || std::abs(peak - high) <= 1) << peak;
  // Far from both tones only noise remains.
  EXPECT_GT(s->Slow(low), 4.0f * s->Slow(PairSpectrum::Bin(-200)));
  EXPECT_GT(s->Slow(high), 4.0f * s->Slow(PairSpectrum::Bin(-200)));
}

}  // namespace
