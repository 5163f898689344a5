// The resampler keeps a tone's frequency and level in both directions, gives
// the count of samples the rate ratio asks for, and streams: any piece sizes
// give the same output as one call.
#include "platform/audio/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace qz::audio {
namespace {

std::vector<float> Tone(double hz, double rate, size_t count, double amplitude) {
  std::vector<float> s(count);
  for (size_t i = 0; i < count; ++i) {
    s[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
  }
  return s;
}

// The amplitude of the `hz` component of s[from, to).
double Amplitude(const std::vector<float>& s, double hz, double rate, size_t from, size_t to) {
  std::complex<double> sum;
  for (size_t i = from; i < to; ++i) {
    sum += static_cast<double>(s[i]) * std::polar(1.0, -2 * std::numbers::pi * hz * i / rate);
  }
  return 2 * std::abs(sum) / static_cast<double>(to - from);
}

struct Rates {
  double from;
  double to;
};

class ResamplerTest : public ::testing::TestWithParam<Rates> {};

TEST_P(ResamplerTest, KeepsToneLevelAndCount) {
  const auto [from, to] = GetParam();
  const size_t seconds = 1;
  const std::vector<float> in = Tone(2125, from, static_cast<size_t>(from) * seconds, 0.5);

  Resampler whole(from, to);
  std::vector<float> out;
  whole.Process(in.data(), in.size(), &out);
  whole.Flush(&out);
  EXPECT_NEAR(static_cast<double>(out.size()), to * seconds, 2);

  // Away from the edges the tone is all there is, at its own level.
  const size_t a = out.size() / 4;
  const size_t b = out.size() * 3 / 4;
  EXPECT_NEAR(Amplitude(out, 2125, to, a, b), 0.5, 0.005);
  EXPECT_LT(Amplitude(out, 2295, to, a, b), 0.005);

  // Pieces of odd sizes, as the sound devices deliver them.
  Resampler pieces(from, to);
  std::vector<float> streamed;
  for (size_t at = 0, step = 1; at < in.size(); at += step, step = step * 7 % 1013 + 1) {
    pieces.Process(in.data() + at, std::min(step, in.size() - at), &streamed);
  }
  pieces.Flush(&streamed);
  ASSERT_EQ(streamed.size(), out.size());
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(streamed[i], out[i], 1e-6) << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerTest,
                         ::testing::Values(Rates{44100, 8000}, Rates{48000, 8000},
                                           Rates{8000, 44100}, Rates{8000, 48000}));

}  // namespace
}  // namespace qz::audio
