// The receiving exports of the built module, loaded as a host loads it, with
// the default settings (45.45 baud, five-bit code, inverted polarity).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/interface/qzmode.h"
#include "testing/loaded_module.h"

namespace {

// Drives the module's exports through looked-up function pointers and checks received text against
// sent text. Encode turns text into samples and Decode feeds them back in blocks, so a round trip
// needs no audio device. Each test first asserts that the module loaded, since the calls go
// through those pointers, and the tests that send text call init_ before encoding. ExpectText then
// compares the results, allowing for one extra leading character.
class RxModule : public ::testing::Test {
 protected:
  // Members are built in declaration order and destroyed in reverse: the registry directory exists
  // before the module loads and outlasts it, and the lookups below need module_ already
  // constructed.
  qztest::ScopedRegistryDir registry_;
  qztest::LoadedModule module_;
  PFN_InitQZMode init_ = module_.Get<PFN_InitQZMode>("InitQZMode");
  PFN_EncodeQZDataW encode_ = module_.Get<PFN_EncodeQZDataW>("EncodeQZDataW");
  PFN_GetQZTwiddle twiddle_ = module_.Get<PFN_GetQZTwiddle>("GetQZTwiddle");
  PFN_DecodeQZDataW decodeW_ = module_.Get<PFN_DecodeQZDataW>("DecodeQZDataW");
  PFN_DecodeQZDataA decodeA_ = module_.Get<PFN_DecodeQZDataA>("DecodeQZDataA");

  // What the bench's encode job writes: idle lead-in, the text one character
  // per call, idle tail.
  std::vector<int16_t> Encode(const std::u16string& text) {
    std::vector<int16_t> audio;
    std::vector<int16_t> block(16000);
    // Keeps just the samples the call reported; the rest of block may be left over from an earlier
    // call.
    auto append = [&](int n) { audio.insert(audio.end(), block.begin(), block.begin() + n); };
    for (int i = 0; i < 2; ++i) append(twiddle_(block.data(), 16000));
    for (char16_t ch : text) append(encode_(block.data(), 16000, &ch, 1));
    for (int i = 0; i < 5; ++i) append(twiddle_(block.data(), 16000));
    return audio;
  }

  // What the bench's decode job does: blocks of 8000, then empty calls until 0.
  std::u16string Decode(const std::vector<int16_t>& audio) {
    std::u16string text;
    std::vector<char16_t> out(4096);
    // The last block may be short: 20000 samples go in as 8000, 8000 and 4000. Empty audio skips
    // this loop, leaving only the drain below.
    for (size_t at = 0; at < audio.size(); at += 8000) {
      const int n = static_cast<int>(std::min<size_t>(8000, audio.size() - at));
      text.append(out.data(),
                  static_cast<size_t>(decodeW_(audio.data() + at, n, out.data(), 4096)));
    }
    for (int r; (r = decodeW_(nullptr, 0, out.data(), 4096)) > 0;) {
      text.append(out.data(), static_cast<size_t>(r));
    }
    return text;
  }
};

// With inverted polarity the filling filters make one start-up character.
void ExpectText(const std::u16string& got, const std::u16string& sent) {
  // The size checks come first because the subtraction below is unsigned and would wrap on a short
  // result. With 25 characters sent and 26 received, the comparison starts at index 1.
  ASSERT_GE(got.size(), sent.size());
  ASSERT_LE(got.size(), sent.size() + 1);
  EXPECT_EQ(got.substr(got.size() - sent.size()), sent);
}

TEST_F(RxModule, BeforeStartSamplesAreIgnored) {
  ASSERT_TRUE(module_.ok());
  std::vector<int16_t> noise(8000);
  // The narrowing wraps, giving repeatable values of both signs: i = 5 gives 39595, stored as
  // -25941.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<int16_t>(i * 7919);
  char16_t wide[16];
  char narrow[16];
  EXPECT_EQ(decodeW_(noise.data(), 8000, wide, 16), 0);
  EXPECT_EQ(decodeA_(noise.data(), 8000, narrow, 16), 0);
  // An empty call would hand out queued text, so 0 here shows that the two calls above left none.
  EXPECT_EQ(decodeW_(nullptr, 0, wide, 16), 0);
}

TEST_F(RxModule, DefaultSettingsRoundTrip) {
  ASSERT_TRUE(module_.ok());
  init_(8000.0);
  const std::u16string sent = u"CQ CQ DE TEST 599 RYRY 73";
  ExpectText(Decode(Encode(sent)), sent);
  EXPECT_EQ(decodeW_(nullptr, 0, nullptr, 0), 0);
}

TEST_F(RxModule, RestartKeepsQueuedCharacters) {
  ASSERT_TRUE(module_.ok());
  init_(8000.0);
  const std::u16string sent = u"KEPT ACROSS RESTART";
  const std::vector<int16_t> audio = Encode(sent);
  // Decode everything with no room for text: it all stays queued.
  char16_t none[1];
  for (size_t at = 0; at < audio.size(); at += 8000) {
    const int n = static_cast<int>(std::min<size_t>(8000, audio.size() - at));
    EXPECT_EQ(decodeW_(audio.data() + at, n, none, 0), 0);
  }
  // The queue must survive this second start; Decode({}) then supplies no samples, so the text can
  // only come from before it.
  init_(8000.0);
  ExpectText(Decode({}), sent);
}

TEST_F(RxModule, NarrowTwinGivesTheSameCharacters) {
  ASSERT_TRUE(module_.ok());
  init_(8000.0);
  const std::u16string sent = u"NARROW 12345";
  const std::vector<int16_t> audio = Encode(sent);
  std::string narrow;
  std::vector<char> out(4096);
  for (size_t at = 0; at < audio.size(); at += 8000) {
    const int n = static_cast<int>(std::min<size_t>(8000, audio.size() - at));
    const int r = decodeA_(audio.data() + at, n, out.data(), 4096);
    // A negative result cast to size_t would become a huge append length.
    ASSERT_GE(r, 0);
    narrow.append(out.data(), static_cast<size_t>(r));
  }
  for (int r; (r = decodeA_(nullptr, 0, out.data(), 4096)) > 0;) {
    narrow.append(out.data(), static_cast<size_t>(r));
  }
  // Widens char by char, which suffices because the sent text is plain ASCII.
  ExpectText(std::u16string(narrow.begin(), narrow.end()), sent);
}

}  // namespace
