// Threads that filter pieces of long blocks for the fast decode path.
//
// The three filter stages are feed-forward: a piece of a block can be
// filtered on its own once its histories are primed from the samples before
// it. A span of a block is cut into one piece per participant; the calling
// thread filters the first (from the engine's rings) and then runs the bit
// clock over each piece's levels in order, while the pool's workers filter
// the others; a piece whose worker has not started on it yet when its turn
// comes is filtered by the caller instead. Workers spin briefly for the next span (blocks come in
// quick succession while a file is decoded) and then sleep; they are joined when the pool is
// destroyed.
#ifndef QZ_RX_FAST_DEMOD_POOL_H
#define QZ_RX_FAST_DEMOD_POOL_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "module/rx/fast_demod_filter.h"

namespace rxfast {

class DecodePool {
 public:
  static constexpr int kMaxParticipants = 8;
  // Longest span filtered in one go; longer blocks are fed span by span.
  static constexpr int32_t kSpan = 16384;

  // One job: samples [bounds[p], bounds[p + 1]) of the span are piece p.
  // Every bound but the last is a multiple of 64, and bounds[1] is at least
  // kChainHistory, so that each piece's histories lie inside the span.
  struct Job {
    const int16_t* samples = nullptr;
    Gain gain{};
    bool polarity = false;
    const FastKernels* kernels = nullptr;
    uint64_t* levels = nullptr;  // one bit per sample of the span
    int32_t bounds[kMaxParticipants + 1] = {};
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
  int32_t MinBlock() const;
  // The participants worth having on this machine.
  static int ForThisMachine();

  // The span's level bits, kSpan / 64 words.
  uint64_t* Levels() { return levels_.get(); }
  // Hands pieces 1 .. Participants() - 1 of `job` to the workers.
  void Start(const Job& job);
  // Piece `piece` (>= 1) of the started job: filtered by its worker, or here
  // into `own` when the worker has not taken it up yet (asleep, or not
  // scheduled). Returns the buffers that hold the piece's last chunk after
  // its histories, and that chunk's length in `lastChunk`. Once every piece
  // has been collected, the workers no longer touch the job.
  const Buffers& Collect(int piece, Buffers& own, int32_t& lastChunk);

 private:
  struct Worker;
  static bool Take(Worker& w, uint32_t job);
  int32_t FilterPiece(int piece, Buffers& b) const;
  void Work(Worker& self, int piece);

  int participants_ = 1;
  std::unique_ptr<Worker[]> workers_;
  std::unique_ptr<uint64_t[]> levels_;
  Job job_;
  // Bumped for every job and once for stopping; workers sleep on it.
  alignas(64) std::atomic<uint32_t> generation_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<bool> stop_{false};
  // The caller sleeps on a worker's done count.
  alignas(64) std::atomic<bool> callerWaiting_{false};
};

// The module's pool, created on the first block of at least its MinBlock()
// samples when this machine has more than one core; null before, or when a
// block of `count` samples is better decoded on the calling thread.
DecodePool* ModuleDecodePool(int32_t count);

}  // namespace rxfast

#endif
