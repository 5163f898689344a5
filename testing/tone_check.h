// Test helpers: measure the tone and phase of stretches of generated audio.
#ifndef QZ_TX_TONE_CHECK_H
#define QZ_TX_TONE_CHECK_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace qztest {

constexpr double kMarkLow = 2125.0;  // mark with polarity off, and the steady tone
constexpr double kSpaceHigh = 2295.0;

// A least-squares fit of a*sin(wk) + b*cos(wk) to a stretch of samples at one
// known frequency: its amplitude, its phase at the first sample (cycles, in
// [0, 1)) and the rms of what the tone leaves unexplained.
struct ToneFit {
  double amplitude;
  double phase;
  double residual;
};

inline ToneFit FitTone(const int16_t* s, int n, double hz) {
  const double w = 2.0 * std::numbers::pi * hz / 8000.0;
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
  for (int k = 0; k < n; ++k) {
    const double sk = std::sin(w * k), ck = std::cos(w * k);
    ss += sk * sk;
    cc += ck * ck;
    sc += sk * ck;
    ys += s[k] * sk;
    yc += s[k] * ck;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det;  // A cos(2 pi phase)
  const double b = (yc * ss - ys * sc) / det;  // A sin(2 pi phase)
  double err = 0;
  for (int k = 0; k < n; ++k) {
    const double e = s[k] - (a * std::sin(w * k) + b * std::cos(w * k));
    err += e * e;
  }
  double phase = std::atan2(b, a) / (2.0 * std::numbers::pi);
  if (phase < 0) phase += 1.0;
  return {std::hypot(a, b), phase, std::sqrt(err / n)};
}

// Distance between two phases in cycles, modulo one cycle.
inline double PhaseGap(double a, double b) {
  const double d = std::fabs(std::fmod(a - b, 1.0));
  return d > 0.5 ? 1.0 - d : d;
}

// One stretch of constant tone.
struct Span {
  int length;
  double hz;
};

// The spans of one frame: a space start bit, the data bits (1 = mark), a
// mark stop bit; polarity swaps the two tones.
inline std::vector<Span> Frame(int bit, int stop, const std::vector<int>& levels, bool polarity) {
  const double mark = polarity ? kSpaceHigh : kMarkLow;
  const double space = polarity ? kMarkLow : kSpaceHigh;
  std::vector<Span> spans{{bit, space}};
  for (int level : levels) spans.push_back({bit, level ? mark : space});
  spans.push_back({stop, mark});
  return spans;
}

inline void Append(std::vector<Span>& to, const std::vector<Span>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Checks that `audio` is exactly the given spans, each a full-scale tone of its
// frequency, joined with no jump in phase. Returns the phase the signal would
// have at the sample after the end (for chaining checks across calls).
inline double ExpectSpans(const std::vector<int16_t>& audio, const std::vector<Span>& spans,
                          const std::string& what) {
  size_t total = 0;
  for (const Span& sp : spans) total += static_cast<size_t>(sp.length);
  EXPECT_EQ(audio.size(), total) << what;
  if (audio.size() != total) return 0.0;
  size_t at = 0;
  double expected = -1.0;  // the phase the previous span leads into
  for (size_t i = 0; i < spans.size(); ++i) {
    const Span& sp = spans[i];
    const double step = sp.hz / 8000.0;
    if (sp.length < 8) {  // too short to fit; its phase still advances
      if (expected >= 0.0) expected = std::fmod(expected + sp.length * step, 1.0);
      at += static_cast<size_t>(sp.length);
      continue;
    }
    const ToneFit fit = FitTone(audio.data() + at, sp.length, sp.hz);
    EXPECT_LT(fit.residual, 1.5) << what << ": span " << i << " is not " << sp.hz << " Hz";
    EXPECT_NEAR(fit.amplitude, 32767.0, 3.0) << what << ": span " << i;
    if (expected >= 0.0) {
      EXPECT_LT(PhaseGap(fit.phase, expected), 1e-4) << what << ": phase jump before span " << i;
    }
    expected = std::fmod(fit.phase + sp.length * step, 1.0);
    at += static_cast<size_t>(sp.length);
  }
  return expected;
}

}  // namespace qztest

#endif
