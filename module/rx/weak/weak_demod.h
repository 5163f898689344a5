// CWeakRttyDemod: a floating-point RTTY receiver for weak signals, a drop-in
// alternative to the fixed-point engine CRttyDemod.
//
// How it decodes:
//  * Each tone (2125 Hz and 2295 Hz) is mixed to baseband and integrated over
//    exactly one bit period: a matched filter for a bit of that tone, whose
//    envelope is kept for every sample (both tones in one pass with exact
//    integer sums, tone_filter.h).
//  * The two envelopes give a log-likelihood ratio of mark against space from
//    mark level, space level and noise power tracked separately over past
//    decisions, so a selective fade of one tone moves the threshold instead
//    of flipping decisions.
//  * A frame's start is chosen from the whole frame: among the candidate
//    starts after a mark-to-space edge, the one with the largest decision
//    margin summed over the mark before the start bit, the start bit, every
//    data bit and the stop bit. A frame clock (frame_clock.h) predicts where
//    a back-to-back next frame starts; candidates near the prediction are
//    favoured, and in a steady run of frames a frame whose start bit is
//    drowned in noise is still taken at the predicted place.
//  * The chosen frame's bits are decided one after the other with the phase
//    carried over from the bits before (phase_reference.h): a transmitter
//    that keeps its phase across tone changes makes that phase predictable,
//    which is worth about 1 dB. Only frames of a steady run use it; for
//    others, and for transmitters whose phase does not follow, each bit is
//    decided by its two envelopes alone.
//  * A squelch judges whether a signal is there at all, from the spectrum
//    around the tones (pair_spectrum.h, pair_tracker.h): the power at the
//    two tones against the noise between and around them, with hysteresis.
//    While it is closed, no frame is searched for and nothing is delivered,
//    so a signal that starts after noise is framed from its first start bit
//    on. Without it, noise alone makes
//    five or six characters a second. At 80 baud and below: at higher speeds
//    the keying spreads the signal over the band the noise is measured in,
//    and everything is delivered.
//  * Automatic frequency control: the same spectrum shows where the pair of
//    tones lies, and while a signal is there the tone filters follow it in
//    5 Hz steps, up to 100 Hz either side of the nominal tones (also at 80
//    baud and below).
//
// Interface (the same calls, meaning and call order as CRttyDemod):
//  * Construction: 45.45 baud (code 455), five data bits, polarity and
//    reverse off, no callbacks. The object keeps about 250 KB of history
//    and tables inline; create it on the heap. Nothing is allocated after construction.
//  * SetCallbacks(word, byte, context): the receivers of completed
//    characters, each called with `context`. A frame
//    of 16 data bits whose value is not 0xFFFF goes to the word callback;
//    every other frame goes to the byte callback as value & 0xFF. A callback
//    left null drops its characters. Callbacks run inside Process or Flush and
//    must not call back into the decoder.
//  * SetPolarity(bool): false: mark is 2125 Hz and space 2295 Hz; true: swapped.
//  * SetReverse(bool): false: the first data bit is the least significant;
//    true: the first data bit is bit (data bits - 1).
//  * SetDataBits(n): 1..16 (the module uses 5, 7, 8 and 16); other values are
//    ignored and the previous setting stays.
//  * SetBaud(code): the baud rate times ten (375, 450, 455, 500, 569, 742,
//    1500, 3000; 455 is 45.45 baud). Bits last as the transmitter sends them
//    (qzspeed::FrameLengthsFor): ceil(80000 / code) samples, the stop bit
//    ceil(120000 / code). Codes outside 313..10000 (bits of 8
//    to 256 samples) are ignored and the previous speed stays. A new speed
//    clears the filters and the tone levels, and tunes back to the nominal
//    tones.
//  * SetSquelch(bool): whether the squelch holds back characters while no
//    signal is judged present (on after construction). The judgement and the
//    frequency control go on either way.
//  * Setting a new polarity or data-bit count abandons the frame search in
//    progress; setting a value that is already set does nothing.
//  * Reset(): abandons the frame search in progress and the frame clock;
//    filters, tone levels and settings stay.
//  * ProcessSample(ring, newest): reads ring[newest], the sample just written
//    to the caller's 147-entry history; an index outside 0..146 is ignored.
//    Process(sample) is the same for a plain sample stream.
//  * Feed(samples, count): Process for each sample in turn, with exactly its
//    deliveries and end state; the tone filters run over the block at once.
//  * Flush(): delivers the frame still being searched for, if any, without
//    waiting for the search to close. For the end of a stream.
//
// Timing: a character is delivered about one bit after the first bit period
// of its stop bit has been received.
#ifndef QZ_RX_WEAK_WEAK_DEMOD_H
#define QZ_RX_WEAK_WEAK_DEMOD_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "module/rx/decoder/decoder.h"
#include "module/rx/weak/bit_metric.h"
#include "module/rx/weak/frame_clock.h"
#include "module/rx/weak/pair_spectrum.h"
#include "module/rx/weak/pair_tracker.h"
#include "module/rx/weak/phase_reference.h"
#include "module/rx/weak/tone_filter.h"

class CWeakRttyDemod {
 public:
  // Length of the sample history that ProcessSample reads from.
  static constexpr int32_t kRingLength = 147;

  CWeakRttyDemod();
  CWeakRttyDemod(const CWeakRttyDemod&) = delete;
  CWeakRttyDemod& operator=(const CWeakRttyDemod&) = delete;

  void SetCallbacks(CharCallback word, CharCallback byte, void* context);
  void SetPolarity(bool polarity);
  void SetReverse(bool reverse);
  void SetDataBits(int32_t bits);
  void SetBaud(int32_t baudCode);
  void SetSquelch(bool on) { squelchOn_ = on; }
  void Reset();
  void ProcessSample(const int16_t* ring, int32_t newest);
  void Process(int16_t sample);
  void Feed(const int16_t* samples, int32_t count);
  void Flush();

  // Samples per bit at the current speed.
  int bitLength() const { return bitLength_; }
  // Whether the squelch judges a signal present and the tone filters are
  // tuned to it.
  bool SignalPresent() const { return heard_; }
  // How far the tone filters are tuned from the nominal tones, in Hz.
  int TuningOffset() const { return tunedHz_; }

 private:
  // Sample and envelope history: enough for the longest frame and its search.
  static constexpr int64_t kHistory = 8192;

  // The squelch and the frequency control act only at this bit length and
  // up (80 baud and slower): at higher speeds the keying spreads the signal
  // over the band that the noise is measured in, and blurs the pair.
  static constexpr int kMinTrackedBitLength = 100;
  // Whether the spectrum is taken at all: below that bit length nothing
  // reads it, and a new speed configures it afresh.
  bool Tracked() const { return bitLength_ >= kMinTrackedBitLength; }

  // Samples Feed runs through the tone filters at a time.
  static constexpr std::size_t kBlock = 256;

  void Restart();
  // After each of the spectrum's windows (at tracked bit lengths): the
  // squelch and the tuning.
  void Track();
  void Retune(int offsetHz);
  void Heard();
  // Everything Process does after the tone filters.
  void Decide(int16_t sample, float low, float high);
  // Decide for each of `count` samples in turn, with exactly its results,
  // for samples whose envelopes are in the history already, without
  // wrapping round it.
  void DecideBlock(const int16_t* samples, std::size_t count);
  // What Decide does for the newest sample once it is stored and heard;
  // the envelopes up to sample `stored` are in the history.
  void Step(float rMark, float rSpace, int64_t stored) {
    levels_.Observe(rMark, rSpace);
    if (!searching_) levels_.Apply();
    if (now_ - frameLag_ >= earliestStart_) {
      if (llrGeneration_ != levels_.Generation() || llrTo_ < now_) CacheLlrs(stored);
      Evaluate();
    }
  }
  void AbandonSearch();
  // Returns whether it committed a frame.
  bool Evaluate();
  // Evaluate for the samples from now_ to `last` in turn, up to the first
  // that commits a frame (now_ is left at the last one evaluated), with
  // exactly their results, for levels and cached LLRs (up to `last`) that
  // stay meanwhile. Starts where nothing can happen are passed over.
  void EvaluateUpTo(int64_t last);
  // Scores a start whose start bit reads space, or the predicted one; `at`
  // is its place in the scored starts.
  [[gnu::always_inline]] inline void Score(int64_t start, std::size_t at, bool predicted);
  void Commit();
  void Deliver(unsigned value) const;
  // Frames are searched for and delivered: the squelch is off, does not
  // apply at this speed, or is open.
  bool Listening() const { return !squelchOn_ || bitLength_ < kMinTrackedBitLength || heard_; }
  static std::size_t Slot(int64_t sample) {
    return static_cast<std::size_t>(sample & (kHistory - 1));
  }
  // The log-likelihood ratio of the bit window ending at `sample`, scored
  // with the tone levels of the moment. The levels stay fixed during a
  // search, so all its candidates are judged alike.
  double LlrAt(int64_t sample) const {
    return levels_.Llr(rMark_[Slot(sample)], rSpace_[Slot(sample)]);
  }
  // LlrAt for every bit window an evaluation reads (from one before the
  // start looked at up to the newest sample, and on to sample `upTo`), kept
  // while the levels and the envelopes stay: each window is read for up to
  // eight starts.
  void CacheLlrs(int64_t upTo);
  double CachedLlr(int64_t sample) const { return llr_[Slot(sample)]; }
  void ForgetLlrs() {
    llrTo_ = kNoLlrs;
    ForgetScores();
  }
  // What Evaluate and Score read for the starts from `start` on, as many as
  // kScoreAhead and the cached LLRs allow (at least `start` itself), several
  // starts at a time: the same operations in the same order, so the same
  // values. They hold while the levels, the cached LLRs and the frame clock
  // stay.
  void ScoreStarts(int64_t start);
  void ForgetScores() { scoredTo_ = scoredFrom_; }
  int FrameLength() const { return (dataBits_ + 1) * bitLength_ + stopLength_; }

  TonePairFilter tones_;
  LevelTracker levels_;
  FrameClock clock_;
  PhaseReference phase_;
  PairSpectrum spectrum_;
  Squelch squelch_;
  std::array<int16_t, kHistory> samples_{};
  std::array<float, kHistory> rMark_{};
  std::array<float, kHistory> rSpace_{};
  // LlrAt of the samples from llrFrom_ to llrTo_, with the levels of
  // generation llrGeneration_.
  static constexpr int64_t kNoLlrs = INT64_MIN / 2;
  // The ring, then its first kLlrTail entries again, so that the LLRs of
  // kLlrTail samples in a row can be read at once from any slot.
  static constexpr std::size_t kLlrTail = 4;
  std::array<double, kHistory + kLlrTail> llr_{};
  int64_t llrFrom_ = 0, llrTo_ = kNoLlrs, llrGeneration_ = -1;
  // For the starts from scoredFrom_ to scoredTo_ (exclusive), taken from the
  // cached LLRs: the start bit's LLR, the edge into it (the LLR before it
  // minus that), the stop bit's LLR, the frame's summed margin and its bonus
  // for being near the prediction (these three at least for the starts that
  // qualify and the predicted one, the only ones they are read for), the two
  // added for a start that qualifies and minus infinity for one that does
  // not (so that it never leads); bit k of `qualifies`: start k qualifies to
  // open or lead the search.
  static constexpr std::size_t kScoreAhead = 32;
  struct StartScores {
    std::array<double, kScoreAhead> startBit, edge, stopBit, score, prior, total;
    uint32_t qualifies;
  };
  StartScores scored_{};
  int64_t scoredFrom_ = 0, scoredTo_ = 0;

  CharCallback word_ = nullptr;
  CharCallback byte_ = nullptr;
  void* context_ = nullptr;
  bool polarity_ = false;
  bool reverse_ = false;
  int dataBits_ = 5;
  int bitLength_ = 176;
  int stopLength_ = 264;
  bool squelchOn_ = true;
  int tunedHz_ = 0;     // the tone filters' offset from the nominal tones
  bool heard_ = false;  // the squelch is open and the filters are tuned to the pair

  int64_t now_ = -1;           // index of the newest sample
  int64_t frameLag_ = 0;       // from a frame's start to the end of its stop bit's first bit
  int64_t earliestStart_ = 0;  // no frame may start before this sample

  // The search: opened by the first qualifying start, closed one bit after
  // the best one.
  bool searching_ = false;
  int64_t windowEnd_ = 0;
  int64_t bestStart_ = 0;
  double bestScore_ = 0.0;  // its summed margin
  double bestPrior_ = 0.0;  // its bonus for being near the prediction

  // The frame at the predicted start, scored whether it qualified or not.
  bool predictedUsable_ = false;
  double predictedScore_ = 0.0;
};

static_assert(ReceiveDecoder<CWeakRttyDemod>);

#endif
