#include "module/rx/receive_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "module/rx/engine/demod.h"
#include "module/rx/fast/fast_demod.h"
#include "module/rx/fast/fast_demod_pool.h"
#include "module/rx/fast/fast_kernels.h"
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

void FeedSamples(SampleHistory& history, CRttyDemod* engine, rxfast::LazyDecodePool* pool,
                 const int16_t* samples, int32_t count, int32_t gainDb) {
  if (samples == nullptr || count <= 0) return;
  const int shift = GainShift(gainDb);
  if (engine) {
    // Block-wise, with exactly the results of one ProcessSample per sample;
    // long blocks are filtered on several threads.
    if (rxfast::DecodePool* threads = pool ? pool->For(count) : nullptr) {
      FastDemod::Feed(history, *engine, samples, count, gainDb, shift, rxfast::BestKernels(),
                      *threads);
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
  constexpr int32_t kRing = CWeakRttyDemod::kRingLength;
  if (history.index < 0 || history.index >= kRing) {
    // The engine's history index may lie beyond the decoder's ring: that
    // sample lands where the index points, the decoder ignores it, and the
    // index wraps to 0.
    if (history.index >= 0 && static_cast<size_t>(history.index) < history.ring.size()) {
      history.ring[static_cast<size_t>(history.index)] = ApplyGain(*samples, gainDb, shift);
    }
    history.index = 0;
    ++samples;
    if (--count == 0) return;
  }
  // The decoder reads only the newest entry of the history, so the block goes
  // through it at once; the ring is left holding the block's last samples,
  // where they would land one by one.
  const int32_t kept = std::min(count, kRing);
  int32_t at = (history.index + (count - kept) % kRing) % kRing;
  for (int32_t i = count - kept; i < count;) {
    const int32_t run = std::min(count - i, kRing - at);
    for (int32_t j = 0; j < run; ++j) {
      history.ring[static_cast<size_t>(at + j)] = ApplyGain(samples[i + j], gainDb, shift);
    }
    i += run;
    at += run;
    if (at == kRing) at = 0;
  }
  history.index = at;
  // Without a shift the samples go as they are.
  if (shift == 0) {
    decoder.Feed(samples, count);
    return;
  }
  constexpr int32_t kPiece = 1024;
  std::array<int16_t, kPiece> gained;
  for (int32_t done = 0; done < count; done += kPiece) {
    const int32_t n = std::min(kPiece, count - done);
    const int16_t* in = samples + done;
    if (gainDb < 0) {
      for (int32_t i = 0; i < n; ++i) gained[static_cast<size_t>(i)] = ApplyGain(in[i], -1, shift);
    } else {
      for (int32_t i = 0; i < n; ++i) gained[static_cast<size_t>(i)] = ApplyGain(in[i], 0, shift);
    }
    decoder.Feed(gained.data(), n);
  }
}
