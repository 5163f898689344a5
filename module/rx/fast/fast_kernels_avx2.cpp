// The filter stages with 256-bit AVX2 registers: 16 outputs per even/odd
// register pair. Only these functions use AVX2 (a function attribute, not a
// compiler flag, so nothing else in the program is built for it); they run
// only after HasAvx2().
#if defined(__x86_64__)
#include <immintrin.h>

#include "module/rx/engine/demod.h"
#include "module/rx/fast/fast_kernel_tables.h"
#include "module/rx/fast/fast_kernels.h"

namespace rxfast {
namespace {

#define QZ_KERNEL_TARGET __attribute__((target("avx2")))

struct Avx2 {
  using V = __m256i;
  static constexpr int32_t kOut = 16;
  static constexpr bool kFoldBandPass = true;

  QZ_KERNEL_TARGET static V Zero() { return _mm256_setzero_si256(); }
  QZ_KERNEL_TARGET static V Load(const int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  QZ_KERNEL_TARGET static void Store(int16_t* p, V v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  QZ_KERNEL_TARGET static V Broadcast(int32_t v) { return _mm256_set1_epi32(v); }
  QZ_KERNEL_TARGET static V Set32(int32_t v) { return _mm256_set1_epi32(v); }
  QZ_KERNEL_TARGET static V Set16(int16_t v) { return _mm256_set1_epi16(v); }
  QZ_KERNEL_TARGET static V Madd(V a, V b) { return _mm256_madd_epi16(a, b); }
  QZ_KERNEL_TARGET static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
  QZ_KERNEL_TARGET static V MaddAdd(V sum, V x, V c) { return Add32(Madd(x, c), sum); }
  QZ_KERNEL_TARGET static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
  QZ_KERNEL_TARGET static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  QZ_KERNEL_TARGET static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
  QZ_KERNEL_TARGET static V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
  template <int N>
  QZ_KERNEL_TARGET static V Srai32(V a) {
    return _mm256_srai_epi32(a, N);
  }
  template <int N>
  QZ_KERNEL_TARGET static V Srai16(V a) {
    return _mm256_srai_epi16(a, N);
  }
  QZ_KERNEL_TARGET static V LowHalves(V a) {
    return _mm256_and_si256(a, _mm256_set1_epi32(0xFFFF));
  }
  // Exchanges the two 16-bit halves of every 32-bit lane.
  QZ_KERNEL_TARGET static V SwapHalves(V a) {
    const V order = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13,  //
                                     2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
    return _mm256_shuffle_epi8(a, order);
  }
  // Even lanes (outputs 0, 2, .., 14) and odd lanes (1, 3, .., 15) into 16
  // ordered 16-bit values. The unpacks give outputs 0-3 | 8-11 and 4-7 |
  // 12-15 per 128-bit half, which the in-half pack puts in order.
  QZ_KERNEL_TARGET static V Pack(V even, V odd) {
    return _mm256_packs_epi32(_mm256_unpacklo_epi32(even, odd), _mm256_unpackhi_epi32(even, odd));
  }
  // One bit per output, in order: even > t, odd > t.
  QZ_KERNEL_TARGET static uint64_t GreaterBits(V even, V odd, V t) {
    const V e = _mm256_cmpgt_epi32(even, t);
    const V o = _mm256_cmpgt_epi32(odd, t);
    const auto lo =
        static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_unpacklo_epi32(e, o))));
    const auto hi =
        static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_unpackhi_epi32(e, o))));
    return (lo & 0xFu) | (hi & 0xFu) << 4 | (lo >> 4) << 8 | (hi >> 4) << 12;
  }
};

#include "module/rx/fast/fast_kernels_x86.inc"

void BandPassLimit(const int16_t* in, int32_t n, int16_t* tone) {
  BandPassLimitT<Avx2>(in, n, tone);
}
void ToneEnergy(const int16_t* tone, int32_t n, int16_t* det) {
  ToneEnergyT<Avx2>(tone, n, det);
}
void LowPassLevels(const int16_t* det, int32_t n, bool polarity, uint64_t* spaceBits) {
  LowPassLevelsT<Avx2>(det, n, polarity, spaceBits);
}

#undef QZ_KERNEL_TARGET

}  // namespace

const FastKernels& Avx2Kernels() {
  static constexpr FastKernels kKernels{"avx2", &BandPassLimit, &ToneEnergy, &LowPassLevels};
  return kKernels;
}

}  // namespace rxfast

#endif
