#include "module/rx/weak/weak_demod.h"

#include <cmath>

namespace {

constexpr double kLowTone = 2125.0;
constexpr double kHighTone = 2295.0;
constexpr int kMinBitLength = 8;

// A start candidate needs a mark-to-space edge: the mark before the start bit
// minus the start bit must exceed this share of what a clean edge gives.
// Steady tones and silence give none.
constexpr double kEdgeShare = 0.5;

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
}

void CWeakRttyDemod::SetReverse(bool reverse) {
  reverse_ = reverse;
}

void CWeakRttyDemod::SetDataBits(int32_t bits) {
  if (bits < 1 || bits > 16 || bits == dataBits_) return;
  dataBits_ = bits;
  searching_ = false;
}

void CWeakRttyDemod::SetBaud(int32_t baudCode) {
  if (baudCode <= 0) return;
  const int length = (80000 + baudCode - 1) / baudCode;
  if (length < kMinBitLength || length > ToneMatchedFilter::kMaxLength) return;
  baudCode_ = baudCode;
  if (length == bitLength_) return;
  bitLength_ = length;
  Restart();
}

void CWeakRttyDemod::Reset() {
  searching_ = false;
}

void CWeakRttyDemod::Restart() {
  low_.Configure(kLowTone, bitLength_);
  high_.Configure(kHighTone, bitLength_);
  levels_.Reset(bitLength_);
  rMark_.fill(0.0f);
  rSpace_.fill(0.0f);
  searching_ = false;
  // Candidates need a full bit of new history before their start.
  earliestStart_ = now_ + 1 + bitLength_;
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

  const double edge = LlrAt(start - 1) - LlrAt(start + n - 1);
  if (edge > kEdgeShare * levels_.CleanEdge()) {
    double score = edge + LlrAt(now_);
    for (int64_t bit = 1; bit <= dataBits_; ++bit)
      score += std::fabs(LlrAt(start + (bit + 1) * n - 1));
    if (!searching_) {
      searching_ = true;
      windowEnd_ = start + n;
      bestStart_ = start;
      bestScore_ = score;
    } else if (score > bestScore_) {
      bestStart_ = start;
      bestScore_ = score;
    }
  }
  if (searching_ && start >= windowEnd_) Commit();
}

void CWeakRttyDemod::Commit() {
  const int64_t n = bitLength_;
  const int64_t start = bestStart_;
  searching_ = false;
  earliestStart_ = start + (dataBits_ + 2) * n - n / 4;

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
