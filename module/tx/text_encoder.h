// Text to audio: the framings of the encode calls and the idle signal, over
// one transmitter.
#ifndef QZ_TX_TEXT_ENCODER_H
#define QZ_TX_TEXT_ENCODER_H

#include <cstdint>

#include "module/coding/baudot.h"
#include "module/tx/transmitter.h"

// How text becomes code words: the data bits (16 sends each UTF-16 unit, 8
// and 7 its low bits, 5 its five-bit codes), and for five bits the variant,
// whether each space sent returns to letters, and the transmit shift, which
// sending updates.
struct TextFraming {
  int32_t bits;
  int32_t country;
  bool unshiftOnSpace;
  Shift& shift;
};

// Sends `length` UTF-16 units of `text` into at most `capacity` samples and
// returns the samples written. A width other than 5, 7, 8 or 16, no text or
// no samples sends nothing.
int EncodeText(Transmitter& tx, const char16_t* text, int length, const TextFraming& framing,
               int16_t* samples, int capacity);

// The same for up to `length` bytes of `text`, stopping at a zero byte,
// converted in the current locale first. An invalid or unfinished multibyte
// sequence, or no memory for the conversion, sends nothing.
int EncodeNarrowText(Transmitter& tx, const char* text, int length, const TextFraming& framing,
                     int16_t* samples, int capacity);

// The idle signal's choice among the settings.
struct IdleSignal {
  bool steadyTone = false;  // a steady 2125 Hz tone
  bool ltrsFrames = false;  // LTRS frames; with neither set there is no idle signal
  int32_t bits = 0;         // the data bits; 5 puts the transmit shift back to letters
};

// Fills `samples` with the idle signal: the steady tone for all `capacity`
// samples, or as many whole idle frames as fit short of it. Returns the
// samples written.
int GenerateIdle(Transmitter& tx, const IdleSignal& idle, Shift& shift, int16_t* samples,
                 int capacity);

#endif
