// Throughput of the transmitter: one sine per sample from the phase.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "module/coding/baudot.h"
#include "module/tx/text_encoder.h"
#include "module/tx/transmitter.h"

namespace {

Transmitter Configure(int baud, int bits) {
  Transmitter tx;
  tx.SetReverse(false);
  tx.SetPolarity(true);
  tx.SetDataBits(bits);
  tx.SetBaud(baud);
  return tx;
}

// The longest single frame: 16 data bits at 37.5 baud, 3958 samples.
void BM_LongestFrame(benchmark::State& state) {
  Transmitter tx = Configure(375, 16);
  std::vector<int16_t> block(16000);
  int64_t samples = 0;
  for (auto _ : state) {
    samples += tx.TransmitCodeWord(0xA5A5, block.data(), 16000);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(samples);  // samples per second
}
BENCHMARK(BM_LongestFrame);

// A line of five-bit text at 45.45 baud, one character per call as a host sends it.
void BM_TextPerCharacter(benchmark::State& state) {
  Transmitter tx = Configure(455, 5);
  Shift shift = Shift::Letters;
  const std::u16string text = u"CQ CQ DE TEST 599 RYRYRY 73\r\n";
  std::vector<int16_t> block(16000);
  int64_t samples = 0;
  for (auto _ : state) {
    for (char16_t c : text)
      samples += EncodeText(tx, &c, 1, {5, 0, false, shift}, block.data(), 16000);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(samples);
}
BENCHMARK(BM_TextPerCharacter);

// One idle block of LTRS frames (two seconds of audio).
void BM_IdleBlock(benchmark::State& state) {
  Transmitter tx = Configure(455, 5);
  Shift shift = Shift::Letters;
  std::vector<int16_t> block(16000);
  int64_t samples = 0;
  for (auto _ : state) {
    samples += GenerateIdle(tx, {false, true, 5}, shift, block.data(), 16000);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(samples);
}
BENCHMARK(BM_IdleBlock);

}  // namespace

BENCHMARK_MAIN();
