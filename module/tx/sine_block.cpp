#include "module/tx/sine_block.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr double kPeak = 32767.0;

// Taylor series of sin(pi/4 g) and cos(pi/4 g) in g for g in [0, 1]: the
// first neglected terms are below 5e-17 and 3e-18.
constexpr double kSin[] = {0.7853981633974483,     -0.08074551218828079,   0.0024903945701927202,
                           -3.657620418217725e-05, 3.1336168903781217e-07, -1.757247673443401e-09,
                           6.948453273886629e-12,  -2.0410263396641442e-14};
constexpr double kCos[] = {1.0,
                           -0.30842513753404244,
                           0.015854344243815502,
                           -0.00032599188692739,
                           3.59086044859151e-06,
                           -2.4611369504942e-08,
                           1.1501159127974052e-10,
                           -3.8980731712596753e-13,
                           1.001886461636272e-15};

// The octant o = floor(8 phase) and f = 8 phase - o are exact. The angle is
// pi/4 (o + f); with g = f in even octants and 1 - f in odd ones (exact too),
// sin of it is +-sin(pi/4 g) in octants 0, 3, 4, 7 and +-cos(pi/4 g) in
// 1, 2, 5, 6, negative from octant 4 on.
}  // namespace

double SineCycles(double phase) {
  const double v = 8.0 * phase;
  const int o = static_cast<int>(v) & 7;
  const double f = v - static_cast<double>(static_cast<int>(v));
  const double g = (o & 1) ? 1.0 - f : f;
  const double g2 = g * g;
  double value;
  if (((o + 1) & 2) != 0) {
    double c = kCos[8];
    for (int k = 7; k >= 0; --k) c = c * g2 + kCos[k];
    value = c;
  } else {
    double s = kSin[7];
    for (int k = 6; k >= 0; --k) s = s * g2 + kSin[k];
    value = s * g;
  }
  return o >= 4 ? -value : value;
}

namespace {

int16_t SineSample(double phase) {
  return static_cast<int16_t>(kPeak * SineCycles(phase));
}

}  // namespace

#if defined(__x86_64__)
namespace {

#define QZ_SINE_TARGET __attribute__((target("avx2,fma")))

QZ_SINE_TARGET inline __m256d Odd(__m256d g2, __m256d g) {
  __m256d s = _mm256_set1_pd(kSin[7]);
  for (int k = 6; k >= 0; --k) s = _mm256_fmadd_pd(s, g2, _mm256_set1_pd(kSin[k]));
  return _mm256_mul_pd(s, g);
}

QZ_SINE_TARGET inline __m256d Even(__m256d g2) {
  __m256d c = _mm256_set1_pd(kCos[8]);
  for (int k = 7; k >= 0; --k) c = _mm256_fmadd_pd(c, g2, _mm256_set1_pd(kCos[k]));
  return c;
}

// A 64-bit lane mask from four 32-bit flags (all ones or zero).
QZ_SINE_TARGET inline __m256d Wide(__m128i flags) {
  return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(flags));
}

QZ_SINE_TARGET void SineSamplesAvx2(const double* phases, int count, int16_t* out) {
  const __m128i one = _mm_set1_epi32(1);
  const __m128i two = _mm_set1_epi32(2);
  const __m128i four = _mm_set1_epi32(4);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d v = _mm256_mul_pd(_mm256_loadu_pd(phases + i), _mm256_set1_pd(8.0));
    const __m256d whole = _mm256_floor_pd(v);
    const __m256d f = _mm256_sub_pd(v, whole);
    const __m128i o = _mm256_cvttpd_epi32(whole);
    const __m256d odd = Wide(_mm_cmpeq_epi32(_mm_and_si128(o, one), one));
    const __m256d g = _mm256_blendv_pd(f, _mm256_sub_pd(_mm256_set1_pd(1.0), f), odd);
    const __m256d g2 = _mm256_mul_pd(g, g);
    const __m256d useCos = Wide(_mm_cmpeq_epi32(_mm_and_si128(_mm_add_epi32(o, one), two), two));
    const __m256d negative = Wide(_mm_cmpeq_epi32(_mm_and_si128(o, four), four));
    __m256d value = _mm256_blendv_pd(Odd(g2, g), Even(g2), useCos);
    value = _mm256_xor_pd(value, _mm256_and_pd(negative, _mm256_set1_pd(-0.0)));
    const __m128i whole32 = _mm256_cvttpd_epi32(_mm256_mul_pd(value, _mm256_set1_pd(kPeak)));
    const __m128i packed = _mm_packs_epi32(whole32, whole32);
    std::memcpy(out + i, &packed, 4 * sizeof(int16_t));
  }
  for (; i < count; ++i) out[i] = SineSample(phases[i]);
}

// Four whole-number phases (units of 2^-52 cycle) reduced to the octant's g.
// The octant is bits 49-51 and f the 49 bits below, so the polynomial gets
// the same g as from the double phase. Lane masks come from shifting a bit
// into the sign, which is all blendv and the sign flip look at.
struct Reduced {
  __m256d g;
  __m256d g2;
  __m256d useCos;  // octants 1, 2, 5, 6
};

QZ_SINE_TARGET inline Reduced Reduce(__m256i p) {
  const __m256i fraction = _mm256_and_si256(p, _mm256_set1_epi64x((int64_t{1} << 49) - 1));
  // 1 + f: f's 49 bits at the top of the mantissa of 1.0; the subtraction is exact.
  const __m256d onePlusF = _mm256_castsi256_pd(
      _mm256_or_si256(_mm256_slli_epi64(fraction, 3), _mm256_set1_epi64x(0x3FF0000000000000)));
  const __m256d f = _mm256_sub_pd(onePlusF, _mm256_set1_pd(1.0));
  const __m256i odd = _mm256_slli_epi64(p, 63 - 49);
  const __m256d g =
      _mm256_blendv_pd(f, _mm256_sub_pd(_mm256_set1_pd(1.0), f), _mm256_castsi256_pd(odd));
  const __m256i useCos = _mm256_xor_si256(odd, _mm256_slli_epi64(p, 63 - 50));
  return {g, _mm256_mul_pd(g, g), _mm256_castsi256_pd(useCos)};
}

// 32767 times the values for phases p: negative from octant 4 on (bit 51).
QZ_SINE_TARGET inline __m256d ScaledValues(__m256d value, __m256i p) {
  const __m256d negative = _mm256_castsi256_pd(_mm256_slli_epi64(p, 63 - 51));
  value = _mm256_xor_pd(value, _mm256_and_pd(negative, _mm256_set1_pd(-0.0)));
  return _mm256_mul_pd(value, _mm256_set1_pd(kPeak));
}

// The samples of the values for phases p.
QZ_SINE_TARGET inline __m128i Scaled(__m256d value, __m256i p) {
  return _mm256_cvttpd_epi32(ScaledValues(value, p));
}

// Each lane's own polynomial in one Horner pass, the coefficients chosen per
// lane: the same operations as Odd or Even, in the same order, so the same
// values. Odd's closing product s g is the multiply-add s g + 0, which rounds
// the same.
QZ_SINE_TARGET inline __m256d Pick(__m256d useCos, double sine, double cosine) {
  return _mm256_blendv_pd(_mm256_set1_pd(sine), _mm256_set1_pd(cosine), useCos);
}

QZ_SINE_TARGET inline __m256d EitherPolynomial(const Reduced& r) {
  __m256d v = Pick(r.useCos, kSin[7], kCos[8]);
  for (int k = 6; k >= 0; --k) v = _mm256_fmadd_pd(v, r.g2, Pick(r.useCos, kSin[k], kCos[k + 1]));
  return _mm256_fmadd_pd(v, _mm256_blendv_pd(r.g, r.g2, r.useCos), Pick(r.useCos, 0.0, kCos[0]));
}

// Both polynomials, then the lane's own: for a few vectors at a time, whose
// single chains would leave the multipliers waiting. The values, then the
// samples.
QZ_SINE_TARGET inline __m256d ToneValueLanes(__m256i p) {
  const Reduced r = Reduce(p);
  return ScaledValues(_mm256_blendv_pd(Odd(r.g2, r.g), Even(r.g2), r.useCos), p);
}
QZ_SINE_TARGET inline __m128i ToneLanes(__m256i p) {
  return _mm256_cvttpd_epi32(ToneValueLanes(p));
}

// The lane's own polynomial only, for many vectors at a time.
QZ_SINE_TARGET inline __m128i ToneLanesOwn(__m256i p) {
  return Scaled(EitherPolynomial(Reduce(p)), p);
}

// Phases p and q a quarter cycle apart: q is two octants on with the same g,
// so each takes the polynomial the other does not, and both are used.
QZ_SINE_TARGET inline __m128i QuarterPair(__m256i p, __m256i q, __m128i& atQ) {
  const Reduced r = Reduce(p);
  const __m256d odd = Odd(r.g2, r.g);
  const __m256d even = Even(r.g2);
  atQ = Scaled(_mm256_blendv_pd(even, odd, r.useCos), q);
  return Scaled(_mm256_blendv_pd(odd, even, r.useCos), p);
}

QZ_SINE_TARGET inline __m256i Wrap(__m256i p) {
  return _mm256_and_si256(p, _mm256_set1_epi64x(static_cast<int64_t>(kPhaseMask)));
}

// Phases of lanes 0-3 and the whole-number advance by k steps.
QZ_SINE_TARGET inline __m256i FirstLanes(uint64_t phase, uint64_t step) {
  const __m256i offsets =
      _mm256_set_epi64x(static_cast<int64_t>(3 * step), static_cast<int64_t>(2 * step),
                        static_cast<int64_t>(step), 0);
  return Wrap(_mm256_add_epi64(_mm256_set1_epi64x(static_cast<int64_t>(phase)), offsets));
}
QZ_SINE_TARGET inline __m256i Steps(uint64_t step, uint64_t k) {
  return _mm256_set1_epi64x(static_cast<int64_t>((k * step) & kPhaseMask));
}

constexpr uint64_t kQuarterCycle = uint64_t{1} << (kPhaseBits - 2);

// For a tone whose sixteen steps make a whole number of cycles and a quarter
// (2125 Hz: 4.25 cycles), samples k and k + 16 pair up: blocks of 32
// samples take half the polynomials. Returns the samples written.
QZ_SINE_TARGET int QuarterPairs(uint64_t phase, uint64_t step, int count, int16_t* out) {
  if (((16 * step) & kPhaseMask) != kQuarterCycle) return 0;
  __m256i p[4] = {FirstLanes(phase, step)};
  for (int v = 1; v < 4; ++v) p[v] = Wrap(_mm256_add_epi64(p[v - 1], Steps(step, 4)));
  const __m256i sixteen = Steps(step, 16);
  const __m256i advance = Steps(step, 32);
  int i = 0;
  for (; i + 32 <= count; i += 32) {
    __m128i first[4];
    __m128i second[4];
    for (int v = 0; v < 4; ++v) {
      first[v] = QuarterPair(p[v], Wrap(_mm256_add_epi64(p[v], sixteen)), second[v]);
      p[v] = Wrap(_mm256_add_epi64(p[v], advance));
    }
    auto store = [out](int at, __m128i a, __m128i b) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packs_epi32(a, b));
    };
    store(i, first[0], first[1]);
    store(i + 8, first[2], first[3]);
    store(i + 16, second[0], second[1]);
    store(i + 24, second[2], second[3]);
  }
  return i;
}

// Thirty-two, then eight samples a step from vectors of four phases; the
// phases advance in whole numbers. A last part-vector is made in full and only
// its first samples are kept.
QZ_SINE_TARGET void ToneSamplesAvx2(uint64_t phase, uint64_t step, int count, int16_t* out) {
  int i = QuarterPairs(phase, step, count, out);
  // Eight vectors at a time while they last: each polynomial is a chain of
  // dependent multiply-adds, and eight chains keep the multipliers busy.
  __m256i p[8] = {FirstLanes((phase + static_cast<uint64_t>(i) * step) & kPhaseMask, step)};
  for (int v = 1; v < 8; ++v) p[v] = Wrap(_mm256_add_epi64(p[v - 1], Steps(step, 4)));
  const __m256i advance32 = Steps(step, 32);
  for (; i + 32 <= count; i += 32) {
    __m128i lanes[8];
    for (int v = 0; v < 8; ++v) {
      lanes[v] = ToneLanesOwn(p[v]);
      p[v] = Wrap(_mm256_add_epi64(p[v], advance32));
    }
    for (int v = 0; v < 8; v += 2) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4 * v),
                       _mm_packs_epi32(lanes[v], lanes[v + 1]));
    }
  }
  __m256i low = p[0];
  __m256i high = p[1];
  const __m256i advance = Steps(step, 8);
  for (; i + 8 <= count; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packs_epi32(ToneLanes(low), ToneLanes(high)));
    low = Wrap(_mm256_add_epi64(low, advance));
    high = Wrap(_mm256_add_epi64(high, advance));
  }
  if (i < count) {
    alignas(16) int16_t last[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(last),
                    _mm_packs_epi32(ToneLanes(low), ToneLanes(high)));
    std::memcpy(out + i, last, static_cast<size_t>(count - i) * sizeof(int16_t));
  }
}

// The values ToneSamplesAvx2 truncates, four at a time.
QZ_SINE_TARGET void ToneValuesAvx2(uint64_t phase, uint64_t step, int count, double* out) {
  __m256i p = FirstLanes(phase, step);
  const __m256i advance = Steps(step, 4);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    _mm256_storeu_pd(out + i, ToneValueLanes(p));
    p = Wrap(_mm256_add_epi64(p, advance));
  }
  if (i < count) {
    alignas(32) double last[4];
    _mm256_store_pd(last, ToneValueLanes(p));
    std::memcpy(out + i, last, static_cast<size_t>(count - i) * sizeof(double));
  }
}

#undef QZ_SINE_TARGET

bool HasAvx2Fma() {
  static const bool kHas =
      __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
  return kHas;
}

}  // namespace
#endif

void SineSamples(const double* phases, int count, int16_t* out) {
#if defined(__x86_64__)
  if (HasAvx2Fma()) {
    SineSamplesAvx2(phases, count, out);
    return;
  }
#endif
  for (int i = 0; i < count; ++i) out[i] = SineSample(phases[i]);
}

namespace {

// A tone whose 64 steps make whole cycles (2125 Hz: 17) comes back to the
// same phase exactly, so its samples repeat every 64.
constexpr int kRepeat = 64;

}  // namespace

void ToneValues(uint64_t phase, uint64_t step, int count, double* out) {
#if defined(__x86_64__)
  if (HasAvx2Fma()) {
    ToneValuesAvx2(phase, step, count, out);
    return;
  }
#endif
  for (int k = 0; k < count; ++k) {
    out[k] = kPeak * SineCycles(static_cast<double>(phase) * kPhaseUnit);
    phase = (phase + step) & kPhaseMask;
  }
}

uint64_t ToneSamples(uint64_t phase, uint64_t step, int count, int16_t* out) {
  if (count <= 0) return phase;
  if (count > kRepeat && ((kRepeat * step) & kPhaseMask) == 0) {
    ToneSamples(phase, step, kRepeat, out);
    for (int i = kRepeat; i < count; i += kRepeat) {
      const int n = count - i < kRepeat ? count - i : kRepeat;
      std::memcpy(out + i, out, static_cast<size_t>(n) * sizeof(int16_t));
    }
    return (phase + static_cast<uint64_t>(count) * step) & kPhaseMask;
  }
#if defined(__x86_64__)
  if (HasAvx2Fma()) {
    ToneSamplesAvx2(phase, step, count, out);
    return (phase + static_cast<uint64_t>(count) * step) & kPhaseMask;
  }
#endif
  for (int k = 0; k < count; ++k) {
    out[k] = SineSample(static_cast<double>(phase) * kPhaseUnit);
    phase = (phase + step) & kPhaseMask;
  }
  return phase;
}
