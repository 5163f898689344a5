#include "module/rx/fast_demod_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "module/rx/demod.h"
#include "module/rx/fast_demod.h"
#include "module/rx/receive_path.h"  // SampleHistory

namespace rxfast {
namespace {

// How long a waiting thread spins before it sleeps. Decoding a file hands
// over a block every few tens of microseconds; an idle host is left alone
// after this.
constexpr auto kSpin = std::chrono::microseconds(100);

// The caller's share of a span against a worker's (quarters): it also runs
// the bit clock over every piece.
constexpr int32_t kCallerWeight = 2;
constexpr int32_t kWorkerWeight = 4;

// A piece shorter than this costs more in priming and handing over than it
// saves.
constexpr int32_t kMinPiece = 256;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins until `ready()` or kSpin has passed; returns whether it is ready.
template <class Ready>
bool SpinFor(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + kSpin;
  for (uint32_t i = 1;; ++i) {
    if (ready()) return true;
    Pause();
    if (i % 64 == 0 && std::chrono::steady_clock::now() > deadline) return false;
  }
}

void NoClock(const uint64_t*, int32_t) {}

}  // namespace

struct DecodePool::Worker {
  std::thread thread;
  // The generation of the last job whose piece was taken up (by this worker
  // or by the caller), and of the last one this worker filtered.
  alignas(64) std::atomic<uint32_t> taken{0};
  std::atomic<uint32_t> done{0};
  int32_t lastChunk = 0;
  Buffers buffers;
};

DecodePool::DecodePool(int participants)
    : levels_(new uint64_t[static_cast<size_t>(kSpan / 64)]()) {
  const int wanted = std::clamp(participants, 1, kMaxParticipants);
  workers_.reset(new Worker[static_cast<size_t>(wanted - 1)]);
  for (int w = 0; w + 1 < wanted; ++w) {
    try {
      workers_[static_cast<size_t>(w)].thread =
          std::thread(&DecodePool::Work, this, std::ref(workers_[static_cast<size_t>(w)]), w + 1);
    } catch (const std::system_error&) {
      break;  // run with the workers there are
    }
    participants_ = w + 2;
  }
}

DecodePool::~DecodePool() {
  stop_.store(true);
  generation_.fetch_add(1);
  generation_.notify_all();
  for (int w = 0; w + 1 < participants_; ++w) workers_[static_cast<size_t>(w)].thread.join();
}

int32_t DecodePool::MinBlock() const {
  return participants_ * kMinPiece;
}

int DecodePool::ForThisMachine() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, static_cast<unsigned>(kMaxParticipants)));
}

void DecodePool::Start(const Job& job) {
  job_ = job;
  generation_.fetch_add(1);  // publishes the job
  if (sleepers_.load() > 0) generation_.notify_all();
}

bool DecodePool::Take(Worker& w, uint32_t job) {
  // Each piece is taken exactly once per job, so before that it holds the
  // previous generation; a worker waking up late finds a later one.
  uint32_t before = job - 1;
  return w.taken.compare_exchange_strong(before, job);
}

int32_t DecodePool::FilterPiece(int piece, Buffers& b) const {
  const int32_t from = job_.bounds[piece];
  const int32_t to = job_.bounds[piece + 1];
  PrimeFromSamples(b, job_.samples + from, job_.gain, *job_.kernels);
  return FilterSamples(b, job_.samples + from, to - from, job_.gain, job_.polarity, *job_.kernels,
                       job_.levels + from / 64, NoClock);
}

const Buffers& DecodePool::Collect(int piece, Buffers& own, int32_t& lastChunk) {
  Worker& w = workers_[static_cast<size_t>(piece - 1)];
  const uint32_t job = generation_.load(std::memory_order_relaxed);
  if (Take(w, job)) {  // its worker has not woken up yet
    lastChunk = FilterPiece(piece, own);
    return own;
  }
  if (!SpinFor([&] { return w.done.load(std::memory_order_acquire) == job; })) {
    callerWaiting_.store(true);
    for (uint32_t seen; (seen = w.done.load()) != job;) w.done.wait(seen);
    callerWaiting_.store(false, std::memory_order_relaxed);
  }
  lastChunk = w.lastChunk;
  return w.buffers;
}

void DecodePool::Work(Worker& self, int piece) {
  uint32_t seen = 0;
  for (;;) {
    uint32_t job = seen;
    if (!SpinFor([&] { return (job = generation_.load(std::memory_order_acquire)) != seen; })) {
      sleepers_.fetch_add(1);
      while ((job = generation_.load()) == seen) generation_.wait(seen);
      sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }
    seen = job;
    if (stop_.load(std::memory_order_relaxed)) return;
    if (!Take(self, job)) continue;  // the caller did it

    self.lastChunk = FilterPiece(piece, self.buffers);
    self.done.store(job);  // publishes the levels and buffers
    if (callerWaiting_.load()) self.done.notify_one();
  }
}

DecodePool* ModuleDecodePool(int32_t count) {
  // Destroyed, its workers joined, when the module is unloaded.
  static std::unique_ptr<DecodePool> pool;
  static const int participants = DecodePool::ForThisMachine();
  static bool tried = participants < 2;
  if (!tried && count >= kMinPiece * participants) {
    tried = true;
    try {
      pool = std::make_unique<DecodePool>(participants);
    } catch (const std::bad_alloc&) {
      // decoded on the calling thread alone
    }
  }
  return pool && count >= pool->MinBlock() ? pool.get() : nullptr;
}

}  // namespace rxfast

using rxfast::DecodePool;

void FastDemod::Feed(SampleHistory& history, CRttyDemod& engine, const int16_t* samples,
                     int32_t count, int32_t gainDb, int shift, const rxfast::FastKernels& kernels,
                     DecodePool& pool) {
  if (pool.Participants() < 2) {
    Feed(history, engine, samples, count, gainDb, shift, kernels);
    return;
  }
  if (samples == nullptr || count <= 0) return;
  const rxfast::Gain gain{gainDb < 0, shift};
  count = CatchUp(history, engine, samples, count, gain);
  const int32_t minBlock = pool.MinBlock();
  while (count > 0) {
    // Spans of at most kSpan, none shorter than minBlock but where the whole
    // block is.
    int32_t n = count;
    if (n > DecodePool::kSpan) n = std::min(DecodePool::kSpan, count - minBlock);
    if (n < minBlock) {
      Feed(history, engine, samples, n, gainDb, shift, kernels);
    } else {
      FeedSpan(history, engine, samples, n, gain, kernels, pool);
    }
    samples += n;
    count -= n;
  }
}

void FastDemod::FeedSpan(SampleHistory& history, CRttyDemod& engine, const int16_t* samples,
                         int32_t count, rxfast::Gain gain, const rxfast::FastKernels& kernels,
                         DecodePool& pool) {
  const int pieces = pool.Participants();
  DecodePool::Job job;
  job.samples = samples;
  job.gain = gain;
  job.polarity = engine.polarity_;
  job.kernels = &kernels;
  job.levels = pool.Levels();
  const int64_t total = rxfast::kCallerWeight + int64_t{rxfast::kWorkerWeight} * (pieces - 1);
  for (int p = 1; p < pieces; ++p) {
    const int64_t share = rxfast::kCallerWeight + int64_t{rxfast::kWorkerWeight} * (p - 1);
    job.bounds[p] = static_cast<int32_t>(count * share / total) & ~int32_t{63};
  }
  job.bounds[1] = std::max(job.bounds[1], (rxfast::kChainHistory + 63) & ~int32_t{63});
  job.bounds[pieces] = count;

  rxfast::Buffers own;
  LoadHistories(history, engine, own);
  pool.Start(job);
  int32_t lastChunk = rxfast::FilterSamples(own, samples, job.bounds[1], gain, job.polarity,
                                            kernels, job.levels, rxfast::NoClock);
  RunClock(engine, job.levels, job.bounds[1]);
  const rxfast::Buffers* last = &own;
  for (int p = 1; p < pieces; ++p) {
    last = &pool.Collect(p, own, lastChunk);
    RunClock(engine, job.levels + job.bounds[p] / 64, job.bounds[p + 1] - job.bounds[p]);
  }
  StoreHistories(*last, lastChunk, count, history, engine);
}
