// The filter stages with 512-bit registers: AVX-512BW and AVX-512 VNNI, which multiplies and adds
// in one instruction. Only these functions use those instructions (a function attribute, not a
// compiler flag); they run only after HasAvx512Vnni().
#if defined(__x86_64__)

#define QZ_KERNEL_TARGET __attribute__((target("avx512f,avx512bw,avx512vnni,bmi2")))
#define QZ_KERNEL_VNNI 1
#include "module/rx/fast/fast_kernels_avx512.inc"

namespace rxfast {

const FastKernels& Avx512VnniKernels() {
  static constexpr FastKernels kKernels{"avx512vnni", &BandPassLimit, &ToneEnergy, &LowPassLevels};
  return kKernels;
}

}  // namespace rxfast

#endif
