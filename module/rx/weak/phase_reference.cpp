#include "module/rx/weak/phase_reference.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kSampleRate = 8000.0;

// Share of the reference kept from one bit to the next: about three bits
// make it. The frame timing wanders by a few samples at low SNR, and each
// sample of timing error at a tone change turns the phase by 0.13 rad, so
// older bits predict the next one less well than their size says.
constexpr double kKeep = 0.7;
// Share of the reference used, for the same reason: in all about half a
// bit's worth (0.15 / (1 - 0.7)), the best point over noise trials at 1% to
// 4% CER; twice or half as much costs about 0.3 dB.
constexpr double kShare = 0.15;
// Bit pairs averaged into the measured turns.
constexpr double kPairRate = 1.0 / 32.0;
// Consistency (the size of a mean turn over the mean of the sizes
// multiplied): near 1 for a continuous phase well above the noise of one
// bit, near 0 for random phases. The reference counts from kLowConsistency
// on and fully from kHighConsistency.
constexpr double kLowConsistency = 0.4;
constexpr double kHighConsistency = 0.7;
// Longest gap between two frames over which the phase is carried, in bits.
constexpr int64_t kMaxGapBits = 16;

// Turn of a tone of `hz` over `samples` samples, reduced to whole cycles
// first so that it stays exact however long the gap.
PhaseReference::Phasor ToneTurn(double hz, int64_t samples) {
  const double cycles = std::fmod(hz * static_cast<double>(samples), kSampleRate) / kSampleRate;
  return std::polar(1.0, 2.0 * std::numbers::pi * cycles);
}

// |p|: std::abs of a complex number guards against overflow at a cost that
// matters here, and these values are far from overflowing.
double Size(PhaseReference::Phasor p) {
  return std::sqrt(std::norm(p));
}

PhaseReference::Phasor Unit(PhaseReference::Phasor p) {
  const double size = Size(p);
  return size > 0.0 ? p / size : PhaseReference::Phasor{1.0};
}

double Consistency(PhaseReference::Phasor mean, double size) {
  return size > 0.0 ? Size(mean) / size : 0.0;
}

}  // namespace

void PhaseReference::Reset(int bitLength, double lowHz, double highHz) {
  bitLength_ = std::max(bitLength, 1);
  lowTurn_ = ToneTurn(lowHz, bitLength_);
  highTurn_ = ToneTurn(highHz, bitLength_);
  valid_ = false;
  hasLast_ = false;
  same_ = change_ = {};
  sameSize_ = changeSize_ = 0.0;
  lowHz_ = lowHz;
  highHz_ = highHz;
}

void PhaseReference::Retune(double lowHz, double highHz) {
  // same_ holds the turn per bit beyond the tones' own: a filter moved up by
  // d Hz sees 2 pi d L / 8000 less of it.
  same_ *= std::conj(ToneTurn(lowHz - lowHz_, bitLength_));
  lowTurn_ = ToneTurn(lowHz, bitLength_);
  highTurn_ = ToneTurn(highHz, bitLength_);
  lowHz_ = lowHz;
  highHz_ = highHz;
  valid_ = false;
  hasLast_ = false;
}

void PhaseReference::Bridge(int64_t start, bool highTone, bool trusted) {
  hasLast_ = false;  // turns are measured between bits of one frame
  muted_ = !trusted;
  if (muted_) valid_ = false;
  if (valid_) {
    const int64_t gap = start - next_;
    if (gap < 0 || gap > kMaxGapBits * bitLength_) {
      valid_ = false;
    } else {
      // The tone's own turn and the tuning error's over the gap.
      const double error = std::arg(same_) * static_cast<double>(gap) / bitLength_;
      ref_ *= ToneTurn(highTone ? highHz_ : lowHz_, gap) * std::polar(1.0, error);
      lastHigh_ = highTone;
    }
  }
  next_ = start;
}

double PhaseReference::Weight() const {
  const double c = std::min(Consistency(same_, sameSize_), Consistency(change_, changeSize_));
  return std::clamp((c - kLowConsistency) / (kHighConsistency - kLowConsistency), 0.0, 1.0);
}

PhaseReference::Phasor PhaseReference::Predicted(bool highTone) const {
  if (highTone == lastHigh_) return ref_;
  // A tone change: windows that start late by d samples see d samples of the
  // new tone in the old one's place, which change_ measures.
  const Phasor edge = Unit(change_);
  return highTone ? ref_ * edge : ref_ * std::conj(edge);
}

double PhaseReference::Llr(const LevelTracker& levels, Phasor mark, Phasor space,
                           bool markHigh) const {
  const double w = valid_ && !muted_ ? kShare * Weight() : 0.0;
  const Phasor refMark = w * Predicted(markHigh), refSpace = w * Predicted(!markHigh);
  return Size(levels.MarkGain() * mark + refMark) - Size(levels.SpaceGain() * space + refSpace) -
         levels.Bias();
}

void PhaseReference::Accept(const LevelTracker& levels, Phasor sum, bool highTone, bool wasMark) {
  if (muted_) return;
  const Phasor u = (wasMark ? levels.MarkGain() : levels.SpaceGain()) * sum;
  if (hasLast_) {
    Phasor d = u * std::conj(last_);
    const double size = Size(u) * Size(last_);
    if (highTone == lastHigh_) {
      same_ += kPairRate * (d - same_);
      sameSize_ += kPairRate * (size - sameSize_);
    } else {
      d *= std::conj(Unit(same_));  // the tuning error's part
      if (!highTone) d = std::conj(d);
      change_ += kPairRate * (d - change_);
      changeSize_ += kPairRate * (size - changeSize_);
    }
  }
  const Phasor turn = highTone ? highTurn_ : lowTurn_;
  last_ = u * turn;
  hasLast_ = true;
  const Phasor carried = valid_ ? kKeep * Predicted(highTone) + u : u;
  ref_ = carried * turn * Unit(same_);
  lastHigh_ = highTone;
  valid_ = true;
  next_ += bitLength_;
}
