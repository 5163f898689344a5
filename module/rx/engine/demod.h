// CRttyDemod: the fixed-point receive engine (band-pass, limiter, tone
// filters, detector, low-pass, threshold, bit clock, framing).
//
// Integer arithmetic only per sample, histories are rings indexed by
// position, nothing is allocated after construction. This is the reference
// engine: faster receivers must match it code word for code word.
#ifndef QZ_RX_DEMOD_H
#define QZ_RX_DEMOD_H

#include <array>
#include <cstdint>

#include "module/rx/decoder/decoder.h"
#include "module/speed/speed.h"

// Everything of the engine that decoding reads or changes: the filter rings
// and the bit clock. One list of fields, compared whole, so that another
// receiver can be checked against the engine after the same stream.
struct RttyDemodState {
  // A line level as the two flags "space seen" and "mark seen"; neither set
  // means unset.
  struct Level {
    bool space = false;
    bool mark = false;
    bool IsSet() const { return space || mark; }
    bool operator==(const Level&) const = default;
  };

  std::array<int16_t, 200> toneRing_{};
  int32_t tonePos_ = 0;
  std::array<int16_t, 20> detectorRing_{};
  uint32_t detectorPos_ = 0;
  int32_t stepsPerSample_ = 0;
  int32_t bitLength_ = 0;
  int32_t halfBit_ = 0;
  Level previous_;
  bool startPending_ = false;
  bool framingWait_ = false;
  int32_t bitCounter_ = 0;
  int32_t edgePhase_ = 0;
  Level lastSampled_;
  int32_t bitIndex_ = 0;
  bool inCharacter_ = false;
  bool polarity_ = false;
  bool reverse_ = false;
  int32_t dataBits_ = 8;
  uint32_t shiftRegister_ = 0;

  bool operator==(const RttyDemodState&) const = default;
};

// The state is a base, so that the engine's code names its fields directly.
class CRttyDemod : private RttyDemodState {
 public:
  // The decision threshold on the detector output.
  static constexpr int32_t kThreshold = 12;

  CRttyDemod();
  virtual ~CRttyDemod();
  CRttyDemod(const CRttyDemod&) = delete;
  CRttyDemod& operator=(const CRttyDemod&) = delete;

  // Installs the receivers of completed characters: `word` gets 16-bit frames,
  // `byte` everything else, each with `context`. A character completed while
  // its receiver is null is discarded.
  void SetCallbacks(CharCallback word, CharCallback byte, void* context);
  // Each setting applies from the next step on.
  void SetPolarity(bool polarity);
  void SetReverse(bool reverse);
  // 5, 7, 8 or 16. Other counts are accepted and run safely: frames are then
  // delivered unmasked (low byte) and a stop position reading space drops the
  // frame instead of re-framing.
  void SetDataBits(int32_t bits);
  // Derives the bit timing from a baud code. A code below 10 has no usable
  // rate; it is ignored and the previous timing stays.
  void SetBaud(int32_t baudCode);
  // Leaves a frame being assembled and forgets the last sampled level; keeps
  // filter histories, the bit counter, a pending start and the framing wait.
  void Reset();
  // ring: the caller's sample history (at least 147 entries, only 0..146
  // read); newest: the index of the sample just written.
  void ProcessSample(const int16_t* ring, int32_t newest);

  // The two halves of ProcessSample, public so that other receivers can be
  // checked against this one stage by stage.
  // Filters one sample through the chain up to the post-detection low-pass
  // and returns the detector output D (positive: more 2295 Hz energy).
  int32_t Detect(const int16_t* ring, int32_t newest);
  // One step of the bit clock with the line level (true: space).
  void Step(bool space);

  // The line level for a detector output. Polarity swaps the tones, not the
  // meaning of no signal: a level near zero (silence, the filters filling)
  // reads as mark either way.
  static bool LevelIsSpace(int32_t detectorOutput, bool polarity) {
    return polarity ? detectorOutput < -kThreshold : detectorOutput > kThreshold;
  }
  bool LevelIsSpace(int32_t detectorOutput) const {
    return LevelIsSpace(detectorOutput, polarity_);
  }
  int32_t PreFilterLength() const { return preLength_; }
  int32_t HighToneLength() const { return highLength_; }
  int32_t LowToneLength() const { return lowLength_; }
  qzspeed::BitTiming Timing() const { return {stepsPerSample_, bitLength_, halfBit_}; }
  bool Polarity() const { return polarity_; }
  const RttyDemodState& State() const { return *this; }

  // For receivers that run the filter chain over whole blocks and the bit
  // clock from event to event, with this engine's results exactly.
  //
  // The rings of the band-pass outputs and of the detector outputs, each with
  // the position its next entry goes to. A block-wise filter reads them
  // before a block and writes them back after it.
  struct FilterRings {
    int16_t* tone;
    int32_t& tonePos;
    int16_t* detector;
    uint32_t& detectorPos;
  };
  FilterRings Rings() { return {toneRing_.data(), tonePos_, detectorRing_.data(), detectorPos_}; }
  // The bit clock's primitives. SteadySamples: how many samples from now on
  // at the steady level `space` (no edge) change nothing but the bit counter:
  // 0 when the next one must be stepped, unbounded (INT64_MAX) while hunting
  // for a start. SkipSteady(n) then takes n of them at once (n no more than
  // SteadySamples allowed). StepSample steps the clock through one sample
  // (its stepsPerSample steps), counting runs collapsed. All three together
  // do exactly what Step does sample by sample.
  int64_t SteadySamples(bool space) const {
    // No edge while hunting holds the counter at 0; no edge while timing a
    // start or in a character, below the bit length, counts up by one.
    if (!NoEdge(space)) return 0;
    if (Hunting()) return INT64_MAX;  // nothing until the level changes
    return (int64_t{bitLength_} - bitCounter_) / stepsPerSample_;
  }
  void SkipSteady(int32_t samples) {
    bitCounter_ = Hunting() ? 0 : bitCounter_ + samples * stepsPerSample_;
  }
  void StepSample(bool space) {
    // Only steps that can change more than the counter (an edge, a sampling
    // point) go through Step itself.
    int32_t steps = stepsPerSample_;
    while (steps > 0) {
      if (NoEdge(space)) {
        if (Hunting()) {
          bitCounter_ = 0;
          return;
        }
        if (bitCounter_ < bitLength_) {
          const int64_t room = int64_t{bitLength_} - bitCounter_;
          if (room >= steps) {
            bitCounter_ += steps;
            return;
          }
          bitCounter_ = bitLength_;
          steps -= static_cast<int32_t>(room);
          continue;
        }
      }
      Step(space);
      --steps;
    }
  }

 private:
  using Level = RttyDemodState::Level;
  static Level Of(bool space) { return Level{space, !space}; }
  // The step at `space` is no edge: the previous level is set and the same.
  bool NoEdge(bool space) const { return previous_.IsSet() && previous_.space == space; }
  bool Hunting() const { return !inCharacter_ && !startPending_; }

  void CompleteFrame();
  // Returns true when the frame was dropped.
  bool Reframe();
  void Deliver(CharCallback callback, unsigned value) const;

  int32_t preLength_;
  std::array<int32_t, 300> preCoeffs_{};
  int32_t highLength_;
  std::array<int32_t, 200> highCoeffs_{};
  int32_t lowLength_;
  std::array<int32_t, 200> lowCoeffs_{};
  CharCallback word_ = nullptr;
  CharCallback byte_ = nullptr;
  void* context_ = nullptr;
};

static_assert(ReceiveDecoder<CRttyDemod>);

#endif
