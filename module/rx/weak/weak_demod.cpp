#include "module/rx/weak/weak_demod.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kLowTone = 2125.0;
constexpr double kHighTone = 2295.0;
constexpr int kMinBitLength = 8;

// A start candidate needs a mark-to-space edge: the start bit must read space,
// and the mark before it minus the start bit must exceed this share of what a
// clean edge gives. Steady tones and silence give none.
constexpr double kEdgeShare = 0.5;

// Bits of input the tone levels need before the first start is accepted.
constexpr int kSettleBits = 3;

// Frame-to-frame timing. After a frame, the next one is expected back to back
// (where the stop bit ends). Within this share of a bit of that point a weaker
// edge qualifies, and the candidate's score gains up to kPriorShare of a clean
// edge, falling off with the distance. A start found there is taken as
// back-to-back, and its timing moves only kTimingGain of the way from the
// prediction to the measurement: a single frame's timing is noisy at low SNR,
// while a transmitter's frame rate is steady.
constexpr double kLockShare = 0.25;
constexpr double kLockedEdgeShare = 0.25;
constexpr double kPriorShare = 0.5;
constexpr double kTimingGain = 0.5;

}  // namespace

CWeakRttyDemod::CWeakRttyDemod() {
  Restart();
}

void CWeakRttyDemod::SetCallbacks(CharCallback word, CharCallback byte) {
  word_ = word;
  byte_ = byte;
}

void CWeakRttyDemod::SetPolarity(bool polarity) {
  if (polarity == polarity_) return;
  polarity_ = polarity;
  // The stored history was scored with the tones the other way round.
  std::swap(rMark_, rSpace_);
  levels_.Reset(bitLength_);
  searching_ = false;
  havePrediction_ = false;
}

void CWeakRttyDemod::SetReverse(bool reverse) {
  reverse_ = reverse;
}

void CWeakRttyDemod::SetDataBits(int32_t bits) {
  if (bits < 1 || bits > 16 || bits == dataBits_) return;
  dataBits_ = bits;
  searching_ = false;
  havePrediction_ = false;
}

void CWeakRttyDemod::SetBaud(int32_t baudCode) {
  if (baudCode <= 0) return;
  const int length = (80000 + baudCode - 1) / baudCode;
  if (length < kMinBitLength || length > ToneMatchedFilter::kMaxLength) return;
  baudCode_ = baudCode;
  stopLength_ = (120000 + baudCode - 1) / baudCode;
  if (length == bitLength_) return;
  bitLength_ = length;
  Restart();
}

void CWeakRttyDemod::Reset() {
  searching_ = false;
  havePrediction_ = false;
}

void CWeakRttyDemod::Flush() {
  if (searching_) Commit();
}

void CWeakRttyDemod::Restart() {
  low_.Configure(kLowTone, bitLength_);
  high_.Configure(kHighTone, bitLength_);
  levels_.Reset(bitLength_);
  rMark_.fill(0.0f);
  rSpace_.fill(0.0f);
  searching_ = false;
  earliestStart_ = now_ + 1 + kSettleBits * bitLength_;
  havePrediction_ = false;
}

void CWeakRttyDemod::ProcessSample(const int16_t* ring, int32_t newest) {
  if (ring == nullptr || newest < 0 || newest >= kRingLength) return;
  Process(ring[newest]);
}

void CWeakRttyDemod::Process(int16_t sample) {
  ++now_;
  const double x = sample;
  const double low = std::sqrt(std::norm(low_.Push(x)));
  const double high = std::sqrt(std::norm(high_.Push(x)));
  const double rMark = polarity_ ? high : low;
  const double rSpace = polarity_ ? low : high;
  levels_.Observe(rMark, rSpace);
  if (!searching_) levels_.Apply();
  const std::size_t slot = Slot(now_);
  rMark_[slot] = static_cast<float>(rMark);
  rSpace_[slot] = static_cast<float>(rSpace);
  Evaluate();
}

// Scores the frame that would start so that its stop bit's first bit period
// ends at the newest sample.
void CWeakRttyDemod::Evaluate() {
  const int64_t n = bitLength_;
  const int64_t start = now_ - (dataBits_ + 2) * n + 1;
  if (start < earliestStart_) return;

  const double startBit = LlrAt(start + n - 1);
  const double edge = LlrAt(start - 1) - startBit;
  double needed = kEdgeShare * levels_.CleanEdge();
  double prior = 0.0;
  if (havePrediction_) {
    const double lock = kLockShare * static_cast<double>(n);
    const double off = std::fabs(static_cast<double>(start - predictedStart_));
    if (off <= lock) {
      needed = kLockedEdgeShare * levels_.CleanEdge();
      prior = kPriorShare * levels_.CleanEdge() * (1.0 - off / lock);
    }
  }
  if (startBit < 0.0 && edge > needed) {
    double score = edge + prior + LlrAt(now_);
    for (int64_t bit = 1; bit <= dataBits_; ++bit)
      score += std::fabs(LlrAt(start + (bit + 1) * n - 1));
    if (!searching_) {
      searching_ = true;
      windowEnd_ = start + n;
      bestStart_ = start;
      bestScore_ = score;
    } else if (score > bestScore_) {
      // The search goes on for a bit after the best candidate so far.
      bestStart_ = start;
      bestScore_ = score;
      windowEnd_ = start + n;
    }
  }
  if (searching_ && start >= windowEnd_) Commit();
}

void CWeakRttyDemod::Commit() {
  const int64_t n = bitLength_;
  int64_t start = bestStart_;
  searching_ = false;
  if (havePrediction_) {
    const int64_t error = start - predictedStart_;
    if (std::llabs(error) <= static_cast<int64_t>(kLockShare * static_cast<double>(n))) {
      start = predictedStart_ + std::llround(kTimingGain * static_cast<double>(error));
    }
  }
  earliestStart_ = start + (dataBits_ + 2) * n - n / 4;
  predictedStart_ = start + (dataBits_ + 1) * n + stopLength_;
  havePrediction_ = true;

  unsigned value = 0;
  for (int bit = 0; bit <= dataBits_ + 1; ++bit) {
    const int64_t at = start + (bit + 1) * n - 1;
    const bool mark = LlrAt(at) > 0.0;
    levels_.Update(mark, rMark_[Slot(at)], rSpace_[Slot(at)]);
    if (bit >= 1 && bit <= dataBits_ && mark) {
      value |= reverse_ ? 1u << (dataBits_ - bit) : 1u << (bit - 1);
    }
  }
  Deliver(value);
}

void CWeakRttyDemod::Deliver(unsigned value) const {
  if (dataBits_ == 16 && value != 0xFFFF) {
    if (word_) word_(value);
  } else if (byte_) {
    byte_(value & 0xFF);
  }
}
