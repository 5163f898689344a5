// Transmitter to receiver through a module state, in process: every
// speed, framing, polarity and bit order, decoded in blocks of several sizes.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "module/interface/module_state.h"
#include "module/interface/settings.h"
#include "module/rx/engine/demod.h"
#include "testing/round_trip.h"

namespace {

using qztest::Decode;
using qztest::Encode;
using qztest::TextFor;

struct CaseSettings {
  int32_t baud;
  int32_t bits;
  bool polarity;
  bool reverse;
};

// A fresh module state set up as InitQZMode over an empty store and a
// confirmed setup dialog would.
struct InProcessModule : ModuleState {
  explicit InProcessModule(const CaseSettings& s) {
    RttySettings settings =
        ReadRttySettings([](const char*, int32_t fallback) { return fallback; });
    settings.baud = s.baud;
    settings.bits = s.bits;
    settings.polarity = s.polarity;
    settings.reverse = s.reverse;
    settings.twiddle = false;
    settings.twiddle2 = true;
    settings.gain = 0;
    settings.country = 0;
    Init(settings);
  }
};

// The decoded text must be exactly the sent text: the idle signal around it
// gives no character. The first idle frame starts on the first sample; at
// 150 and 300 baud its bits are shorter than half the ~110 samples the
// filters take to fill, and it may be misread as one stray character.
void ExpectReceived(const std::u16string& got, const std::u16string& sent, int32_t baud) {
  if (baud >= 1500 && got.size() == sent.size() + 1) {
    EXPECT_EQ(got.substr(1), sent);
  } else {
    EXPECT_EQ(got, sent);
  }
}

class RoundTrip : public ::testing::TestWithParam<qztest::SettingsCase> {};

TEST_P(RoundTrip, TextComesBack) {
  const auto [baud, bits, polarity, reverse] = GetParam();
  InProcessModule module({baud, bits, polarity, reverse});
  const std::u16string sent = TextFor(bits);
  const std::vector<int16_t> audio = Encode(module, sent);
  ASSERT_FALSE(audio.empty());
  const auto [block, capacity] = qztest::FeedingFor(GetParam());
  SCOPED_TRACE("blocks of " + std::to_string(block) + ", capacity " + std::to_string(capacity));
  ExpectReceived(Decode(module, audio, block, capacity), sent, baud);
}

INSTANTIATE_TEST_SUITE_P(AllSettings, RoundTrip, qztest::AllSettingsCases(),
                         qztest::SettingsCaseName);

TEST(RoundTripTiming, FortyFiveAndFortyFivePointFourFiveShareOneClock) {
  // Sent at one of the two speeds, received with the other's timing.
  for (auto [tx, rx] : {std::pair{455, 450}, std::pair{450, 455}}) {
    for (int32_t bits : {5, 8}) {
      InProcessModule module({tx, bits, true, false});
      module.Engine()->SetBaud(rx);
      const std::u16string sent = TextFor(bits);
      ExpectReceived(Decode(module, Encode(module, sent), 8000, 4096), sent, rx);
    }
  }
}

TEST(RoundTripQueues, SixteenBitIdleFramesStayInvisibleInAByteFraming) {
  // Idle frames are all marks: in 16-bit framing they reach the byte queue as
  // 0xFF and stay there while 16 bits are drained; a byte framing's drain
  // then consumes them as idle, without a character.
  InProcessModule module({1500, 16, false, false});
  const std::u16string sent = u"\u0416\u0416";
  std::vector<int16_t> block(16000);
  const int idle = module.Idle(block.data(), 5000);  // whole frames of 998 samples
  ASSERT_EQ(idle % 998, 0);
  std::vector<int16_t> audio(block.begin(), block.begin() + idle);
  const std::vector<int16_t> text = Encode(module, sent);
  audio.insert(audio.end(), text.begin(), text.end());
  audio.resize(audio.size() + 400);  // silence (mark) flushes the last stop bit through the filters
  EXPECT_EQ(Decode(module, audio, 8000, 4096), sent);
  // The lead-in above, plus the eight-frame lead-in and tail that Encode adds.
  EXPECT_EQ(module.Queues().ByteCount(), idle / 998 + 2 * 8);
  module.Settings().bits = 8;
  EXPECT_EQ(Decode(module, {}, 8000, 4096), u"");
  EXPECT_EQ(module.Queues().ByteCount(), 0);
}

TEST(RoundTripGain, GainBringsAWeakSignalBack) {
  // A signal at 1/64 of full scale is too weak for the fixed-point detector
  // at 0 dB and decodes once the gain shifts it back up.
  struct Case {
    int32_t gain;
    bool decoded;
  };
  for (const Case& c : {Case{0, false}, Case{19, true}, Case{25, true}}) {
    InProcessModule module({455, 8, false, false});
    const std::u16string sent = u"weak signal";
    std::vector<int16_t> audio = Encode(module, sent);
    for (int16_t& s : audio) s = static_cast<int16_t>(s / 64);
    module.Settings().gain = c.gain;
    const std::u16string got = Decode(module, audio, 8000, 4096);
    if (c.decoded) {
      ExpectReceived(got, sent, 455);
    } else {
      EXPECT_EQ(got.find(sent), std::u16string::npos) << "gain " << c.gain;
    }
  }
}

}  // namespace
