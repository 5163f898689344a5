// The tuning displays' spectrum and the listen meter: a tone shows in its
// own bin at its own level, and the meter reads its offset from the nearer
// tuning tone, or no tone in noise-free silence.
#include "host/core/tuning_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/core/spectrum.h"

namespace qz::bench {
namespace {

std::vector<int16_t> Tone(double hz, double amplitude, int count) {
  std::vector<int16_t> s(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    s[static_cast<size_t>(i)] = static_cast<int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / 8000)));
  }
  return s;
}

TEST(Spectrum, ToneLandsInItsBinAtItsLevel) {
  for (double hz : {kLowToneHz, kHighToneHz, kTuningLowHz, kTuningHighHz}) {
    Spectrum spectrum;
    std::vector<float> last;
    int frames = 0;
    const std::vector<int16_t> tone = Tone(hz, 16384, 8000);  // -6 dB
    spectrum.Feed(tone.data(), static_cast<int>(tone.size()), [&](const std::vector<float>& db) {
      last = db;
      ++frames;
    });
    EXPECT_EQ(frames, 8000 / kSpectrumHop) << hz;
    ASSERT_EQ(last.size(), static_cast<size_t>(kSpectrumSize / 2 + 1));
    const int peak = static_cast<int>(std::max_element(last.begin(), last.end()) - last.begin());
    EXPECT_EQ(peak, Spectrum::BinOf(hz)) << hz;
    EXPECT_NEAR(last[static_cast<size_t>(peak)], -6.0, 1.5)
        << hz;  // a tone between bins loses up to 1.4 dB
  }
}

TEST(TuningMeter, ReadsTheOffsetFromTheNearerTone) {
  struct Case {
    double hz;
    const char* text;
  };
  const Case cases[] = {{2131, "tone 2131 Hz (+6 Hz)"},
                        {2280, "tone 2280 Hz (-15 Hz)"},
                        {1800, "tone 1800 Hz (-325 Hz)"}};
  for (const Case& c : cases) {
    TuningMeter meter;
    const std::vector<int16_t> tone = Tone(c.hz, 3277, 4000);  // -20 dBFS peak, -23 dB RMS
    meter.Feed(tone.data(), static_cast<int>(tone.size()));
    EXPECT_NE(meter.Text().find(c.text), std::string::npos) << meter.Text();
    EXPECT_NEAR(meter.levelDb(), -23.0, 0.2);
  }
  TuningMeter silent;
  const std::vector<int16_t> nothing(4000, 0);
  silent.Feed(nothing.data(), 4000);
  EXPECT_NE(silent.Text().find("no tone"), std::string::npos) << silent.Text();
}

}  // namespace
}  // namespace qz::bench
