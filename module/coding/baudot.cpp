#include "module/coding/baudot.h"

#include "module/coding/baudot_tables.h"

using baudot::Variant;

namespace {

constexpr char32_t kBel = 0x07;
constexpr char32_t kTheta = 0x03B8;

// Small letters of the three alphabets become their capitals (ς becomes U+03A2).
char32_t FoldCase(char32_t n) {
  const bool small =
      (n >= 0x61 && n <= 0x7A) || (n >= 0x3B1 && n <= 0x3C9) || (n >= 0x430 && n <= 0x44F);
  return small ? n - 32 : n;
}

const baudot::FigureEntry* FindFigureByChar(const Variant& v, char32_t n) {
  for (const baudot::FigureEntry& e : v.figures) {
    if (e.ch == n) return &e;
  }
  return nullptr;
}

// The figure tests, in their fixed order, applied to a folded character.
bool IsFigure(const Variant& v, char32_t n) {
  if (n >= 0x21 && n <= 0x40) return true;
  if (n == kBel) return true;
  if (n == 0x427 || n == 0x428 || n == 0x429 || n == 0x42D || n == 0x42E) return true;
  if (FindFigureByChar(v, n)) return true;
  // Latin-1 letters and signs, and any other character whose low byte is >= 128
  // outside the Greek and Cyrillic letters.
  return (n & 0xFF) >= 0x80 && (n < 0x391 || n > 0x44F);
}

bool IsLetter(char32_t n) {
  return (n >= 0x41 && n <= 0x7F) || (n >= 0x391 && n <= 0x44F);
}

// The table code at the position of n: every character wraps onto the 32 positions.
uint8_t CodeAt(const baudot::CodeTable& table, char16_t base, char32_t n) {
  return table[(n - base) & 31u];
}

// The character at the first position holding `code`; a repeated code always
// gives the earlier character.
bool FirstPosition(const baudot::CodeTable& table, char16_t base, unsigned code, char16_t* out) {
  for (unsigned p = 0; p < table.size(); ++p) {
    if (table[p] == code) {
      *out = static_cast<char16_t>(base + p);
      return true;
    }
  }
  return false;
}

}  // namespace

int TextToBaudot(char16_t ch, int32_t country, bool unshiftOnSpace, Shift& shift,
                 uint8_t codes[3]) {
  const Variant v = baudot::VariantFor(country);
  char32_t n = ch;
  switch (n) {
    case 0:
      return 0;
    case u'\r':
      codes[0] = baudot::kCarriageReturn;
      return 1;
    case u'\n':
      codes[0] = baudot::kLineFeed;
      return 1;
    case u' ':
      codes[0] = baudot::kSpace;
      if (unshiftOnSpace) shift = Shift::Letters;
      return 1;
    default:
      break;
  }

  bool figure = false;
  if (country == baudot::kWeather && n == kTheta) {
    figure = true;  // before folding, which would turn θ into the letter Θ
  } else {
    n = FoldCase(n);
    figure = IsFigure(v, n);
    if (!figure && !IsLetter(n)) return 0;
  }

  int count = 0;
  if (figure) {
    if (shift == Shift::Letters) {
      codes[count++] = baudot::kFigs;
      codes[count++] = baudot::kFigs;
      shift = Shift::Figures;
    }
    const baudot::FigureEntry* listed = FindFigureByChar(v, n);
    codes[count++] = listed ? listed->code : CodeAt(baudot::kFiguresTable, baudot::kFiguresBase, n);
    return count;
  }

  if (shift == Shift::Figures) {
    codes[count++] = baudot::kLtrs;
    codes[count++] = baudot::kLtrs;
    shift = Shift::Letters;
  }
  // An unknown country has no letters, but the shift back to letters still goes out.
  if (v.letters) codes[count++] = CodeAt(*v.letters, v.letterBase, n);
  return count;
}

bool BaudotToText(unsigned code, int32_t country, bool unshiftOnSpace, Shift& shift,
                  char16_t* out) {
  const unsigned k = code & 31u;
  switch (k) {
    case baudot::kLineFeed:
      *out = u'\n';
      return true;
    case baudot::kSpace:
      // Many stations fall back to letters after a space and send FIGS again
      // before more figures; when the user says so, the receiver follows.
      if (unshiftOnSpace) shift = Shift::Letters;
      *out = u' ';
      return true;
    case baudot::kCarriageReturn:
      *out = u'\r';
      return true;
    case baudot::kFigs:
      shift = Shift::Figures;
      return false;
    case baudot::kLtrs:
      shift = Shift::Letters;
      return false;
    default:
      break;
  }

  const Variant v = baudot::VariantFor(country);
  if (shift == Shift::Figures) {
    for (const baudot::FigureEntry& e : v.figures) {
      if (e.code == k) {
        *out = e.ch;
        return true;
      }
    }
    return FirstPosition(baudot::kFiguresTable, baudot::kFiguresBase, k, out);
  }
  return v.letters && FirstPosition(*v.letters, v.letterBase, k, out);
}

Shift Toggled(Shift shift) {
  return shift == Shift::Letters ? Shift::Figures : Shift::Letters;
}
