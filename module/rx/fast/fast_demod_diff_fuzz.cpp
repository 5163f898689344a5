// Differential fuzzer: arbitrary bytes as settings and samples, fed to the
// reference engine one ProcessSample at a time and to the fast path in
// blocks. Any difference in the code words delivered after a block, or in
// the engine state or history at the end, aborts.
//
// Input: a 12-byte header, then little-endian 16-bit samples.
//   0     baud: < 8 picks one of the dialog's codes, else bytes 1-2 are a raw code
//   1-2   raw baud code (int16)
//   3     data bits: bit 7 clear picks 5, 7, 8 or 16 by bits 0-1, else the
//         byte itself as a signed count
//   4     bit 0 polarity, 1 reverse, 2 settings change half way, 3 history
//         index from byte 8, 4 the samples repeated up to four times, 5 long
//         blocks shared out over a pool of three threads
//   5     gain: bit 7 attenuate, bits 0-4 the shift (at most 16)
//   6     kernel set
//   7     block sizes
//   8     history index (0-159) when bit 3 of byte 4 is set
//   9-11  the half-way settings: baud, data bits and flags as bytes 0, 3, 4
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "module/rx/engine/demod.h"
#include "module/rx/fast/fast_demod.h"
#include "module/rx/fast/fast_demod_pool.h"
#include "module/rx/fast/fast_kernels.h"
#include "module/rx/sample_history.h"
#include "module/speed/speed.h"

namespace {

using Log = std::vector<unsigned>;
Log g_reference;
Log g_fast;
void ReferenceWord(void*, unsigned v) {
  g_reference.push_back(0x10000u | v);
}
void ReferenceByte(void*, unsigned v) {
  g_reference.push_back(v);
}
void FastWord(void*, unsigned v) {
  g_fast.push_back(0x10000u | v);
}
void FastByte(void*, unsigned v) {
  g_fast.push_back(v);
}

constexpr auto kBauds = qzspeed::kBaudCodes;
constexpr int32_t kBits[] = {5, 7, 8, 16};
constexpr int32_t kBlocks[] = {1, 7, 147, 8000, 64, 1023, 1025, 3};

void Configure(CRttyDemod& e, uint8_t baudByte, int16_t rawBaud, uint8_t bitsByte, uint8_t flags) {
  e.Reset();
  e.SetReverse((flags & 2) != 0);
  e.SetPolarity((flags & 1) != 0);
  e.SetDataBits((bitsByte & 0x80) ? static_cast<int8_t>(bitsByte) : kBits[bitsByte & 3]);
  e.SetBaud(baudByte < 8 ? kBauds[baudByte] : rawBaud);
}

const rxfast::FastKernels& Kernels(uint8_t pick) {
  static const std::vector<const rxfast::FastKernels*> kSets = rxfast::RunnableKernels();
  return *kSets[pick % kSets.size()];
}

void Check(bool same) {
  if (!same) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 12;
  if (size < kHeader) return 0;
  const uint8_t* h = data;
  int16_t rawBaud;
  std::memcpy(&rawBaud, h + 1, sizeof rawBaud);
  const uint8_t flags = h[4];
  const bool attenuate = (h[5] & 0x80) != 0;
  const int32_t gainDb = attenuate ? -7 : 7;  // only its sign matters here
  const int shift = (h[5] & 0x1F) > 16 ? 16 : h[5] & 0x1F;
  const rxfast::FastKernels& kernels = Kernels(h[6]);

  // The reference engine is the slow side: a run feeds it at most
  // kMaxSamples, so that runs stay quick and the corpus grows in kinds of
  // input, not in length (a few frames cover every state of the bit clock).
  constexpr size_t kMaxSamples = 6144;
  std::vector<int16_t> samples(std::min((size - kHeader) / 2, kMaxSamples));
  if (!samples.empty()) {  // an empty vector's data() may be null
    std::memcpy(samples.data(), data + kHeader, samples.size() * sizeof(int16_t));
  }
  if (flags & 0x10) {
    const size_t n = samples.size();
    for (int r = 1; r < 4 && samples.size() + n <= kMaxSamples; ++r)
      samples.insert(samples.end(), samples.begin(), samples.begin() + static_cast<long>(n));
  }

  g_reference.clear();
  g_fast.clear();
  CRttyDemod reference;
  CRttyDemod fast;
  reference.SetCallbacks(&ReferenceWord, &ReferenceByte, nullptr);
  fast.SetCallbacks(&FastWord, &FastByte, nullptr);
  Configure(reference, h[0], rawBaud, h[3], flags);
  Configure(fast, h[0], rawBaud, h[3], flags);
  SampleHistory referenceHistory;
  SampleHistory fastHistory;
  if (flags & 8) referenceHistory.index = fastHistory.index = h[8] % 160;

  size_t at = 0;
  bool changed = false;
  for (size_t b = 0; at < samples.size(); ++b) {
    if ((flags & 4) && !changed && at >= samples.size() / 2) {
      Configure(reference, h[9], rawBaud, h[10], h[11]);
      Configure(fast, h[9], rawBaud, h[10], h[11]);
      changed = true;
    }
    const size_t want = static_cast<size_t>(kBlocks[(h[7] + b) % 8]);
    const auto n = static_cast<int32_t>(want < samples.size() - at ? want : samples.size() - at);
    for (int32_t i = 0; i < n; ++i) {
      const int16_t s = samples[at + static_cast<size_t>(i)];
      referenceHistory.ring[static_cast<size_t>(referenceHistory.index)] =
          attenuate ? static_cast<int16_t>(s >> shift)
                    : static_cast<int16_t>(static_cast<uint32_t>(s) << shift);
      reference.ProcessSample(referenceHistory.ring.data(), referenceHistory.index);
      if (++referenceHistory.index >= reference.PreFilterLength()) referenceHistory.index = 0;
    }
    if (flags & 0x20) {
      static rxfast::DecodePool pool(3);
      FastDemod::Feed(fastHistory, fast, samples.data() + at, n, gainDb, shift, kernels, pool);
    } else {
      FastDemod::Feed(fastHistory, fast, samples.data() + at, n, gainDb, shift, kernels);
    }
    at += static_cast<size_t>(n);
    Check(g_fast == g_reference);
  }
  Check(fast.State() == reference.State());
  Check(fastHistory.ring == referenceHistory.ring && fastHistory.index == referenceHistory.index);
  return 0;
}
