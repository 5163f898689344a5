// The transmitter's samples: trunc(32767 sin(2 pi phase)) for phases in
// [0, 1) (cycles), computed in double precision from the phase itself,
// without a table.
//
// The sine is a polynomial on the phase's octant, within an ulp or two of
// the library sine, so a sample can differ from the library's result by one
// unit only where 32767 sin lies that close to a whole number: a rare
// sample. Processors with AVX2 and FMA take several phases at a time.
#ifndef QZ_TX_SINE_BLOCK_H
#define QZ_TX_SINE_BLOCK_H

#include <cstdint>

// Samples for a list of phases: the transmitter's tones are held to these.
void SineSamples(const double* phases, int count, int16_t* out);

// sin(2 pi phase) the portable way, the definition the vector code follows.
double SineCycles(double phase);

// A phase as a whole number of 2^-52 cycles, in [0, 2^52). Every phase in
// [0, 1) that is a multiple of 2^-52 is a double, and the transmitter's
// phases all are (see ToneSamples).
constexpr int kPhaseBits = 52;
constexpr uint64_t kPhaseMask = (uint64_t{1} << kPhaseBits) - 1;
constexpr double kPhaseUnit = 1.0 / static_cast<double>(uint64_t{1} << kPhaseBits);

// Samples of one tone: sample k is taken at phase (phase + k * step) mod 2^52,
// for k in [0, count); returns the phase after the run, the one sample count
// would have. With both in [0, 2^52) this is exactly the sample-by-sample
// double accumulation "add the step, subtract 1.0 once the sum reaches 1.0":
// each sum stays below 2 on the 2^-52 grid, so the double never rounds.
uint64_t ToneSamples(uint64_t phase, uint64_t step, int count, int16_t* out);

// 32767 sin(2 pi phase) for the phases of ToneSamples, as doubles: the
// values whose truncations toward zero are the samples ToneSamples writes.
void ToneValues(uint64_t phase, uint64_t step, int count, double* out);

#endif
