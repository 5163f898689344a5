// Decode throughput of the reference engine and the fast path the module
// decodes with, in samples per second, at 45.45 baud with five-bit frames: a
// clean signal, a noisy one and pure noise (argument 0, 1, 2), whole paths
// and each filter stage on its own. Pooled/<n> shares the filtering of each
// block out over a pool of n participants (arguments: signal, block length;
// Pooled/1 is the single-threaded path), in wall time; PooledLength/<n>
// runs the noisy signal in blocks around the shortest one shared out. Weak
// is the weak-signal decoder fed the same blocks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "module/rx/engine/demod.h"
#include "module/rx/fast/fast_demod.h"
#include "module/rx/fast/fast_demod_pool.h"
#include "module/rx/fast/fast_kernels.h"
#include "module/rx/sample_history.h"
#include "module/rx/weak/weak_demod.h"
#include "module/tx/transmitter.h"

namespace {

constexpr int32_t kBaud = 455;
constexpr int32_t kBits = 5;
constexpr bool kPolarity = true;
constexpr int32_t kBlock = 8000;  // what the bench's decode job passes per call
constexpr size_t kSamples = 80000;

long g_characters = 0;
void Count(void*, unsigned) {
  ++g_characters;
}

int16_t Clip(double v) {
  return static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v))));
}

// Ten seconds of frames of varied codes from the transmitter.
std::vector<int16_t> CleanSignal() {
  Transmitter tx;
  tx.SetReverse(false);
  tx.SetPolarity(kPolarity);
  tx.SetDataBits(kBits);
  tx.SetBaud(kBaud);
  std::vector<int16_t> audio;
  std::vector<int16_t> frame(4000);
  for (unsigned code = 0; audio.size() < kSamples; code = (code * 7 + 3) % 32) {
    const int n = tx.TransmitCodeWord(code, frame.data(), static_cast<int>(frame.size()));
    audio.insert(audio.end(), frame.begin(), frame.begin() + n);
  }
  audio.resize(kSamples);
  return audio;
}

// The same at half scale with Gaussian noise.
std::vector<int16_t> NoisySignal() {
  std::vector<int16_t> audio = CleanSignal();
  std::mt19937 rng(2024);
  std::normal_distribution<double> gauss(0.0, 5000.0);
  for (int16_t& s : audio) s = Clip(0.5 * s + gauss(rng));
  return audio;
}

// Gaussian noise alone: a stream of false starts and framing errors.
std::vector<int16_t> Noise() {
  std::mt19937 rng(2025);
  std::normal_distribution<double> gauss(0.0, 6000.0);
  std::vector<int16_t> audio(kSamples);
  for (int16_t& s : audio) s = Clip(gauss(rng));
  return audio;
}

void Rates(benchmark::State& state, size_t samples) {
  const double total = static_cast<double>(state.iterations()) * static_cast<double>(samples);
  state.counters["samples/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["s/sample"] =
      benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class FeedBlock>
void Decode(benchmark::State& state, const std::vector<int16_t>& audio, FeedBlock feed,
            int32_t block = kBlock) {
  CRttyDemod engine;
  engine.SetCallbacks(&Count, &Count, nullptr);
  engine.SetPolarity(kPolarity);
  engine.SetDataBits(kBits);
  engine.SetBaud(kBaud);
  SampleHistory history;
  g_characters = 0;
  for (auto _ : state) {
    for (size_t at = 0; at + static_cast<size_t>(block) <= audio.size();
         at += static_cast<size_t>(block)) {
      feed(history, engine, audio.data() + at, block);
    }
    benchmark::ClobberMemory();
  }
  Rates(state, audio.size() / static_cast<size_t>(block) * static_cast<size_t>(block));
  state.counters["chars/pass"] =
      static_cast<double>(g_characters) / static_cast<double>(state.iterations());
}

void OneByOne(SampleHistory& h, CRttyDemod& engine, const int16_t* samples, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    h.ring[static_cast<size_t>(h.index)] = samples[i];
    engine.ProcessSample(h.ring.data(), h.index);
    if (++h.index >= engine.PreFilterLength()) h.index = 0;
  }
}

const std::vector<int16_t>& Audio(int64_t which) {
  static const std::vector<int16_t> clean = CleanSignal();
  static const std::vector<int16_t> noisy = NoisySignal();
  static const std::vector<int16_t> noise = Noise();
  return which == 0 ? clean : which == 1 ? noisy : noise;
}

void BM_Reference(benchmark::State& state) {
  Decode(state, Audio(state.range(0)), OneByOne);
}

void BM_Fast(benchmark::State& state, const rxfast::FastKernels& kernels) {
  Decode(state, Audio(state.range(0)),
         [&](SampleHistory& h, CRttyDemod& engine, const int16_t* samples, int32_t count) {
           FastDemod::Feed(h, engine, samples, count, 0, 0, kernels);
         });
}

void BM_Pooled(benchmark::State& state, int participants) {
  rxfast::DecodePool pool(participants);
  const auto block = static_cast<int32_t>(state.range(1));
  Decode(
      state, Audio(state.range(0)),
      [&](SampleHistory& h, CRttyDemod& engine, const int16_t* samples, int32_t count) {
        FastDemod::Feed(h, engine, samples, count, 0, 0, rxfast::BestKernels(), pool);
      },
      block);
}

void BM_Weak(benchmark::State& state) {
  const std::vector<int16_t>& audio = Audio(state.range(0));
  auto weak = std::make_unique<CWeakRttyDemod>();
  weak->SetCallbacks(&Count, &Count, nullptr);
  weak->SetPolarity(kPolarity);
  weak->SetDataBits(kBits);
  weak->SetBaud(kBaud);
  g_characters = 0;
  const size_t blocks = audio.size() / static_cast<size_t>(kBlock);
  for (auto _ : state) {
    for (size_t b = 0; b < blocks; ++b) {
      weak->Feed(audio.data() + b * static_cast<size_t>(kBlock), kBlock);
    }
    benchmark::ClobberMemory();
  }
  Rates(state, blocks * static_cast<size_t>(kBlock));
  state.counters["chars/pass"] =
      static_cast<double>(g_characters) / static_cast<double>(state.iterations());
}

// One stage over 1024-sample chunks of the signal.
void BM_Stage(benchmark::State& state, const rxfast::FastKernels& kernels, int stage) {
  constexpr int32_t kChunk = 1024;
  const std::vector<int16_t>& audio = Audio(1);
  std::vector<int16_t> in(audio.begin(), audio.begin() + kChunk + 256);
  std::vector<int16_t> tone(kChunk + 256);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(in[i] >> 6);
  std::vector<int16_t> out(kChunk + 64);
  std::vector<uint64_t> bits(kChunk / 64);
  // Stage 3: the band-pass on the same audio at half its level, which the
  // vector kernels filter folded.
  std::vector<int16_t> half(in.size());
  for (size_t i = 0; i < in.size(); ++i) half[i] = static_cast<int16_t>(in[i] / 2);
  for (auto _ : state) {
    if (stage == 0) kernels.bandPassLimit(in.data(), kChunk, out.data());
    if (stage == 3) kernels.bandPassLimit(half.data(), kChunk, out.data());
    if (stage == 1) kernels.toneEnergy(tone.data(), kChunk, out.data());
    if (stage == 2) kernels.lowPassLevels(tone.data(), kChunk, kPolarity, bits.data());
    benchmark::ClobberMemory();
  }
  Rates(state, kChunk);
}

#if defined(__x86_64__)
// The ceiling the kernels are measured against: independent multiply-adds
// (vpmaddwd) back to back, as many as this core issues; 512-bit ones (32
// products each) for the AVX-512 kernels, 256-bit ones (16) for the AVX2
// kernels, and the ceilings of the instruction mixes their loops
// need without a multiply-add that also accumulates (products/s counts the
// vpmaddwd's products alone, so each is a share of the first):
//   /accumulate   each vpmaddwd added to a sum (vpaddd): an unfolded tap;
//   /fold         and its input pairs added first (vpaddw): the folded
//                 band-pass;
//   /shared-fold  one fold for two vpmaddwd: the two tone filters, which
//                 share their inputs.
// Twelve vpmaddwd a pass, no loads; the register names are the asm's own.
#define QZ_PMADD(c, in, out) "vpmaddwd %%ymm" #c ", %%ymm" #in ", %%ymm" #out "\n"
#define QZ_PADDD(t, a) "vpaddd %%ymm" #t ", %%ymm" #a ", %%ymm" #a "\n"
#define QZ_PADDW(t) "vpaddw %%ymm13, %%ymm14, %%ymm" #t "\n"
#define QZ_MADD(t, a) QZ_PMADD(14, 15, t) QZ_PMADD(14, 15, a)
#define QZ_ACCUMULATE(t, a) QZ_PMADD(14, 15, t) QZ_PADDD(t, a)
#define QZ_FOLD(t, a) QZ_PADDW(t) QZ_PMADD(15, t, t) QZ_PADDD(t, a)
#define QZ_SHARED_FOLD(t, a) \
  QZ_PADDW(t) QZ_PMADD(15, t, 12) QZ_PMADD(14, t, t) QZ_PADDD(12, a) QZ_PADDD(t, a)
// Six of a mix on registers 0-5 (the products; 12 too) and 6-11 (the sums).
#define QZ_SIX(mix) mix(0, 6) mix(1, 7) mix(2, 8) mix(3, 9) mix(4, 10) mix(5, 11)
#define QZ_CEILING(name, isa, products, pass)                                                      \
  __attribute__((target(isa))) void name(benchmark::State& state) {                                \
    constexpr int64_t kPerPass = 12 * 1000;                                                        \
    for (auto _ : state) {                                                                         \
      for (int i = 0; i < 1000; ++i) {                                                             \
        asm volatile(pass::                                                                        \
                         : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", \
                           "xmm9", "xmm10", "xmm11", "xmm12");                                     \
      }                                                                                            \
    }                                                                                              \
    state.counters["products/s"] =                                                                 \
        benchmark::Counter(static_cast<double>(state.iterations() * kPerPass * (products)),        \
                           benchmark::Counter::kIsRate);                                           \
  }
#define QZ_ZPMADD(out) "vpmaddwd %%zmm30, %%zmm31, %%zmm" #out "\n"
#define QZ_ZMADD(t, a) QZ_ZPMADD(t) QZ_ZPMADD(a)
QZ_CEILING(BM_MaddCeiling, "avx512f,avx512bw", 32, QZ_SIX(QZ_ZMADD))
#define QZ_AVX2_CEILING(name, pass) QZ_CEILING(name, "avx2", 16, pass)
QZ_AVX2_CEILING(BM_MaddCeilingAvx2, QZ_SIX(QZ_MADD))
QZ_AVX2_CEILING(BM_AccumulateCeilingAvx2, QZ_SIX(QZ_ACCUMULATE) QZ_SIX(QZ_ACCUMULATE))
QZ_AVX2_CEILING(BM_FoldCeilingAvx2, QZ_SIX(QZ_FOLD) QZ_SIX(QZ_FOLD))
QZ_AVX2_CEILING(BM_SharedFoldCeilingAvx2, QZ_SIX(QZ_SHARED_FOLD))
#undef QZ_AVX2_CEILING
#undef QZ_ZMADD
#undef QZ_ZPMADD
#undef QZ_CEILING
#undef QZ_SIX
#undef QZ_SHARED_FOLD
#undef QZ_FOLD
#undef QZ_ACCUMULATE
#undef QZ_MADD
#undef QZ_PADDW
#undef QZ_PADDD
#undef QZ_PMADD
#endif

void Register() {
#if defined(__x86_64__)
  if (rxfast::HasAvx512()) benchmark::RegisterBenchmark("MaddCeiling/avx512", BM_MaddCeiling);
  if (rxfast::HasAvx2()) {
    benchmark::RegisterBenchmark("MaddCeiling/avx2", BM_MaddCeilingAvx2);
    benchmark::RegisterBenchmark("MaddCeiling/avx2/accumulate", BM_AccumulateCeilingAvx2);
    benchmark::RegisterBenchmark("MaddCeiling/avx2/fold", BM_FoldCeilingAvx2);
    benchmark::RegisterBenchmark("MaddCeiling/avx2/shared-fold", BM_SharedFoldCeilingAvx2);
  }
#endif
  for (int n : {1, 2, 4, 8}) {
    benchmark::RegisterBenchmark(("Pooled/" + std::to_string(n)).c_str(), BM_Pooled, n)
        ->ArgsProduct({{0, 1, 2}, {kBlock}})
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
  // Block lengths around the shortest one the module shares out, and the
  // command line's.
  for (int n : {1, 8}) {
    benchmark::RegisterBenchmark(("PooledLength/" + std::to_string(n)).c_str(), BM_Pooled, n)
        ->ArgsProduct({{1}, {8000, 16383, 16384, 32768, 65536, 262144}})
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("Reference", BM_Reference)
      ->DenseRange(0, 2)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Weak", BM_Weak)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
  const std::vector<const rxfast::FastKernels*> sets = rxfast::RunnableKernels();
  for (const rxfast::FastKernels* k : sets) {
    benchmark::RegisterBenchmark((std::string("Fast/") + k->name).c_str(), BM_Fast, std::cref(*k))
        ->DenseRange(0, 2)
        ->Unit(benchmark::kMillisecond);
    const char* stages[] = {"BandPass", "ToneEnergy", "LowPass", "BandPassHalfLevel"};
    for (int s = 0; s < 4; ++s) {
      benchmark::RegisterBenchmark((std::string(stages[s]) + "/" + k->name).c_str(), BM_Stage,
                                   std::cref(*k), s);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
