// The filter stages with 512-bit registers: AVX-512BW (and BMI2 for the level bits).
// Only these functions use those instructions (a function attribute, not a
// compiler flag); they run only after HasAvx512().
#if defined(__x86_64__)

#define QZ_KERNEL_TARGET __attribute__((target("avx512f,avx512bw,bmi2")))
#define QZ_KERNEL_VNNI 0
#include "module/rx/fast/fast_kernels_avx512.inc"

namespace rxfast {

const FastKernels& Avx512Kernels() {
  static constexpr FastKernels kKernels{"avx512", &BandPassLimit, &ToneEnergy, &LowPassLevels};
  return kKernels;
}

}  // namespace rxfast

#endif
