// Text conversions the bench needs without a GUI toolkit: UTF-8 <-> UTF-16,
// and comparing names without regard to case.
#ifndef QZ_PLATFORM_TEXT_TEXT_H
#define QZ_PLATFORM_TEXT_TEXT_H

#include <string>
#include <string_view>

namespace qz::text {

// UTF-8 to UTF-16. Each maximal ill-formed subsequence (a stray continuation
// byte, a truncated or overlong sequence, an encoded surrogate, a value past
// U+10FFFF) becomes one U+FFFD, so no text around it is lost.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// The simple case folding of one code point: the form under which two
// characters that differ only in case are equal (A/a, Σ/σ/ς, Я/я, and the
// Kelvin sign/K/k).
// Dotted and dotless i keep their own forms, so that ASCII i/I match only
// each other.
char32_t FoldCase(char32_t c);

// Compares case-folded code points: negative, zero or positive as `a` sorts
// before, with or after `b`. Unpaired surrogates compare as themselves.
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b);

// Whether `text` begins with `prefix`, compared as CompareIgnoringCase does.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);

}  // namespace qz::text

#endif
