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

// A filter's even and odd pairs in the same way: even, odd.
template <size_t N>
constexpr std::array<int32_t, 2 * N> InterleavedPairs(const std::array<int32_t, N>& even,
                                                      const std::array<int32_t, N>& odd) {
  std::array<int32_t, 2 * N> out{};
  for (size_t p = 0; p < N; ++p) {
    out[2 * p] = even[p];
    out[2 * p + 1] = odd[p];
  }
  return out;
}
// The folded band-pass reads the first kBandPassFolds of them.
alignas(64) constexpr auto kBandPassPairs = InterleavedPairs(tables::kBandPassEven,
                                                             tables::kBandPassOdd);
alignas(64) constexpr auto kLowPassPairs = InterleavedPairs(tables::kLowPassEven,
                                                            tables::kLowPassOdd);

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
  // The folded band-pass with each of the eight 32-bit lanes filtering its
  // own eighth of the outputs ("segments"), so that every load is aligned
  // and each coefficient broadcast serves four registers of outputs. The
  // inputs are transposed once per call: P[k] holds, in lane s, segment s's
  // input pair (x[2k], x[2k + 1]) and Q[k] its swapped pair (x[2k + 2],
  // x[2k + 1]), the mirrors in order. The pairs of output 2m, 2m + 1 are
  // those of BandPassFolded: even outputs fold P[m + p] with Q[m + 72 - p],
  // odd ones with Q[m + 73 - p]. Exact under the same condition. Reads
  // in[0 .. RoundUp(n, 128) + 152), writes tone[0 .. RoundUp(n, 128)).
  static constexpr bool kBandPassInLanes = true;
  static constexpr int32_t kLanes = 8;
  // Outputs of a segment at most (the kernel chunk, 1024, in eight).
  static constexpr int32_t kMaxSegment = kKernelGroup;
  // Pairs of a segment the folds read: outputs / 2 + 74, rounded up to 4.
  static constexpr int32_t kLanePairs = kMaxSegment / 2 + 76;

  // The 4 x 4 transpose of 32-bit entries within each 128-bit half.
  QZ_KERNEL_TARGET static void Transpose4(V& a, V& b, V& c, V& d) {
    const V t0 = _mm256_unpacklo_epi32(a, b);
    const V t1 = _mm256_unpackhi_epi32(a, b);
    const V t2 = _mm256_unpacklo_epi32(c, d);
    const V t3 = _mm256_unpackhi_epi32(c, d);
    a = _mm256_unpacklo_epi64(t0, t2);
    b = _mm256_unpackhi_epi64(t0, t2);
    c = _mm256_unpacklo_epi64(t1, t3);
    d = _mm256_unpackhi_epi64(t1, t3);
  }
  // Segment s's four pairs from x + s * length in the low half, segment
  // s + 4's in the high one.
  QZ_KERNEL_TARGET static V LoadSegments(const int16_t* x, int32_t length) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(x + 4 * length),
                               reinterpret_cast<const __m128i*>(x));
  }
  // P (see above) of `pairs` pairs per segment of `length` inputs.
  QZ_KERNEL_TARGET static void TransposePairs(const int16_t* x, int32_t length, int32_t pairs,
                                              V* lanesP) {
    for (int32_t k = 0; k < pairs; k += 4) {
      const int16_t* at = x + 2 * k;
      V a = LoadSegments(at, length);
      V b = LoadSegments(at + length, length);
      V c = LoadSegments(at + 2 * length, length);
      V d = LoadSegments(at + 3 * length, length);
      Transpose4(a, b, c, d);
      _mm256_storeu_si256(lanesP + k, a);
      _mm256_storeu_si256(lanesP + k + 1, b);
      _mm256_storeu_si256(lanesP + k + 2, c);
      _mm256_storeu_si256(lanesP + k + 3, d);
    }
  }
  // Q (see above) from P, for k + 1 < pairs.
  QZ_KERNEL_TARGET static void SwappedPairs(const V* lanesP, int32_t pairs, V* lanesQ) {
    for (int32_t k = 0; k + 1 < pairs; ++k) {
      const V here = _mm256_loadu_si256(lanesP + k);
      const V next = _mm256_loadu_si256(lanesP + k + 1);
      _mm256_storeu_si256(lanesQ + k, _mm256_blend_epi16(next, here, 0xAA));
    }
  }
  // The limited outputs 2m, 2m + 1 of each lane from its sums.
  QZ_KERNEL_TARGET static V LimitedPairs(V even, V odd) {
    const V pairs = _mm256_blend_epi16(_mm256_srli_epi32(even, 16), odd, 0xAA);
    return _mm256_srai_epi16(_mm256_min_epi16(_mm256_max_epi16(pairs, Set16(-1024)), Set16(1024)),
                             1);
  }
  // Segment s's four output pairs in the low half, segment s + 4's in the
  // high one (as LoadSegments reads them).
  QZ_KERNEL_TARGET static void StoreSegments(int16_t* out, int32_t length, V v) {
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(out + 4 * length),
                         reinterpret_cast<__m128i*>(out), v);
  }
  // The limited outputs of the pairs m .. m + 3 of every segment from
  // their sums, `out` at pair m of segment 0.
  QZ_KERNEL_TARGET static void StoreLanes(int16_t* out, int32_t length, V e0, V o0, V e1, V o1,
                                          V e2, V o2, V e3, V o3) {
    V y0 = LimitedPairs(e0, o0);
    V y1 = LimitedPairs(e1, o1);
    V y2 = LimitedPairs(e2, o2);
    V y3 = LimitedPairs(e3, o3);
    Transpose4(y0, y1, y2, y3);
    StoreSegments(out, length, y0);
    StoreSegments(out + length, length, y1);
    StoreSegments(out + 2 * length, length, y2);
    StoreSegments(out + 3 * length, length, y3);
  }
  // Lane sums of the output pairs m .. m + 3 before the folds p < 36: the
  // centre taps and the odd outputs' fold 36.
  QZ_KERNEL_TARGET static void LaneCentres(const V* lanesP, const V* lanesQ, int32_t m, V& e0,
                                           V& o0, V& e1, V& o1, V& e2, V& o2, V& e3, V& o3) {
    constexpr int32_t kFolds = tables::kBandPassFolds;
    const V centreEven = Broadcast(tables::kBandPassEvenCentre);
    const V afterEven = Broadcast(tables::kBandPassEvenAfter);
    const V centreOdd = Broadcast(tables::kBandPassOddCentre);
    const V lastOdd = Broadcast(tables::kBandPassOdd[kFolds]);
    V* even[4] = {&e0, &e1, &e2, &e3};
    V* odd[4] = {&o0, &o1, &o2, &o3};
    for (int32_t r = 0; r < 4; ++r) {
      const V centre = _mm256_loadu_si256(lanesP + m + r + kFolds);
      const V after = _mm256_loadu_si256(lanesP + m + r + kFolds + 1);
      const V mirror = _mm256_loadu_si256(lanesQ + m + r + kFolds + 1);
      *even[r] = Add32(Madd(centre, centreEven), Madd(after, afterEven));
      *odd[r] = Add32(Madd(after, centreOdd), Madd(Add16(centre, mirror), lastOdd));
    }
  }
  QZ_KERNEL_TARGET static void BandPassFoldedLanes(const int16_t* in, int32_t n, int16_t* tone) {
    constexpr int32_t kFolds = tables::kBandPassFolds;
    static_assert(kFolds == 36 && kBandPassHistory == 146);
    alignas(32) V lanesP[kLanePairs];
    alignas(32) V lanesQ[kLanePairs];
    for (int32_t c0 = 0; c0 < n; c0 += kLanes * kMaxSegment) {
      // Segments of a multiple of 16 outputs: 4 pairs a pass, 4 a store.
      const int32_t rest = std::min(n - c0, kLanes * kMaxSegment);
      const int32_t length = (rest + 16 * kLanes - 1) / (16 * kLanes) * 16;
      const int32_t pairs = length / 2 + 76;
      TransposePairs(in + c0, length, pairs, lanesP);
      SwappedPairs(lanesP, pairs, lanesQ);
      for (int32_t m = 0; m < length / 2; m += 4) {
        V e0, o0, e1, o1, e2, o2, e3, o3;
        LaneCentres(lanesP, lanesQ, m, e0, o0, e1, o1, e2, o2, e3, o3);
        V ce, co, qb, qn, t0, t1;
        // Byte offsets of the coefficients from the end of the folds.
        auto i = static_cast<intptr_t>(-8 * kFolds);
        const V* q = lanesQ + m + 2 * kFolds;
        // Per fold p: P[m + r + p] in t0, Q[m + r + 72 - p] and Q[m + r +
        // 73 - p] alternate in qb and qn.
#define QZ_LANE_FOLD(P, QN, here, next, e, o) \
  "vmovdqu " P                                \
  "(%[p],%[i],4), %[t0]\n\t"                  \
  "vmovdqu " QN "(%[q]), %[" next             \
  "]\n\t"                                     \
  "vpaddw %[" here                            \
  "], %[t0], %[t1]\n\t"                       \
  "vpmaddwd %[ce], %[t1], %[t1]\n\t"          \
  "vpaddd %[t1], %[" e "], %[" e              \
  "]\n\t"                                     \
  "vpaddw %[" next                            \
  "], %[t0], %[t0]\n\t"                       \
  "vpmaddwd %[co], %[t0], %[t0]\n\t"          \
  "vpaddd %[t0], %[" o "], %[" o "]\n\t"
        asm volatile(
            "1:\n\t"
            "vpbroadcastd (%[c],%[i]), %[ce]\n\t"
            "vpbroadcastd 4(%[c],%[i]), %[co]\n\t"
            "vmovdqu (%[q]), %[qb]\n\t"  //
            QZ_LANE_FOLD("0", "32", "qb", "qn", "e0", "o0") QZ_LANE_FOLD(
                "32", "64", "qn", "qb", "e1", "o1") QZ_LANE_FOLD("64", "96", "qb", "qn", "e2", "o2")
                QZ_LANE_FOLD("96", "128", "qn", "qb", "e3", "o3")  //
            "sub $32, %[q]\n\t"
            "add $8, %[i]\n\t"
            "jnz 1b\n\t"
            : [e0] "+x"(e0), [o0] "+x"(o0), [e1] "+x"(e1), [o1] "+x"(o1), [e2] "+x"(e2),
              [o2] "+x"(o2), [e3] "+x"(e3), [o3] "+x"(o3), [ce] "=&x"(ce), [co] "=&x"(co),
              [qb] "=&x"(qb), [qn] "=&x"(qn), [t0] "=&x"(t0), [t1] "=&x"(t1), [i] "+r"(i),
              [q] "+r"(q)
            : [p] "r"(lanesP + m + kFolds), [c] "r"(kBandPassPairs.data() + 2 * kFolds)
            : "cc", "memory");
#undef QZ_LANE_FOLD
        StoreLanes(tone + c0 + 2 * m, length, e0, o0, e1, o1, e2, o2, e3, o3);
      }
    }
  }
  // One register of input pairs at ADDR: its products with the broadcast
  // pair ce are added to e, with co to o. For the loops below.
#define QZ_PAIR_STEP(ADDR, e, o)     \
  "vmovdqu " ADDR                    \
  ", %[t0]\n\t"                      \
  "vpmaddwd %[ce], %[t0], %[t1]\n\t" \
  "vpaddd %[t1], %[" e "], %[" e     \
  "]\n\t"                            \
  "vpmaddwd %[co], %[t0], %[t0]\n\t" \
  "vpaddd %[t0], %[" o "], %[" o "]\n\t"
  // The band-pass with all its taps in the same lanes: output 2m weighs
  // P[m + p] with the even pairs, output 2m + 1 with the odd ones. Reads and
  // writes as BandPassFoldedLanes.
  QZ_KERNEL_TARGET static void BandPassAllTapsLanes(const int16_t* in, int32_t n, int16_t* tone) {
    constexpr auto kPairs = static_cast<int32_t>(tables::kBandPassEven.size());
    static_assert(kPairs == 74 && kPairs + 2 <= kLanePairs - kMaxSegment / 2);
    alignas(32) V lanesP[kLanePairs];
    for (int32_t c0 = 0; c0 < n; c0 += kLanes * kMaxSegment) {
      const int32_t rest = std::min(n - c0, kLanes * kMaxSegment);
      const int32_t length = (rest + 16 * kLanes - 1) / (16 * kLanes) * 16;
      TransposePairs(in + c0, length, length / 2 + 76, lanesP);
      for (int32_t m = 0; m < length / 2; m += 4) {
        V e0 = Zero(), o0 = e0, e1 = e0, o1 = e0, e2 = e0, o2 = e0, e3 = e0, o3 = e0;
        V ce, co, t0, t1;
        auto i = static_cast<intptr_t>(-8 * kPairs);
        asm volatile(
            "1:\n\t"
            "vpbroadcastd (%[c],%[i]), %[ce]\n\t"
            "vpbroadcastd 4(%[c],%[i]), %[co]\n\t"  //
            QZ_PAIR_STEP("0(%[p],%[i],4)", "e0", "o0") QZ_PAIR_STEP("32(%[p],%[i],4)", "e1", "o1")
                QZ_PAIR_STEP("64(%[p],%[i],4)", "e2", "o2")
                    QZ_PAIR_STEP("96(%[p],%[i],4)", "e3", "o3")  //
            "add $8, %[i]\n\t"
            "jnz 1b\n\t"
            : [e0] "+x"(e0), [o0] "+x"(o0), [e1] "+x"(e1), [o1] "+x"(o1), [e2] "+x"(e2),
              [o2] "+x"(o2), [e3] "+x"(e3), [o3] "+x"(o3), [ce] "=&x"(ce), [co] "=&x"(co),
              [t0] "=&x"(t0), [t1] "=&x"(t1), [i] "+r"(i)
            : [p] "r"(lanesP + m + kPairs), [c] "r"(kBandPassPairs.data() + 2 * kPairs)
            : "cc", "memory");
        StoreLanes(tone + c0 + 2 * m, length, e0, o0, e1, o1, e2, o2, e3, o3);
      }
    }
  }
  // The low-pass's sums for four groups of 16 outputs, x[0 .. 64), written
  // out: all eight sums in registers, one broadcast pair for four loads.
  QZ_KERNEL_TARGET static void LowPassSums(const int16_t* x, V (&even)[4], V (&odd)[4]) {
    constexpr auto kPairs = static_cast<intptr_t>(tables::kLowPassEven.size());
    V e0 = Zero(), o0 = e0, e1 = e0, o1 = e0, e2 = e0, o2 = e0, e3 = e0, o3 = e0;
    V ce, co, t0, t1;
    auto i = -4 * kPairs;
    asm volatile(
        "1:\n\t"
        "vpbroadcastd (%[c],%[i],2), %[ce]\n\t"
        "vpbroadcastd 4(%[c],%[i],2), %[co]\n\t"  //
        QZ_PAIR_STEP("0(%[x],%[i])", "e0", "o0") QZ_PAIR_STEP("32(%[x],%[i])", "e1", "o1")
            QZ_PAIR_STEP("64(%[x],%[i])", "e2", "o2") QZ_PAIR_STEP("96(%[x],%[i])", "e3", "o3")  //
        "add $4, %[i]\n\t"
        "jnz 1b\n\t"
        : [e0] "+x"(e0), [o0] "+x"(o0), [e1] "+x"(e1), [o1] "+x"(o1), [e2] "+x"(e2), [o2] "+x"(o2),
          [e3] "+x"(e3), [o3] "+x"(o3), [ce] "=&x"(ce), [co] "=&x"(co), [t0] "=&x"(t0),
          [t1] "=&x"(t1), [i] "+r"(i)
        : [x] "r"(x + 2 * kPairs), [c] "r"(kLowPassPairs.data() + 2 * kPairs)
        : "cc", "memory");
#undef QZ_PAIR_STEP
    even[0] = e0, even[1] = e1, even[2] = e2, even[3] = e3;
    odd[0] = o0, odd[1] = o1, odd[2] = o2, odd[3] = o3;
  }
  // One bit per output of two groups (outputs 0 .. 31, in order) from lane
  // masks: the unpacks and the in-half packs order each group's 16 as
  // 0-7 | 8-15, the byte pack interleaves the two groups' quarters, and
  // the permute puts them back in order.
  QZ_KERNEL_TARGET static uint32_t MaskBits(V even0, V odd0, V even1, V odd1) {
    const V first =
        _mm256_packs_epi32(_mm256_unpacklo_epi32(even0, odd0), _mm256_unpackhi_epi32(even0, odd0));
    const V second =
        _mm256_packs_epi32(_mm256_unpacklo_epi32(even1, odd1), _mm256_unpackhi_epi32(even1, odd1));
    const V bytes = _mm256_permute4x64_epi64(_mm256_packs_epi16(first, second), 0xD8);
    return static_cast<uint32_t>(_mm256_movemask_epi8(bytes));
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
};

#include "module/rx/fast/fast_kernels_x86.inc"

void BandPassLimit(const int16_t* in, int32_t n, int16_t* tone) {
  BandPassLimitT<Avx2>(in, n, tone);
}
void ToneEnergy(const int16_t* tone, int32_t n, int16_t* det) {
  ToneEnergyT<Avx2>(tone, n, det);
}
// The levels a word (64 outputs) at a time. The threshold test on D = s >> 4
// is made on the sum s itself: D > t is s > 16 t + 15, and D < -t (the
// other polarity) is s < -16 t. Reads det[0 .. RoundUp(n, 64) + 14).
QZ_KERNEL_TARGET void LowPassLevels(const int16_t* det, int32_t n, bool polarity,
                                    uint64_t* spaceBits) {
  constexpr int32_t kT = CRttyDemod::kThreshold;
  const int32_t words = (n + 63) / 64;
  const __m256i bound = _mm256_set1_epi32(polarity ? -16 * kT : 16 * kT + 15);
  for (int32_t w = 0; w < words; ++w) {
    __m256i even[4], odd[4];
    Avx2::LowPassSums(det + 64 * w, even, odd);
    for (int32_t g = 0; g < 4; ++g) {
      even[g] = polarity ? _mm256_cmpgt_epi32(bound, even[g]) : _mm256_cmpgt_epi32(even[g], bound);
      odd[g] = polarity ? _mm256_cmpgt_epi32(bound, odd[g]) : _mm256_cmpgt_epi32(odd[g], bound);
    }
    spaceBits[w] = Avx2::MaskBits(even[0], odd[0], even[1], odd[1]) |
                   uint64_t{Avx2::MaskBits(even[2], odd[2], even[3], odd[3])} << 32;
  }
  if (n % 64 != 0) spaceBits[words - 1] &= (uint64_t{1} << (n % 64)) - 1;
}

#undef QZ_KERNEL_TARGET

}  // namespace

const FastKernels& Avx2Kernels() {
  static constexpr FastKernels kKernels{"avx2", &BandPassLimit, &ToneEnergy, &LowPassLevels};
  return kKernels;
}

}  // namespace rxfast

#endif
