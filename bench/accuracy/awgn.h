// Seeded white Gaussian noise and the channel that adds it at a given SNR.
#ifndef QZ_BENCH_ACCURACY_AWGN_H
#define QZ_BENCH_ACCURACY_AWGN_H

#include <cstdint>
#include <vector>

// Standard normal numbers from a 64-bit seed; the same seed gives the same
// sequence on every platform and standard library.
class GaussianSource {
 public:
  explicit GaussianSource(uint64_t seed) : state_(seed) {}
  double Next();

 private:
  uint64_t NextBits();
  uint64_t state_;
  double spare_ = 0.0;
  bool hasSpare_ = false;
};

// Mean power (mean square) of a block of samples.
double MeanPower(const std::vector<int16_t>& samples);

// SNR in a 3 kHz bandwidth at 8000 samples per second: the noise power counted
// is the total noise power times 3000 / 4000.
double NoiseSigmaFor(double signalPower, double snrDb);

// clean + noise, rounded and clipped to 16 bits. The noise power is set from
// the clean signal's mean power for `snrDb` in 3 kHz.
std::vector<int16_t> AddNoise(const std::vector<int16_t>& clean, double snrDb, uint64_t seed);

#endif
