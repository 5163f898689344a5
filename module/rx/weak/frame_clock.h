// The frame clock: where the next frame starts when frames follow each other
// back to back, learnt from the frames received so far.
//
// After each frame the clock predicts the next start one frame length later.
// A frame measured near that prediction moves the clock only part of the way
// (a single frame's timing is noisy at low SNR, a transmitter's frame rate is
// steady), and the frame period itself is learnt slowly, so a transmitter
// whose bits are not whole samples long is followed without lag.
#ifndef QZ_RX_WEAK_FRAME_CLOCK_H
#define QZ_RX_WEAK_FRAME_CLOCK_H

#include <cmath>
#include <cstdint>

class FrameClock {
 public:
  // Frames in a row that must have arrived as predicted before the clock
  // counts as steady.
  static constexpr int kSteadyRun = 8;
  // The lock window around a prediction, in bits either side.
  static constexpr double kLockShare = 0.25;

  // Forgets the prediction and what was learnt; sets the lengths in samples.
  void Reset(int bitLength, int frameLength);

  bool HasPrediction() const { return hasPrediction_; }
  int64_t Predicted() const { return predicted_; }
  // The last start that counts as near the prediction.
  int64_t LockEnd() const { return lockEnd_; }
  // A run of frames has arrived where they were predicted.
  bool Steady() const { return run_ >= kSteadyRun; }
  // The last frame settled arrived near its prediction, so its start is the
  // smoothed one, not a single measurement.
  bool Near() const { return near_; }

  // 1 at the predicted start, falling linearly to 0 at the edge of the lock
  // window (a quarter bit either side); negative outside it or without a
  // prediction.
  double Closeness(int64_t start) const {
    if (!hasPrediction_) return -1.0;
    const double off = std::fabs(static_cast<double>(start - predicted_));
    return off <= LockWidth() ? 1.0 - off / LockWidth() : -1.0;
  }

  // Settles the start of a frame whose best start was measured at `measured`
  // and predicts the next frame. Near the prediction the result lies between
  // the two; far from it the measurement wins, unless `keepPredicted`, when
  // the prediction does. Returns the start to decode the frame at.
  int64_t Settle(int64_t measured, bool keepPredicted);

  // Half the lock window, in samples.
  double LockWidth() const { return kLockShare * bitLength_; }

 private:
  int bitLength_ = 1;
  int frameLength_ = 1;
  bool hasPrediction_ = false;
  double exact_ = 0.0;  // the predicted start to a fraction of a sample
  int64_t predicted_ = 0;
  int64_t lockEnd_ = 0;
  double periodAdjust_ = 0.0;  // learnt frame period minus the nominal one
  int run_ = 0;
  bool near_ = false;
};

#endif
