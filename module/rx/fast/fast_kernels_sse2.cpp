// The filter stages with 128-bit SSE2 registers, which every x86-64
// processor has: 8 outputs per even/odd register pair.
#if defined(__x86_64__)
#include <emmintrin.h>

#include "module/rx/engine/demod.h"
#include "module/rx/fast/fast_kernel_tables.h"
#include "module/rx/fast/fast_kernels.h"

namespace rxfast {
namespace {

#define QZ_KERNEL_TARGET

// The register operations that the shared kernel templates take as their type argument. It holds
// no state; 32-bit results travel as an even and an odd register of four lanes each.
struct Sse2 {
  using V = __m128i;
  static constexpr int32_t kOut = 8;
  static constexpr bool kFoldBandPass = true;

  static V Zero() { return _mm_setzero_si128(); }
  // Unaligned access, because an int16_t pointer need not fall on a 16-byte boundary.
  static V Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(int16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V Broadcast(int32_t v) { return _mm_set1_epi32(v); }
  static V Set32(int32_t v) { return _mm_set1_epi32(v); }
  static V Set16(int16_t v) { return _mm_set1_epi16(v); }
  // Multiplies signed 16-bit pairs and adds the two products in each 32-bit lane, so a coefficient
  // word made by PackPair weighs two adjacent samples at once.
  static V Madd(V a, V b) { return _mm_madd_epi16(a, b); }
  static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
  static V MaddAdd(V sum, V x, V c) { return Add32(Madd(x, c), sum); }
  static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
  // Wraps on overflow, so operands must leave headroom: two tone entries of at most 512 sum to at
  // most 1024.
  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
  static V Max16(V a, V b) { return _mm_max_epi16(a, b); }
  template <int N>
  static V Srai32(V a) {
    return _mm_srai_epi32(a, N);
  }
  template <int N>
  static V Srai16(V a) {
    return _mm_srai_epi16(a, N);
  }
  // Clears the upper half of each lane without sign extension. A low half of -1 reads as 65535 in
  // 32 bits, but Madd still takes it as -1.
  static V LowHalves(V a) { return _mm_and_si128(a, _mm_set1_epi32(0xFFFF)); }
  // Exchanges the two 16-bit halves of every 32-bit lane.
  static V SwapHalves(V a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xB1), 0xB1); }
  // Even lanes (outputs 0, 2, 4, 6) and odd lanes (1, 3, 5, 7) in order.
  static V Pack(V even, V odd) {
    // Interleaving restores output order before narrowing. The narrowing saturates: 40000 becomes
    // 32767, where a cast to int16_t would wrap to -25536.
    return _mm_packs_epi32(_mm_unpacklo_epi32(even, odd), _mm_unpackhi_epi32(even, odd));
  }
  static uint64_t GreaterBits(V even, V odd, V t) {
    const V e = _mm_cmpgt_epi32(even, t);
    const V o = _mm_cmpgt_epi32(odd, t);
    const auto lo =
        static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_unpacklo_epi32(e, o))));
    const auto hi =
        static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_unpackhi_epi32(e, o))));
    // Bit k belongs to output k, and equality with `t` gives 0. If only outputs 1 and 4 exceed it,
    // lo is 2 and hi is 1, so the result is 0x12.
    return lo | hi << 4;
  }
};

#include "module/rx/fast/fast_kernels_x86.inc"

// Plain functions around the template instances give the kernel table ordinary function addresses
// with the same signatures as the scalar stages.
void BandPassLimit(const int16_t* in, int32_t n, int16_t* tone) {
  BandPassLimitT<Sse2>(in, n, tone);
}
void ToneEnergy(const int16_t* tone, int32_t n, int16_t* det) {
  ToneEnergyT<Sse2>(tone, n, det);
}
void LowPassLevels(const int16_t* det, int32_t n, bool polarity, uint64_t* spaceBits) {
  LowPassLevelsT<Sse2>(det, n, polarity, spaceBits);
}

#undef QZ_KERNEL_TARGET

}  // namespace

const FastKernels& Sse2Kernels() {
  static constexpr FastKernels kKernels{"sse2", &BandPassLimit, &ToneEnergy, &LowPassLevels};
  return kKernels;
}

}  // namespace rxfast

#endif
