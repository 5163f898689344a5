#include "module/tx/transmitter.h"

#include <cmath>

#include "module/tx/sine_block.h"

namespace {

constexpr double kStep2125 = 2125.0 / 8000.0;
constexpr double kStep2295 = 2295.0 / 8000.0;
constexpr double kStopBitLengths = 1.5;
constexpr double kSamplesPerBitTimesBaudCode = 80000.0;

struct TxState {
  double phase = 0.0;  // cycles, in [0, 1); shared by frames and the steady tone
  double samplesPerBit = 0.0;
  int dataBits = 0;
  bool polarity = false;
  bool reverse = false;
};

TxState g_tx;

// Writes `count` samples of the tone with phase step `step`, continuing the
// shared phase. The sample uses the phase before the step. The phases of a
// run are stepped first (a chain of dependent additions), then their sines
// are taken in one go, several at a time.
void Tone(double step, int16_t* samples, int count) {
  constexpr int kRun = 512;
  double phases[kRun];
  double phase = g_tx.phase;
  for (int done = 0; done < count;) {
    const int n = count - done < kRun ? count - done : kRun;
    for (int i = 0; i < n; ++i) {
      phases[i] = phase;
      phase += step;
      if (phase >= 1.0) phase -= 1.0;
    }
    SineSamples(phases, n, samples + done);
    done += n;
  }
  g_tx.phase = phase;
}

// A bit of `length` samples lasts ceil(length) samples, none when length <= 0.
int BitSamples(double length) {
  return length > 0.0 ? static_cast<int>(std::ceil(length)) : 0;
}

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

void SetTxReverse(bool reverse) {
  g_tx.reverse = reverse;
}
void SetTxPolarity(bool polarity) {
  g_tx.polarity = polarity;
}
void SetTxDataBits(int bits) {
  g_tx.dataBits = bits;
}

void SetTxBaud(int baudCode) {
  // 80000 / 0 would be an endless bit; codes <= 0 make empty bits instead.
  g_tx.samplesPerBit =
      baudCode > 0 ? kSamplesPerBitTimesBaudCode / static_cast<double>(baudCode) : 0.0;
}

int TransmitCodeWord(unsigned code, int16_t* samples, int capacity) {
  if (samples == nullptr || capacity <= 0) return 0;
  // Bits of no length make the whole frame empty; returning early also keeps
  // an absurd data-bit count from walking its positions for nothing.
  const int bitSamples = BitSamples(g_tx.samplesPerBit);
  const int stopSamples = BitSamples(g_tx.samplesPerBit * kStopBitLengths);
  if (bitSamples == 0 && stopSamples == 0) return 0;

  const double mark = g_tx.polarity ? kStep2295 : kStep2125;
  const double space = g_tx.polarity ? kStep2125 : kStep2295;
  // 64-bit positions: a data-bit count near INT_MAX must not overflow B + 1.
  const long long bits = g_tx.dataBits;
  int written = 0;
  for (long long i = 0; i <= bits + 1 && written < capacity; ++i) {
    double step;
    int length = bitSamples;
    if (i == 0) {
      step = space;
    } else if (i == bits + 1) {
      step = mark;
      length = stopSamples;
    } else if (g_tx.reverse) {
      step = ReversedTopBit(code, g_tx.dataBits) ? mark : space;
      code <<= 1;
    } else {
      step = (code & 1u) ? mark : space;
      code >>= 1;
    }
    const int count = length < capacity - written ? length : capacity - written;
    Tone(step, samples + written, count);
    written += count;
  }
  return written;
}

int GenerateSteadyTone(int16_t* samples, int capacity) {
  if (samples == nullptr || capacity <= 0) return 0;
  Tone(kStep2125, samples, capacity);
  return capacity;
}
