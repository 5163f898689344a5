#include "module/tx/transmitter.h"

#include "module/tx/sine_block.h"

namespace {

// The phase steps of the two tones as doubles, and as whole numbers of
// 2^-52 cycle: 2125/8000 is exactly 17/64, and the double nearest 2295/8000
// happens to be a multiple of 2^-52 too.
constexpr double kStep2125 = 2125.0 / 8000.0;
constexpr double kStep2295 = 2295.0 / 8000.0;
constexpr double kUnitsPerCycle = static_cast<double>(uint64_t{1} << kPhaseBits);
constexpr uint64_t kUnits2125 = static_cast<uint64_t>(kStep2125 * kUnitsPerCycle);
constexpr uint64_t kUnits2295 = static_cast<uint64_t>(kStep2295 * kUnitsPerCycle);
static_assert(static_cast<double>(kUnits2125) == kStep2125 * kUnitsPerCycle);
static_assert(static_cast<double>(kUnits2295) == kStep2295 * kUnitsPerCycle);
static_assert(kUnits2295 == ToneCycleCache::kStep);
// The data bit sent at a reversed position: bit B-1 of the remaining code for
// the four framings; any other width sends space.
unsigned ReversedTopBit(unsigned code, int bits) {
  switch (bits) {
    case 5:
    case 7:
    case 8:
    case 16:
      return (code >> (bits - 1)) & 1u;
    default:
      return 0u;
  }
}

}  // namespace

void Transmitter::SetReverse(bool reverse) {
  reverse_ = reverse;
}
void Transmitter::SetPolarity(bool polarity) {
  polarity_ = polarity;
}
void Transmitter::SetDataBits(int bits) {
  dataBits_ = bits;
}

void Transmitter::SetBaud(int baudCode) {
  // Codes <= 0 make empty bits rather than endless ones.
  frame_ = qzspeed::FrameLengthsFor(baudCode);
}

int Transmitter::TransmitCodeWord(unsigned code, int16_t* samples, int capacity) {
  if (samples == nullptr || capacity <= 0) return 0;
  // Bits of no length make the whole frame empty; returning early also keeps
  // an absurd data-bit count from walking its positions for nothing.
  const int bitSamples = frame_.bit;
  const int stopSamples = frame_.stop;
  if (bitSamples == 0 && stopSamples == 0) return 0;

  const uint64_t mark = polarity_ ? kUnits2295 : kUnits2125;
  const uint64_t space = polarity_ ? kUnits2125 : kUnits2295;
  // 64-bit positions: a data-bit count near INT_MAX must not overflow B + 1.
  const long long bits = dataBits_;
  // Bits of one tone in a row make one run: the same samples, fewer calls.
  int written = 0;
  uint64_t runStep = 0;
  int run = 0;
  for (long long i = 0; i <= bits + 1 && written < capacity; ++i) {
    uint64_t step;
    int length = bitSamples;
    if (i == 0) {
      step = space;
    } else if (i == bits + 1) {
      step = mark;
      length = stopSamples;
    } else if (reverse_) {
      step = ReversedTopBit(code, dataBits_) ? mark : space;
      code <<= 1;
    } else {
      step = (code & 1u) ? mark : space;
      code >>= 1;
    }
    const int count = length < capacity - written ? length : capacity - written;
    if (step != runStep && run > 0) {
      Tone(runStep, samples + written - run, run);
      run = 0;
    }
    runStep = step;
    run += count;
    written += count;
  }
  if (run > 0) Tone(runStep, samples + written - run, run);
  return written;
}

void Transmitter::Tone(uint64_t step, int16_t* samples, int count) {
  phase_ = step == ToneCycleCache::kStep ? tone2295_.Samples(phase_, count, samples)
                                         : ToneSamples(phase_, step, count, samples);
}

double Transmitter::Phase() const {
  return static_cast<double>(phase_) * kPhaseUnit;
}

int Transmitter::GenerateSteadyTone(int16_t* samples, int capacity) {
  if (samples == nullptr || capacity <= 0) return 0;
  Tone(kUnits2125, samples, capacity);
  return capacity;
}
