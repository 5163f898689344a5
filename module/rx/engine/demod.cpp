#include "module/rx/engine/demod.h"

#include <algorithm>

#include "module/rx/engine/filter_tables.h"

namespace {

// Symmetric FIR over a ring of length n whose newest entry is at `newest`:
// c[0] weighs the oldest entry, c[n-1] the newest. The tables bound the sum
// within 32 bits (filter_tables.h), so 32-bit accumulation is exact.
int32_t Fir(const int32_t* c, const int16_t* ring, int32_t n, int32_t newest) {
  int32_t oldest = newest % n;  // a stray index still reads inside the ring
  if (oldest < 0) oldest += n;
  oldest = oldest + 1 == n ? 0 : oldest + 1;
  int32_t sum = 0;
  const int32_t head = n - oldest;
  for (int32_t j = 0; j < head; ++j) sum += c[j] * ring[oldest + j];
  for (int32_t j = head; j < n; ++j) sum += c[j] * ring[j - head];
  return sum;
}

// The frame masks of the four supported data-bit counts (0 for any other).
uint32_t FrameMask(int32_t bits) {
  switch (bits) {
    case 5:
      return 0x1F;
    case 7:
      return 0x7F;
    case 8:
      return 0xFF;
    case 16:
      return 0xFFFF;
    default:
      return 0;
  }
}

}  // namespace

CRttyDemod::CRttyDemod()
    : preLength_(static_cast<int32_t>(rxtables::kInputBandPass.size())),
      highLength_(static_cast<int32_t>(rxtables::kHighTone.size())),
      lowLength_(static_cast<int32_t>(rxtables::kLowTone.size())) {
  std::copy(rxtables::kInputBandPass.begin(), rxtables::kInputBandPass.end(), preCoeffs_.begin());
  std::copy(rxtables::kHighTone.begin(), rxtables::kHighTone.end(), highCoeffs_.begin());
  std::copy(rxtables::kLowTone.begin(), rxtables::kLowTone.end(), lowCoeffs_.begin());
  SetBaud(300);
}

CRttyDemod::~CRttyDemod() = default;

void CRttyDemod::SetCallbacks(CharCallback word, CharCallback byte, void* context) {
  word_ = word;
  byte_ = byte;
  context_ = context;
}

void CRttyDemod::SetPolarity(bool polarity) {
  polarity_ = polarity;
}
void CRttyDemod::SetReverse(bool reverse) {
  reverse_ = reverse;
}
void CRttyDemod::SetDataBits(int32_t bits) {
  dataBits_ = bits;
}

void CRttyDemod::SetBaud(int32_t baudCode) {
  const std::optional<qzspeed::BitTiming> timing = qzspeed::BitTimingFor(baudCode);
  if (!timing) return;  // refused: an edited setting must not stop the receiver
  stepsPerSample_ = timing->stepsPerSample;
  bitLength_ = timing->bitLength;
  halfBit_ = timing->halfBit;
}

void CRttyDemod::Reset() {
  inCharacter_ = false;
  lastSampled_ = Level{};
}

void CRttyDemod::ProcessSample(const int16_t* ring, int32_t newest) {
  const bool space = LevelIsSpace(Detect(ring, newest));
  for (int32_t i = 0; i < stepsPerSample_; ++i) Step(space);
}

int32_t CRttyDemod::Detect(const int16_t* ring, int32_t newest) {
  // Input band-pass and hard limiter.
  const int32_t x = Fir(preCoeffs_.data(), ring, preLength_, newest);
  const int32_t y = std::clamp(x >> 16, -1024, 1024);
  toneRing_[static_cast<size_t>(tonePos_)] = static_cast<int16_t>(y >> 1);

  // Both tone filters over the limited signal.
  const int32_t s = Fir(highCoeffs_.data(), toneRing_.data(), highLength_, tonePos_);
  const int32_t m = Fir(lowCoeffs_.data(), toneRing_.data(), lowLength_, tonePos_);
  if (++tonePos_ >= highLength_) tonePos_ = 0;

  // Energy difference, smoothed by the post-detection low-pass.
  const int32_t hs = s >> 16;
  const int32_t ms = m >> 16;
  const int32_t e = ((hs * hs) >> 10) - ((ms * ms) >> 10);
  detectorRing_[detectorPos_] = static_cast<int16_t>(e >> 4);
  constexpr auto kLowPassLength = static_cast<int32_t>(rxtables::kPostLowPass.size());
  const int32_t h = Fir(rxtables::kPostLowPass.data(), detectorRing_.data(), kLowPassLength,
                        static_cast<int32_t>(detectorPos_));
  if (++detectorPos_ >= static_cast<uint32_t>(kLowPassLength)) detectorPos_ = 0;
  return h >> 4;
}

void CRttyDemod::Step(bool space) {
  const Level level = Of(space);

  // Edges: any change of level, or any step while the previous level is unset.
  if (!previous_.IsSet() || level != previous_) {
    if (!inCharacter_) {
      if (!framingWait_) {
        bitCounter_ = halfBit_;  // the first sampling point falls mid start bit
        startPending_ = space;
        lastSampled_ = Level{};
      } else if (!space) {
        framingWait_ = false;
      }
    }
    edgePhase_ = bitCounter_;
  }

  if (!inCharacter_ && !startPending_) {  // hunting: the clock is held
    bitCounter_ = 0;
    previous_ = level;
    return;
  }
  if (bitCounter_ < bitLength_) {
    ++bitCounter_;
    previous_ = level;
    return;
  }

  // A sampling point. From the third data bit on, a level change since the
  // last sampling point re-times the clock on the edge that made it.
  if (inCharacter_ && bitIndex_ > 1 && lastSampled_.IsSet() && lastSampled_ != level) {
    bitCounter_ = bitCounter_ - edgePhase_ - halfBit_;
  } else {
    bitCounter_ = 0;
  }

  bool dropped = false;
  if (startPending_) {
    if (space) {
      inCharacter_ = true;
      shiftRegister_ = 0;
      bitIndex_ = 0;
    }
    startPending_ = false;
  } else if (bitIndex_ < dataBits_) {
    if (!space) shiftRegister_ |= reverse_ ? 1u : 0x8000u;
    ++bitIndex_;
    if (bitIndex_ < dataBits_) {
      if (reverse_) {
        shiftRegister_ <<= 1;
      } else {
        shiftRegister_ >>= 1;
      }
    }
  } else if (!space) {
    CompleteFrame();
  } else {
    dropped = Reframe();
  }

  lastSampled_ = dropped ? Level{} : level;
  previous_ = lastSampled_;
}

void CRttyDemod::CompleteFrame() {
  const uint32_t mask = FrameMask(dataBits_);
  uint32_t value = shiftRegister_;  // an unsupported count is delivered unmasked
  if (mask != 0) {
    if (reverse_) {
      value = shiftRegister_ & mask;
    } else {
      // The first bit received sits at bit 16 - n: shift it down to bit 0.
      value = (shiftRegister_ >> (16 - dataBits_)) & mask;
    }
  }
  if (dataBits_ == 16 && value != 0xFFFF) {
    Deliver(word_, value);
  } else {
    Deliver(byte_, value & 0xFF);
  }
  inCharacter_ = false;
  bitIndex_ = 0;
  startPending_ = false;
}

bool CRttyDemod::Reframe() {
  const bool supported = FrameMask(dataBits_) != 0;
  if (supported) {
    const uint32_t firstBit = reverse_ ? 1u << (dataBits_ - 1) : 1u << (16 - dataBits_);
    if ((shiftRegister_ & firstBit) == 0) {
      // The first data bit was space and may have been the real start bit:
      // drop it and append the space just sampled as the last data bit.
      if (reverse_) {
        shiftRegister_ = (shiftRegister_ & (dataBits_ == 16 ? 0x7FFFu : 0x7Fu)) << 1;
      } else {
        shiftRegister_ = (shiftRegister_ >> 1) & (dataBits_ == 16 ? 0x7FFFu : 0x7F00u);
      }
      return false;  // still in character, at the stop position
    }
  }
  inCharacter_ = false;
  bitIndex_ = 0;
  startPending_ = false;
  framingWait_ = true;
  return true;
}

void CRttyDemod::Deliver(CharCallback callback, unsigned value) const {
  if (callback) callback(context_, value);
}
