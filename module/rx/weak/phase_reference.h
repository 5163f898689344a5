// The phase of a continuous-phase transmitter, carried from bit to bit.
//
// A transmitter that keeps its oscillator's phase when it changes tone makes
// every bit's phase follow from the one before: a bit of f Hz that starts
// with phase p ends with p + 2 pi f L / 8000. So the bits decided so far
// predict the phase of the next one, and that prediction (a reference) turns
// the two envelope detectors into partly coherent ones: under each
// hypothesis the tone's window sum is added to the reference before its size
// is taken. Near the decision threshold this is worth about 1 dB.
//
// The reference is the sum of the past bits' window sums, each scaled as the
// bit metric scales an envelope (so it is in log-likelihood units) and
// rotated to the predicted phase, the older ones weighted down. Two things
// turn the phase away from the prediction, and both are measured from
// consecutive bits and taken out: a tuning error turns it a little more with
// every bit, and windows that start a few samples off the true bit edges
// turn it at every tone change (by 2 pi 170 Hz times the offset), one way
// from mark to space, the other way back. How consistent the measured turns
// are is measured too, and the reference only counts as far as the phases
// really follow each other: a transmitter whose phase jumps at tone changes,
// or noise that hides the phase, leaves the plain non-coherent decision.
#ifndef QZ_RX_WEAK_PHASE_REFERENCE_H
#define QZ_RX_WEAK_PHASE_REFERENCE_H

#include <complex>
#include <cstdint>

#include "module/rx/weak/bit_metric.h"

class PhaseReference {
 public:
  using Phasor = std::complex<double>;

  // Forgets everything, the measured turns too, for bits of `bitLength`
  // samples and tones of `lowHz` and `highHz`.
  void Reset(int bitLength, double lowHz, double highHz);

  // The tone filters are retuned to `lowHz` and `highHz`: breaks the chain
  // and moves the measured tuning error by the change.
  void Retune(double lowHz, double highHz);

  // The chain of bits is broken (a new search, a lost frame): forgets the
  // phase, keeps the measured turns.
  void Break() { valid_ = false; }

  // Carries the reference over a tone (the idle mark, high or low) from
  // where the last bit ended to sample `start`, the first sample of the next
  // frame. A start before that end, or too far after it, breaks the chain.
  // A frame whose start is not `trusted` (a single measurement, not a
  // smoothed run: a few samples off shift the phase at every tone change)
  // breaks it too, and is decided without a reference.
  void Bridge(int64_t start, bool highTone, bool trusted);

  // Log-likelihood ratio of mark against space for a bit whose window sums
  // are `mark` and `space`, each with the phase at the window's first
  // sample: the bit metric of `levels` with the reference added under each
  // hypothesis. `markHigh`: mark is the high tone.
  double Llr(const LevelTracker& levels, Phasor mark, Phasor space, bool markHigh) const;

  // Takes in the decided bit (a window of bitLength samples, of the high
  // tone or not) and moves the reference to the start of the next bit.
  void Accept(const LevelTracker& levels, Phasor sum, bool highTone, bool wasMark);

  // How far the reference counts, 0 to 1.
  double Weight() const;

 private:
  // The reference as predicted for a bit of the high tone or not.
  Phasor Predicted(bool highTone) const;

  int bitLength_ = 1;
  Phasor lowTurn_{1.0}, highTurn_{1.0};  // each tone's own turn over one bit
  double lowHz_ = 0.0, highHz_ = 0.0;
  bool valid_ = false;
  bool muted_ = false;     // this frame is decided without the reference
  int64_t next_ = 0;       // first sample of the bit the reference predicts
  Phasor ref_{};           // the reference, turned to next_ by the last tone
  bool lastHigh_ = false;  // the tone the reference was carried with
  bool hasLast_ = false;   // the last bit's sum is in last_ (same frame)
  Phasor last_{};          // the last bit's scaled sum, turned by its tone
  // Means over bit pairs: each bit against the one before, with and without
  // a tone change (a change from high to low counted conjugated), and the
  // sizes multiplied.
  Phasor same_{}, change_{};
  double sameSize_ = 0.0, changeSize_ = 0.0;
};

#endif
