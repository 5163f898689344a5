// Shared by the in-process round-trip tests: the speeds, a text per framing
// that exercises its character set, what idle frames decode to, and encoding
// and decoding through a module state as the bench calls the exports.
#ifndef QZ_TESTING_ROUND_TRIP_H
#define QZ_TESTING_ROUND_TRIP_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "module/interface/module_state.h"
#include "module/speed/speed.h"

namespace qztest {

inline constexpr auto kSpeeds = qzspeed::kBaudCodes;

// One round-trip case: baud code, data bits, polarity, reverse bit order.
using SettingsCase = std::tuple<int32_t, int32_t, bool, bool>;

// Every speed, framing, polarity and bit order.
inline auto AllSettingsCases() {
  return ::testing::Combine(::testing::ValuesIn(kSpeeds), ::testing::Values(5, 7, 8, 16),
                            ::testing::Bool(), ::testing::Bool());
}

inline std::string SettingsCaseName(const ::testing::TestParamInfo<SettingsCase>& info) {
  const auto [baud, bits, polarity, reverse] = info.param;
  return "baud" + std::to_string(baud) + "_bits" + std::to_string(bits) +
         (polarity ? "_inverted" : "_normal") + (reverse ? "_msbfirst" : "_lsbfirst");
}

// Block size and text capacity vary from case to case, so that the history
// index and the drains are seen to carry over between calls.
struct Feeding {
  int block;
  int capacity;
};
inline Feeding FeedingFor(const SettingsCase& c) {
  constexpr int kBlocks[] = {1, 73, 1000, 8000, 16000};
  constexpr int kCapacities[] = {4096, 1, 3};
  const auto [baud, bits, polarity, reverse] = c;
  const auto pick = static_cast<size_t>(baud / 10 + bits + (polarity ? 2 : 0) + (reverse ? 1 : 0));
  return {kBlocks[pick % 5], kCapacities[pick % 3]};
}

inline std::u16string TextFor(int32_t bits) {
  switch (bits) {
    case 5:
      return u"RYRY CQ DE K1ABC 599 73 ?-/";
    case 7:
      return u"Hello, World! {~} 0123";
    case 8:
      return u"Gr\u00FC\u00DFe: \u00BD \u00BFQu\u00E9? \u00FE\u0080";
    default:
      return u"\u03A9\u03BC\u03AD\u03B3\u03B1 \u0416\u0438\u0437\u043D\u044C \u263A "
             u"\u65E5\u672C \uFFFE";
  }
}

// Idle lead-in, the text one character per call (as the bench sends it), idle tail.
inline std::vector<int16_t> Encode(ModuleState& module, const std::u16string& text) {
  std::vector<int16_t> audio;
  std::vector<int16_t> block(16000);
  auto append = [&](int n) { audio.insert(audio.end(), block.begin(), block.begin() + n); };
  append(module.Idle(block.data(), 8000));
  for (char16_t ch : text) append(module.EncodeW(block.data(), 16000, &ch, 1));
  append(module.Idle(block.data(), 8000));
  return audio;
}

// Decodes in blocks of `block` samples with the given capacity, then drains.
inline std::u16string Decode(ModuleState& module, const std::vector<int16_t>& audio,
                             int block = 8000, int capacity = 4096) {
  std::u16string text;
  std::vector<char16_t> out(static_cast<size_t>(capacity));
  for (size_t at = 0; at < audio.size(); at += static_cast<size_t>(block)) {
    const int n = static_cast<int>(std::min(audio.size() - at, static_cast<size_t>(block)));
    const int r = module.DecodeW(audio.data() + at, n, out.data(), capacity);
    EXPECT_LE(r, capacity);
    text.append(out.data(), static_cast<size_t>(r));
  }
  for (int r; (r = module.DecodeW(nullptr, 0, out.data(), capacity)) > 0;) {
    text.append(out.data(), static_cast<size_t>(r));
  }
  return text;
}

}  // namespace qztest

#endif
