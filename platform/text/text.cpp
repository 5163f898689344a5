#include "platform/text/text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <locale.h>
#include <wctype.h>
#endif

namespace qz::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point at s[*i], advancing *i past it; a lone surrogate is
// returned as it is.
char32_t NextCodePoint(std::u16string_view s, size_t* i) {
  const char16_t u = s[(*i)++];
  if (u >= 0xD800 && u < 0xDC00 && *i < s.size() && s[*i] >= 0xDC00 && s[*i] < 0xE000) {
    const char16_t low = s[(*i)++];
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
  }
  return u;
}

#if defined(_WIN32)
// The system's invariant linguistic case mapping of one code point (`flags`
// is LCMAP_UPPERCASE or LCMAP_LOWERCASE): the plain mapping leaves letters
// such as final sigma or the micro sign alone. The code point itself when
// the mapping changes its length.
char32_t MapCase(char32_t c, DWORD flags) {
  std::u16string in;
  AppendUtf16(in, c);
  wchar_t out[2];
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, flags | LCMAP_LINGUISTIC_CASING,
                              reinterpret_cast<const wchar_t*>(in.data()),
                              static_cast<int>(in.size()), out, 2, nullptr, nullptr, 0);
  if (n != static_cast<int>(in.size())) return c;
  const std::u16string_view mapped(reinterpret_cast<const char16_t*>(out), static_cast<size_t>(n));
  size_t i = 0;
  return NextCodePoint(mapped, &i);
}
#else
// The C library's Unicode case tables, independent of the user's locale.
// Created once and kept for the life of the process.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}
#endif

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i++]);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      continue;
    }
    // The length of the sequence and the range its second byte must lie in
    // (which rules out overlong forms, surrogates and values past U+10FFFF).
    int more = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out += static_cast<char16_t>(kReplacement);
      continue;
    }
    bool complete = true;
    for (int k = 0; k < more; ++k) {
      const unsigned char b = i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0;
      const bool fits = i < utf8.size() && (k == 0 ? b >= low && b <= high : IsContinuation(b));
      if (!fits) {
        complete = false;  // the offending byte starts the next sequence
        break;
      }
      c = (c << 6) | (b & 0x3F);
      ++i;
    }
    AppendUtf16(out, complete ? c : kReplacement);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  size_t i = 0;
  while (i < utf16.size()) {
    const char32_t c = NextCodePoint(utf16, &i);
    AppendUtf8(out, c >= 0xD800 && c < 0xE000 ? kReplacement : c);
  }
  return out;
}

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  // Turkic İ and ı have no simple folding; lower(upper()) would make them i.
  if (c == 0x130 || c == 0x131) return c;
#if defined(_WIN32)
  // Lower case of the upper case joins every case variant of a letter.
  return MapCase(MapCase(c, LCMAP_UPPERCASE), LCMAP_LOWERCASE);
#else
  const locale_t locale = UnicodeLocale();
  if (locale == static_cast<locale_t>(0)) return c;
  // Lower case of the upper case joins every case variant of a letter,
  // including those with no upper case of their own (ς, µ, ſ).
  const wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
  return static_cast<char32_t>(towlower_l(upper, locale));
#endif
}

int CompareIgnoringCase(std::u16string_view a, std::u16string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = FoldCase(NextCodePoint(a, &i));
    const char32_t y = FoldCase(NextCodePoint(b, &j));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  size_t i = 0, j = 0;
  while (j < prefix.size()) {
    if (i >= text.size()) return false;
    if (FoldCase(NextCodePoint(text, &i)) != FoldCase(NextCodePoint(prefix, &j))) return false;
  }
  return true;
}

}  // namespace qz::text
