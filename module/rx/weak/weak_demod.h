// CWeakRttyDemod: a floating-point RTTY receiver for weak signals, a drop-in
// alternative to the fixed-point engine CRttyDemod.
//
// How it decodes:
//  * Each tone (2125 Hz and 2295 Hz) is mixed to baseband and integrated over
//    exactly one bit period: a matched filter for a bit of that tone. Its
//    envelope is computed at every sample.
//  * The two envelopes become a log-likelihood ratio of mark against space,
//    using mark level, space level and noise power tracked separately from
//    past decisions, so a selective fade of one tone shifts the threshold
//    instead of flipping decisions.
//  * The frame start is chosen from the whole frame: among the candidate start
//    samples after a mark-to-space edge, the one whose frame (the mark before
//    the start bit, the start bit, every data bit and the stop bit) has the
//    largest summed decision margin. Data bits are then decided at that
//    timing. The next frame is looked for from one full frame minus a quarter
//    bit later on, so the receiver stays in step with back-to-back frames.
//
// Interface (the same calls, meaning and call order as CRttyDemod):
//  * Construction: 45.45 baud (code 455), five data bits, polarity and
//    reverse off, no callbacks. The object holds its histories inline (about
//    75 KB); create it on the heap. Nothing is allocated after construction.
//  * SetCallbacks(word, byte): the receivers of completed characters. A frame
//    of 16 data bits whose value is not 0xFFFF goes to the word callback;
//    every other frame goes to the byte callback as value & 0xFF. A callback
//    left null drops its characters. Callbacks run inside Process and must not
//    call back into the decoder.
//  * SetPolarity(bool): false: mark is 2125 Hz and space 2295 Hz; true: swapped.
//  * SetReverse(bool): false: the first data bit is the least significant;
//    true: the first data bit is bit (data bits - 1).
//  * SetDataBits(n): 1..16 (the module uses 5, 7, 8 and 16); other values are
//    ignored and the previous setting stays.
//  * SetBaud(code): the baud rate times ten (375, 450, 455, 500, 569, 742,
//    1500, 3000; 455 is 45.45 baud). A bit lasts ceil(80000 / code) samples.
//    Codes outside 313..10000 (bits of 8 to 256 samples) are ignored and the
//    previous speed stays. A new speed clears the filter histories.
//  * Reset(): abandons the frame search in progress; filters, tone levels and
//    settings stay. Settings changes also apply without a Reset.
//  * ProcessSample(ring, newest): reads ring[newest], the sample just written
//    to the caller's 147-entry history; an index outside 0..146 is ignored.
//    Process(sample) is the same for a plain sample stream.
//
// Timing: a character is delivered about one bit after the end of its stop
// bit's first bit period, so a stream should be followed by about two bits of
// further input (idle or silence) to flush its last character.
#ifndef QZ_RX_WEAK_WEAK_DEMOD_H
#define QZ_RX_WEAK_WEAK_DEMOD_H

#include <array>
#include <cstdint>

#include "module/rx/weak/bit_metric.h"
#include "module/rx/weak/tone_filter.h"

class CWeakRttyDemod {
 public:
  using CharCallback = void (*)(unsigned value);

  // Length of the sample history that ProcessSample reads from.
  static constexpr int32_t kRingLength = 147;

  CWeakRttyDemod();
  CWeakRttyDemod(const CWeakRttyDemod&) = delete;
  CWeakRttyDemod& operator=(const CWeakRttyDemod&) = delete;

  void SetCallbacks(CharCallback word, CharCallback byte);
  void SetPolarity(bool polarity);
  void SetReverse(bool reverse);
  void SetDataBits(int32_t bits);
  void SetBaud(int32_t baudCode);
  void Reset();
  void ProcessSample(const int16_t* ring, int32_t newest);
  void Process(int16_t sample);
  void Flush();

  // Samples per bit at the current speed.
  int bitLength() const { return bitLength_; }

 private:
  // Envelope history: enough for the longest frame plus the search window.
  // Decisions are scored from it with the current tone levels, so every
  // candidate of one search is judged on the same scale.
  static constexpr int kHistory = 8192;
  static constexpr int kHistoryMask = kHistory - 1;

  void Restart();
  void Evaluate();
  void Commit();
  void Deliver(unsigned value) const;
  std::size_t Slot(int64_t sample) const { return static_cast<std::size_t>(sample & kHistoryMask); }
  double LlrAt(int64_t sample) const {
    return levels_.Llr(rMark_[Slot(sample)], rSpace_[Slot(sample)]);
  }

  ToneMatchedFilter low_, high_;
  LevelTracker levels_;
  std::array<float, kHistory> rMark_{};
  std::array<float, kHistory> rSpace_{};

  CharCallback word_ = nullptr;
  CharCallback byte_ = nullptr;
  bool polarity_ = false;
  bool reverse_ = false;
  int dataBits_ = 5;
  int baudCode_ = 455;
  int bitLength_ = 176;
  int stopLength_ = 264;

  int64_t now_ = -1;           // index of the newest sample
  int64_t earliestStart_ = 0;  // no frame may start before this sample
  bool searching_ = false;     // a qualifying start has been seen
  int64_t windowEnd_ = 0;      // last candidate start of the current search
  int64_t bestStart_ = 0;
  bool havePrediction_ = false;
  int64_t predictedStart_ = 0;  // where a back-to-back next frame starts
  double bestScore_ = 0.0;
};

#endif
