// The filter stages with 512-bit registers: AVX-512BW and AVX-512 VNNI, which multiplies and adds
// in one instruction. Only these functions use those instructions (a function attribute, not a
// compiler flag); they run only after HasAvx512Vnni().
#if defined(__x86_64__)
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start some results from a deliberately
// undefined register, which its flow analysis reports as uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "module/rx/engine/demod.h"
#include "module/rx/fast/fast_kernel_tables.h"
#include "module/rx/fast/fast_kernels.h"

namespace rxfast {
namespace {

#define QZ_KERNEL_TARGET __attribute__((target("avx512f,avx512bw,avx512vnni,bmi2")))
#define QZ_VREG "+v"
#define QZ_KERNEL_VNNI 1

#include "module/rx/fast/fast_kernels_avx512.inc"
#include "module/rx/fast/fast_kernels_x86.inc"

void BandPassLimit(const int16_t* in, int32_t n, int16_t* tone) {
  BandPassLimitT<Avx512>(in, n, tone);
}
void ToneEnergy(const int16_t* tone, int32_t n, int16_t* det) {
  ToneEnergyT<Avx512>(tone, n, det);
}
void LowPassLevels(const int16_t* det, int32_t n, bool polarity, uint64_t* spaceBits) {
  LowPassLevelsT<Avx512>(det, n, polarity, spaceBits);
}

#undef QZ_VREG
#undef QZ_KERNEL_VNNI
#undef QZ_KERNEL_TARGET

}  // namespace

const FastKernels& Avx512VnniKernels() {
  static constexpr FastKernels kKernels{"avx512vnni", &BandPassLimit, &ToneEnergy, &LowPassLevels};
  return kKernels;
}

}  // namespace rxfast

#endif
