#include "module/rx/fast/fast_demod_pool.h"

#include <algorithm>
#include <climits>
#include <system_error>
#include <thread>

#include "module/rx/engine/demod.h"
#include "module/rx/fast/fast_demod.h"
#include "module/rx/fast/fast_parking.h"
#include "module/rx/sample_history.h"
#include "platform/cpu/cpu.h"

namespace rxfast {
namespace {

// Pieces per woken worker: enough for a piece held up on a busy core to
// matter little (whoever is free takes up the rest), few enough that priming
// each piece's histories costs little.
constexpr int kPiecesPerWorker = 2;
// Samples of a span per worker woken for it: waking a parked thread costs
// about as much as filtering a few thousand samples.
constexpr int32_t kSamplesPerWorker = 4096;
static_assert(1 + kPiecesPerWorker * (DecodePool::kMaxParticipants - 1) <= DecodePool::kMaxPieces);
// No piece is shorter than this.
constexpr int32_t kMinPiece = 256;

void NoClock(const uint64_t*, int32_t) {}

}  // namespace

struct DecodePool::Worker {
  std::thread thread;
  Buffers buffers;
};

struct DecodePool::Piece {
  // The generation of the last job this piece was filtered for, and where
  // its last chunk was left.
  alignas(64) std::atomic<uint32_t> done{0};
  const Buffers* buffers = nullptr;
  int32_t lastChunk = 0;
};

DecodePool::DecodePool(int participants)
    : pieces_(new Piece[kMaxPieces]), levels_(new uint64_t[static_cast<size_t>(kSpan / 64)]()) {
  const int wanted = std::clamp(participants, 1, kMaxParticipants);
  workers_.reset(new Worker[static_cast<size_t>(wanted - 1)]);
  for (int w = 0; w + 1 < wanted; ++w) {
    try {
      workers_[static_cast<size_t>(w)].thread =
          std::thread(&DecodePool::Work, this, std::ref(workers_[static_cast<size_t>(w)]));
    } catch (const std::system_error&) {
      break;  // run with the workers there are
    }
    participants_ = w + 2;
  }
}

DecodePool::~DecodePool() {
  stop_.store(true);
  generation_.fetch_add(1);
  Wake(generation_, INT_MAX);
  for (int w = 0; w + 1 < participants_; ++w) workers_[static_cast<size_t>(w)].thread.join();
}

int DecodePool::WorkersFor(int32_t count) const {
  return std::max(1, std::min(count / kSamplesPerWorker, participants_ - 1));
}

int DecodePool::PiecesFor(int32_t count) const {
  const int32_t fit = (count - kChainHistory) / kMinPiece;
  return 1 + std::max(1, std::min(kPiecesPerWorker * WorkersFor(count), fit));
}

int DecodePool::ForThisMachine() {
  // Counting cores the process may not run on would have workers wait for
  // the caller's core. Past four threads a decode's CPU time grows faster
  // than its wall time falls (a 10-minute file on 15 cores: 1.25x the
  // one-core CPU time with four, 1.5x with twelve, for 30 % less wall time),
  // and the cores are better left to the rest of the machine.
  return std::clamp(qz::cpu::UsableCores(), 1, kMostUseful);
}

void DecodePool::Start(const Job& job, int workers) {
  job_ = job;
  const uint32_t generation = generation_.load(std::memory_order_relaxed) + 1;
  // Piece 0 is taken.
  next_.store(uint64_t{generation} << 32 | static_cast<uint64_t>(job.pieces) << 16 | 1u);
  generation_.store(generation);
  // Workers not parked see the new job themselves (one that parks after
  // this load finds the generation changed); as many parked ones as are
  // wanted besides are woken in one call.
  const int parked = parked_.load();
  const int awake = (participants_ - 1) - parked;
  if (parked > 0 && workers > awake) Wake(generation_, std::min(workers - awake, parked));
}

bool DecodePool::Take(uint32_t generation, int& piece) {
  uint64_t v = next_.load(std::memory_order_acquire);
  for (;;) {
    const auto next = static_cast<int>(v & 0xFFFFu);
    const auto pieces = static_cast<int>((v >> 16) & 0xFFFFu);
    if (static_cast<uint32_t>(v >> 32) != generation || next >= pieces) return false;
    if (next_.compare_exchange_weak(v, v + 1)) {
      piece = next;
      return true;
    }
  }
}

void DecodePool::Filter(uint32_t generation, int piece, Buffers& b) {
  const int32_t from = job_.bounds[piece];
  const int32_t to = job_.bounds[piece + 1];
  PrimeFromSamples(b, job_.samples + from, job_.gain, *job_.kernels);
  Piece& p = pieces_[static_cast<size_t>(piece)];
  p.lastChunk = FilterSamples(b, job_.samples + from, to - from, job_.gain, job_.polarity,
                              *job_.kernels, job_.levels + from / 64, NoClock);
  p.buffers = &b;
  // Publishes the levels and buffers.
  p.done.store(generation);
  if (callerParked_.load() == piece) Wake(p.done, 1);
}

void DecodePool::Collect(int piece, Buffers& own) {
  const uint32_t job = generation_.load(std::memory_order_relaxed);
  Piece& wanted = pieces_[static_cast<size_t>(piece)];
  for (int other; wanted.done.load(std::memory_order_acquire) != job;) {
    if (Take(job, other)) {
      Filter(job, other, own);
      continue;
    }
    // Every piece is taken up: park until this one is done.
    callerParked_.store(piece);
    for (uint32_t seen; (seen = wanted.done.load()) != job;) Park(wanted.done, seen);
    callerParked_.store(-1, std::memory_order_relaxed);
  }
}

const Buffers& DecodePool::LastPiece(int32_t& lastChunk) const {
  const Piece& last = pieces_[static_cast<size_t>(job_.pieces - 1)];
  lastChunk = last.lastChunk;
  return *last.buffers;
}

void DecodePool::Work(Worker& self) {
  uint32_t seen = 0;
  for (;;) {
    uint32_t job = generation_.load(std::memory_order_acquire);
    if (job == seen) {
      parked_.fetch_add(1);
      while ((job = generation_.load()) == seen) Park(generation_, seen);
      parked_.fetch_sub(1, std::memory_order_relaxed);
    }
    seen = job;
    if (stop_.load(std::memory_order_relaxed)) return;
    for (int piece; Take(job, piece);) Filter(job, piece, self.buffers);
  }
}

DecodePool* LazyDecodePool::For(int32_t count) {
#if defined(_WIN32)
  // A DLL cannot join threads while the system unloads it (thread exit waits
  // for the loader lock that the unload holds), and the module has no other
  // moment to end them: on Windows every block is filtered on the caller's
  // thread.
  (void)count;
  return nullptr;
#endif
  if (count < DecodePool::MinBlock()) return nullptr;
  if (!tried_) {
    tried_ = true;
    const int participants = DecodePool::ForThisMachine();
    try {
      if (participants >= 2) pool_ = std::make_unique<DecodePool>(participants);
    } catch (const std::bad_alloc&) {
      // decoded on the calling thread alone
    }
  }
  return pool_.get();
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
  DecodePool::Job job;
  job.samples = samples;
  job.gain = gain;
  job.polarity = engine.Polarity();
  job.kernels = &kernels;
  job.levels = pool.Levels();
  job.pieces = pool.PiecesFor(count);
  for (int p = 1; p < job.pieces; ++p) {
    job.bounds[p] = static_cast<int32_t>(int64_t{count} * p / job.pieces) & ~int32_t{63};
  }
  job.bounds[1] = std::max(job.bounds[1], (rxfast::kChainHistory + 63) & ~int32_t{63});
  job.bounds[job.pieces] = count;

  rxfast::Buffers own;
  LoadHistories(history, engine, own);
  pool.Start(job, pool.WorkersFor(count));
  rxfast::FilterSamples(own, samples, job.bounds[1], gain, job.polarity, kernels, job.levels,
                        rxfast::NoClock);
  RunClock(engine, job.levels, job.bounds[1]);
  for (int p = 1; p < job.pieces; ++p) {
    pool.Collect(p, own);
    RunClock(engine, job.levels + job.bounds[p] / 64, job.bounds[p + 1] - job.bounds[p]);
  }
  int32_t lastChunk = 0;
  const rxfast::Buffers& last = pool.LastPiece(lastChunk);
  StoreHistories(last, lastChunk, count, history, engine);
}
