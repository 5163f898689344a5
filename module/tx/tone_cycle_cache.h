// Samples of the 2295 Hz tone from one stored cycle instead of a sine each.
//
// 1600 steps of 2295/8000 cycle make 459 whole cycles but for 64 units of
// 2^-52 cycle, so a sample 1600 steps on is the same sample unless
// 32767 sin lies within a hair of a whole number. Every phase p on the
// 2^-52 grid is A + b s (s the odd step, A a multiple of 2^46, so one of 64
// values; b found by the inverse of s modulo 2^46): the cache keeps, for each
// A, the 1600 samples of b = 1600 q0 + i, and serves b = 1600 q + i from them
// while q stays near q0. Samples whose value lies too near a whole number to
// be sure are computed afresh, so every sample equals what ToneSamples
// writes for it.
#ifndef QZ_TX_TONE_CYCLE_CACHE_H
#define QZ_TX_TONE_CYCLE_CACHE_H

#include <array>
#include <cstdint>

class ToneCycleCache {
 public:
  // The step this cache serves: the double nearest 2295/8000, in 2^-52 cycle
  // (a whole number of them).
  static constexpr uint64_t kStep =
      static_cast<uint64_t>(2295.0 / 8000.0 * static_cast<double>(uint64_t{1} << 52));

  // Steps of kStep that make whole cycles but for a few units.
  static constexpr int kPeriod = 1600;

  // ToneSamples(phase, kStep, count, out), the same samples and end phase.
  uint64_t Samples(uint64_t phase, int count, int16_t* out);

 private:
  // Samples whose value lies nearer a whole number than this are listed and
  // computed afresh; the rest stay right for kCycleReach cycles either way.
  static constexpr int kMaxNear = 24;

  struct Row {
    std::array<int16_t, kPeriod> samples{};
    uint64_t cycle = 0;  // q0
    bool filled = false;
    bool usable = false;  // false when more samples are near than fit below
    uint16_t nearCount = 0;
    std::array<uint16_t, kMaxNear> near{};  // ascending
  };

  void Fill(Row& row, uint64_t base, uint64_t cycle);

  std::array<Row, 64> rows_{};
};

#endif
