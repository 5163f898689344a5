// Black-box tests of the transmitting exports, through the loaded module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "module/interface/qzmode.h"
#include "testing/loaded_module.h"
#include "testing/tone_check.h"

namespace {

using qztest::Frame;
using qztest::kMarkLow;
using qztest::kSpaceHigh;
using qztest::Span;

class TxModule : public ::testing::Test {
 protected:
  qztest::ScopedRegistryDir registry_;
  qztest::LoadedModule module_;
  PFN_InitQZMode init_ = module_.Get<PFN_InitQZMode>("InitQZMode");
  PFN_EncodeQZDataW encodeW_ = module_.Get<PFN_EncodeQZDataW>("EncodeQZDataW");
  PFN_EncodeQZDataA encodeA_ = module_.Get<PFN_EncodeQZDataA>("EncodeQZDataA");
  PFN_GetQZTwiddle twiddle_ = module_.Get<PFN_GetQZTwiddle>("GetQZTwiddle");

  std::vector<int16_t> Idle(int capacity) {
    std::vector<int16_t> block(static_cast<size_t>(capacity));
    block.resize(static_cast<size_t>(twiddle_(block.data(), capacity)));
    return block;
  }
  std::vector<int16_t> Text(const char16_t* text, int length) {
    std::vector<int16_t> block(16000);
    block.resize(static_cast<size_t>(encodeW_(block.data(), 16000, text, length)));
    return block;
  }
};

TEST_F(TxModule, NothingIsSentBeforeStart) {
  ASSERT_TRUE(module_.ok());
  int16_t block[100];
  EXPECT_EQ(encodeW_(block, 100, u"A", 1), 0);
  EXPECT_EQ(encodeA_(block, 100, "A", 1), 0);
  EXPECT_EQ(twiddle_(block, 100), 0);
}

TEST_F(TxModule, FreshModuleStartsAtPhaseZero) {
  ASSERT_TRUE(module_.ok());
  init_(8000.0);
  // Defaults: inverted polarity, so the start bit of the first idle frame is
  // the low tone; its samples follow the sine from phase 0, cut toward zero.
  const std::vector<int16_t> idle = Idle(16000);
  // A different sine may be off by one unit in a rare sample; rounding instead
  // of cutting would miss about half of them.
  ASSERT_GE(idle.size(), 176u);
  int off = 0;
  for (int k = 0; k < 176; ++k) {
    const double v = 32767.0 * std::sin(2.0 * std::numbers::pi * std::fmod(k * 0.265625, 1.0));
    const double got = idle[static_cast<size_t>(k)];
    EXPECT_NEAR(got, std::trunc(v), 1.0) << "sample " << k;
    if (got != std::trunc(v)) ++off;
  }
  EXPECT_LE(off, 2);
  EXPECT_EQ(idle[0], 0);
}

TEST_F(TxModule, DefaultsGiveLtrsLeadInThenInvertedText) {
  ASSERT_TRUE(module_.ok());
  init_(8000.0);
  std::vector<int16_t> audio = Idle(16000);
  ASSERT_EQ(audio.size(), 15840u);  // twelve whole LTRS frames at 45.45 baud
  // Starting again keeps the phase running.
  init_(8000.0);
  const std::vector<int16_t> a = Text(u"A", 1);
  audio.insert(audio.end(), a.begin(), a.end());
  char one = 'A';
  std::vector<int16_t> narrow(16000);
  narrow.resize(static_cast<size_t>(encodeA_(narrow.data(), 16000, &one, 1)));
  audio.insert(audio.end(), narrow.begin(), narrow.end());

  std::vector<Span> spans;
  for (int f = 0; f < 12; ++f) qztest::Append(spans, Frame(176, 264, {1, 1, 1, 1, 1}, true));
  qztest::Append(spans, Frame(176, 264, {1, 1, 0, 0, 0}, true));
  qztest::Append(spans, Frame(176, 264, {1, 1, 0, 0, 0}, true));
  qztest::ExpectSpans(audio, spans, "lead-in, wide A, narrow A");
}

TEST_F(TxModule, FigureAfterLeadInNeedsItsShift) {
  ASSERT_TRUE(module_.ok());
  init_(8000.0);
  Idle(16000);
  EXPECT_EQ(Text(u"1", 1).size(), 3960u);  // FIGS FIGS 1
  EXPECT_EQ(Text(u"2", 1).size(), 1320u);  // still figures
  Idle(16000);                             // the idle frames return to letters
  EXPECT_EQ(Text(u"3", 1).size(), 3960u);
}

}  // namespace
