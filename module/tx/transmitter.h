// The AFSK transmitter: code words to continuous-phase two-tone audio.
//
// One object holds the tone phase (0 when made, never reset) and copies of
// four settings pushed in by the setters. Each sample is
// trunc(32767 sin(2 pi phase)); the phase then advances by the current
// tone's step, so a tone change never jumps in phase.
#ifndef QZ_TX_TRANSMITTER_H
#define QZ_TX_TRANSMITTER_H

#include <cstdint>

#include "module/speed/speed.h"
#include "module/tx/tone_cycle_cache.h"

class Transmitter {
 public:
  // The setters copy settings into the transmitter; callers use this order.
  void SetReverse(bool reverse);
  void SetPolarity(bool polarity);
  void SetDataBits(int bits);
  // The bit lengths follow from the code (qzspeed::FrameLengthsFor). A code
  // of 0 or less gives bits of no length, so every frame is empty.
  void SetBaud(int baudCode);

  // Sends one frame (start bit, data bits, 1.5 stop bits) of `code` into at
  // most `capacity` samples; returns the samples written. A frame cut short
  // is not continued by the next call.
  int TransmitCodeWord(unsigned code, int16_t* samples, int capacity);

  // Writes `capacity` samples of the 2125 Hz tone (none when capacity <= 0).
  int GenerateSteadyTone(int16_t* samples, int capacity);

  // The tone phase in cycles, in [0, 1): the phase of the next sample.
  double Phase() const;

 private:
  // Writes `count` samples of the tone with phase step `step` (2^-52 cycles),
  // continuing the phase. The sample uses the phase before the step.
  void Tone(uint64_t step, int16_t* samples, int count);

  // The tone phase in 2^-52 cycles, in [0, 2^52); shared by frames and the
  // steady tone. As a double in cycles it starts at 0, and adding either
  // step, then subtracting 1.0 once the sum reaches 1.0, is exact on that
  // grid, so this whole number is that double phase, sample for sample.
  uint64_t phase_ = 0;
  // The 2295 Hz tone's samples, computed once a cycle of 1600 steps.
  ToneCycleCache tone2295_;
  qzspeed::FrameLengths frame_{0, 0};
  int dataBits_ = 0;
  bool polarity_ = false;
  bool reverse_ = false;
};

#endif
