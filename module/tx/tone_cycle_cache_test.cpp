// The cached 2295 Hz tone against the samples computed one by one.
#include "module/tx/tone_cycle_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "module/tx/sine_block.h"

namespace {

constexpr uint64_t k2125 = uint64_t{17} << 46;
constexpr uint64_t k2295 = ToneCycleCache::kStep;

// Runs of both tones in turn, as frames make them, from several starts: from
// phase 0 (a fresh transmitter), from anywhere on the grid, and jumping to
// a new start now and then, so rows are filled and reused many cycles apart.
// Every 2295 Hz run equals ToneSamples, and so does its end phase. The
// sequence is long enough to take in samples whose value lies within 1e-4
// of a whole number, which the cache must compute afresh.
TEST(ToneCycleCache, RunsEqualTheToneSamples) {
  std::mt19937_64 rng(3);
  const int lengths[] = {1, 7, 8, 13, 176, 264, 1599, 1600, 1601, 5000};
  ToneCycleCache cache;
  uint64_t phase = 0;
  long long checked = 0;
  int nearWhole = 0;
  std::vector<int16_t> want(5001);
  std::vector<int16_t> got(5001);
  std::vector<double> values(5000);
  for (int run = 0; run < 6000; ++run) {
    if (run % 1000 == 999) phase = rng() & kPhaseMask;
    const int count = lengths[rng() % std::size(lengths)];
    if (rng() % 2 == 0) {
      phase = (phase + static_cast<uint64_t>(count) * k2125) & kPhaseMask;
      continue;
    }
    want[static_cast<size_t>(count)] = got[static_cast<size_t>(count)] = 12345;
    const uint64_t wantEnd = ToneSamples(phase, k2295, count, want.data());
    const uint64_t gotEnd = cache.Samples(phase, count, got.data());
    ASSERT_EQ(gotEnd, wantEnd) << "run " << run;
    ASSERT_EQ(got, want) << "run " << run << ", start " << phase << ", " << count;
    ToneValues(phase, k2295, count, values.data());
    for (int i = 0; i < count; ++i) {
      const double above =
          values[static_cast<size_t>(i)] - std::floor(values[static_cast<size_t>(i)]);
      nearWhole += std::fmin(above, 1.0 - above) < 1e-4;
    }
    checked += count;
    phase = wantEnd;
  }
  EXPECT_GT(checked, 2'500'000);
  EXPECT_GT(nearWhole, 20) << "the samples near a whole number were taken in";
}

// A sample whose truncation changes between two cycles 20000 apart (its
// value crosses a whole number as the phase drifts 64 units a cycle): the
// cache, filled at the first, must not hand out the first's sample. Cycles a
// million apart and the 64 rows hold different samples; within a row nearby
// cycles hold nearly the same ones.
TEST(ToneCycleCache, SampleCrossingAWholeNumberIsComputedAfresh) {
  constexpr uint64_t kApart = 20000;
  const uint64_t later = kApart * ToneCycleCache::kPeriod * k2295;
  std::vector<double> first(ToneCycleCache::kPeriod);
  std::vector<double> second(ToneCycleCache::kPeriod);
  for (uint64_t n = 0; n < 64 * 16; ++n) {
    const uint64_t cycle = (n % 16) * 1'000'003;
    const uint64_t start = ((n / 16 << 46) + cycle * ToneCycleCache::kPeriod * k2295) & kPhaseMask;
    ToneValues(start, k2295, ToneCycleCache::kPeriod, first.data());
    ToneValues((start + later) & kPhaseMask, k2295, ToneCycleCache::kPeriod, second.data());
    for (int i = 0; i < ToneCycleCache::kPeriod; ++i) {
      const auto at = static_cast<size_t>(i);
      if (static_cast<int16_t>(first[at]) == static_cast<int16_t>(second[at])) continue;
      ToneCycleCache cache;
      std::vector<int16_t> row(ToneCycleCache::kPeriod);
      cache.Samples(start, ToneCycleCache::kPeriod, row.data());
      const uint64_t phase = (start + later + static_cast<uint64_t>(i) * k2295) & kPhaseMask;
      int16_t want = 0;
      int16_t got = 0;
      ToneSamples(phase, k2295, 1, &want);
      cache.Samples(phase, 1, &got);
      EXPECT_EQ(got, want);
      EXPECT_NE(want, row[at]) << "the sample changed";
      return;
    }
  }
  FAIL() << "no sample crosses a whole number";
}

// A copy keeps none of the samples (they are only a cache), so it must not
// keep the rows' bookkeeping either: its samples are computed anew.
TEST(ToneCycleCache, CopiesServeTheSameSamples) {
  ToneCycleCache filled;
  std::vector<int16_t> want(5000);
  std::vector<int16_t> got(5000);
  filled.Samples(0, 5000, want.data());
  ToneCycleCache copy(filled);
  copy.Samples(0, 5000, got.data());
  EXPECT_EQ(got, want);
  ToneCycleCache assigned;
  assigned = filled;
  assigned.Samples(0, 5000, got.data());
  EXPECT_EQ(got, want);
}

TEST(ToneCycleCache, NothingForNoSamples) {
  ToneCycleCache cache;
  int16_t sample = 7;
  EXPECT_EQ(cache.Samples(12345, 0, &sample), 12345u);
  EXPECT_EQ(sample, 7);
}

}  // namespace
