// Decoder and UnshiftOnSpace at their defaults leave the module as it was:
// the same audio gives the same text, and the same text the same audio,
// whether the two values are missing or stored with their default (or
// another non-selecting) value. Each run loads the module afresh, so nothing
// carries over from one run to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "module/interface/qzmode.h"
#include "platform/registry/registry.h"
#include "testing/loaded_module.h"

namespace {

namespace reg = qz::registry;
using Stored = std::map<std::string, uint32_t>;

constexpr const char* kSection = "Software\\Korvalin\\QZMode\\RTTY";
constexpr int kBlock = 16000;

void PutDword(const std::string& name, uint32_t v) {
  reg::Key* key = nullptr;
  ASSERT_EQ(reg::CreateKey(reg::RootKey(reg::Root::LocalMachine), kSection, &key), reg::Status::Ok);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  ASSERT_EQ(reg::SetValue(key, name, reg::kRegDword, bytes, 4), reg::Status::Ok);
  reg::CloseKey(key);
}

// The transmission of `text` by a freshly loaded module started on `stored`,
// as the bench sends it.
std::vector<int16_t> Transmission(const Stored& stored, const std::u16string& text) {
  qztest::ScopedRegistryDir registry;
  for (const auto& [name, value] : stored) PutDword(name, value);
  qztest::LoadedModule module;
  module.Get<PFN_InitQZMode>("InitQZMode")(8000.0);
  auto twiddle = module.Get<PFN_GetQZTwiddle>("GetQZTwiddle");
  auto encode = module.Get<PFN_EncodeQZDataW>("EncodeQZDataW");
  std::vector<int16_t> audio;
  std::vector<int16_t> block(kBlock);
  auto append = [&](int n) { audio.insert(audio.end(), block.begin(), block.begin() + n); };
  for (int i = 0; i < 2; ++i) append(twiddle(block.data(), kBlock));
  for (char16_t c : text) append(encode(block.data(), kBlock, &c, 1));
  for (int i = 0; i < 5; ++i) append(twiddle(block.data(), kBlock));
  return audio;
}

// The transmission at the default settings with deterministic noise strong
// enough that the engine makes errors: the text then depends on every detail
// of how it decodes.
std::vector<int16_t> NoisyTransmission(const std::u16string& text) {
  std::vector<int16_t> audio = Transmission({}, text);
  uint32_t state = 12345;
  for (int16_t& s : audio) {
    int32_t noise = 0;
    for (int k = 0; k < 4; ++k) {
      state = state * 1664525u + 1013904223u;
      noise += static_cast<int32_t>(state >> 17) - 16384;
    }
    s = static_cast<int16_t>(std::clamp<int32_t>(s / 2 + noise, -32768, 32767));
  }
  return audio;
}

// Decodes `audio` in a freshly loaded module started on `stored`, as the
// bench's decode job does.
std::u16string DecodeWith(const Stored& stored, const std::vector<int16_t>& audio) {
  qztest::ScopedRegistryDir registry;
  for (const auto& [name, value] : stored) PutDword(name, value);
  qztest::LoadedModule module;
  module.Get<PFN_InitQZMode>("InitQZMode")(8000.0);
  auto decode = module.Get<PFN_DecodeQZDataW>("DecodeQZDataW");
  std::u16string text;
  std::vector<char16_t> out(4096);
  for (size_t at = 0; at < audio.size(); at += 8000) {
    const int n = static_cast<int>(std::min<size_t>(8000, audio.size() - at));
    text.append(out.data(), static_cast<size_t>(decode(audio.data() + at, n, out.data(), 4096)));
  }
  for (int r; (r = decode(nullptr, 0, out.data(), 4096)) > 0;) {
    text.append(out.data(), static_cast<size_t>(r));
  }
  return text;
}

TEST(DecoderDefaults, StoredDefaultsDecodeExactlyAsMissingOnes) {
  const std::vector<int16_t> audio =
      NoisyTransmission(u"CQ CQ DE K1ABC K1ABC 599 73 RST 579 QTH 42N 71W ?-/ 1 2 3 RYRYRY");
  const std::u16string missing = DecodeWith({}, audio);
  ASSERT_GT(missing.size(), 20u);
  const struct {
    const char* what;
    Stored stored;
    bool same;
  } cases[] = {
      {"both stored at 0", {{"Decoder", 0}, {"UnshiftOnSpace", 0}}, true},
      {"only Decoder 0", {{"Decoder", 0}}, true},
      {"only UnshiftOnSpace 0", {{"UnshiftOnSpace", 0}}, true},
      {"values that select nothing", {{"Decoder", 2}, {"UnshiftOnSpace", 2}}, true},
      {"all bits set", {{"Decoder", 0xFFFFFFFF}, {"UnshiftOnSpace", 0xFFFFFFFF}}, true},
      // The comparison tells the two options apart.
      {"UnshiftOnSpace 1", {{"UnshiftOnSpace", 1}}, false},
      {"Decoder 1", {{"Decoder", 1}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string got = DecodeWith(c.stored, audio);
    if (c.same) {
      EXPECT_EQ(got, missing);
    } else {
      EXPECT_NE(got, missing);
    }
  }
}

TEST(DecoderDefaults, UnshiftOnSpaceOtherThanOneSendsTheSameAudio) {
  const std::u16string text = u"UR RST 599 599 NR 001 73 DE K1ABC";
  const std::vector<int16_t> missing = Transmission({}, text);
  ASSERT_FALSE(missing.empty());
  for (uint32_t stored : {0u, 2u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Transmission({{"UnshiftOnSpace", stored}}, text), missing) << stored;
  }
  EXPECT_NE(Transmission({{"UnshiftOnSpace", 1}}, text), missing);
}

}  // namespace
