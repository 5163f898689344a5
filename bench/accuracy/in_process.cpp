/*
 * Turns text into scaled transmitter samples, and samples back into code words and then text.
 * DecodeCodes either slices the signal into fixed frames or streams it through a demodulator built
 * for that call. Demodulator callbacks carry no list of their own, so they reach the caller's
 * vector through the thread-local t_sink, which has to be set before Run starts and is cleared
 * before the vector is returned.
 */
#include "bench/accuracy/in_process.h"

#include <cmath>
#include <memory>

#include "module/coding/baudot.h"
#include "module/rx/engine/demod.h"
#include "module/rx/weak/tone_filter.h"
#include "module/rx/weak/weak_demod.h"
#include "module/speed/speed.h"
#include "module/tx/text_encoder.h"
#include "module/tx/transmitter.h"

namespace {

// Receivers' callbacks are plain functions: each thread collects into its own list.
thread_local std::vector<unsigned>* t_sink = nullptr;
// Run registers this for both non-null callbacks, so their values share one list in call order;
// with no sink set they are dropped.
void Collect(void*, unsigned value) {
  if (t_sink) t_sink->push_back(value);
}

// Nothing is clipped here, so a level above 1 could push a loud sample outside 16 bits.
void Append(std::vector<int16_t>& out, const int16_t* block, int count, double level) {
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<int16_t>(std::lround(block[i] * level)));
  }
}

// Drives either receiver as the receive path does: each sample is written
// into a 147-entry history and handed over with its index.
template <typename Demod>
void Run(Demod& demod, int baudCode, const std::vector<int16_t>& samples) {
  demod.SetCallbacks(Collect, Collect, nullptr);
  demod.Reset();
  demod.SetReverse(false);
  demod.SetPolarity(false);
  demod.SetDataBits(5);
  demod.SetBaud(baudCode);
  constexpr int kRing = 147;
  int16_t ring[kRing] = {};
  int pos = 0;
  for (int16_t s : samples) {
    ring[pos] = s;
    demod.ProcessSample(ring, pos);
    // The index goes from 146 back to 0; slots not yet written in the first pass read as zero.
    if (++pos == kRing) pos = 0;
  }
}

std::vector<unsigned> DecodeIdeal(int baudCode, const std::vector<int16_t>& samples) {
  const qzspeed::FrameLengths lengths = qzspeed::FrameLengthsFor(baudCode);
  const int bit = lengths.bit;
  const int stop = lengths.stop;
  const std::size_t frame = static_cast<std::size_t>(6 * bit + stop);
  ToneMatchedFilter mark, space;
  mark.Configure(2125, bit);
  space.Configure(2295, bit);
  std::vector<bool> isMark(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Both filters must see every sample, in order, to stay in step; a tie counts as space.
    isMark[i] = mark.Push(samples[i]) > space.Push(samples[i]);
  }
  std::vector<unsigned> codes;
  // An incomplete frame at the end yields no code.
  for (std::size_t start = 0; start + frame <= samples.size(); start += frame) {
    unsigned code = 0;
    for (int b = 1; b <= 5; ++b) {
      // Reads the decision at the last sample of data bit b, when a filter one bit long covers
      // just that bit. With bit = 100 the start bit takes samples 0 to 99, so b = 1 reads sample
      // 199 and b = 5 reads sample 599.
      if (isMark[start + static_cast<std::size_t>((b + 1) * bit - 1)]) code |= 1u << (b - 1);
    }
    codes.push_back(code);
  }
  return codes;
}

}  // namespace

std::vector<int16_t> EncodeTransmission(std::u16string_view text, int baudCode, double level,
                                        bool leadingIdle) {
  // One transmitter for all transmissions of a run: its phase runs on from
  // one to the next, as the module's does.
  static Transmitter tx;
  tx.SetReverse(false);
  tx.SetPolarity(false);
  tx.SetDataBits(5);
  tx.SetBaud(baudCode);
  constexpr IdleSignal kLtrsIdle{false, true, 5};
  Shift shift = Shift::Letters;

  std::vector<int16_t> out;
  std::vector<int16_t> block(16000);
  auto idle = [&](int capacity) {
    Append(out, block.data(), GenerateIdle(tx, kLtrsIdle, shift, block.data(), capacity), level);
  };
  idle(8000);
  // The idle is generated even when it is thrown away, so the transmitter goes through the same
  // calls before the text either way.
  if (!leadingIdle) out.clear();
  for (char16_t c : text) {
    Append(out, block.data(), EncodeText(tx, &c, 1, {5, 0, false, shift}, block.data(), 16000),
           level);
  }
  idle(8000);
  idle(8000);
  return out;
}

std::vector<unsigned> DecodeCodes(Decoder decoder, int baudCode,
                                  const std::vector<int16_t>& samples) {
  if (decoder == Decoder::Ideal) return DecodeIdeal(baudCode, samples);
  std::vector<unsigned> codes;
  t_sink = &codes;
  if (decoder == Decoder::Engine) {
    auto demod = std::make_unique<CRttyDemod>();
    Run(*demod, baudCode, samples);
  } else {
    auto demod = std::make_unique<CWeakRttyDemod>();
    demod->SetSquelch(decoder == Decoder::Weak);
    Run(*demod, baudCode, samples);
  }
  t_sink = nullptr;
  return codes;
}

std::u16string CodesToText(const std::vector<unsigned>& codes, bool unshiftOnSpace) {
  Shift shift = Shift::Letters;
  std::u16string text;
  for (unsigned code : codes) {
    char16_t c = 0;
    // A code the conversion returns false for adds no character.
    if (!BaudotToText(code, 0, false, shift, &c)) continue;
    text.push_back(c);
    if (unshiftOnSpace && c == u' ') shift = Shift::Letters;
  }
  return text;
}
