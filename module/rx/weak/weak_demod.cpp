#include "module/rx/weak/weak_demod.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#if defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#endif

#include "module/speed/speed.h"

namespace {

constexpr int kLowTone = 2125;
constexpr int kHighTone = 2295;
constexpr int kMinBitLength = 8;
// The pair counts as tuned to when it lies this close to the filters (15 Hz
// off costs about 2 dB).
constexpr double kLockHz = 15.0;

// Bits of input the tone levels need before the first start is accepted.
constexpr int kSettleBits = 3;

// Shares of a clean edge's score (CleanEdge), the scale of every threshold.
//
// A start qualifies when its start bit reads space and the mark before it
// minus the start bit exceeds kEdgeShare, or kLockedEdgeShare near the
// predicted start. Steady tones and silence have no such edge.
constexpr double kEdgeShare = 0.5;
constexpr double kLockedEdgeShare = 0.25;
// Bonus for a candidate at the predicted start, falling to 0 at the edge of
// the lock window.
constexpr double kPriorShare = 0.5;
// In a steady run, the frame at the predicted start can stand in when its
// start bit reads at most this much towards mark and its stop bit reads mark:
// a pause in the transmission shows a clear mark there instead.
constexpr double kStandInShare = 0.25;
// ... and it is kept unless another start scores this much better: a frame
// whose score is flat over its timing lets noise move its best point away.
constexpr double kOverrideShare = 1.0;

#if defined(__x86_64__) && !defined(_WIN32)
#define QZ_WIDE_LLRS 1
const bool kWideLlrs = __builtin_cpu_supports("avx") != 0;

// LevelTracker::Llr of `count` envelope pairs, four at a time: the same
// double operations in the same order, so the same values. Only this
// function uses AVX (a function attribute), and only after the processor
// said it has it.
__attribute__((target("avx"))) void AvxLlrs(const float* mark, const float* space,
                                            std::size_t count, double markGain, double spaceGain,
                                            double bias, double* out) {
  const __m256d mg = _mm256_set1_pd(markGain), sg = _mm256_set1_pd(spaceGain);
  const __m256d b = _mm256_set1_pd(bias);
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m256d m = _mm256_cvtps_pd(_mm_loadu_ps(mark + k));
    const __m256d s = _mm256_cvtps_pd(_mm_loadu_ps(space + k));
    _mm256_storeu_pd(out + k,
                     _mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(mg, m), _mm256_mul_pd(sg, s)), b));
  }
  for (; k < count; ++k) {
    out[k] =
        markGain * static_cast<double>(mark[k]) - spaceGain * static_cast<double>(space[k]) - bias;
  }
}

// b where `mask` is set, a elsewhere, bit by bit (a blend the compiler would
// turn into a branch per lane).
__attribute__((target("avx"))) inline __m256d Select(__m256d mask, __m256d a, __m256d b) {
  return _mm256_or_pd(_mm256_and_pd(mask, b), _mm256_andnot_pd(mask, a));
}

// The thresholds and the prior's scale of the moment, and the frame clock's
// prediction: what judging a start takes besides its LLRs.
struct StartTerms {
  double lockedEdge, edge, priorScale;
  bool hasPrediction;
  int64_t predicted;
  double lockWidth;
};

// The place of a sample's LLR in the ring of kHistory (8192) entries.
constexpr int64_t kLlrMask = 8191;

// CWeakRttyDemod::ScoreStarts for `count` starts (a multiple of four) from
// `start` on, four at a time: the same double operations in the same order,
// so the same values (the stop bit's LLR, the score and the prior only for
// groups with a qualifying or the predicted start; the total for qualifying
// starts, minus infinity for the others). Each start's LLRs are read from the
// ring `llr` (whose first four entries follow its end again) at the window before the start bit, at
// the end of each bit (`n` samples long; the start bit and the data bits) and at the stop bit,
// `frameLag` samples on.
//
// With kInOneRun, none of the reads wraps round the ring: the LLR of sample t
// is llr[t - base], which spares masking each place.
template <bool kInOneRun>
__attribute__((target("avx"))) inline void StartScoresIn(
    const double* llr, int64_t base, int64_t start, std::size_t count, int64_t n, int dataBits,
    int64_t frameLag, const StartTerms& terms, double* startBit, double* edge, double* stopBit,
    double* score, double* prior, double* total, uint32_t* qualifies) {
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  const __m256d zero = _mm256_setzero_pd();
  const __m256d lockedEdge = _mm256_set1_pd(terms.lockedEdge);
  const __m256d farEdge = _mm256_set1_pd(terms.edge);
  const __m256d priorScale = _mm256_set1_pd(terms.priorScale);
  const __m256d lockWidth = _mm256_set1_pd(terms.lockWidth);
  const __m256d one = _mm256_set1_pd(1.0), none = _mm256_set1_pd(-1.0);
  const __m256d never = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
  uint32_t bits = 0;
  for (std::size_t k = 0; k < count; k += 4) {
    const int64_t s = start + static_cast<int64_t>(k);
    auto at = [llr, base](int64_t sample) {
      return kInOneRun ? llr + (sample - base) : llr + (sample & kLlrMask);
    };
    const __m256d first = _mm256_loadu_pd(at(s + n - 1));
    const __m256d rise = _mm256_sub_pd(_mm256_loadu_pd(at(s - 1)), first);
    // FrameClock::Closeness; -1 for all four when none lies within the lock
    // window.
    __m256d closeness = none;
    const int64_t d = s - terms.predicted;
    if (terms.hasPrediction && static_cast<double>(d) <= terms.lockWidth &&
        static_cast<double>(d + 3) >= -terms.lockWidth) {
      const __m256d off =
          _mm256_and_pd(_mm256_setr_pd(static_cast<double>(d), static_cast<double>(d + 1),
                                       static_cast<double>(d + 2), static_cast<double>(d + 3)),
                        magnitude);
      closeness = Select(_mm256_cmp_pd(off, lockWidth, _CMP_LE_OQ), none,
                         _mm256_sub_pd(one, _mm256_div_pd(off, lockWidth)));
    }
    const __m256d near = _mm256_cmp_pd(closeness, zero, _CMP_GE_OQ);
    const __m256d space = _mm256_cmp_pd(first, zero, _CMP_LT_OQ);
    const __m256d clears = _mm256_cmp_pd(rise, Select(near, farEdge, lockedEdge), _CMP_GT_OQ);
    const __m256d clearsLocked = _mm256_cmp_pd(rise, lockedEdge, _CMP_GT_OQ);
    const __m256d qualifying = _mm256_and_pd(space, _mm256_and_pd(clears, clearsLocked));
    const int qualified = _mm256_movemask_pd(qualifying);
    bits |= static_cast<uint32_t>(qualified) << k;
    _mm256_storeu_pd(startBit + k, first);
    _mm256_storeu_pd(edge + k, rise);
    // The rest is read only for a start that qualifies or is the predicted
    // one.
    if (qualified == 0 && !(terms.hasPrediction && d <= 0 && d + 3 >= 0)) {
      _mm256_storeu_pd(total + k, never);
      continue;
    }
    const __m256d stop = _mm256_loadu_pd(at(s + frameLag));
    __m256d sum = _mm256_add_pd(rise, stop);
    for (int64_t bit = 1; bit <= dataBits; ++bit) {
      sum =
          _mm256_add_pd(sum, _mm256_and_pd(_mm256_loadu_pd(at(s + (bit + 1) * n - 1)), magnitude));
    }
    const __m256d bonus = _mm256_and_pd(_mm256_mul_pd(priorScale, closeness), near);
    _mm256_storeu_pd(stopBit + k, stop);
    _mm256_storeu_pd(score + k, sum);
    _mm256_storeu_pd(prior + k, bonus);
    _mm256_storeu_pd(total + k, Select(qualifying, never, _mm256_add_pd(sum, bonus)));
  }
  *qualifies = bits;
}

// StartScoresIn, without the masking where no read wraps round the ring.
__attribute__((target("avx"))) void AvxStartScores(const double* llr, int64_t start,
                                                   std::size_t count, int64_t n, int dataBits,
                                                   int64_t frameLag, const StartTerms& terms,
                                                   double* startBit, double* edge, double* stopBit,
                                                   double* score, double* prior, double* total,
                                                   uint32_t* qualifies) {
  // The last four read start at the last group's stop bit.
  const int64_t slot = (start - 1) & kLlrMask;
  const int64_t base = start - 1 - slot;
  if (slot + static_cast<int64_t>(count) - 3 + frameLag <= kLlrMask) {
    StartScoresIn<true>(llr, base, start, count, n, dataBits, frameLag, terms, startBit, edge,
                        stopBit, score, prior, total, qualifies);
  } else {
    StartScoresIn<false>(llr, base, start, count, n, dataBits, frameLag, terms, startBit, edge,
                         stopBit, score, prior, total, qualifies);
  }
}
#endif

}  // namespace

CWeakRttyDemod::CWeakRttyDemod() {
  Restart();
}

void CWeakRttyDemod::SetCallbacks(CharCallback word, CharCallback byte, void* context) {
  word_ = word;
  byte_ = byte;
  context_ = context;
}

void CWeakRttyDemod::SetPolarity(bool polarity) {
  if (polarity == polarity_) return;
  polarity_ = polarity;
  // Mark and space change places in the stored history and the levels.
  std::swap(rMark_, rSpace_);
  ForgetLlrs();
  levels_.Reset(bitLength_);
  AbandonSearch();
}

void CWeakRttyDemod::SetReverse(bool reverse) {
  reverse_ = reverse;
}

void CWeakRttyDemod::SetDataBits(int32_t bits) {
  if (bits < 1 || bits > 16 || bits == dataBits_) return;
  dataBits_ = bits;
  AbandonSearch();
}

void CWeakRttyDemod::SetBaud(int32_t baudCode) {
  // Bits as the transmitter sends them; codes of 0 or less give none.
  const qzspeed::FrameLengths frame = qzspeed::FrameLengthsFor(baudCode);
  const int length = frame.bit;
  if (length < kMinBitLength || length > ToneMatchedFilter::kMaxLength) return;
  const int stop = frame.stop;
  if (length == bitLength_ && stop == stopLength_) return;
  bitLength_ = length;
  stopLength_ = stop;
  Restart();
}

void CWeakRttyDemod::Reset() {
  AbandonSearch();
}

void CWeakRttyDemod::Flush() {
  if (searching_) Commit();
}

void CWeakRttyDemod::Restart() {
  tunedHz_ = 0;
  tones_.Configure(kLowTone, kHighTone, bitLength_);
  phase_.Reset(bitLength_, kLowTone, kHighTone);
  spectrum_.Configure(kLowTone, kHighTone, bitLength_);
  squelch_.Reset();
  heard_ = false;
  levels_.Reset(bitLength_);
  rMark_.fill(0.0f);
  rSpace_.fill(0.0f);
  ForgetLlrs();
  earliestStart_ = now_ + 1 + kSettleBits * bitLength_;
  AbandonSearch();
}

void CWeakRttyDemod::AbandonSearch() {
  frameLag_ = (dataBits_ + 2) * int64_t{bitLength_} - 1;
  searching_ = false;
  predictedUsable_ = false;
  clock_.Reset(bitLength_, FrameLength());
  phase_.Break();
  ForgetLlrs();
}

void CWeakRttyDemod::ProcessSample(const int16_t* ring, int32_t newest) {
  if (ring == nullptr || newest < 0 || newest >= kRingLength) return;
  Process(ring[newest]);
}

void CWeakRttyDemod::Decide(int16_t sample, float low, float high) {
  ++now_;
  const std::size_t slot = Slot(now_);
  samples_[slot] = sample;
  const float rMark = polarity_ ? high : low;
  const float rSpace = polarity_ ? low : high;
  rMark_[slot] = rMark;
  rSpace_[slot] = rSpace;
  // While the squelch holds, the levels wait for the signal (they start over
  // when it opens).
  if (Listening()) Step(rMark, rSpace, now_);
}

void CWeakRttyDemod::DecideBlock(const int16_t* samples, std::size_t count) {
  const std::size_t slot = Slot(now_ + 1);
  std::copy_n(samples, count, samples_.begin() + static_cast<std::ptrdiff_t>(slot));
  const float* mark = rMark_.data() + slot;
  const float* space = rSpace_.data() + slot;
  const int64_t first = now_ + 1, last = now_ + static_cast<int64_t>(count);
  // The squelch's judgement only changes between blocks (Track).
  if (!Listening()) {
    now_ = last;
    return;
  }
  while (now_ < last) {
    if (levels_.Learning()) {
      ++now_;
      const auto i = static_cast<std::size_t>(now_ - first);
      Step(mark[i], space[i], last);
      continue;
    }
    // Before the first start that is evaluated nothing happens but the
    // levels being applied, the same at every sample.
    const int64_t quiet = std::min(last, earliestStart_ + frameLag_ - 1);
    if (quiet > now_) {
      if (!searching_) levels_.Apply();
      now_ = quiet;
      continue;
    }
    // Step for a sample that is evaluated, with levels that learn no more.
    ++now_;
    if (!searching_) levels_.Apply();
    if (llrGeneration_ != levels_.Generation() || llrTo_ < now_) CacheLlrs(last);
    // Until a frame is committed, the samples that follow are evaluated too,
    // and need nothing else: the levels and the cached LLRs (up to `last`)
    // stay.
    EvaluateUpTo(last);
  }
}

void CWeakRttyDemod::Process(int16_t sample) {
  const TonePairFilter::Envelopes e = tones_.Push(sample);
  const bool windowDone = Tracked() && spectrum_.Push(sample);
  Decide(sample, e.low, e.high);
  if (windowDone) Track();
}

void CWeakRttyDemod::Track() {
  const PairTracker::Reading r = PairTracker::Read(spectrum_);
  squelch_.Update(r.ratio);
  if (squelch_.Settled() && r.certain) {
    const int to = PairTracker::Follow(tunedHz_, r.offsetHz);
    if (to != tunedHz_) Retune(to);
  }
  // A signal is heard when the squelch is open and the filters are tuned to
  // it; until they are, what they give is noise and leakage.
  const bool wasHeard = heard_;
  heard_ = squelch_.Open() && std::fabs(r.offsetHz - tunedHz_) <= kLockHz;
  // The search starts afresh when the signal is heard again: its history is
  // gone by then.
  if (wasHeard && !heard_) AbandonSearch();
  if (!wasHeard && heard_ && squelchOn_) Heard();
}

// A signal has just come to be heard: no frame starts in the noise before it
// (a start there would hide the signal's first start bit), and the tone
// levels start over from the signal.
void CWeakRttyDemod::Heard() {
  const int64_t window = spectrum_.WindowLength();
  const int64_t windowStart = now_ + 1 - window;  // of the window it came to be heard in
  // Two windows of margin: the signal may have begun in the windows before,
  // which held too little of it to stand out.
  earliestStart_ = std::max(earliestStart_, windowStart - 2 * window);
  levels_.Reset(bitLength_);
}

void CWeakRttyDemod::Retune(int offsetHz) {
  const bool jump = std::abs(offsetHz - tunedHz_) > PairSpectrum::kStepHz;
  tunedHz_ = offsetHz;
  const int low = kLowTone + offsetHz, high = kHighTone + offsetHz;
  tones_.Configure(low, high, bitLength_);
  phase_.Retune(low, high);
  // The envelopes of the last two frames are taken again with the new
  // tuning, so a frame that has begun is judged alike all through.
  const int64_t redo = std::min<int64_t>(2 * FrameLength(), kHistory - bitLength_);
  for (int64_t t = now_ - redo - bitLength_ + 1; t <= now_; ++t) {
    const TonePairFilter::Envelopes e = tones_.Push(samples_[Slot(t)]);
    if (t <= now_ - redo) continue;
    rMark_[Slot(t)] = polarity_ ? e.high : e.low;
    rSpace_[Slot(t)] = polarity_ ? e.low : e.high;
  }
  ForgetLlrs();
  if (jump) {
    // The signal was found elsewhere, not followed step by step: the tone
    // levels and the frame search so far were of something else.
    levels_.Reset(bitLength_);
    AbandonSearch();
    earliestStart_ = std::max(earliestStart_, now_ - redo + 2);
  }
}

void CWeakRttyDemod::Feed(const int16_t* samples, int32_t count) {
  if (samples == nullptr || count <= 0) return;
  // The filters write the envelopes of a whole piece into the history before
  // its first sample is decided. A decision reads at most a frame and a bit
  // back (19 bits of up to 256 samples), short of the entries the piece
  // overwrites (kHistory - kBlock samples back).
  static_assert(20 * ToneMatchedFilter::kMaxLength + kBlock < kHistory);
  auto left = static_cast<std::size_t>(count);
  while (left > 0) {
    // A piece ends at the end of the spectrum's window, after which the
    // filters may be retuned, and at the end of the history.
    const bool tracked = Tracked();
    const std::size_t slot = Slot(now_ + 1);
    const std::size_t n =
        std::min({left, kBlock, static_cast<std::size_t>(kHistory) - slot,
                  tracked ? static_cast<std::size_t>(spectrum_.UntilWindowEnd()) : kBlock});
    float* mark = rMark_.data() + slot;
    float* space = rSpace_.data() + slot;
    tones_.PushBlock(samples, n, polarity_ ? space : mark, polarity_ ? mark : space);
    const bool windowDone = tracked && spectrum_.PushBlock(samples, n);
    // Callbacks must not call back into the decoder, so the settings (the
    // polarity among them) cannot change within the piece.
    DecideBlock(samples, n);
    if (windowDone) Track();
    samples += n;
    left -= n;
  }
}

// Looks at the frame that would start so that its stop bit's first bit
// period ends at the newest sample.
bool CWeakRttyDemod::Evaluate() {
  const int64_t start = now_ - frameLag_;
  if (start < scoredFrom_ || start >= scoredTo_) ScoreStarts(start);
  const auto at = static_cast<std::size_t>(start - scoredFrom_);
  if (clock_.HasPrediction() && start == clock_.Predicted()) {
    Score(start, at, true);
  } else if ((scored_.qualifies >> at & 1u) != 0 &&
             (!searching_ || scored_.total[at] > bestScore_ + bestPrior_)) {
    // Only a start whose start bit reads space and whose edge clears the
    // threshold can open or lead the search.
    searching_ = true;
    windowEnd_ = start + bitLength_;
    bestStart_ = start;
    bestScore_ = scored_.score[at];
    bestPrior_ = scored_.prior[at];
  }

  if (searching_ && start >= windowEnd_) {
    Commit();
    return true;
  }
  if (!searching_ && predictedUsable_ && clock_.HasPrediction() && start == clock_.LockEnd()) {
    // Nothing qualified near the predicted start: the run of frames goes on.
    bestStart_ = clock_.Predicted();
    bestScore_ = predictedScore_;
    Commit();
    return true;
  }
  return false;
}

void CWeakRttyDemod::EvaluateUpTo(int64_t last) {
  for (;;) {
    const int64_t start = now_ - frameLag_;
    if (start < scoredFrom_ || start >= scoredTo_) ScoreStarts(start);
    // The starts up to `until` are scored, and neither the predicted one nor
    // the end of its lock window, which Evaluate takes one at a time.
    int64_t until = std::min(scoredTo_, last - frameLag_ + 1) - 1;
    if (clock_.HasPrediction()) {
      for (const int64_t special : {clock_.Predicted(), clock_.LockEnd()}) {
        if (special >= start) until = std::min(until, special - 1);
      }
    }
    if (until < start) {
      if (Evaluate() || now_ == last) return;
      ++now_;
      continue;
    }
    // What Evaluate does at the other starts: a start that qualifies opens
    // the search or leads it, and one bit after the best the frame is
    // committed. Without a search only the qualifying starts need a look.
    const uint32_t qualifies = scored_.qualifies;
    const auto end = static_cast<std::size_t>(until - scoredFrom_);
    // The leader's total and the end of the search, kept here meanwhile.
    double lead = bestScore_ + bestPrior_;
    int64_t windowEnd = windowEnd_;
    for (auto at = static_cast<std::size_t>(start - scoredFrom_); at <= end; ++at) {
      if (!searching_) {
        const uint32_t ahead = qualifies >> at;
        if (ahead == 0) break;
        at += static_cast<std::size_t>(std::countr_zero(ahead));
        if (at > end) break;
      } else if (!(scored_.total[at] > lead)) {  // minus infinity where it does not qualify
        if (scoredFrom_ + static_cast<int64_t>(at) >= windowEnd) {
          now_ = scoredFrom_ + static_cast<int64_t>(at) + frameLag_;
          Commit();
          return;
        }
        continue;
      }
      const int64_t s = scoredFrom_ + static_cast<int64_t>(at);
      searching_ = true;
      windowEnd = windowEnd_ = s + bitLength_;
      bestStart_ = s;
      bestScore_ = scored_.score[at];
      bestPrior_ = scored_.prior[at];
      lead = bestScore_ + bestPrior_;
    }
    now_ = until + frameLag_;
    if (now_ == last) return;
    ++now_;
  }
}

void CWeakRttyDemod::CacheLlrs(int64_t upTo) {
  const int64_t from = now_ - frameLag_ - 1;
  if (levels_.Learning()) {
    // While the levels are learnt they change at every sample: only the
    // windows this evaluation reads, taken again at the next.
    const int64_t start = from + 1;
    llr_[Slot(from)] = LlrAt(from);
    for (int64_t bit = 0; bit <= dataBits_; ++bit) {
      const int64_t end = start + (bit + 1) * bitLength_ - 1;
      llr_[Slot(end)] = LlrAt(end);
    }
    llr_[Slot(now_)] = LlrAt(now_);
    ForgetLlrs();
    return;
  }
  int64_t t = llrTo_ + 1;
  if (llrGeneration_ != levels_.Generation() || llrFrom_ > from || llrTo_ < from - 1) {
    t = from;
    llrFrom_ = from;
    llrGeneration_ = levels_.Generation();
    ForgetScores();
  }
  while (t <= upTo) {
    const std::size_t slot = Slot(t);
    const std::size_t n =
        std::min(static_cast<std::size_t>(upTo - t + 1), static_cast<std::size_t>(kHistory) - slot);
#if defined(QZ_WIDE_LLRS)
    if (kWideLlrs) {
      AvxLlrs(rMark_.data() + slot, rSpace_.data() + slot, n, levels_.MarkGain(),
              levels_.SpaceGain(), levels_.Bias(), llr_.data() + slot);
    } else
#endif
    {
      for (std::size_t k = slot; k < slot + n; ++k) llr_[k] = levels_.Llr(rMark_[k], rSpace_[k]);
    }
    t += static_cast<int64_t>(n);
  }
  llrTo_ = upTo;
  std::copy_n(llr_.begin(), kLlrTail, llr_.begin() + kHistory);
}

void CWeakRttyDemod::ScoreStarts(int64_t start) {
  const int64_t n = bitLength_;
  // While the levels are learnt only this start's windows are cached.
  const int64_t last = llrTo_ == kNoLlrs ? start : std::max(start, llrTo_ - frameLag_);
  const auto count = static_cast<std::size_t>(std::min<int64_t>(last - start + 1, kScoreAhead));
  scoredFrom_ = start;
  scoredTo_ = start + static_cast<int64_t>(count);
  const double clean = levels_.CleanEdge();
  const double lockedEdge = kLockedEdgeShare * clean;
  const double priorScale = kPriorShare * clean;
  std::size_t k = 0;
  scored_.qualifies = 0;
#if defined(QZ_WIDE_LLRS)
  if (kWideLlrs && count >= 4) {
    static_assert(kLlrTail >= 4 && kHistory == kLlrMask + 1);
    k = count & ~std::size_t{3};
    const StartTerms terms{lockedEdge,         kEdgeShare * clean,
                           priorScale,         clock_.HasPrediction(),
                           clock_.Predicted(), clock_.LockWidth()};
    AvxStartScores(llr_.data(), start, k, n, dataBits_, frameLag_, terms, scored_.startBit.data(),
                   scored_.edge.data(), scored_.stopBit.data(), scored_.score.data(),
                   scored_.prior.data(), scored_.total.data(), &scored_.qualifies);
  }
#endif
  for (; k < count; ++k) {
    const int64_t s = start + static_cast<int64_t>(k);
    const double startBit = CachedLlr(s + n - 1);
    const double edge = CachedLlr(s - 1) - startBit;
    const double stopBit = CachedLlr(s + frameLag_);
    double score = edge + stopBit;
    for (int64_t bit = 1; bit <= dataBits_; ++bit) {
      score += std::fabs(CachedLlr(s + (bit + 1) * n - 1));
    }
    const double closeness = clock_.Closeness(s);
    const bool nearPrediction = closeness >= 0.0;
    const bool qualifies = startBit < 0.0 && edge > lockedEdge &&
                           edge > (nearPrediction ? kLockedEdgeShare : kEdgeShare) * clean;
    const double prior = nearPrediction ? priorScale * closeness : 0.0;
    scored_.startBit[k] = startBit;
    scored_.edge[k] = edge;
    scored_.stopBit[k] = stopBit;
    scored_.score[k] = score;
    scored_.prior[k] = prior;
    scored_.total[k] = qualifies ? score + prior : -std::numeric_limits<double>::infinity();
    if (qualifies) scored_.qualifies |= 1u << k;
  }
}

inline void CWeakRttyDemod::Score(int64_t start, std::size_t at, bool predicted) {
  const int64_t n = bitLength_;
  const double clean = levels_.CleanEdge();
  const double startBit = scored_.startBit[at];
  const double edge = scored_.edge[at];
  const double closeness = clock_.Closeness(start);
  const bool nearPrediction = closeness >= 0.0;
  const bool qualifies =
      startBit < 0.0 && edge > (nearPrediction ? kLockedEdgeShare : kEdgeShare) * clean;
  if (!qualifies && !predicted) return;

  // The decision margin summed over the frame.
  const double stopBit = scored_.stopBit[at];
  const double score = scored_.score[at];
  if (predicted) {
    predictedUsable_ = clock_.Steady() && startBit < kStandInShare * clean && stopBit > 0.0;
    predictedScore_ = score;
  }
  const double prior = nearPrediction ? kPriorShare * clean * closeness : 0.0;
  if (qualifies && (!searching_ || score + prior > bestScore_ + bestPrior_)) {
    searching_ = true;
    windowEnd_ = start + n;
    bestStart_ = start;
    bestScore_ = score;
    bestPrior_ = prior;
  }
}

// Settles the frame's timing, decodes it and delivers it.
void CWeakRttyDemod::Commit() {
  const int64_t n = bitLength_;
  searching_ = false;
  const bool keep =
      predictedUsable_ && bestScore_ < predictedScore_ + kOverrideShare * levels_.CleanEdge();
  const int64_t start = clock_.Settle(bestStart_, keep);
  ForgetScores();  // they were judged against the old prediction
  predictedUsable_ = false;
  earliestStart_ = start + (dataBits_ + 2) * n - n / 4;

  // Each bit is decided with the phase carried from the bits before it.
  phase_.Bridge(start, polarity_, clock_.Near() && clock_.Steady());
  unsigned value = 0;
  for (int bit = 0; bit <= dataBits_ + 1; ++bit) {
    const int64_t first = start + bit * n;
    const TonePairFilter::Sums sums = tones_.Window(samples_.data(), kHistory, Slot(first));
    const PhaseReference::Phasor low(sums.lowRe, sums.lowIm), high(sums.highRe, sums.highIm);
    const PhaseReference::Phasor markSum = polarity_ ? high : low;
    const PhaseReference::Phasor spaceSum = polarity_ ? low : high;
    const bool mark = phase_.Llr(levels_, markSum, spaceSum, polarity_) > 0.0;
    phase_.Accept(levels_, mark ? markSum : spaceSum, mark == polarity_, mark);
    const int64_t at = first + n - 1;
    levels_.Update(mark, rMark_[Slot(at)], rSpace_[Slot(at)]);
    if (bit >= 1 && bit <= dataBits_ && mark) {
      value |= reverse_ ? 1u << (dataBits_ - bit) : 1u << (bit - 1);
    }
  }
  Deliver(value);
}

void CWeakRttyDemod::Deliver(unsigned value) const {
  if (!Listening()) return;
  if (dataBits_ == 16 && value != 0xFFFF) {
    if (word_) word_(context_, value);
  } else if (byte_) {
    byte_(context_, value & 0xFF);
  }
}
