/*
 * Holds the constant tables that turn characters into five-bit codes and back, and picks the set
 * for a country. Both conversions search a variant's figure list first and the shared figures
 * table after it, so a list names only what differs. The other tables are indexed by distance from
 * a base character, and where a code is repeated the receiver takes the earlier position. A
 * Variant only points into these static tables, so copies stay valid.
 */
#include "module/coding/baudot_tables.h"

namespace baudot {
namespace {

// Base U+0041: A..Z, then [ \ ] ^ _ `.
constexpr CodeTable kLatin = {3,  25, 14, 9,  1, 13, 26, 20, 6,  11, 15, 18, 28, 12, 24, 22,
                              23, 10, 5,  16, 7, 30, 19, 29, 21, 17, 8,  2,  31, 27, 4,  31};

// Base U+0410: А..Я. The characters sent as figures (Ч Ш Щ Э Ю) and Ъ hold LTRS.
constexpr CodeTable kCyrillic = {3,  25, 19, 26, 9,  1,  30, 17, 6,  11, 15, 18, 28, 12, 24, 22,
                                 10, 5,  16, 7,  13, 20, 14, 31, 31, 31, 31, 21, 29, 31, 31, 23};

// Base U+0391: Α..Ω (position 17 is the unassigned U+03A2), then Ϊ Ϋ ά έ ή ί ΰ.
constexpr CodeTable kGreek = {3,  25, 26, 9,  1,  17, 20, 14, 6, 15, 18, 28, 12, 29, 24, 22,
                              10, 5,  16, 21, 13, 11, 23, 19, 6, 21, 3,  1,  12, 6,  31, 31};

constexpr FigureEntry kFranceFigures[] = {{u'\u00C9', 13}, {u'%', 26}};
// Capitals only: case folding leaves Latin-1 letters alone, so ä (U+00E4) misses this list and
// takes position (0xE4 - 0x21) & 31 = 3 of the figures table, code 9.
constexpr FigureEntry kGermanyFigures[] = {{u'\u00C4', 13}, {u'\u00DC', 20}, {u'\u00D6', 26}};
constexpr FigureEntry kSwedenFigures[] = {{u'\u00C5', 13}, {u'\u00D6', 20}, {u'\u00C4', 26}};
constexpr FigureEntry kBritainFigures[] = {{u'%', 13}, {u'\u00A3', 20}, {u'@', 26}};
constexpr FigureEntry kUsMilitaryFigures[] = {{u'\a', 5}, {u'$', 9},  {u'\'', 11}, {u'!', 13},
                                              {u'"', 17}, {u'#', 20}, {u'&', 26},  {u';', 30}};
// The sender folds case before it searches, so small ч (U+0447) becomes U+0427 and finds code 9
// here.
constexpr FigureEntry kRussianFigures[] = {
    {u'\u0427', 9}, {u'\u042E', 11}, {u'\u042D', 13}, {u'\u0429', 20}, {u'\u0428', 26}};
constexpr FigureEntry kWeatherFigures[] = {
    {u'\u2191', 3},  {u'\a', 5},      {u'\u2510', 9},  {u'\u2514', 11}, {u'\u25D9', 12},
    {u'\u2192', 13}, {u'\u25CB', 14}, {u'\u2190', 15}, {u'\u250C', 18}, {u'\u2193', 20},
    {u'\u25D8', 25}, {u'\u2518', 26}, {u'\u03B8', 30}};
constexpr FigureEntry kFractionFigures[] = {{u'\a', 5},      {u'\u215E', 12}, {u'\u00BC', 13},
                                            {u'\u215B', 14}, {u'\u00BD', 15}, {u'\u00BE', 18},
                                            {u'\u215D', 25}, {u'\u215C', 30}};

constexpr char16_t kLatinBase = 0x41;
constexpr char16_t kCyrillicBase = 0x410;
constexpr char16_t kGreekBase = 0x391;

// Indexed by the Country value, so the rows must keep the order of that enum.
constexpr Variant kVariants[] = {
    {&kLatin, kLatinBase, {}},
    {&kLatin, kLatinBase, kFranceFigures},
    {&kLatin, kLatinBase, kGermanyFigures},
    {&kLatin, kLatinBase, kSwedenFigures},
    {&kLatin, kLatinBase, kBritainFigures},
    {&kLatin, kLatinBase, kUsMilitaryFigures},
    {&kCyrillic, kCyrillicBase, kRussianFigures},
    {&kGreek, kGreekBase, {}},
    {&kLatin, kLatinBase, kWeatherFigures},
    {&kLatin, kLatinBase, kFractionFigures},
};
// Catches a missing or surplus row, but not two rows in the wrong order.
static_assert(std::size(kVariants) == kFraction + 1);

}  // namespace

// Base U+0021: ! " # $ % & ' ( ) * + , - . / 0..9 : ; < = > ? @
const CodeTable kFiguresTable = {13, 17, 20, 9,  11, 26, 5, 15, 18, 11, 17, 12, 3,  28, 29, 22,
                                 23, 19, 1,  10, 16, 21, 7, 6,  24, 14, 30, 15, 30, 18, 25, 26};

Variant VariantFor(int32_t country) {
  // Tested before indexing; for -1 or 10 the letters pointer is null, so callers must check it.
  if (country < 0 || country > kFraction) return {nullptr, 0, {}};
  return kVariants[country];
}

}  // namespace baudot
