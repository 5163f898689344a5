// The transmitter's samples for a run of phases: trunc(32767 sin(2 pi phase))
// for each phase in [0, 1) (cycles), computed in double precision from the
// phase itself, without a table.
//
// The sine is a polynomial on the phase's octant, within an ulp or two of
// the library sine, so a sample can differ from the library's result by one
// unit only where 32767 sin lies that close to a whole number: a rare
// sample. Processors with AVX2 and FMA run four phases at a time.
#ifndef QZ_TX_SINE_BLOCK_H
#define QZ_TX_SINE_BLOCK_H

#include <cstdint>

void SineSamples(const double* phases, int count, int16_t* out);

// sin(2 pi phase) the portable way, the definition the vector code follows.
double SineCycles(double phase);

#endif
