// The AFSK transmitter: code words to continuous-phase two-tone audio.
#ifndef QZ_TX_TRANSMITTER_H
#define QZ_TX_TRANSMITTER_H

#include <cstdint>

// The setters copy settings into the transmitter; callers use this order.
void SetTxReverse(bool reverse);
void SetTxPolarity(bool polarity);
void SetTxDataBits(int bits);
void SetTxBaud(int baudCode);

// Sends one frame (start bit, data bits, 1.5 stop bits) of `code` into at most
// `capacity` samples; returns the samples written. A frame cut short is not
// continued by the next call.
int TransmitCodeWord(unsigned code, int16_t* samples, int capacity);

// Writes `capacity` samples of the 2125 Hz tone (none when capacity <= 0).
int GenerateSteadyTone(int16_t* samples, int capacity);

#endif
