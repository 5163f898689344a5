// Five-bit teleprinter code: tables, national variants and the two shift states.
#ifndef QZ_CODING_BAUDOT_H
#define QZ_CODING_BAUDOT_H

#include <cstdint>

enum class Shift { Letters, Figures };

// Converts one UTF-16 unit into 0..3 code words (a doubled shift code and the
// character's code) under the module's `country` setting and transmit shift,
// which it updates. Returns the number of codes written to `codes`.
int TextToBaudot(char16_t ch, uint8_t codes[3]);

// Converts one received code byte (its low five bits) under the module's
// `country` setting and receive shift, which it updates: shift codes switch it,
// and with the `unshiftOnSpace` setting a space returns it to letters. Returns
// true and sets *out when the code yields a character.
bool BaudotToText(unsigned code, char16_t* out);

Shift TxShift();
Shift RxShift();
void ResetTxShift();
void SetRxShift(Shift shift);
void ToggleRxShift();

#endif
