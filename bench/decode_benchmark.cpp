// Decode throughput of the reference engine and the receive-path intake, in
// samples per second, at 45.45 baud with five-bit frames (the defaults).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "module/rx/demod.h"
#include "module/rx/receive_path.h"
#include "module/tx/transmitter.h"

namespace {

constexpr int32_t kBaud = 455;
constexpr int32_t kBits = 5;
constexpr bool kPolarity = true;
constexpr int kBlock = 8000;  // what the bench's decode job passes per call

long g_characters = 0;
void Count(unsigned) {
  ++g_characters;
}

// Ten seconds of back-to-back frames of varied codes from the transmitter.
std::vector<int16_t> CleanSignal() {
  SetTxReverse(false);
  SetTxPolarity(kPolarity);
  SetTxDataBits(kBits);
  SetTxBaud(kBaud);
  std::vector<int16_t> audio;
  std::vector<int16_t> frame(4000);
  for (unsigned code = 0; audio.size() < 80000; code = (code * 7 + 3) % 32) {
    const int n = TransmitCodeWord(code, frame.data(), static_cast<int>(frame.size()));
    audio.insert(audio.end(), frame.begin(), frame.begin() + n);
  }
  return audio;
}

// Ten seconds of Gaussian noise: a stream of false starts and framing errors.
std::vector<int16_t> Noise() {
  std::mt19937 rng(2024);
  std::normal_distribution<double> gauss(0.0, 6000.0);
  std::vector<int16_t> audio(80000);
  for (int16_t& s : audio) {
    const double v = gauss(rng);
    s = static_cast<int16_t>(v > 32767.0 ? 32767.0 : v < -32768.0 ? -32768.0 : v);
  }
  return audio;
}

void Decode(benchmark::State& state, const std::vector<int16_t>& audio) {
  CRttyDemod engine;
  engine.SetCallbacks(&Count, &Count);
  engine.SetPolarity(kPolarity);
  engine.SetDataBits(kBits);
  engine.SetBaud(kBaud);
  SampleHistory history;
  g_characters = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < audio.size(); at += kBlock) {
      FeedSamples(history, &engine, audio.data() + at, kBlock, 0);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(audio.size()));
  state.counters["samples/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(audio.size()),
      benchmark::Counter::kIsRate);
  state.counters["realtime_x"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(audio.size()) / 8000.0,
      benchmark::Counter::kIsRate);
  state.counters["chars_per_pass"] =
      static_cast<double>(g_characters) / static_cast<double>(state.iterations());
}

void BM_DecodeClean(benchmark::State& state) {
  static const std::vector<int16_t> audio = CleanSignal();
  Decode(state, audio);
}

void BM_DecodeNoise(benchmark::State& state) {
  static const std::vector<int16_t> audio = Noise();
  Decode(state, audio);
}

BENCHMARK(BM_DecodeClean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeNoise)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
