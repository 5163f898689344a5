// Throughput of the transmitter: one sine per sample from the phase.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "module/interface/qzmode.h"
#include "module/interface/settings.h"
#include "module/tx/transmitter.h"

namespace {

void Configure(int baud, int bits) {
  RttySettings& s = ModuleSettings();
  s.baud = baud;
  s.bits = bits;
  s.twiddle2 = true;
  SetTxReverse(false);
  SetTxPolarity(true);
  SetTxDataBits(bits);
  SetTxBaud(baud);
}

// The longest single frame: 16 data bits at 37.5 baud, 3958 samples.
void BM_LongestFrame(benchmark::State& state) {
  Configure(375, 16);
  std::vector<int16_t> block(16000);
  int64_t samples = 0;
  for (auto _ : state) {
    samples += TransmitCodeWord(0xA5A5, block.data(), 16000);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(samples);  // samples per second
}
BENCHMARK(BM_LongestFrame);

// A line of five-bit text at 45.45 baud, one character per call as a host sends it.
void BM_TextPerCharacter(benchmark::State& state) {
  Configure(455, 5);
  const std::u16string text = u"CQ CQ DE TEST 599 RYRYRY 73\r\n";
  std::vector<int16_t> block(16000);
  int64_t samples = 0;
  for (auto _ : state) {
    for (char16_t c : text) samples += EncodeQZDataW(block.data(), 16000, &c, 1);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(samples);
}
BENCHMARK(BM_TextPerCharacter);

// One idle block of LTRS frames (two seconds of audio).
void BM_IdleBlock(benchmark::State& state) {
  Configure(455, 5);
  std::vector<int16_t> block(16000);
  int64_t samples = 0;
  for (auto _ : state) {
    samples += GetQZTwiddle(block.data(), 16000);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(samples);
}
BENCHMARK(BM_IdleBlock);

}  // namespace

BENCHMARK_MAIN();
