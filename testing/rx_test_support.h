// Test helpers for the receiver: capture what an engine delivers, build line
// levels step by step, and make steady tones.
#ifndef QZ_RX_RX_TEST_SUPPORT_H
#define QZ_RX_RX_TEST_SUPPORT_H

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <vector>

#include "module/rx/engine/demod.h"
#include "module/rx/receive_path.h"

namespace rxtest {

// One character an engine handed to a callback, and when.
struct Delivery {
  bool word;  // word callback (16-bit frames) rather than byte callback
  unsigned value;
  long at;  // step or sample index at which it arrived

  bool operator==(const Delivery&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Delivery& d) {
  return os << (d.word ? "word " : "byte ") << d.value << " @" << d.at;
}

// The callbacks are plain functions, so captures go to one global sink.
struct Sink {
  static std::vector<Delivery>& Got() {
    static std::vector<Delivery> got;
    return got;
  }
  static long& Now() {
    static long now = 0;
    return now;
  }
  static void Word(void*, unsigned v) { Got().push_back({true, v, Now()}); }
  static void Byte(void*, unsigned v) { Got().push_back({false, v, Now()}); }
  static void Attach(CRttyDemod& engine) {
    engine.SetCallbacks(&Word, &Byte, nullptr);
    Got().clear();
    Now() = 0;
  }
};

// Values only, for checks that do not care about timing.
inline std::vector<unsigned> Values(const std::vector<Delivery>& got) {
  std::vector<unsigned> v;
  for (const Delivery& d : got) v.push_back(d.value);
  return v;
}

// A line of levels, one per bit-clock step (true: space).
class Line {
 public:
  Line& Mark(int steps) { return Add(false, steps); }
  Line& Space(int steps) { return Add(true, steps); }
  // Bit cells of `cell` steps each, 1 = mark.
  Line& Cells(const std::vector<int>& bits, int cell) {
    for (int b : bits) Add(b == 0, cell);
    return *this;
  }
  const std::vector<bool>& levels() const { return levels_; }
  long size() const { return static_cast<long>(levels_.size()); }

 private:
  Line& Add(bool space, int steps) {
    levels_.insert(levels_.end(), static_cast<size_t>(steps), space);
    return *this;
  }
  std::vector<bool> levels_;
};

// Steps `engine` through `line`, continuing the sink's step count.
inline const std::vector<Delivery>& Run(CRttyDemod& engine, const Line& line) {
  for (bool space : line.levels()) {
    engine.Step(space);
    ++Sink::Now();
  }
  return Sink::Got();
}

// A steady tone continuing `phase` (cycles).
inline std::vector<int16_t> Tone(double hz, int samples, double amplitude, double& phase) {
  std::vector<int16_t> out(static_cast<size_t>(samples));
  for (int16_t& s : out) {
    s = static_cast<int16_t>(std::trunc(amplitude * std::sin(2.0 * std::numbers::pi * phase)));
    phase += hz / 8000.0;
    if (phase >= 1.0) phase -= 1.0;
  }
  return out;
}

// Feeds samples one at a time through a private history, as the receive path
// does, with the sink's clock counting samples.
class Receiver {
 public:
  explicit Receiver(CRttyDemod& engine) : engine_(engine) {}
  const std::vector<Delivery>& Feed(const std::vector<int16_t>& samples) {
    for (int16_t s : samples) {
      FeedSamples(history_, &engine_, nullptr, &s, 1, 0);
      ++Sink::Now();
    }
    return Sink::Got();
  }

 private:
  CRttyDemod& engine_;
  SampleHistory history_;
};

}  // namespace rxtest

#endif
