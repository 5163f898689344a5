// Five-bit teleprinter code: tables, national variants and the two shift states.
#ifndef QZ_CODING_BAUDOT_H
#define QZ_CODING_BAUDOT_H

#include <cstdint>

enum class Shift { Letters, Figures };

// Converts one UTF-16 unit into 0..3 code words (a doubled shift code and the
// character's code) under the variant `country` and the transmit shift
// `shift`, which it updates. With `unshiftOnSpace` a space sent returns it to
// letters, as receivers that unshift on space assume, so figures after a
// space go out behind FIGS again. Returns the number of codes written.
int TextToBaudot(char16_t ch, int32_t country, bool unshiftOnSpace, Shift& shift, uint8_t codes[3]);

// Converts one received code byte (its low five bits) under the variant
// `country` and the receive shift `shift`, which it updates: shift codes
// switch it, and with `unshiftOnSpace` a space returns it to letters. Returns
// true and sets *out when the code yields a character.
bool BaudotToText(unsigned code, int32_t country, bool unshiftOnSpace, Shift& shift, char16_t* out);

// The other shift: what the toolbar's flip makes of a receive shift.
Shift Toggled(Shift shift);

#endif
