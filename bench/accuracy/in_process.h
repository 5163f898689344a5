// The module's transmitter, receive engine and code conversion, linked into
// the harness and called directly, plus the weak-signal decoder.
#ifndef QZ_BENCH_ACCURACY_IN_PROCESS_H
#define QZ_BENCH_ACCURACY_IN_PROCESS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Engine: the module's fixed-point CRttyDemod. Weak: CWeakRttyDemod.
// Ideal: a reference that is told the frame timing (frames back to back from
// the first sample, as EncodeTransmission sends them) and decides each bit by
// the larger of the two bit-matched tone envelopes: the non-coherent detector
// with perfect timing, which no real receiver beats.
// WeakUnsquelched: the weak-signal decoder with its squelch off.
enum class Decoder { Engine, Weak, WeakUnsquelched, Ideal };

// Everything here uses five-bit framing, polarity off (mark 2125 Hz, space
// 2295 Hz), bits least significant first and the USA/ITA2 code table.

// The whole transmission of `text` as the bench's encode job sends it: idle
// LTRS frames, the text one character at a time, idle frames again. The
// samples are scaled by `level` (1 = the transmitter's full scale) so that
// noise added later has room below clipping. Uses the module-wide transmitter
// state: call from one thread only. Without `leadingIdle` the text starts at
// the first sample.
std::vector<int16_t> EncodeTransmission(std::u16string_view text, int baudCode, double level,
                                        bool leadingIdle = true);

// Code words a decoder delivers for the samples. Thread-safe: each call runs
// its own decoder instance.
std::vector<unsigned> DecodeCodes(Decoder decoder, int baudCode,
                                  const std::vector<int16_t>& samples);

// Five-bit codes to text from letters shift with the module's conversion.
// With `unshiftOnSpace` a space also returns to letters, so that a corrupted
// shift code garbles one word instead of everything up to the next shift
// code. Thread-safe (the conversion's shift state is module-wide, so calls
// are serialised).
std::u16string CodesToText(const std::vector<unsigned>& codes, bool unshiftOnSpace);

#endif
