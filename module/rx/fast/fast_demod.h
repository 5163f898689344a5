// The fast decode path: blocks of samples through the engine's filters with
// vector kernels, and the bit clock advanced from event to event instead of
// step by step.
//
// It works on the engine's filter rings and bit clock, through the engine's
// own primitives, and on the receive path's sample history,
// so it delivers the same code words in the same order as calling
// CRttyDemod::ProcessSample once per sample, and leaves both in the same
// state: the two ways can be mixed on one stream at any sample.
#ifndef QZ_RX_FAST_DEMOD_H
#define QZ_RX_FAST_DEMOD_H

#include <cstdint>

class CRttyDemod;
struct SampleHistory;

namespace rxfast {
struct FastKernels;
struct Buffers;
struct Gain;
class DecodePool;
}  // namespace rxfast

struct FastDemod {
  // What the receive path does with a block for an existing engine: each
  // sample, with the gain applied (for gainDb < 0 an arithmetic right shift
  // by `shift`, else a left shift keeping the low 16 bits, as GainShift and
  // ApplyGain define them), is written into `history` and run through
  // `engine`, whose callbacks get every completed character. Allocates
  // nothing; a state the fast path does not cover (an index outside the
  // engine's ring) is stepped sample by sample until it is.
  static void Feed(SampleHistory& history, CRttyDemod& engine, const int16_t* samples,
                   int32_t count, int32_t gainDb, int shift);
  // The same with the given filter kernels, e.g. to check each of them.
  static void Feed(SampleHistory& history, CRttyDemod& engine, const int16_t* samples,
                   int32_t count, int32_t gainDb, int shift, const rxfast::FastKernels& kernels);
  // The same with the filtering of long blocks shared out between the
  // calling thread and `pool`'s threads; the bit clock still runs in order
  // on the calling thread. Shorter blocks take the single-threaded path.
  static void Feed(SampleHistory& history, CRttyDemod& engine, const int16_t* samples,
                   int32_t count, int32_t gainDb, int shift, const rxfast::FastKernels& kernels,
                   rxfast::DecodePool& pool);

 private:
  // Steps the engine the reference way while its state is one the kernels do
  // not cover; returns the samples left (`samples` moves past the others).
  static int32_t CatchUp(SampleHistory& history, CRttyDemod& engine, const int16_t*& samples,
                         int32_t count, rxfast::Gain gain);
  // The filter histories out of the rings into `b`, and after `count`
  // samples (the last chunk `lastChunk` long) back.
  static void LoadHistories(const SampleHistory& history, CRttyDemod& engine, rxfast::Buffers& b);
  static void StoreHistories(const rxfast::Buffers& b, int32_t lastChunk, int32_t count,
                             SampleHistory& history, CRttyDemod& engine);
  // One span of at most the pool's span length, filtered in pieces.
  static void FeedSpan(SampleHistory& history, CRttyDemod& engine, const int16_t* samples,
                       int32_t count, rxfast::Gain gain, const rxfast::FastKernels& kernels,
                       rxfast::DecodePool& pool);

  // The bit clock over one chunk's levels (bit i of spaceBits: sample i is
  // space).
  static void RunClock(CRttyDemod& engine, const uint64_t* spaceBits, int32_t n);
};

#endif
