// In-process tests of the five-bit code: tables, variants and both conversions.
#include "module/coding/baudot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Zero also lets the tests write `if (char16_t ch = Decode(code))` to skip codes without a
// character; no table or list holds U+0000.
constexpr char16_t kNone = 0;  // "no character" in the expectation tables
constexpr Shift L = Shift::Letters;
constexpr Shift F = Shift::Figures;

// Shifts are compared by name so that a failure prints a word; gtest has no readable form for a
// plain enum class.
const char* Name(Shift s) {
  return s == L ? "letters" : "figures";
}

// Every test starts in letters both ways; the country is set per case.
class Baudot : public ::testing::Test {
 protected:
  // Encodes one character from a known shift. The country and the resulting transmit shift stay in
  // the fixture, so callers can check tx_ afterwards and decode under the same country.
  std::vector<int> Encode(int32_t country, Shift from, char16_t ch) {
    country_ = country;
    tx_ = L;
    if (from == F) {
      uint8_t codes[3];
      // The figures state is reached by a real conversion, not by assignment. The digit 1 counts
      // as a figure under every country value, unknown ones included, and its codes are dropped.
      TextToBaudot(u'1', country_, false, tx_, codes);  // any figure puts the sender into figures
    }
    EXPECT_EQ(tx_, from);
    // 0xEE is above 31 and so never a valid code: a returned count larger than what was written
    // shows up in the result.
    uint8_t codes[3] = {0xEE, 0xEE, 0xEE};
    const int n = TextToBaudot(ch, country_, unshift_, tx_, codes);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 3);
    // A count of 0 gives an empty vector, which is what `{}` expects in the case table.
    return std::vector<int>(codes, codes + n);
  }
  // Unlike Encode, this leaves tx_ as the call before left it, so it suits tests of running text.
  int Send(char16_t ch, uint8_t codes[3]) {
    return TextToBaudot(ch, country_, unshift_, tx_, codes);
  }

  // The character a code yields (kNone for none).
  char16_t Decode(unsigned code) {
    // The preset 0xFFFF shows whether the converter wrote a character. The check below demands
    // that it writes one exactly when it returns true.
    char16_t out = 0xFFFF;
    const bool got = BaudotToText(code, country_, unshift_, rx_, &out);
    EXPECT_EQ(got, out != 0xFFFF) << "code " << code;
    return got ? out : kNone;
  }

  // gtest builds a new fixture for each test, so changes to these members last only for one test;
  // loops over cases must reset them.
  int32_t country_ = 0;
  bool unshift_ = false;
  Shift tx_ = L;  // the transmit shift
  Shift rx_ = L;  // the receive shift
};

struct EncodeCase {
  const char* what;
  int32_t country;
  Shift from;
  char16_t ch;
  // In the order of sending, with a doubled shift code first where the shift changes; empty when
  // nothing is sent.
  std::vector<int> codes;
  Shift after;
};

TEST_F(Baudot, TextToBaudotFollowsEveryRule) {
  // Characters outside a table wrap onto its 32 positions. Russian with Latin A: (0x41 - 0x410) &
  // 31 = 17, code 5. U+2191 in the USA variant is a figure because its low byte 0x91 is at least
  // 0x80, and (0x2191 - 0x21) & 31 = 16 gives code 23. U+2510 has the low byte 0x10 and lies
  // outside the letter ranges, so it sends nothing.
  const EncodeCase cases[] = {
      {"A", 0, L, u'A', {3}, L},
      {"small a folds", 0, L, u'a', {3}, L},
      {"1 shifts to figures", 0, L, u'1', {27, 27, 23}, F},
      {"B after a figure", 0, F, u'B', {31, 31, 25}, L},
      {"figure in figures", 0, F, u'1', {23}, F},
      {"CR in letters", 0, L, u'\r', {8}, L},
      {"CR in figures", 0, F, u'\r', {8}, F},
      {"LF in letters", 0, L, u'\n', {2}, L},
      {"LF in figures", 0, F, u'\n', {2}, F},
      {"space in letters", 0, L, u' ', {4}, L},
      {"space in figures", 0, F, u' ', {4}, F},
      {"NUL", 0, F, 0, {}, F},
      {"tab", 0, L, u'\t', {}, L},
      {"tab in figures", 0, F, u'\t', {}, F},
      {"yo, USA", 0, F, u'\u0451', {}, F},
      {"yo, Russian", 6, L, u'\u0451', {}, L},
      {"France E acute", 1, L, u'\u00C9', {27, 27, 13}, F},
      {"France !", 1, L, u'!', {27, 27, 13}, F},
      {"France %", 1, L, u'%', {27, 27, 26}, F},
      {"Germany small a umlaut uses the table", 2, L, u'\u00E4', {27, 27, 9}, F},
      {"Germany A umlaut", 2, L, u'\u00C4', {27, 27, 13}, F},
      {"Sweden A umlaut", 3, L, u'\u00C4', {27, 27, 26}, F},
      {"Britain pound", 4, L, u'\u00A3', {27, 27, 20}, F},
      {"Britain @", 4, F, u'@', {26}, F},
      {"USA @ ends the figure range", 0, L, u'@', {27, 27, 26}, F},
      {"US Military apostrophe", 5, L, u'\'', {27, 27, 11}, F},
      {"USA apostrophe", 0, L, u'\'', {27, 27, 5}, F},
      {"Russian small zhe", 6, L, u'\u0436', {30}, L},
      {"Russian Zhe", 6, L, u'\u0416', {30}, L},
      {"Russian Che", 6, L, u'\u0427', {27, 27, 9}, F},
      {"Russian small che folds to a figure", 6, L, u'\u0447', {27, 27, 9}, F},
      {"Russian Yu from figures", 6, F, u'\u042E', {11}, F},
      {"Russian hard sign sends LTRS", 6, L, u'\u042A', {31}, L},
      {"Russian small ya", 6, L, u'\u044F', {23}, L},
      {"Russian Latin A wraps", 6, L, u'A', {5}, L},
      {"USA Che is a figure", 0, L, u'\u0427', {27, 27, 5}, F},
      {"USA Sha is a figure", 0, L, u'\u0428', {27, 27, 15}, F},
      {"USA Shcha is a figure", 0, L, u'\u0429', {27, 27, 18}, F},
      {"USA E is a figure", 0, L, u'\u042D', {27, 27, 3}, F},
      {"USA Yu is a figure", 0, L, u'\u042E', {27, 27, 28}, F},
      {"USA Zhe wraps onto V", 0, L, u'\u0416', {30}, L},
      {"Greek small alpha", 7, L, u'\u03B1', {3}, L},
      {"Greek Alpha", 7, L, u'\u0391', {3}, L},
      {"Greek Omega", 7, L, u'\u03A9', {6}, L},
      {"Greek final sigma", 7, L, u'\u03C2', {5}, L},
      {"Greek small sigma", 7, L, u'\u03C3', {16}, L},
      {"Greek small theta folds", 7, L, u'\u03B8', {14}, L},
      {"Greek Latin A wraps", 7, L, u'A', {10}, L},
      {"Weather box corner", 8, L, u'\u250C', {27, 27, 18}, F},
      {"Weather theta", 8, L, u'\u03B8', {27, 27, 30}, F},
      {"Weather theta in figures", 8, F, u'\u03B8', {30}, F},
      {"Weather capital Theta is a letter", 8, L, u'\u0398', {29}, L},
      {"Weather up arrow", 8, L, u'\u2191', {27, 27, 3}, F},
      {"USA theta is a letter", 0, L, u'\u03B8', {29}, L},
      {"USA up arrow by its low byte", 0, L, u'\u2191', {27, 27, 23}, F},
      {"USA box corner has no code", 0, L, u'\u2510', {}, L},
      {"Fraction one eighth", 9, L, u'\u215B', {27, 27, 14}, F},
      {"USA one eighth has no code", 0, F, u'\u215B', {}, F},
      {"[ sends CR as a letter", 0, L, u'[', {8}, L},
      {"^ sends FIGS as a letter", 0, L, u'^', {27}, L},
      {"grave accent", 0, L, u'`', {31}, L},
      {"left brace wraps", 0, L, u'{', {8}, L},
      {"DEL wraps", 0, L, u'\u007F', {4}, L},
      {"U+0080 is a figure", 0, L, u'\u0080', {27, 27, 26}, F},
      {"U+0390 is a figure", 0, L, u'\u0390', {27, 27, 22}, F},
      {"U+0100 has no code", 0, L, u'\u0100', {}, L},
      {"unknown country letter", 99, L, u'A', {}, L},
      {"unknown country letter from figures", 99, F, u'A', {31, 31}, L},
      {"unknown country figure", 99, L, u'1', {27, 27, 23}, F},
      {"unknown country E acute", -1, L, u'\u00C9', {27, 27, 18}, F},
      {"unknown country CR", -1, F, u'\r', {8}, F},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to run before the check of tx_, since Encode resets the shift and then moves it. That
    // reset also makes the cases independent of their order.
    EXPECT_EQ(Encode(c.country, c.from, c.ch), c.codes);
    EXPECT_EQ(Name(tx_), Name(c.after));
  }
}

// Only a change of shift costs extra codes: the full stop after 1 goes out as a bare 28, while B
// needs 31 31 before its 25. The carriage return is 8 in either shift and changes nothing.
TEST_F(Baudot, TextContinuesTheShiftOfTheCallBefore) {
  country_ = 0;
  std::vector<int> sent;
  // A range-for over a string literal also visits its terminating NUL. That adds nothing to the
  // result, because the converter returns 0 codes for it and keeps the shift.
  for (char16_t ch : u"A1.B\r2") {
    uint8_t codes[3];
    const int n = Send(ch, codes);
    sent.insert(sent.end(), codes, codes + n);
  }
  EXPECT_EQ(sent, (std::vector<int>{3, 27, 27, 23, 28, 31, 31, 25, 8, 27, 27, 19}));
  EXPECT_EQ(tx_, F);
  tx_ = L;
  EXPECT_EQ(tx_, L);
}

// The flag acts on the sender's own shift: after a space it counts as being in letters, whatever
// was sent before.
TEST_F(Baudot, UnshiftOnSpaceSenderAssumesLettersAfterEachSpace) {
  // ITA2: 9 = 24, 7 = 7, A = 3, FIGS = 27, LTRS = 31, space = 4, CR = 8.
  struct Case {
    const char* what;
    bool unshift;
    std::u16string text;
    std::vector<int> codes;
    Shift after;
  };
  // With the flag on, "9 7" sends 27 27 24 for the 9, then 4 for the space, which sets letters, so
  // the 7 needs a new 27 27 before its code 7. With it off the sender is still in figures and
  // sends the 7 alone.
  const Case cases[] = {
      {"off: FIGS once", false, u"9 7", {27, 27, 24, 4, 7}, F},
      {"on: FIGS again after the space", true, u"9 7", {27, 27, 24, 4, 27, 27, 7}, F},
      {"on: letters after the space need no LTRS", true, u"9 A", {27, 27, 24, 4, 3}, L},
      {"off: letters after the space take LTRS", false, u"9 A", {27, 27, 24, 4, 31, 31, 3}, L},
      {"on: a space alone returns to letters", true, u"9 ", {27, 27, 24, 4}, L},
      {"on: carriage return keeps figures", true, u"9\r7", {27, 27, 24, 8, 7}, F},
      {"on: letters stay letters", true, u"A A", {3, 4, 3}, L},
  };
  country_ = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unshift_ = c.unshift;
    // The cases share one fixture, and most of them end in another shift than they began.
    tx_ = L;
    std::vector<int> sent;
    for (char16_t ch : c.text) {
      uint8_t codes[3];
      const int n = Send(ch, codes);
      sent.insert(sent.end(), codes, codes + n);
    }
    EXPECT_EQ(sent, c.codes);
    EXPECT_EQ(Name(tx_), Name(c.after));
  }
}

// What each code yields: letters in the Latin, Cyrillic and Greek variants, and
// figures without a figure list.
struct DecodeRow {
  unsigned code;
  char16_t latin, cyrillic, greek, figure;
};
// Where a code stands twice in a table, the earlier character is expected: 11 belongs to both %
// and * among the figures and reads as %. Codes 2, 4, 8, 27 and 31 are handled before any table is
// searched, so 8 is a carriage return although the Latin table also holds it for [. Greek has no
// position with 7 or 30, and its 5 gives the unassigned U+03A2.
constexpr DecodeRow kDecodeTable[] = {
    {0, kNone, kNone, kNone, kNone},
    {1, u'E', u'\u0415', u'\u0395', u'3'},
    {2, u'\n', u'\n', u'\n', u'\n'},
    {3, u'A', u'\u0410', u'\u0391', u'-'},
    {4, u' ', u' ', u' ', u' '},
    {5, u'S', u'\u0421', u'\u03A2', u'\''},
    {6, u'I', u'\u0418', u'\u0399', u'8'},
    {7, u'U', u'\u0423', kNone, u'7'},
    {8, u'\r', u'\r', u'\r', u'\r'},
    {9, u'D', u'\u0414', u'\u0394', u'$'},
    {10, u'R', u'\u0420', u'\u03A1', u'4'},
    {11, u'J', u'\u0419', u'\u03A6', u'%'},
    {12, u'N', u'\u041D', u'\u039D', u','},
    {13, u'F', u'\u0424', u'\u03A5', u'!'},
    {14, u'C', u'\u0426', u'\u0398', u':'},
    {15, u'K', u'\u041A', u'\u039A', u'('},
    {16, u'T', u'\u0422', u'\u03A3', u'5'},
    {17, u'Z', u'\u0417', u'\u0396', u'"'},
    {18, u'L', u'\u041B', u'\u039B', u')'},
    {19, u'W', u'\u0412', u'\u03A8', u'2'},
    {20, u'H', u'\u0425', u'\u0397', u'#'},
    {21, u'Y', u'\u042B', u'\u03A4', u'6'},
    {22, u'P', u'\u041F', u'\u03A0', u'0'},
    {23, u'Q', u'\u042F', u'\u03A7', u'1'},
    {24, u'O', u'\u041E', u'\u039F', u'9'},
    {25, u'B', u'\u0411', u'\u0392', u'?'},
    {26, u'G', u'\u0413', u'\u0393', u'&'},
    {27, kNone, kNone, kNone, kNone},
    {28, u'M', u'\u041C', u'\u039C', u'.'},
    {29, u'X', u'\u042C', u'\u039E', u'/'},
    {30, u'V', u'\u0416', kNone, u';'},
    {31, kNone, kNone, kNone, kNone},
};

TEST_F(Baudot, DecodeTableForEveryCode) {
  for (const DecodeRow& row : kDecodeTable) {
    // Bits above the low five are ignored.
    for (unsigned high : {0x00u, 0x20u, 0xE0u}) {
      // For example, 3 | 0xE0 = 227 must still read as code 3.
      const unsigned code = row.code | high;
      SCOPED_TRACE(testing::Message() << "code " << code);
      // The figure column describes the common table alone, so it is paired only with countries
      // whose figure list is empty (0 and 7) or that are unknown. Russian would differ here: it
      // lists 9 as Ч, not $.
      struct {
        int32_t country;
        Shift shift;
        char16_t expect;
      } const columns[] = {
          {0, L, row.latin},
          {6, L, row.cyrillic},
          {7, L, row.greek},
          {0, F, row.figure},
          {7, F, row.figure},
          // An unknown country has no letters, only the common figures.
          {99, L, (row.code == 2 || row.code == 4 || row.code == 8) ? row.latin : kNone},
          {-5, F, row.figure},
      };
      for (const auto& col : columns) {
        SCOPED_TRACE(testing::Message() << "country " << col.country << " " << Name(col.shift));
        country_ = col.country;
        // Set again for every column, because codes 27 and 31 change the shift while being
        // decoded.
        rx_ = col.shift;
        EXPECT_EQ(int{Decode(code)}, int{col.expect});
        // Only FIGS and LTRS move the shift here; a space does not, as unshift_ keeps its default
        // of false.
        const Shift after = row.code == 27 ? F : row.code == 31 ? L : col.shift;
        EXPECT_EQ(Name(rx_), Name(after));
      }
    }
  }
}

struct FigureListEntry {
  int32_t country;
  char16_t ch;
  unsigned code;
};

// Every figure-list entry goes out under its own code and comes back as itself.
TEST_F(Baudot, FigureListsRoundTrip) {
  // Repeats the figure lists of the variants, so an entry added there needs one here as well.
  // Countries 0 and 7 have empty lists and do not appear.
  const FigureListEntry entries[] = {
      {1, u'\u00C9', 13}, {1, u'%', 26},      {2, u'\u00C4', 13}, {2, u'\u00DC', 20},
      {2, u'\u00D6', 26}, {3, u'\u00C5', 13}, {3, u'\u00D6', 20}, {3, u'\u00C4', 26},
      {4, u'%', 13},      {4, u'\u00A3', 20}, {4, u'@', 26},      {5, u'\a', 5},
      {5, u'$', 9},       {5, u'\'', 11},     {5, u'!', 13},      {5, u'"', 17},
      {5, u'#', 20},      {5, u'&', 26},      {5, u';', 30},      {6, u'\u0427', 9},
      {6, u'\u042E', 11}, {6, u'\u042D', 13}, {6, u'\u0429', 20}, {6, u'\u0428', 26},
      {8, u'\u2191', 3},  {8, u'\a', 5},      {8, u'\u2510', 9},  {8, u'\u2514', 11},
      {8, u'\u25D9', 12}, {8, u'\u2192', 13}, {8, u'\u25CB', 14}, {8, u'\u2190', 15},
      {8, u'\u250C', 18}, {8, u'\u2193', 20}, {8, u'\u25D8', 25}, {8, u'\u2518', 26},
      {8, u'\u03B8', 30}, {9, u'\a', 5},      {9, u'\u215E', 12}, {9, u'\u00BC', 13},
      {9, u'\u215B', 14}, {9, u'\u00BD', 15}, {9, u'\u00BE', 18}, {9, u'\u215D', 25},
      {9, u'\u215C', 30},
  };
  for (const FigureListEntry& e : entries) {
    SCOPED_TRACE(testing::Message() << "country " << e.country << " U+" << std::hex << int{e.ch});
    // Starting from letters brings the doubled FIGS in front of the code. The call also leaves
    // country_ set for the Decode below.
    EXPECT_EQ(Encode(e.country, L, e.ch), (std::vector<int>{27, 27, static_cast<int>(e.code)}));
    // The receive shift is set by hand, since the two FIGS codes just produced are not fed to the
    // receiver.
    rx_ = F;
    EXPECT_EQ(int{Decode(e.code)}, int{e.ch});
  }
}

// A list overrides single codes, not the whole table. France lists only 13 and 26, so 11 falls
// through to position 4 of the common table, which is %. US Military lists 11 itself and reads it
// as an apostrophe.
TEST_F(Baudot, CodesOutsideTheFigureListUseTheCommonTable) {
  const struct {
    int32_t country;
    unsigned code;
    char16_t expect;
  } rows[] = {// France sends % as 26, yet 11 still reads as %; US Military lists 11.
              {1, 11, u'%'},
              {5, 11, u'\''},
              {6, 7, u'7'},
              {6, 23, u'1'},
              {9, 22, u'0'}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "country " << r.country << " code " << r.code);
    country_ = r.country;
    rx_ = F;
    EXPECT_EQ(int{Decode(r.code)}, int{r.expect});
  }
}

// Without a list entry BEL wraps like other figures: (0x07 - 0x21) & 31 = 6, and position 6 holds
// code 5. That position belongs to the apostrophe, so such a variant receives 5 as an apostrophe
// and the bell is lost on the way.
TEST_F(Baudot, BelIsSentEverywhereButReceivedOnlyWhereListed) {
  for (int32_t country = 0; country <= 9; ++country) {
    SCOPED_TRACE(testing::Message() << "country " << country);
    // Begins in letters for each country, hence the two FIGS codes every time.
    EXPECT_EQ(Encode(country, L, u'\a'), (std::vector<int>{27, 27, 5}));
    rx_ = F;
    const bool listed = country == 5 || country == 8 || country == 9;
    EXPECT_EQ(int{Decode(5)}, listed ? int{u'\a'} : int{u'\''});
  }
}

// Code 3 is A both times because 31 comes before the second one; 23 reads as 1, not Q, because it
// follows 27.
TEST_F(Baudot, ReceivedShiftCodesSwitchTheShift) {
  country_ = 0;
  std::u16string text;
  for (unsigned code : {3u, 25u, 27u, 23u, 31u, 3u}) {
    // Shift codes give kNone, which is zero, and so add nothing to the text.
    if (char16_t ch = Decode(code)) text += ch;
  }
  EXPECT_EQ(text, u"AB1A");
  EXPECT_EQ(rx_, L);
}

TEST_F(Baudot, UnshiftOnSpaceReturnsToLettersOnlyWhenSet) {
  struct Case {
    const char* what;
    bool unshift;
    std::vector<unsigned> codes;
    std::u16string text;
    Shift after;
  };
  // After the space, 23 is Q in letters and 1 in figures, which makes the shift visible in the
  // text. Code 36 is 32 + 4, so it must act as a space in full, including the return to letters.
  const Case cases[] = {
      {"off: figures go on after a space", false, {27, 23, 4, 23}, u"1 1", F},
      {"on: a space returns to letters", true, {27, 23, 4, 23}, u"1 Q", L},
      {"on: FIGS again after the space", true, {27, 23, 4, 27, 23}, u"1 1", F},
      {"on: the space code with bit 5 set", true, {27, 23, 36, 23}, u"1 Q", L},
      {"on: carriage return and line feed keep figures", true, {27, 23, 8, 2, 23}, u"1\r\n1", F},
      {"on: letters stay letters", true, {3, 4, 3}, u"A A", L},
      {"on: blanks keep figures", true, {27, 23, 0, 32, 23}, u"11", F},
  };
  country_ = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unshift_ = c.unshift;
    // Each case that needs figures sends its own 27.
    rx_ = L;
    std::u16string text;
    for (unsigned code : c.codes) {
      if (char16_t ch = Decode(code)) text += ch;
    }
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(Name(rx_), Name(c.after));
  }
}

TEST_F(Baudot, BlankCodesLeaveTheShiftAlone) {
  country_ = 0;
  for (Shift shift : {L, F}) {
    // 32 & 31 = 0, so both values are the blank code, which stands in no table and yields no
    // character.
    for (unsigned code : {0u, 32u}) {
      rx_ = shift;
      EXPECT_EQ(Decode(code), kNone);
      EXPECT_EQ(rx_, shift);
    }
  }
}

// Plays a receiver that is in the wrong shift: the same code 3 changes from A to the hyphen at
// position 12 of the figures table and back, with no shift code received.
TEST_F(Baudot, ToggleRxShiftRecoversAMissedShift) {
  country_ = 0;
  EXPECT_EQ(Decode(3), u'A');
  rx_ = Toggled(rx_);
  EXPECT_EQ(Decode(3), u'-');
  rx_ = Toggled(rx_);
  EXPECT_EQ(Decode(3), u'A');
}

// Neither conversion keeps a country between calls; only the shift carries over, and the last Send
// shows both.
TEST_F(Baudot, CountryIsReadAtEveryCall) {
  country_ = 0;
  EXPECT_EQ(Decode(30), u'V');
  country_ = 6;
  EXPECT_EQ(Decode(30), u'\u0416');
  uint8_t codes[3];
  // ASSERT, because codes[2] is written only when three codes were returned.
  ASSERT_EQ(Send(u'\u0427', codes), 3);
  EXPECT_EQ(codes[2], 9);
  country_ = 0;
  // One code is enough now: the Russian call left the sender in figures, and changing the country
  // does not reset that.
  ASSERT_EQ(Send(u'\u0427', codes), 1);
  EXPECT_EQ(codes[0], 5);  // the common table at position 6, the code of '
}

}  // namespace
