#include "module/rx/fast/fast_demod.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "module/rx/engine/demod.h"
#include "module/rx/fast/fast_demod_filter.h"
#include "module/rx/fast/fast_kernels.h"
#include "module/rx/sample_history.h"

namespace {

using rxfast::Buffers;
using rxfast::Gain;
using rxfast::kBandPassHistory;
using rxfast::kChainHistory;
using rxfast::kDetectorRingLength;
using rxfast::kKernelSlack;
using rxfast::kLowPassHistory;
using rxfast::kSampleRingLength;
using rxfast::kToneHistory;
using rxfast::kToneRingLength;

// The filter history of a ring whose next write goes to `next`: the
// length - 1 entries after that slot (mod length), oldest first. The slot
// itself holds the entry that the next write replaces.
template <class T>
void Unroll(const T* ring, int32_t length, int32_t next, int16_t* out) {
  const int32_t first = next + 1 == length ? 0 : next + 1;
  // ring[first .. length), then ring[0 .. next) unless first is 0.
  const int32_t head = std::min(length - first, length - 1);
  std::copy(ring + first, ring + first + head, out);
  std::copy(ring, ring + (length - 1 - head), out + head);
}

// The inverse for a whole ring: `newestEnd` points one past the newest of
// `length` entries, which go back so that the oldest sits at `next`.
template <class T>
void Roll(const int16_t* newestEnd, int32_t length, int32_t next, T* ring) {
  const int16_t* from = newestEnd - length;
  std::copy(from, from + (length - next), ring + next);
  std::copy(from + (length - next), newestEnd, ring);
}

int32_t Advance(int32_t position, int64_t count, int32_t length) {
  return static_cast<int32_t>((position + count % length) % length);
}

bool IsSpace(const uint64_t* bits, int32_t i) {
  return ((bits[i / 64] >> (i % 64)) & 1u) != 0;
}

// The first index from `from` on whose level is not `space`, or n.
int32_t NextChange(const uint64_t* bits, int32_t from, int32_t n, bool space) {
  const uint64_t flip = space ? ~uint64_t{0} : 0;
  int32_t w = from / 64;
  uint64_t differs = (bits[w] ^ flip) & (~uint64_t{0} << (from % 64));
  while (differs == 0) {
    if (++w * 64 >= n) return n;
    differs = bits[w] ^ flip;
  }
  return std::min(n, w * 64 + std::countr_zero(differs));
}

}  // namespace

// The bit clock from event to event: runs of samples that only count go at
// once, the others through the engine's StepSample.
void FastDemod::RunClock(CRttyDemod& e, const uint64_t* spaceBits, int32_t n) {
  int32_t p = 0;
  while (p < n) {
    const bool space = IsSpace(spaceBits, p);
    const int64_t steady = e.SteadySamples(space);
    if (steady > 0) {
      // Whole samples that only count, up to the next change of level.
      const int32_t run = NextChange(spaceBits, p, n, space) - p;
      const auto skip = static_cast<int32_t>(std::min<int64_t>(steady, run));
      e.SkipSteady(skip);
      p += skip;
      continue;
    }
    e.StepSample(space);
    ++p;
  }
}

void FastDemod::Feed(SampleHistory& history, CRttyDemod& engine, const int16_t* samples,
                     int32_t count, int32_t gainDb, int shift) {
  Feed(history, engine, samples, count, gainDb, shift, rxfast::BestKernels());
}

int32_t FastDemod::CatchUp(SampleHistory& history, CRttyDemod& engine, const int16_t*& samples,
                           int32_t count, Gain gain) {
  // The kernels assume the engine's fixed table lengths and ring positions
  // inside them; anything else is run the reference way until it is so (an
  // out-of-range history index wraps to 0 after one sample).
  const auto uncovered = [&] {
    const CRttyDemod::FilterRings rings = engine.Rings();
    return history.index < 0 || history.index >= kSampleRingLength ||
           engine.PreFilterLength() != kSampleRingLength ||
           engine.HighToneLength() != kToneRingLength ||
           engine.LowToneLength() != kToneRingLength || rings.tonePos < 0 ||
           rings.tonePos >= kToneRingLength ||
           rings.detectorPos >= static_cast<uint32_t>(kDetectorRingLength);
  };
  while (count > 0 && uncovered()) {
    history.ring[static_cast<size_t>(history.index)] = gain(*samples);
    engine.ProcessSample(history.ring.data(), history.index);
    if (++history.index >=
        std::min(engine.PreFilterLength(), static_cast<int32_t>(history.ring.size()))) {
      history.index = 0;
    }
    ++samples;
    --count;
  }
  return count;
}

void FastDemod::LoadHistories(const SampleHistory& history, CRttyDemod& engine, Buffers& b) {
  const CRttyDemod::FilterRings rings = engine.Rings();
  Unroll(history.ring.data(), kSampleRingLength, history.index, b.in);
  Unroll(rings.tone, kToneRingLength, rings.tonePos, b.tone);
  Unroll(rings.detector, kDetectorRingLength, static_cast<int32_t>(rings.detectorPos), b.det);
}

void FastDemod::StoreHistories(const Buffers& b, int32_t lastChunk, int32_t count,
                               SampleHistory& history, CRttyDemod& engine) {
  // Back into the rings: the newest 147, 121 and 15 entries.
  const int32_t sampleNext = Advance(history.index, count, kSampleRingLength);
  Roll(b.in + kBandPassHistory + lastChunk, kSampleRingLength, sampleNext, history.ring.data());
  history.index = sampleNext;
  const CRttyDemod::FilterRings rings = engine.Rings();
  rings.tonePos = Advance(rings.tonePos, count, kToneRingLength);
  Roll(b.tone + kToneHistory + lastChunk, kToneRingLength, rings.tonePos, rings.tone);
  const int32_t detectorNext =
      Advance(static_cast<int32_t>(rings.detectorPos), count, kDetectorRingLength);
  Roll(b.det + kLowPassHistory + lastChunk, kDetectorRingLength, detectorNext, rings.detector);
  rings.detectorPos = static_cast<uint32_t>(detectorNext);
}

void FastDemod::Feed(SampleHistory& history, CRttyDemod& engine, const int16_t* samples,
                     int32_t count, int32_t gainDb, int shift, const rxfast::FastKernels& kernels) {
  if (samples == nullptr || count <= 0) return;
  const Gain gain{gainDb < 0, shift};
  count = CatchUp(history, engine, samples, count, gain);
  if (count == 0) return;
  Buffers b;
  LoadHistories(history, engine, b);
  const int32_t last = rxfast::FilterSamples(
      b, samples, count, gain, engine.Polarity(), kernels, nullptr,
      [&engine](const uint64_t* bits, int32_t n) { RunClock(engine, bits, n); });
  StoreHistories(b, last, count, history, engine);
}

namespace rxfast {

void PrimeFromSamples(Buffers& b, const int16_t* start, Gain gain, const FastKernels& kernels) {
  // Band-pass outputs for the last kToneHistory + kLowPassHistory samples,
  // then tone-energy outputs for the last kLowPassHistory of them.
  constexpr int32_t kToneLead = kToneHistory + kLowPassHistory;
  gain.Apply(start - kChainHistory, kChainHistory, b.in);
  std::memset(b.in + kChainHistory, 0, kKernelSlack * sizeof(int16_t));
  kernels.bandPassLimit(b.in, kToneLead, b.tone);
  std::memset(b.tone + kToneLead, 0, kKernelSlack * sizeof(int16_t));
  kernels.toneEnergy(b.tone, kLowPassHistory, b.det);
  // Each filter's history is the newest of its inputs.
  std::memmove(b.in, b.in + kToneLead, kBandPassHistory * sizeof(int16_t));
  std::memmove(b.tone, b.tone + kLowPassHistory, kToneHistory * sizeof(int16_t));
}

}  // namespace rxfast
