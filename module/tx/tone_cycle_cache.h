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

  // Nothing is computed before a sample is asked for, and the stored samples
  // are not even cleared (a defaulted constructor would clear them wherever
  // the object is value-initialised), so a process that never sends the tone
  // never touches their 200 KB.
  ToneCycleCache() {}
  // A copy starts empty: what is stored is only ever a cache.
  ToneCycleCache(const ToneCycleCache&) {}
  ToneCycleCache& operator=(const ToneCycleCache&) {
    rows_ = {};
    return *this;
  }

  // ToneSamples(phase, kStep, count, out), the same samples and end phase.
  uint64_t Samples(uint64_t phase, int count, int16_t* out);

 private:
  static constexpr int kRows = 64;
  // At most this many samples of a row may lie too near a whole number to be
  // taken from it; a row with more is computed afresh every time.
  static constexpr int kMaxNear = 24;

  struct Row {
    uint64_t cycle = 0;  // q0
    bool filled = false;
    bool usable = false;  // false when more samples are near than fit below
    uint16_t nearCount = 0;
    std::array<uint16_t, kMaxNear> near{};  // ascending
  };

  void Fill(int row, uint64_t base, uint64_t cycle);

  std::array<Row, kRows> rows_{};
  // Row r's samples, written by Fill before they are read.
  int16_t samples_[kRows][kPeriod];
};

#endif
