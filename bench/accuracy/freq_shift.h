// Moves a whole real signal in frequency, as a receiver tuned off by a few
// hertz would see it.
#ifndef QZ_BENCH_ACCURACY_FREQ_SHIFT_H
#define QZ_BENCH_ACCURACY_FREQ_SHIFT_H

#include <cstdint>
#include <vector>

// Every component at f Hz moves to f + offsetHz (8000 samples per second),
// without an image: the signal is made analytic with a Hilbert transformer and
// mixed with a complex tone, and the real part is kept. Timing is kept (the
// transformer's delay is compensated) and so is power, for components between
// about 150 Hz and 3850 Hz. Rounded and clipped to 16 bits.
std::vector<int16_t> ShiftFrequency(const std::vector<int16_t>& samples, double offsetHz);

// The same with an offset that changes steadily: `startHz` at the first
// sample, moving by `hzPerSecond`.
std::vector<int16_t> SweepFrequency(const std::vector<int16_t>& samples, double startHz,
                                    double hzPerSecond);

#endif
