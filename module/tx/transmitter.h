// The AFSK transmitter: code words to continuous-phase two-tone audio.
//
// Module-level functions over one module-wide state: the tone phase (0 when
// the module is loaded, never reset) and copies of four settings pushed in by
// the setters. Each sample is trunc(32767 sin(2 pi phase)); the phase then
// advances by the current tone's step, so a tone change never jumps in phase.
#ifndef QZ_TX_TRANSMITTER_H
#define QZ_TX_TRANSMITTER_H

#include <cstdint>

// The setters copy settings into the transmitter; callers use this order.
void SetTxReverse(bool reverse);
void SetTxPolarity(bool polarity);
void SetTxDataBits(int bits);
// Samples per bit become 80000 / baudCode. A code of 0 or less (outside the
// offered speeds) gives bits of no length, so every frame is empty.
void SetTxBaud(int baudCode);

// Sends one frame (start bit, data bits, 1.5 stop bits) of `code` into at most
// `capacity` samples; returns the samples written. A frame cut short is not
// continued by the next call.
int TransmitCodeWord(unsigned code, int16_t* samples, int capacity);

// Writes `capacity` samples of the 2125 Hz tone (none when capacity <= 0).
int GenerateSteadyTone(int16_t* samples, int capacity);

// The tone phase in cycles, in [0, 1): the phase of the next sample.
double TxPhase();

#endif
