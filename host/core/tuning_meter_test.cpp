// The tuning displays' spectrum and the listen meter: a tone shows in its
// own bin at its own level, and the meter reads its offset from the nearer
// tuning tone, or no tone in noise-free silence. The squelch estimate opens
// on a keyed pair at the weak-signal decoder's sensitivity and not on noise,
// with the decoder's hysteresis, and the meter shows it only when the
// module's settings choose that decoder with its squelch.
#include "host/core/tuning_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/core/spectrum.h"
#include "host/core/squelch_estimate.h"
#include "host/core/weak_squelch_setting.h"
#include "platform/modules/shared_library.h"
#include "platform/registry/registry.h"
#include "testing/loaded_module.h"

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

// Continuous-phase keying between the tuning tones (moved by `offsetHz`) at
// 45.45 baud with random bits, in white noise of RMS 3000, at `snrDb` in
// 3 kHz (none: noise alone).
std::vector<int16_t> KeyedPairInNoise(std::optional<double> snrDb, double offsetHz, int count) {
  constexpr int kBitSamples = 176;
  constexpr double kNoiseRms = 3000;
  const double noiseIn3k = kNoiseRms * kNoiseRms * 3000 / 4000;
  const double amplitude = snrDb ? std::sqrt(2 * noiseIn3k * std::pow(10, *snrDb / 10)) : 0.0;
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, kNoiseRms);
  std::bernoulli_distribution bit(0.5);
  std::vector<int16_t> s(static_cast<size_t>(count));
  double phase = 0;
  bool mark = true;
  for (int i = 0; i < count; ++i) {
    if (i % kBitSamples == 0) mark = bit(random);
    phase += 2 * std::numbers::pi * ((mark ? kLowToneHz : kHighToneHz) + offsetHz) / 8000;
    const double v = amplitude * std::sin(phase) + noise(random);
    s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
  }
  return s;
}

// The decoder's squelch opens from about -14 dB and holds from -12 dB in
// 3 kHz at 45.45 baud; the estimate follows it within a dB.
TEST(SquelchEstimate, OpensOnAKeyedPairAndNotOnNoise) {
  struct Case {
    const char* what;
    std::optional<double> snrDb;
    double offsetHz;
    bool open;
  };
  const Case cases[] = {{"noise alone", std::nullopt, 0, false},
                        {"too weak to decode", -20, 0, false},
                        {"-8 dB on tune", -8, 0, true},
                        {"-8 dB 60 Hz high", -8, 60, true},
                        {"-3 dB 90 Hz low", -3, -90, true}};
  for (const Case& c : cases) {
    const std::vector<int16_t> audio = KeyedPairInNoise(c.snrDb, c.offsetHz, 3 * 8000);
    TuningMeter meter(true);
    int judged = 0;
    int agreed = 0;
    // Block by block as listen feeds it, each block one spectrum; judged
    // after the first second, once the averages have settled.
    for (size_t at = 0; at < audio.size(); at += kSpectrumHop) {
      meter.Feed(audio.data() + at, kSpectrumHop);
      if (at < 8000) continue;
      ++judged;
      if (meter.squelchOpen() == c.open) ++agreed;
    }
    EXPECT_GE(agreed, judged * 95 / 100) << c.what;
    EXPECT_NE(meter.Text().find(c.open ? "squelch open" : "squelch closed"), std::string::npos)
        << c.what << ": " << meter.Text();
  }
}

// Spectra of a steady pair on a flat noise floor, scaled so that the pair
// reads a chosen ratio: between the two thresholds the state stays as it was.
TEST(SquelchEstimate, HoldsItsStateBetweenTheThresholds) {
  Spectrum spectrum;
  std::vector<float> pairDb;
  std::vector<int16_t> pair = Tone(kLowToneHz, 8000, 4096);
  const std::vector<int16_t> high = Tone(kHighToneHz, 8000, 4096);
  for (size_t i = 0; i < pair.size(); ++i) pair[i] = static_cast<int16_t>(pair[i] + high[i]);
  spectrum.Feed(pair.data(), static_cast<int>(pair.size()),
                [&](const std::vector<float>& db) { pairDb = db; });
  auto frame = [&](double scale) {
    std::vector<float> db(pairDb.size());
    for (size_t k = 0; k < db.size(); ++k) {
      db[k] = static_cast<float>(10 * std::log10(1e-6 + scale * std::pow(10, pairDb[k] / 10)));
    }
    return db;
  };
  auto settle = [&](SquelchEstimate& squelch, double scale) {
    const std::vector<float> db = frame(scale);
    for (int i = 0; i < 40; ++i) squelch.Frame(db);
  };
  // The ratio less one grows with the pair's power.
  SquelchEstimate probe;
  settle(probe, 1.0);
  const double perScale = probe.ratio() - 1;
  ASSERT_GT(perScale, 0);
  auto scaleFor = [&](double ratio) { return (ratio - 1) / perScale; };

  struct Step {
    double ratio;
    bool open;
  };
  const Step steps[] = {{2.0, false}, {3.0, true}, {2.0, true}, {1.5, false}, {2.0, false}};
  SquelchEstimate squelch;
  for (const Step& step : steps) {
    settle(squelch, scaleFor(step.ratio));
    EXPECT_NEAR(squelch.ratio(), step.ratio, 0.05);
    EXPECT_EQ(squelch.open(), step.open) << "at ratio " << step.ratio;
  }
}

// Stores one of the RTTY module's settings, as its setup dialog or qzreg does.
void StoreModuleSetting(const std::string& name, uint32_t value) {
  namespace reg = qz::registry;
  reg::KeyHandle key;
  ASSERT_EQ(reg::CreateKey(reg::RootKey(reg::Root::LocalMachine),
                           "Software\\Korvalin\\QZMode\\RTTY", key.out()),
            reg::Status::Ok);
  ASSERT_EQ(reg::SetValue(key.get(), name, reg::kRegDword, reinterpret_cast<const uint8_t*>(&value),
                          sizeof value),
            reg::Status::Ok);
}

TEST(TuningMeter, ShowsTheSquelchOnlyForTheWeakDecoderWithItsSquelch) {
  struct Setting {
    const char* name;
    uint32_t value;
  };
  struct Case {
    const char* what;
    std::string file;
    std::vector<Setting> settings;
    bool shown;
  };
  const std::string rtty = std::string("QZ_RTTY") + modules::kModuleSuffix;
  const Case cases[] = {
      {"nothing stored: the engine", rtty, {}, false},
      {"the engine, squelch on", rtty, {{"Decoder", 0}, {"Squelch", 1}}, false},
      {"weak decoder, squelch by default", rtty, {{"Decoder", 1}}, true},
      {"weak decoder, squelch on", rtty, {{"Decoder", 1}, {"Squelch", 1}}, true},
      {"weak decoder, squelch off", rtty, {{"Decoder", 1}, {"Squelch", 0}}, false},
      {"weak decoder at 74.2 baud", rtty, {{"Decoder", 1}, {"Baud", 742}}, true},
      {"weak decoder at 150 baud: no squelch", rtty, {{"Decoder", 1}, {"Baud", 1500}}, false},
      {"a speed the decoder refuses", rtty, {{"Decoder", 1}, {"Baud", 0}}, true},
      {"another module", std::string("alpha") + modules::kModuleSuffix, {{"Decoder", 1}}, false},
  };
  const std::vector<int16_t> silence(4000, 0);
  for (const Case& c : cases) {
    qztest::ScopedRegistryDir registry;
    for (const Setting& s : c.settings) StoreModuleSetting(s.name, s.value);
    TuningMeter meter(WeakSquelchChosen(c.file));
    meter.Feed(silence.data(), static_cast<int>(silence.size()));
    EXPECT_EQ(meter.Text().find("squelch") != std::string::npos, c.shown)
        << c.what << ": " << meter.Text();
    if (c.shown) {
      EXPECT_NE(meter.Text().find("squelch closed"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
}  // namespace qz::bench
