// Threads that filter pieces of long blocks for the fast decode path.
//
// The three filter stages are feed-forward: a piece of a block can be
// filtered on its own once its histories are primed from the samples before
// it. A span of a block is cut into pieces; the calling thread filters the
// first (from the engine's rings) and then runs the bit clock over each
// piece's levels in order. Workers take up the other pieces one at a time,
// in order; while the caller waits for the next piece it takes up pieces
// nobody has yet, so a worker that is asleep or not scheduled holds up at
// most the piece it is on. Nobody spins: a worker with nothing to take up
// parks at once, the caller wakes only as many as a span has work for, and
// parks itself when the piece it waits for is all that is left. Workers are
// joined when the pool is destroyed.
#ifndef QZ_RX_FAST_DEMOD_POOL_H
#define QZ_RX_FAST_DEMOD_POOL_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "module/rx/fast/fast_demod_filter.h"

namespace rxfast {

class DecodePool {
 public:
  static constexpr int kMaxParticipants = 12;
  static constexpr int kMaxPieces = 2 * kMaxParticipants;
  // The participants a receive path's pool has at most (ForThisMachine).
  static constexpr int kMostUseful = 4;
  // Longest span filtered in one go; longer blocks are fed span by span.
  // Each span wakes the workers once, so long spans keep that cost small.
  static constexpr int32_t kSpan = 262144;

  // One job: samples [bounds[p], bounds[p + 1]) of the span are piece p, for
  // p < pieces. Every bound but the last is a multiple of 64, and bounds[1]
  // is at least kChainHistory, so that each piece's histories lie inside
  // the span.
  struct Job {
    const int16_t* samples = nullptr;
    Gain gain{};
    bool polarity = false;
    const FastKernels* kernels = nullptr;
    uint64_t* levels = nullptr;  // one bit per sample of the span
    int pieces = 0;
    int32_t bounds[kMaxPieces + 1] = {};
  };

  // `participants` threads share each span, the caller among them, so
  // participants - 1 workers are started (clamped to 1 .. kMaxParticipants;
  // fewer when the system refuses threads).
  explicit DecodePool(int participants);
  ~DecodePool();
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  int Participants() const { return participants_; }
  // Blocks shorter than this are faster on the calling thread alone.
  static constexpr int32_t MinBlock() { return kMinBlock; }
  // How many workers a span of `count` (at least MinBlock()) samples is
  // worth waking, and how many pieces it is cut into.
  int WorkersFor(int32_t count) const;
  int PiecesFor(int32_t count) const;
  // The participants worth having on this machine: its usable cores, at
  // most kMostUseful.
  static int ForThisMachine();

  // The span's level bits, kSpan / 64 words.
  uint64_t* Levels() { return levels_.get(); }
  // Hands pieces 1 .. job.pieces - 1 to the workers, waking up to `workers`
  // of them; piece 0 is the caller's.
  void Start(const Job& job, int workers);
  // Returns once piece `piece` (>= 1) of the started job is filtered,
  // filtering pieces that no worker has taken up yet into `own` meanwhile.
  void Collect(int piece, Buffers& own);
  // After the last piece is collected: the buffers that hold its last chunk
  // after its histories, and that chunk's length. The workers no longer
  // touch the job.
  const Buffers& LastPiece(int32_t& lastChunk) const;

 private:
  static constexpr int32_t kMinBlock = 16384;
  struct Worker;
  struct Piece;
  // Takes up the next piece of job `generation` that nobody has yet.
  bool Take(uint32_t generation, int& piece);
  // Filters piece `piece` of job `generation` into `b`.
  void Filter(uint32_t generation, int piece, Buffers& b);
  void Work(Worker& self);

  int participants_ = 1;
  std::unique_ptr<Worker[]> workers_;
  std::unique_ptr<Piece[]> pieces_;
  std::unique_ptr<uint64_t[]> levels_;
  Job job_;
  // Bumped for every job and once for stopping; workers park on it.
  alignas(64) std::atomic<uint32_t> generation_{0};
  std::atomic<int> parked_{0};
  std::atomic<bool> stop_{false};
  // The job's generation (high 32 bits), its piece count (bits 16-31) and
  // the next piece nobody has taken up (bits 0-15): taking one up is one
  // compare-and-swap, which fails for a job that is over.
  alignas(64) std::atomic<uint64_t> next_{0};
  // The piece on whose done generation the caller is parked, or -1.
  alignas(64) std::atomic<int> callerParked_{-1};
};

// A receive path's pool: made on the first block of at least MinBlock()
// samples when this machine has more than one core, and kept until this
// object goes (which joins its workers).
class LazyDecodePool {
 public:
  // The pool for a block of `count` samples; null when such a block is
  // better decoded on the calling thread, or there is no pool.
  DecodePool* For(int32_t count);

 private:
  std::unique_ptr<DecodePool> pool_;
  bool tried_ = false;
};

}  // namespace rxfast

#endif
