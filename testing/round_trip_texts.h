// Test fixtures shared by the round-trip tests: the speeds, a text per
// framing that exercises its character set, and what idle frames decode to.
#ifndef QZ_TESTING_ROUND_TRIP_TEXTS_H
#define QZ_TESTING_ROUND_TRIP_TEXTS_H

#include <cstdint>
#include <string>

namespace qztest {

inline constexpr int32_t kSpeeds[] = {375, 450, 455, 500, 569, 742, 1500, 3000};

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

// The character an idle frame (all data bits mark) decodes to, if any.
inline char16_t IdleChar(int32_t bits) {
  return bits == 7 ? u'\x7F' : bits == 8 ? u'\xFF' : 0;
}

}  // namespace qztest

#endif
