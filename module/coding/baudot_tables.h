// The five-bit code's tables and its national and special variants.
#ifndef QZ_CODING_BAUDOT_TABLES_H
#define QZ_CODING_BAUDOT_TABLES_H

#include <array>
#include <cstdint>
#include <span>

namespace baudot {

// Code words with one meaning in every variant and either shift.
inline constexpr uint8_t kBlank = 0;
inline constexpr uint8_t kLineFeed = 2;
inline constexpr uint8_t kSpace = 4;
inline constexpr uint8_t kCarriageReturn = 8;
inline constexpr uint8_t kFigs = 27;
inline constexpr uint8_t kLtrs = 31;

// Values of the `country` setting, in the order of the setup dialog's buttons.
enum Country : int32_t {
  kUsaIta2 = 0,
  kFrance = 1,
  kGermany = 2,
  kSweden = 3,
  kBritain = 4,
  kUsMilitary = 5,
  kRussian = 6,
  kGreek = 7,
  kWeather = 8,
  kFraction = 9,
};

// 32 code words indexed by position; position p stands for the character base + p.
using CodeTable = std::array<uint8_t, 32>;

// A character that a variant sends and receives under its own figures-shift code.
struct FigureEntry {
  char16_t ch;
  uint8_t code;
};

struct Variant {
  const CodeTable* letters;  // null for an unknown country: no letter has a code
  char16_t letterBase;
  std::span<const FigureEntry> figures;  // replaces the figures table for these codes
};

// The figures table shared by every variant, and the character at its position 0.
extern const CodeTable kFiguresTable;
inline constexpr char16_t kFiguresBase = 0x21;

// The variant for a `country` value. Values outside 0..9 get no letters and an
// empty figure list, so only the common figures table remains.
Variant VariantFor(int32_t country);

}  // namespace baudot

#endif
