// The receiving exports of the built module, loaded as a host loads it, with
// the default settings (45.45 baud, five-bit code, inverted polarity).
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "module/interface/qzmode.h"
#include "platform/cpu/cpu.h"
#include "testing/loaded_module.h"

namespace {

// The module's encode and decode exports, and the bench's two jobs on them.
struct Jobs {
  explicit Jobs(const qztest::LoadedModule& module)
      : init(module.Get<PFN_InitQZMode>("InitQZMode")),
        encode(module.Get<PFN_EncodeQZDataW>("EncodeQZDataW")),
        twiddle(module.Get<PFN_GetQZTwiddle>("GetQZTwiddle")),
        decodeW(module.Get<PFN_DecodeQZDataW>("DecodeQZDataW")),
        decodeA(module.Get<PFN_DecodeQZDataA>("DecodeQZDataA")) {}

  PFN_InitQZMode init;
  PFN_EncodeQZDataW encode;
  PFN_GetQZTwiddle twiddle;
  PFN_DecodeQZDataW decodeW;
  PFN_DecodeQZDataA decodeA;

  // What the bench's encode job writes: idle lead-in, the text one character
  // per call, idle tail.
  std::vector<int16_t> Encode(const std::u16string& text) const {
    std::vector<int16_t> audio;
    std::vector<int16_t> block(16000);
    auto append = [&](int n) { audio.insert(audio.end(), block.begin(), block.begin() + n); };
    for (int i = 0; i < 2; ++i) append(twiddle(block.data(), 16000));
    for (char16_t ch : text) append(encode(block.data(), 16000, &ch, 1));
    for (int i = 0; i < 5; ++i) append(twiddle(block.data(), 16000));
    return audio;
  }

  // What the bench's decode job does: blocks of 8000 (or `block`), then empty
  // calls until 0.
  std::u16string Decode(const std::vector<int16_t>& audio, size_t block = 8000) const {
    std::u16string text;
    std::vector<char16_t> out(4096);
    for (size_t at = 0; at < audio.size(); at += block) {
      const int n = static_cast<int>(std::min(block, audio.size() - at));
      text.append(out.data(), static_cast<size_t>(decodeW(audio.data() + at, n, out.data(), 4096)));
    }
    for (int r; (r = decodeW(nullptr, 0, out.data(), 4096)) > 0;) {
      text.append(out.data(), static_cast<size_t>(r));
    }
    return text;
  }
};

class RxModule : public ::testing::Test {
 protected:
  qztest::ScopedRegistryDir registry_;
  qztest::LoadedModule module_;
  Jobs jobs_{module_};
  PFN_InitQZMode init_ = jobs_.init;
  PFN_DecodeQZDataW decodeW_ = jobs_.decodeW;
  PFN_DecodeQZDataA decodeA_ = jobs_.decodeA;

  std::vector<int16_t> Encode(const std::u16string& text) { return jobs_.Encode(text); }
  std::u16string Decode(const std::vector<int16_t>& audio) { return jobs_.Decode(audio); }
};

TEST_F(RxModule, BeforeStartSamplesAreIgnored) {
  ASSERT_TRUE(module_.ok());
  std::vector<int16_t> noise(8000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<int16_t>(i * 7919);
  char16_t wide[16];
  char narrow[16];
  EXPECT_EQ(decodeW_(noise.data(), 8000, wide, 16), 0);
  EXPECT_EQ(decodeA_(noise.data(), 8000, narrow, 16), 0);
  EXPECT_EQ(decodeW_(nullptr, 0, wide, 16), 0);
}

TEST_F(RxModule, DefaultSettingsRoundTrip) {
  ASSERT_TRUE(module_.ok());
  init_(8000.0);
  const std::u16string sent = u"CQ CQ DE TEST 599 RYRY 73";
  EXPECT_EQ(Decode(Encode(sent)), sent);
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
  init_(8000.0);
  EXPECT_EQ(Decode({}), sent);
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
    ASSERT_GE(r, 0);
    narrow.append(out.data(), static_cast<size_t>(r));
  }
  for (int r; (r = decodeA_(nullptr, 0, out.data(), 4096)) > 0;) {
    narrow.append(out.data(), static_cast<size_t>(r));
  }
  EXPECT_EQ(std::u16string(narrow.begin(), narrow.end()), sent);
}

// The threads in this process.
// (Not counted on Windows, where the module starts none and the system's own
// threads come and go.)
size_t Threads() {
#if defined(_WIN32)
  return 0;
#else
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator{}));
#endif
}

// Long blocks are filtered on worker threads that the module starts on the
// first of them; unloading the module must join them. Loaded, used on
// blocks of all lengths and unloaded again, a few times over.
TEST(RxModuleThreads, LoadDecodeUnloadRepeatedly) {
  qztest::ScopedRegistryDir registry;
  const std::u16string sent = u"THREADS JOINED AT UNLOAD 1234";
  const size_t before = Threads();
  for (size_t block : {20000u, 100000u, 30000u, 20000u}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    {
      qztest::LoadedModule module;
      ASSERT_TRUE(module.ok());
      const Jobs jobs(module);
      jobs.init(8000.0);
      EXPECT_EQ(jobs.Decode(jobs.Encode(sent), block), sent);
#if !defined(_WIN32)                     // on Windows the module filters on the caller's thread
      if (qz::cpu::UsableCores() > 1) {  // the decode pool starts workers
        EXPECT_GT(Threads(), before);
      }
#endif
    }
    // Gone, and its threads with it.
    EXPECT_FALSE(qztest::IsLoaded(qztest::ModulePath()));
    EXPECT_EQ(Threads(), before);
  }
}

}  // namespace
