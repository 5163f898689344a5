/*
 * Checks the text conversions and the caseless comparisons against tables of inputs and expected
 * results. Each test walks its table in a loop and adds the failing case to the message, UTF-16
 * text passing through Hex. Non-ASCII test strings are written as escapes, so their content does
 * not depend on how the source is encoded.
 */
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qz::text {
namespace {

std::string Hex(std::u16string_view s) {
  std::string h;
  for (char16_t u : s) h += std::to_string(u) + " ";
  return h;
}

TEST(Text, Utf8ToUtf16ReplacesEachIllFormedSequenceOnce) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // The number of U+FFFD depends on how far a sequence was valid. In e2 82 'z' the byte 82 fits,
  // so both bytes share one replacement. After e0 the second byte must be a0..bf, so 80 is
  // refused: e0 is replaced alone, then 80 and af each as a stray byte.
  const Case cases[] = {
      {"", u""},
      {"plain ASCII", u"plain ASCII"},
      {"\xc3\xa9\xc5\x81", u"\u00e9\u0141"},                          // two-byte
      {"\xe2\x82\xac\xef\xbf\xbf", u"\u20ac\uffff"},                  // three-byte
      {"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", u"\U0001F600\U0010FFFF"},  // four-byte
      {"a\x80z", u"a\ufffdz"},                                        // stray continuation
      {"a\xc3", u"a\ufffd"},                                          // truncated at the end
      {"\xe2\x82z", u"\ufffdz"},                                      // truncated, then ASCII
      {"\xe2\x82\xc3\xa9", u"\ufffd\u00e9"},                          // truncated, then a letter
      {"\xc0\xaf", u"\ufffd\ufffd"},                                  // overlong '/'
      {"\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},                        // overlong, three bytes
      {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},                        // encoded surrogate
      {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},              // past U+10FFFF
      {"\xf8\x88\x80\x80\x80", u"\ufffd\ufffd\ufffd\ufffd\ufffd"},
      {"\xfe\xff", u"\ufffd\ufffd"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // NUL is text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Utf8ToUtf16(c.utf8)), Hex(c.utf16)) << c.utf8;
  }
}

TEST(Text, Utf16ToUtf8ReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {u"HELLO \u00e9", "HELLO \xc3\xa9"},
      {u"\u07ff\u0800\uffff", "\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
      {u"\U00010000\U0010FFFF", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
      {std::u16string{char16_t{0xD800}, u'x'}, "\xef\xbf\xbdx"},  // high alone
      {std::u16string{u'x', char16_t{0xDC00}}, "x\xef\xbf\xbd"},  // low alone
      {std::u16string{char16_t{0xDC00}, char16_t{0xD800}}, "\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << Hex(c.utf16);

  // Every well-formed code point survives the way there and back.
  std::u16string all;
  // Steps by one up to U+0800 and by 97 from there, which keeps the string small yet reaches the
  // supplementary planes.
  for (char32_t c = 1; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 97)) {
    // Surrogates would come back as U+FFFD and break the comparison.
    if (c >= 0xD800 && c < 0xE000) continue;
    if (c < 0x10000) {
      all += static_cast<char16_t>(c);
    } else {
      // The pair is computed here, independently of the code under test: U+1F600 leaves 0xF600,
      // giving 0xD83D and 0xDE00.
      all += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      all += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(all)), all);
}

TEST(Text, CaseIsIgnoredAcrossScripts) {
  struct Case {
    std::u16string a, b;
    bool equal;
  };
  const Case cases[] = {
      {u"Beta", u"bETA", true},
      {u"Beta", u"Bet", false},
      {u"@", u"`", false},  // ASCII punctuation has no case, though it lies 32 apart
      {u"[", u"{", false},
      {u"\u00c9T\u00c9 \u00de\u00c6", u"\u00e9t\u00e9 \u00fe\u00e6", true},  // Latin-1
      {u"\u0178", u"\u00ff", true},              // Ÿ/ÿ cross the Latin-1 border
      {u"\u00d7", u"\u00f7", false},             // × and ÷ are no letters
      {u"\u03a3\u03a3", u"\u03c3\u03c2", true},  // Σ σ ς
      {u"\u00b5", u"\u039c", true},              // micro sign and Μ
      {u"\u041f\u0420\u0418\u0412\u0415\u0422 \u0401",
       u"\u043f\u0440\u0438\u0432\u0435\u0442 \u0451", true},
      {u"\u212a", u"k", true},               // Kelvin sign
      {u"\u0131", u"i", false},              // dotless i
      {u"\u0130", u"i", false},              // dotted capital I
      {u"\U00010400", u"\U00010428", true},  // Deseret, beyond the BMP
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareIgnoringCase(c.a, c.b) == 0, c.equal) << Hex(c.a) << "/ " << Hex(c.b);
    // The swapped call catches a result that depends on the argument order.
    EXPECT_EQ(CompareIgnoringCase(c.b, c.a) == 0, c.equal) << Hex(c.b) << "/ " << Hex(c.a);
  }
}

TEST(Text, SortsByFoldedTextShorterFirst) {
  std::vector<std::u16string> names = {u"beta", u"\u00c9cho", u"Alpha", u"ALP", u"\u03b1", u"b"};
  std::stable_sort(names.begin(), names.end(),
                   [](const auto& a, const auto& b) { return CompareIgnoringCase(a, b) < 0; });
  // ALP is a prefix of Alpha, and b of beta, so the shorter comes first. The order is by code
  // point: É folds to U+00E9 and lands after the ASCII names, not beside e.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"ALP", u"Alpha", u"b", u"beta", u"\u00c9cho",
                                                u"\u03b1"}));
}

TEST(Text, PrefixIgnoresCase) {
  struct Case {
    std::u16string text, prefix;
    bool starts;
  };
  const Case cases[] = {
      {u"Beta", u"", true},
      {u"Beta", u"bE", true},
      {u"Beta", u"BETA", true},
      {u"Beta", u"betas", false},
      {u"Beta", u"eta", false},
      {u"", u"a", false},
      {u"\u00c9cole", u"\u00e9C", true},
      {u"\u0394\u03b5\u03bb\u03c4\u03b1", u"\u03b4\u0395", true},
      {u"\u0416\u0443\u043a", u"\u0436\u0423", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWithIgnoringCase(c.text, c.prefix), c.starts)
        << Hex(c.text) << "/ " << Hex(c.prefix);
  }
}

}  // namespace
}  // namespace qz::text
