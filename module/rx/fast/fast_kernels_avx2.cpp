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

// The tone filters' fold coefficients interleaved, fold by fold: high even,
// low even, high odd, low odd (one pointer for the fold loop below).
constexpr std::array<int32_t, 4 * tables::kToneFolds> InterleavedToneCoefficients() {
  std::array<int32_t, 4 * tables::kToneFolds> out{};
  for (size_t p = 0; p < static_cast<size_t>(tables::kToneFolds); ++p) {
    out[4 * p] = tables::kHighEven[p];
    out[4 * p + 1] = tables::kLowEven[p];
    out[4 * p + 2] = tables::kHighOdd[p];
    out[4 * p + 3] = tables::kLowOdd[p];
  }
  return out;
}
alignas(64) constexpr auto kToneCoefficients = InterleavedToneCoefficients();

// The folded band-pass's coefficients in the same way: even, odd.
constexpr std::array<int32_t, 2 * tables::kBandPassFolds> InterleavedBandPassCoefficients() {
  std::array<int32_t, 2 * tables::kBandPassFolds> out{};
  for (size_t p = 0; p < static_cast<size_t>(tables::kBandPassFolds); ++p) {
    out[2 * p] = tables::kBandPassEven[p];
    out[2 * p + 1] = tables::kBandPassOdd[p];
  }
  return out;
}
alignas(64) constexpr auto kBandPassCoefficients = InterleavedBandPassCoefficients();

// The low-pass's pairs in the same way: even, odd.
constexpr std::array<int32_t, 2 * tables::kLowPassEven.size()> InterleavedLowPassPairs() {
  std::array<int32_t, 2 * tables::kLowPassEven.size()> out{};
  for (size_t p = 0; p < tables::kLowPassEven.size(); ++p) {
    out[2 * p] = tables::kLowPassEven[p];
    out[2 * p + 1] = tables::kLowPassOdd[p];
  }
  return out;
}
alignas(64) constexpr auto kLowPassPairs = InterleavedLowPassPairs();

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
  // The tone filters' folds (ToneFolds in the shared body) written out: the
  // eight sums, the two carried mirror vectors and six scratch registers
  // fill the sixteen, which the compiler does not manage without keeping a
  // sum in memory. Two folds a pass exchange the carried and the loaded
  // mirror registers, so nothing is copied. `mirror` points at the first
  // fold's mirror pair of the first group.
  static constexpr bool kToneFoldsInAsm = true;
  QZ_KERNEL_TARGET static void ToneFolds(const int16_t* x, const int16_t* mirror, V& s0, V& s1,
                                         V& s2, V& s3, V& s4, V& s5, V& s6, V& s7) {
    constexpr int32_t kFolds = tables::kToneFolds;
    static_assert(kFolds % 2 == 0);
    // One fold: loads the mirrors into ha, hb; ba, bb (the previous fold's)
    // are free once the odd sums are formed.
#define QZ_TONE_FOLD(D, MA, MB, ba, bb, ha, hb) \
  "vmovdqu " D                                  \
  "(%[x],%[i]), %[t0]\n\t"                      \
  "vmovdqu " MA "(%[m]), %[" ha                 \
  "]\n\t"                                       \
  "vmovdqu 32+" D                               \
  "(%[x],%[i]), %[t1]\n\t"                      \
  "vmovdqu " MB "(%[m]), %[" hb                 \
  "]\n\t"                                       \
  "vpaddw %[" ha                                \
  "], %[t0], %[t2]\n\t"                         \
  "vpaddw %[" ba                                \
  "], %[t0], %[t0]\n\t"                         \
  "vpaddw %[" hb                                \
  "], %[t1], %[t3]\n\t"                         \
  "vpaddw %[" bb                                \
  "], %[t1], %[t1]\n\t"                         \
  "vpbroadcastd 0+4*" D "(%[c],%[i],4), %[" ba  \
  "]\n\t"                                       \
  "vpmaddwd %[" ba "], %[t2], %[" bb            \
  "]\n\t"                                       \
  "vpaddd %[" bb                                \
  "], %[s0], %[s0]\n\t"                         \
  "vpmaddwd %[" ba "], %[t3], %[" ba            \
  "]\n\t"                                       \
  "vpaddd %[" ba                                \
  "], %[s4], %[s4]\n\t"                         \
  "vpbroadcastd 4+4*" D "(%[c],%[i],4), %[" ba  \
  "]\n\t"                                       \
  "vpmaddwd %[" ba                              \
  "], %[t2], %[t2]\n\t"                         \
  "vpaddd %[t2], %[s1], %[s1]\n\t"              \
  "vpmaddwd %[" ba                              \
  "], %[t3], %[t3]\n\t"                         \
  "vpaddd %[t3], %[s5], %[s5]\n\t"              \
  "vpbroadcastd 8+4*" D "(%[c],%[i],4), %[" ba  \
  "]\n\t"                                       \
  "vpmaddwd %[" ba "], %[t0], %[" bb            \
  "]\n\t"                                       \
  "vpaddd %[" bb                                \
  "], %[s2], %[s2]\n\t"                         \
  "vpmaddwd %[" ba "], %[t1], %[" ba            \
  "]\n\t"                                       \
  "vpaddd %[" ba                                \
  "], %[s6], %[s6]\n\t"                         \
  "vpbroadcastd 12+4*" D "(%[c],%[i],4), %[" ba \
  "]\n\t"                                       \
  "vpmaddwd %[" ba                              \
  "], %[t0], %[t0]\n\t"                         \
  "vpaddd %[t0], %[s3], %[s3]\n\t"              \
  "vpmaddwd %[" ba                              \
  "], %[t1], %[t1]\n\t"                         \
  "vpaddd %[t1], %[s7], %[s7]\n\t"
    V ba, bb, ha, hb, t0, t1, t2, t3;
    // Byte offsets from the end of the folds, counting up to 0.
    auto i = static_cast<intptr_t>(-4 * kFolds);
    const int16_t* xEnd = x + 2 * kFolds;
    asm volatile(
        "vmovdqu 4(%[m]), %[ba]\n\t"
        "vmovdqu 36(%[m]), %[bb]\n\t"
        "1:\n\t"  //
        QZ_TONE_FOLD("0", "0", "32", "ba", "bb", "ha", "hb")
            QZ_TONE_FOLD("4", "-4", "28", "ha", "hb", "ba", "bb")  //
        "sub $8, %[m]\n\t"
        "add $8, %[i]\n\t"
        "jnz 1b\n\t"
        : [s0] "+x"(s0), [s1] "+x"(s1), [s2] "+x"(s2), [s3] "+x"(s3), [s4] "+x"(s4), [s5] "+x"(s5),
          [s6] "+x"(s6), [s7] "+x"(s7), [ba] "=&x"(ba), [bb] "=&x"(bb), [ha] "=&x"(ha),
          [hb] "=&x"(hb), [t0] "=&x"(t0), [t1] "=&x"(t1), [t2] "=&x"(t2), [t3] "=&x"(t3),
          [i] "+r"(i), [m] "+r"(mirror)
        : [x] "r"(xEnd), [c] "r"(kToneCoefficients.data() + 4 * kFolds)
        : "cc", "memory");
#undef QZ_TONE_FOLD
  }
  // The folded band-pass's folds p < kBandPassFolds (the loop of
  // BandPassFolded) written out like ToneFolds, which saves the register
  // copies the compiler makes. `mirror` as there.
  static constexpr bool kBandPassFoldsInAsm = true;
  QZ_KERNEL_TARGET static void BandPassFolds(const int16_t* x, const int16_t* mirror, V& evenA,
                                             V& evenB, V& oddA, V& oddB) {
    constexpr int32_t kFolds = tables::kBandPassFolds;
    static_assert(kFolds % 2 == 0);
#define QZ_BAND_FOLD(D, MA, MB, ba, bb, ha, hb) \
  "vmovdqu " D                                  \
  "(%[x],%[i]), %[t0]\n\t"                      \
  "vmovdqu " MA "(%[m]), %[" ha                 \
  "]\n\t"                                       \
  "vmovdqu 32+" D                               \
  "(%[x],%[i]), %[t1]\n\t"                      \
  "vmovdqu " MB "(%[m]), %[" hb                 \
  "]\n\t"                                       \
  "vpbroadcastd 2*" D                           \
  "(%[c],%[i],2), %[t2]\n\t"                    \
  "vpaddw %[" ha                                \
  "], %[t0], %[t3]\n\t"                         \
  "vpmaddwd %[t2], %[t3], %[t3]\n\t"            \
  "vpaddd %[t3], %[ea], %[ea]\n\t"              \
  "vpaddw %[" hb                                \
  "], %[t1], %[t3]\n\t"                         \
  "vpmaddwd %[t2], %[t3], %[t3]\n\t"            \
  "vpaddd %[t3], %[eb], %[eb]\n\t"              \
  "vpbroadcastd 4+2*" D                         \
  "(%[c],%[i],2), %[t2]\n\t"                    \
  "vpaddw %[" ba                                \
  "], %[t0], %[t0]\n\t"                         \
  "vpmaddwd %[t2], %[t0], %[t0]\n\t"            \
  "vpaddd %[t0], %[oa], %[oa]\n\t"              \
  "vpaddw %[" bb                                \
  "], %[t1], %[t1]\n\t"                         \
  "vpmaddwd %[t2], %[t1], %[t1]\n\t"            \
  "vpaddd %[t1], %[ob], %[ob]\n\t"
    V ba, bb, ha, hb, t0, t1, t2, t3;
    auto i = static_cast<intptr_t>(-4 * kFolds);
    const int16_t* xEnd = x + 2 * kFolds;
    asm volatile(
        "vmovdqu 4(%[m]), %[ba]\n\t"
        "vmovdqu 36(%[m]), %[bb]\n\t"
        "1:\n\t"  //
        QZ_BAND_FOLD("0", "0", "32", "ba", "bb", "ha", "hb")
            QZ_BAND_FOLD("4", "-4", "28", "ha", "hb", "ba", "bb")  //
        "sub $8, %[m]\n\t"
        "add $8, %[i]\n\t"
        "jnz 1b\n\t"
        : [ea] "+x"(evenA), [eb] "+x"(evenB), [oa] "+x"(oddA), [ob] "+x"(oddB), [ba] "=&x"(ba),
          [bb] "=&x"(bb), [ha] "=&x"(ha), [hb] "=&x"(hb), [t0] "=&x"(t0), [t1] "=&x"(t1),
          [t2] "=&x"(t2), [t3] "=&x"(t3), [i] "+r"(i), [m] "+r"(mirror)
        : [x] "r"(xEnd), [c] "r"(kBandPassCoefficients.data() + 2 * kFolds)
        : "cc", "memory");
#undef QZ_BAND_FOLD
  }
  // The low-pass's sums for two groups (the loop of LowPassLevelsT) written
  // out: the compiler unrolls that loop and keeps most products in memory.
  static constexpr bool kLowPassInAsm = true;
  QZ_KERNEL_TARGET static void LowPassPairs(const int16_t* x, V& evenA, V& oddA, V& evenB,
                                            V& oddB) {
    constexpr auto kPairs = static_cast<intptr_t>(tables::kLowPassEven.size());
    V ce, co, t0, t1;
    auto i = -4 * kPairs;
    asm volatile(
        "1:\n\t"
        "vpbroadcastd (%[c],%[i],2), %[ce]\n\t"
        "vpbroadcastd 4(%[c],%[i],2), %[co]\n\t"
        "vmovdqu (%[x],%[i]), %[t0]\n\t"
        "vpmaddwd %[ce], %[t0], %[t1]\n\t"
        "vpaddd %[t1], %[ea], %[ea]\n\t"
        "vpmaddwd %[co], %[t0], %[t0]\n\t"
        "vpaddd %[t0], %[oa], %[oa]\n\t"
        "vmovdqu 32(%[x],%[i]), %[t0]\n\t"
        "vpmaddwd %[ce], %[t0], %[t1]\n\t"
        "vpaddd %[t1], %[eb], %[eb]\n\t"
        "vpmaddwd %[co], %[t0], %[t0]\n\t"
        "vpaddd %[t0], %[ob], %[ob]\n\t"
        "add $4, %[i]\n\t"
        "jnz 1b\n\t"
        : [ea] "+x"(evenA), [oa] "+x"(oddA), [eb] "+x"(evenB), [ob] "+x"(oddB), [ce] "=&x"(ce),
          [co] "=&x"(co), [t0] "=&x"(t0), [t1] "=&x"(t1), [i] "+r"(i)
        : [x] "r"(x + 2 * kPairs), [c] "r"(kLowPassPairs.data() + 2 * kPairs)
        : "cc", "memory");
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
