#include "module/rx/receive_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "module/interface/qzmode.h"
#include "module/interface/settings.h"
#include "module/interface/startup.h"
#include "module/rx/demod.h"
#include "module/rx/fast_demod.h"
#include "module/rx/fast_demod_pool.h"
#include "module/rx/fast_kernels.h"
#include "module/rx/weak/weak_demod.h"

namespace {
// Any shift from 16 on moves every bit out of a 16-bit sample; capping keeps
// the shift defined for gains no dialog offers.
constexpr int kMaxShift = 16;
}  // namespace

int GainShift(int32_t gainDb) {
  const double magnitude = std::fabs(static_cast<double>(gainDb));
  // 10^(|g| * 0.05) beyond 2^62 shifts everything out anyway.
  const double v = std::floor(std::pow(10.0, magnitude * 0.05));
  if (!(v < 4.6e18)) return kMaxShift;
  auto whole = static_cast<uint64_t>(v);
  int shift = 0;
  while (whole > 1) {
    whole /= 2;
    ++shift;
  }
  return std::min(shift, kMaxShift);
}

int16_t ApplyGain(int16_t sample, int32_t gainDb, int shift) {
  if (gainDb < 0) return static_cast<int16_t>(sample >> shift);
  return static_cast<int16_t>(static_cast<uint32_t>(sample) << shift);
}

void FeedSamples(SampleHistory& history, CRttyDemod* engine, const int16_t* samples, int32_t count,
                 int32_t gainDb) {
  if (samples == nullptr || count <= 0) return;
  const int shift = GainShift(gainDb);
  if (engine) {
    // Block-wise, with exactly the results of one ProcessSample per sample;
    // long blocks are filtered on several threads.
    if (rxfast::DecodePool* pool = rxfast::ModuleDecodePool(count)) {
      FastDemod::Feed(history, *engine, samples, count, gainDb, shift, rxfast::BestKernels(),
                      *pool);
    } else {
      FastDemod::Feed(history, *engine, samples, count, gainDb, shift);
    }
    return;
  }
  // Without an engine the samples land in the ring and the index stays.
  for (int32_t i = 0; i < count; ++i) {
    history.ring[static_cast<size_t>(history.index)] = ApplyGain(samples[i], gainDb, shift);
  }
}

void FeedSamples(SampleHistory& history, CWeakRttyDemod& decoder, const int16_t* samples,
                 int32_t count, int32_t gainDb) {
  static_assert(CWeakRttyDemod::kRingLength <= std::tuple_size_v<decltype(history.ring)>);
  if (samples == nullptr || count <= 0) return;
  const int shift = GainShift(gainDb);
  for (int32_t i = 0; i < count; ++i) {
    history.ring[static_cast<size_t>(history.index)] = ApplyGain(samples[i], gainDb, shift);
    decoder.ProcessSample(history.ring.data(), history.index);
    if (++history.index >= CWeakRttyDemod::kRingLength) history.index = 0;
  }
}

SampleHistory& ModuleSampleHistory() {
  static SampleHistory history;
  return history;
}

CharQueues& ModuleQueues() {
  static CharQueues queues;
  return queues;
}

void OnWordReceived(unsigned value) {
  ModuleQueues().PushWord(value);
}
void OnByteReceived(unsigned value) {
  ModuleQueues().PushByte(value);
}

extern "C" QZ_EXPORT int QZ_CALL DecodeQZDataW(const int16_t* samples, int count, char16_t* out,
                                               int capacity) {
  const RttySettings& settings = ModuleSettings();
  SampleHistory& history = ModuleSampleHistory();
  if (CWeakRttyDemod* weak = ModuleWeakDecoder()) {
    FeedSamples(history, *weak, samples, count, settings.gain);
  } else {
    FeedSamples(history, ModuleEngine(), samples, count, settings.gain);
  }
  return ModuleQueues().Drain(settings.bits, out, capacity);
}

extern "C" QZ_EXPORT int QZ_CALL DecodeQZDataA(const int16_t* samples, int count, char* out,
                                               int capacity) {
  // A drain never yields more than a full queue, so this bound replaces a
  // buffer of `capacity` characters without changing what is drained.
  std::array<char16_t, CharQueues::kCapacity> wide;
  const int cap = out ? std::min<int>(capacity, CharQueues::kCapacity) : 0;
  const int r = DecodeQZDataW(samples, count, wide.data(), cap);
  for (int i = 0; i < r; ++i) {
    if (wide[static_cast<size_t>(i)] > 0xFF) return -1;  // no single-byte form
    out[i] = static_cast<char>(wide[static_cast<size_t>(i)]);
  }
  return r;
}
