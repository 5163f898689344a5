// The fast decode path against the reference engine stepped sample by
// sample: the same code words, delivered in the same call, and the same
// engine state and sample history afterwards.
#include "module/rx/fast/fast_demod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "module/rx/engine/demod.h"
#include "module/rx/fast/fast_demod_pool.h"
#include "module/rx/fast/fast_kernels.h"
#include "module/rx/receive_path.h"
#include "module/speed/speed.h"
#include "module/tx/transmitter.h"

#include "testing/allocation_counter.h"  // proves the fast path allocates nothing

namespace {

using rxfast::DecodePool;
using rxfast::FastKernels;

// What one engine delivered: word (true) or byte callback, and the value.
using Log = std::vector<std::pair<bool, unsigned>>;
Log g_reference;
Log g_fast;
void ReferenceWord(void*, unsigned v) {
  g_reference.emplace_back(true, v);
}
void ReferenceByte(void*, unsigned v) {
  g_reference.emplace_back(false, v);
}
void FastWord(void*, unsigned v) {
  g_fast.emplace_back(true, v);
}
void FastByte(void*, unsigned v) {
  g_fast.emplace_back(false, v);
}

// The receive path's intake as it is defined: one ProcessSample per sample.
void FeedOneByOne(SampleHistory& h, CRttyDemod& engine, const int16_t* samples, int32_t count,
                  int32_t gainDb) {
  const int shift = GainShift(gainDb);
  for (int32_t i = 0; i < count; ++i) {
    h.ring[static_cast<size_t>(h.index)] = ApplyGain(samples[i], gainDb, shift);
    engine.ProcessSample(h.ring.data(), h.index);
    if (++h.index >= engine.PreFilterLength()) h.index = 0;
  }
}

struct Settings {
  int32_t baud = 455;
  int32_t bits = 5;
  bool polarity = true;
  bool reverse = false;
};

std::string Describe(const Settings& s) {
  return "baud " + std::to_string(s.baud) + ", " + std::to_string(s.bits) + " bits" +
         (s.polarity ? ", polarity" : "") + (s.reverse ? ", reverse" : "");
}

// A reference engine and a fast one, configured alike, fed alike; the fast
// one shares long blocks out over `pool` when given.
class Pair {
 public:
  explicit Pair(const Settings& s, const FastKernels& kernels = rxfast::BestKernels(),
                DecodePool* pool = nullptr)
      : kernels_(kernels), pool_(pool) {
    g_reference.clear();
    g_fast.clear();
    reference_.SetCallbacks(&ReferenceWord, &ReferenceByte, nullptr);
    fast_.SetCallbacks(&FastWord, &FastByte, nullptr);
    Configure(s);
  }

  void Configure(const Settings& s) {
    for (CRttyDemod* e : {&reference_, &fast_}) {
      e->Reset();
      e->SetReverse(s.reverse);
      e->SetPolarity(s.polarity);
      e->SetDataBits(s.bits);
      e->SetBaud(s.baud);
    }
  }

  // Feeds `audio` in blocks of `block` samples (block sizes cycling through
  // `blocks` when given) and checks after every block that both delivered
  // the same so far.
  void Feed(const std::vector<int16_t>& audio, const std::vector<int32_t>& blocks,
            int32_t gainDb = 0) {
    size_t at = 0;
    for (size_t b = 0; at < audio.size(); ++b) {
      const auto n = static_cast<int32_t>(
          std::min<size_t>(static_cast<size_t>(blocks[b % blocks.size()]), audio.size() - at));
      FeedOneByOne(referenceHistory_, reference_, audio.data() + at, n, gainDb);
      if (pool_) {
        FastDemod::Feed(fastHistory_, fast_, audio.data() + at, n, gainDb, GainShift(gainDb),
                        kernels_, *pool_);
      } else {
        FastDemod::Feed(fastHistory_, fast_, audio.data() + at, n, gainDb, GainShift(gainDb),
                        kernels_);
      }
      at += static_cast<size_t>(n);
      ASSERT_EQ(g_fast, g_reference) << "after the block ending at sample " << at;
    }
  }

  // Code words, engine state and history all equal.
  void ExpectSame() const {
    EXPECT_EQ(g_fast, g_reference);
    EXPECT_TRUE(fast_.State() == reference_.State());
    EXPECT_EQ(fastHistory_.ring, referenceHistory_.ring);
    EXPECT_EQ(fastHistory_.index, referenceHistory_.index);
  }

  CRttyDemod& reference() { return reference_; }
  CRttyDemod& fast() { return fast_; }
  SampleHistory& fastHistory() { return fastHistory_; }
  SampleHistory& referenceHistory() { return referenceHistory_; }

 private:
  const FastKernels& kernels_;
  DecodePool* pool_;
  CRttyDemod reference_;
  CRttyDemod fast_;
  SampleHistory referenceHistory_;
  SampleHistory fastHistory_;
};

int16_t Clip(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

// Frames of pseudo-random code words from the transmitter, framed as the
// receiver expects, scaled and with Gaussian noise of deviation `noise`.
std::vector<int16_t> Signal(const Settings& s, int frames, double scale, double noise,
                            unsigned seed) {
  Transmitter tx;
  tx.SetReverse(s.reverse);
  tx.SetPolarity(s.polarity);
  tx.SetDataBits(s.bits);
  tx.SetBaud(s.baud);
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<int16_t> audio;
  std::vector<int16_t> frame(4000);
  // Idle mark first, as a station would send.
  for (int i = 0; i < frames; ++i) {
    const unsigned code = i < 2 ? 0xFFFFu : static_cast<unsigned>(rng());
    const int n = tx.TransmitCodeWord(code, frame.data(), static_cast<int>(frame.size()));
    audio.insert(audio.end(), frame.begin(), frame.begin() + n);
  }
  for (int16_t& v : audio) v = Clip(scale * v + noise * gauss(rng));
  return audio;
}

std::vector<int16_t> Uniform(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> audio(n);
  for (int16_t& v : audio) v = static_cast<int16_t>(rng());
  return audio;
}

const std::vector<int32_t> kBauds(qzspeed::kBaudCodes.begin(), qzspeed::kBaudCodes.end());
const std::vector<int32_t> kBits = {5, 7, 8, 16};

// Every speed, framing, polarity and bit order, clean and with noise strong
// enough for false starts, re-framing and dropped frames.
TEST(FastDemod, EverySettingCleanAndNoisy) {
  unsigned seed = 1;
  for (int32_t baud : kBauds) {
    for (int32_t bits : kBits) {
      for (bool polarity : {false, true}) {
        for (bool reverse : {false, true}) {
          const Settings s{baud, bits, polarity, reverse};
          SCOPED_TRACE(Describe(s));
          Pair pair(s);
          pair.Feed(Signal(s, 8, 1.0, 0.0, seed++), {8000});
          pair.Feed(Signal(s, 8, 0.3, 9000.0, seed++), {8000});
          pair.ExpectSame();
          EXPECT_GT(g_reference.size(), 8u);  // the clean frames came through
        }
      }
    }
  }
}

// Block sizes from single samples to whole decode-job blocks, each over
// noisy traffic, silence and random samples.
TEST(FastDemod, BlockSizes) {
  const Settings s;
  std::vector<int16_t> audio = Signal(s, 20, 0.5, 4000.0, 7);
  audio.insert(audio.end(), 3000, int16_t{0});
  const std::vector<int16_t> random = Uniform(5000, 8);
  audio.insert(audio.end(), random.begin(), random.end());
  const std::vector<int16_t> tail = Signal(s, 6, 1.0, 0.0, 9);
  audio.insert(audio.end(), tail.begin(), tail.end());
  for (const std::vector<int32_t>& blocks : std::vector<std::vector<int32_t>>{
           {1}, {7}, {147}, {8000}, {1, 1023, 1024, 1025, 2049, 3, 16, 17, 33}}) {
    SCOPED_TRACE("first block " + std::to_string(blocks[0]));
    Pair pair(s);
    pair.Feed(audio, blocks);
    pair.ExpectSame();
  }
}

// Every receive gain from -12 to 36 dB, over a quiet noisy signal (so that
// the large gains wrap samples) and random samples.
TEST(FastDemod, EveryGain) {
  const Settings s{500, 8, false, false};
  std::vector<int16_t> audio = Signal(s, 6, 0.02, 150.0, 11);
  const std::vector<int16_t> random = Uniform(2000, 12);
  audio.insert(audio.end(), random.begin(), random.end());
  for (int32_t gain = -12; gain <= 36; ++gain) {
    SCOPED_TRACE("gain " + std::to_string(gain));
    Pair pair(s);
    pair.Feed(audio, {8000}, gain);
    pair.ExpectSame();
  }
}

// Silence and random samples alone, at both polarities: with polarity true
// silence reads space, so the engine re-frames at every bit.
TEST(FastDemod, SilenceAndRandomSamples) {
  for (bool polarity : {false, true}) {
    for (int32_t baud : {455, 3000}) {
      const Settings s{baud, 5, polarity, false};
      SCOPED_TRACE(Describe(s));
      Pair pair(s);
      pair.Feed(std::vector<int16_t>(20000, 0), {8000});
      pair.Feed(Uniform(20000, 21), {8000});
      pair.Feed(std::vector<int16_t>(5000, -1), {8000});
      pair.ExpectSame();
    }
  }
}

// Settings no dialog offers, stored by hand: odd data-bit counts, a bit
// length of 0, the slowest rate, and a code the engine refuses.
TEST(FastDemod, EditedSettings) {
  const std::vector<Settings> cases = {
      {455, 0, true, false},   {455, 3, false, true},     {455, 17, true, true},
      {455, -4, false, false}, {1000000, 5, true, false}, {10, 8, false, false},
      {12345, 7, true, true},  {0, 5, true, false},       {-450, 16, false, true}};
  for (const Settings& s : cases) {
    SCOPED_TRACE(Describe(s));
    Pair pair(s);
    const Settings carrier{455, 5, s.polarity, s.reverse};
    pair.Feed(Signal(carrier, 6, 0.5, 3000.0, 31), {8000});
    pair.Feed(Uniform(4000, 32), {8000});
    pair.ExpectSame();
  }
}

// Settings changed between blocks, as the setup dialog does on a running
// engine, with Reset in the middle of frames.
TEST(FastDemod, SettingsChangedMidStream) {
  Pair pair(Settings{});
  unsigned seed = 41;
  for (const Settings& s : std::vector<Settings>{{455, 5, true, false},
                                                 {3000, 16, false, true},
                                                 {742, 7, true, true},
                                                 {375, 8, false, false},
                                                 {455, 5, true, false}}) {
    pair.Configure(s);
    pair.Feed(Signal(s, 5, 0.7, 2000.0, seed++), {2500});
  }
  pair.ExpectSame();
}

// The two ways mixed on one engine: blocks alternate between the reference
// and the fast path and the result equals the reference alone.
TEST(FastDemod, MixingPathsMidStream) {
  const Settings s{1500, 8, true, true};
  const std::vector<int16_t> audio = Signal(s, 60, 0.4, 5000.0, 51);
  Pair pair(s);  // reference() runs alone; fast() runs the mix
  std::mt19937 rng(52);
  size_t at = 0;
  for (bool useFast = false; at < audio.size(); useFast = !useFast) {
    const auto n = static_cast<int32_t>(std::min<size_t>(1 + rng() % 700, audio.size() - at));
    FeedOneByOne(pair.referenceHistory(), pair.reference(), audio.data() + at, n, 0);
    if (useFast) {
      FastDemod::Feed(pair.fastHistory(), pair.fast(), audio.data() + at, n, 0, 0);
    } else {
      FeedOneByOne(pair.fastHistory(), pair.fast(), audio.data() + at, n, 0);
    }
    at += static_cast<size_t>(n);
  }
  pair.ExpectSame();
  EXPECT_GT(g_reference.size(), 20u);
}

// A history index outside the engine's ring (only possible by corrupting the
// state) is stepped the reference way until it wraps.
TEST(FastDemod, StrayHistoryIndex) {
  const Settings s;
  Pair pair(s);
  pair.referenceHistory().index = 150;
  pair.fastHistory().index = 150;
  pair.Feed(Signal(s, 4, 1.0, 0.0, 61), {8000});
  pair.ExpectSame();
}

// The kernel sets this processor runs, scalar first; those it cannot run are
// named in the output as not tested here.
std::vector<const FastKernels*> KernelSets() {
  std::vector<const char*> lacking;
  std::vector<const FastKernels*> sets = rxfast::RunnableKernels(&lacking);
  for (const char* name : lacking) {
    std::printf("note: %s kernels not tested: this processor lacks their instructions\n", name);
  }
  return sets;
}

// Every kernel set this processor runs, through the whole path.
TEST(FastDemod, EveryKernelSet) {
  const std::vector<const FastKernels*> sets = KernelSets();
  for (const FastKernels* kernels : sets) {
    for (bool polarity : {false, true}) {
      const Settings s{455, 5, polarity, false};
      SCOPED_TRACE(std::string(kernels->name) + ", " + Describe(s));
      Pair pair(s, *kernels);
      pair.Feed(Signal(s, 10, 0.5, 6000.0, 71), {1, 7, 147, 8000, 1000});
      pair.Feed(Uniform(3000, 72), {8000});
      pair.ExpectSame();
    }
  }
}

// Whole decode-job blocks through the fast path allocate nothing, on the
// calling thread alone and shared out over a pool made beforehand.
unsigned g_counted = 0;
void CountOnly(void*, unsigned) {
  ++g_counted;
}

TEST(FastDemod, AllocatesNothing) {
  const Settings s;
  const std::vector<int16_t> audio = Signal(s, 20, 0.5, 3000.0, 91);
  DecodePool pool(3);
  for (DecodePool* shared : {static_cast<DecodePool*>(nullptr), &pool}) {
    SCOPED_TRACE(shared ? "pool" : "no pool");
    CRttyDemod engine;
    engine.SetCallbacks(&CountOnly, &CountOnly, nullptr);
    engine.SetPolarity(s.polarity);
    engine.SetDataBits(s.bits);
    engine.SetBaud(s.baud);
    SampleHistory history;
    g_counted = 0;
    const long before = qztest::g_allocations;
    for (size_t at = 0; at + 8000 <= audio.size(); at += 8000) {
      if (shared) {
        FastDemod::Feed(history, engine, audio.data() + at, 8000, 0, 0, rxfast::BestKernels(),
                        *shared);
      } else {
        FastDemod::Feed(history, engine, audio.data() + at, 8000, 0, 0);
      }
    }
    EXPECT_EQ(qztest::g_allocations, before);
    EXPECT_GT(g_counted, 10u);
  }
}

// Long blocks shared out between threads, for pools of 1 (the plain path),
// 2, 3 and 8 participants: blocks around the shortest one shared out,
// lengths that are no multiple of 64 or of a piece, and a block of just
// under two spans, at every framing, polarity and bit order.
TEST(FastDemodPool, EverySettingAndBlockLength) {
  unsigned seed = 101;
  size_t setting = 0;
  for (int participants : {1, 2, 3, 8}) {
    DecodePool pool(participants);
    ASSERT_EQ(pool.Participants(), participants);
    const int32_t least = pool.MinBlock();
    const std::vector<int32_t> blocks = {least - 1, least, least + 1, 12345,
                                         DecodePool::kSpan + least - 1};
    for (int32_t bits : kBits) {
      for (bool polarity : {false, true}) {
        for (bool reverse : {false, true}) {
          const Settings s{kBauds[setting++ % kBauds.size()], bits, polarity, reverse};
          SCOPED_TRACE(std::to_string(participants) + " participants, " + Describe(s));
          // About 48000 samples each of clean and noisy frames: every block
          // length comes once.
          const int frames = 1 + 48000 * s.baud / (80000 * (bits + 2));
          std::vector<int16_t> audio = Signal(s, frames, 1.0, 0.0, seed++);
          const std::vector<int16_t> noisy = Signal(s, frames, 0.3, 9000.0, seed++);
          audio.insert(audio.end(), noisy.begin(), noisy.end());
          Pair pair(s, rxfast::BestKernels(), &pool);
          pair.Feed(audio, blocks);
          pair.ExpectSame();
          // The clean frames came through.
          EXPECT_GE(g_reference.size(), static_cast<size_t>(frames - 2));
        }
      }
    }
  }
}

// A block of several spans with gain, after a stray history index that is
// stepped the reference way first, with every kernel set.
TEST(FastDemodPool, SeveralSpansWithGainAndStrayIndex) {
  const std::vector<const FastKernels*> sets = KernelSets();
  const Settings s{455, 5, true, false};
  const std::vector<int16_t> audio = Signal(s, 60, 0.1, 1000.0, 111);
  DecodePool pool(5);
  for (const FastKernels* kernels : sets) {
    for (int32_t gain : {-7, 12}) {
      SCOPED_TRACE(std::string(kernels->name) + ", gain " + std::to_string(gain));
      Pair pair(s, *kernels, &pool);
      pair.referenceHistory().index = 150;
      pair.fastHistory().index = 150;
      pair.Feed(audio, {static_cast<int32_t>(audio.size())}, gain);
      pair.ExpectSame();
    }
  }
}

#if defined(__x86_64__)
// The vector kernels against the plain loops, output for output, for every
// length up to a few groups and at the chunk size, with extreme inputs.
TEST(FastKernels, VectorKernelsEqualScalar) {
  std::vector<const FastKernels*> sets = KernelSets();
  sets.erase(sets.begin());  // the scalar loops themselves
  const FastKernels& scalar = rxfast::ScalarKernels();
  std::mt19937 rng(81);
  constexpr int32_t kMax = 1024;
  std::vector<int16_t> in(rxfast::kBandPassHistory + kMax + rxfast::kKernelSlack);
  std::vector<int16_t> tone(rxfast::kToneHistory + kMax + rxfast::kKernelSlack);
  std::vector<int16_t> det(rxfast::kLowPassHistory + kMax + rxfast::kKernelSlack);
  // Band-pass inputs over the full range, and within half of it (the most
  // a folded band-pass may add), with the extremes of each.
  struct Range {
    int16_t low, high;
  };
  for (const FastKernels* kernels : sets) {
    for (int32_t n : {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 1000, kMax})
      for (const Range range : {Range{-32768, 32767}, Range{-16384, 16383}}) {
        SCOPED_TRACE(std::string(kernels->name) + ", n = " + std::to_string(n) + ", inputs to " +
                     std::to_string(range.high));
        const auto span = static_cast<unsigned>(range.high - range.low + 1);
        for (int16_t& v : in) {
          const unsigned r = rng() % 4;
          v = r == 0   ? range.low
              : r == 1 ? range.high
                       : static_cast<int16_t>(range.low + static_cast<int32_t>(rng() % span));
        }
        for (int16_t& v : tone) v = static_cast<int16_t>(static_cast<int32_t>(rng() % 1025) - 512);
        for (int16_t& v : det) v = static_cast<int16_t>(rng());

        std::vector<int16_t> want(static_cast<size_t>(n) + rxfast::kKernelGroup);
        std::vector<int16_t> got(want.size());
        scalar.bandPassLimit(in.data(), n, want.data());
        kernels->bandPassLimit(in.data(), n, got.data());
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + n, got.begin())) << "band-pass";

        scalar.toneEnergy(tone.data(), n, want.data());
        kernels->toneEnergy(tone.data(), n, got.data());
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + n, got.begin())) << "tone energy";

        for (bool polarity : {false, true}) {
          std::vector<uint64_t> wantBits(kMax / 64 + 1, 0x5555);
          std::vector<uint64_t> gotBits(wantBits.size(), 0xAAAA);
          scalar.lowPassLevels(det.data(), n, polarity, wantBits.data());
          kernels->lowPassLevels(det.data(), n, polarity, gotBits.data());
          const size_t words = static_cast<size_t>((n + 63) / 64);
          EXPECT_TRUE(std::equal(wantBits.begin(), wantBits.begin() + static_cast<long>(words),
                                 gotBits.begin()))
              << "levels, polarity " << polarity;
        }
      }
  }
}
#endif

}  // namespace
