#include "module/rx/weak/pair_spectrum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && !defined(_WIN32)
#include <immintrin.h>
#define QZ_WIDE_KERNELS 1
#endif

namespace {
constexpr int kSampleRate = 8000;
constexpr int kMinWindowSamples = 176;
// Windows averaged: a running mean at first, then exponential.
constexpr int kFastSpan = 4;
constexpr int kSlowSpan = 32;

// A window's sums at every bin: re[b] and im[b] of sum over k of
// dec[k] * coef[k][b], written for kBins bins at least (each sum from zero);
// re and im hold kPaddedBins values, which need not be cleared first.
using WindowSums = void (*)(const float* decRe, const float* decIm, int window, const float* coefRe,
                            const float* coefIm, float* re, float* im);
constexpr std::size_t kPadded = PairSpectrum::kPaddedBins;

void PlainSums(const float* decRe, const float* decIm, int window, const float* coefRe,
               const float* coefIm, float* re, float* im) {
  std::fill_n(re, kPadded, 0.0f);
  std::fill_n(im, kPadded, 0.0f);
  for (int k = 0; k < window; ++k) {
    const float dr = decRe[k], di = decIm[k];
    const float* cr = coefRe + static_cast<std::size_t>(k) * kPadded;
    const float* ci = coefIm + static_cast<std::size_t>(k) * kPadded;
    for (std::size_t b = 0; b < kPadded; ++b) {
      re[b] += dr * cr[b] - di * ci[b];
      im[b] += dr * ci[b] + di * cr[b];
    }
  }
}

#if defined(__SSE2__)
void Sse2Sums(const float* decRe, const float* decIm, int window, const float* coefRe,
              const float* coefIm, float* re, float* im) {
  for (std::size_t b = 0; b < kPadded; b += 4) {
    __m128 sumRe = _mm_setzero_ps(), sumIm = _mm_setzero_ps();
    for (int k = 0; k < window; ++k) {
      const __m128 dr = _mm_set1_ps(decRe[k]), di = _mm_set1_ps(decIm[k]);
      const std::size_t at = static_cast<std::size_t>(k) * kPadded + b;
      const __m128 cr = _mm_load_ps(coefRe + at), ci = _mm_load_ps(coefIm + at);
      sumRe = _mm_add_ps(sumRe, _mm_sub_ps(_mm_mul_ps(dr, cr), _mm_mul_ps(di, ci)));
      sumIm = _mm_add_ps(sumIm, _mm_add_ps(_mm_mul_ps(dr, ci), _mm_mul_ps(di, cr)));
    }
    _mm_store_ps(re + b, sumRe);
    _mm_store_ps(im + b, sumIm);
  }
}
#endif

#if defined(QZ_WIDE_KERNELS)
// Only these two functions use AVX and AVX-512 (a function attribute, not a
// compiler flag), and only after the processor said it has them. Neither may
// fuse a multiply and an add: the results would differ from the plain loops.
// `kVectors` vectors of eight bins from bin `b` on: the broadcast samples are
// shared by all of them, and the sums stay in registers over the window.
template <std::size_t kVectors>
__attribute__((target("avx"))) inline void AvxBins(const float* decRe, const float* decIm,
                                                   int window, const float* coefRe,
                                                   const float* coefIm, std::size_t b, float* re,
                                                   float* im) {
  __m256 sumRe[kVectors], sumIm[kVectors];
  for (std::size_t v = 0; v < kVectors; ++v) sumRe[v] = sumIm[v] = _mm256_setzero_ps();
  for (int k = 0; k < window; ++k) {
    const __m256 dr = _mm256_set1_ps(decRe[k]), di = _mm256_set1_ps(decIm[k]);
    const std::size_t at = static_cast<std::size_t>(k) * kPadded + b;
    for (std::size_t v = 0; v < kVectors; ++v) {
      const std::size_t i = at + 8 * v;
      const __m256 cr = _mm256_load_ps(coefRe + i), ci = _mm256_load_ps(coefIm + i);
      sumRe[v] =
          _mm256_add_ps(sumRe[v], _mm256_sub_ps(_mm256_mul_ps(dr, cr), _mm256_mul_ps(di, ci)));
      sumIm[v] =
          _mm256_add_ps(sumIm[v], _mm256_add_ps(_mm256_mul_ps(dr, ci), _mm256_mul_ps(di, cr)));
    }
  }
  for (std::size_t v = 0; v < kVectors; ++v) {
    _mm256_store_ps(re + b + 8 * v, sumRe[v]);
    _mm256_store_ps(im + b + 8 * v, sumIm[v]);
  }
}

// The bins in use (13 vectors of eight), four vectors at a time; the padding
// past them stays as it was.
__attribute__((target("avx"))) void AvxSums(const float* decRe, const float* decIm, int window,
                                            const float* coefRe, const float* coefIm, float* re,
                                            float* im) {
  static_assert(PairSpectrum::kBins <= 104);
  AvxBins<4>(decRe, decIm, window, coefRe, coefIm, 0, re, im);
  AvxBins<4>(decRe, decIm, window, coefRe, coefIm, 32, re, im);
  AvxBins<4>(decRe, decIm, window, coefRe, coefIm, 64, re, im);
  AvxBins<1>(decRe, decIm, window, coefRe, coefIm, 96, re, im);
}

// AvxSums for a table whose bins are mirrored about the centre bin (see
// PairSpectrum::mirrored_). The bins from the centre up, eight to a vector,
// take the plain loops' operations; bin c - j, the mirror of bin c + j, has
// the coefficients (cr, -ci), so its terms are dr * cr + di * ci and
// di * cr - dr * ci: the same products, and the same roundings as the plain
// loops' dr * cr - di * (-ci) and dr * (-ci) + di * cr. Every sum adds its
// terms in window order from zero, half of them with a multiply-add by one
// (exact: the product is the term itself), which shares the work between the
// processor's add and multiply units.
constexpr std::size_t kCentre = PairSpectrum::kBins / 2;
constexpr std::size_t kMirroredVectors = (PairSpectrum::kBins - kCentre + 7) / 8;
static_assert(kCentre + 8 * kMirroredVectors <= PairSpectrum::kPaddedBins);

// With kTail, also the four lowest bins and the four from kTailBin on, one
// vector with the plain loops' operations (no pair shares products there).
constexpr std::size_t kTailBin = kCentre + 8 * (kMirroredVectors - 1);
static_assert(kTailBin + 4 <= PairSpectrum::kPaddedBins && kTailBin + 3 >= PairSpectrum::kBins);

template <std::size_t kVectors, bool kTail = false>
__attribute__((target("avx2,fma"))) inline void MirroredBins(const float* decRe, const float* decIm,
                                                             int window, const float* coefRe,
                                                             const float* coefIm, std::size_t v0,
                                                             float* re, float* im) {
  __m256 upRe[kVectors], upIm[kVectors], downRe[kVectors], downIm[kVectors];
  for (std::size_t v = 0; v < kVectors; ++v) {
    upRe[v] = upIm[v] = downRe[v] = downIm[v] = _mm256_setzero_ps();
  }
  __m256 tailRe = _mm256_setzero_ps(), tailIm = _mm256_setzero_ps();
  const __m256 unit = _mm256_set1_ps(1.0f);
  for (int k = 0; k < window; ++k) {
    const __m256 dr = _mm256_set1_ps(decRe[k]), di = _mm256_set1_ps(decIm[k]);
    const std::size_t row = static_cast<std::size_t>(k) * kPadded;
    const std::size_t at = row + kCentre + 8 * v0;
    for (std::size_t v = 0; v < kVectors; ++v) {
      const __m256 cr = _mm256_loadu_ps(coefRe + at + 8 * v);
      const __m256 ci = _mm256_loadu_ps(coefIm + at + 8 * v);
      const __m256 a = _mm256_mul_ps(dr, cr), b = _mm256_mul_ps(di, ci);
      const __m256 c = _mm256_mul_ps(dr, ci), d = _mm256_mul_ps(di, cr);
      upRe[v] = _mm256_fmadd_ps(_mm256_sub_ps(a, b), unit, upRe[v]);
      upIm[v] = _mm256_fmadd_ps(_mm256_add_ps(c, d), unit, upIm[v]);
      downRe[v] = _mm256_add_ps(downRe[v], _mm256_add_ps(a, b));
      downIm[v] = _mm256_add_ps(downIm[v], _mm256_sub_ps(d, c));
    }
    if constexpr (kTail) {
      const __m256 cr = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(coefRe + row)),
                                             _mm_loadu_ps(coefRe + row + kTailBin), 1);
      const __m256 ci = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(coefIm + row)),
                                             _mm_loadu_ps(coefIm + row + kTailBin), 1);
      tailRe = _mm256_add_ps(tailRe, _mm256_sub_ps(_mm256_mul_ps(dr, cr), _mm256_mul_ps(di, ci)));
      tailIm = _mm256_add_ps(tailIm, _mm256_add_ps(_mm256_mul_ps(dr, ci), _mm256_mul_ps(di, cr)));
    }
  }
  if constexpr (kTail) {
    _mm_storeu_ps(re, _mm256_castps256_ps128(tailRe));
    _mm_storeu_ps(im, _mm256_castps256_ps128(tailIm));
    _mm_storeu_ps(re + kTailBin, _mm256_extractf128_ps(tailRe, 1));
    _mm_storeu_ps(im + kTailBin, _mm256_extractf128_ps(tailIm, 1));
  }
  // Lane l of the sums below is bin kCentre - 8 v - l: reversed, a vector
  // covers the bins from kCentre - 8 v - 7 to kCentre - 8 v (those from 0
  // on are kept). They are stored first, so that the centre bin is the one
  // from above. (Where they meet the tail's bins, both give the same sums.)
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  for (std::size_t v = 0; v < kVectors; ++v) {
    const __m256 r = _mm256_permutevar8x32_ps(downRe[v], reverse);
    const __m256 i = _mm256_permutevar8x32_ps(downIm[v], reverse);
    const std::size_t top = kCentre - 8 * (v0 + v);  // the bin of the last lane
    if (top >= 7) {
      _mm256_storeu_ps(re + top - 7, r);
      _mm256_storeu_ps(im + top - 7, i);
    } else {
      alignas(32) float lanesRe[8], lanesIm[8];
      _mm256_store_ps(lanesRe, r);
      _mm256_store_ps(lanesIm, i);
      for (std::size_t j = 7 - top; j < 8; ++j) {
        re[top - 7 + j] = lanesRe[j];
        im[top - 7 + j] = lanesIm[j];
      }
    }
  }
  for (std::size_t v = 0; v < kVectors; ++v) {
    _mm256_storeu_ps(re + kCentre + 8 * (v0 + v), upRe[v]);
    _mm256_storeu_ps(im + kCentre + 8 * (v0 + v), upIm[v]);
  }
}

// Every bin: the mirrored vectors two at a time but the last, whose bins the
// tail takes (alone it would wait on its own sums).
__attribute__((target("avx2,fma"))) void FmaSums(const float* decRe, const float* decIm, int window,
                                                 const float* coefRe, const float* coefIm,
                                                 float* re, float* im) {
  // The down vectors reach bin 3, the tail from 0 to 3.
  static_assert(kMirroredVectors == 7 && kCentre - 8 * (kMirroredVectors - 2) - 7 <= 4);
  MirroredBins<2>(decRe, decIm, window, coefRe, coefIm, 0, re, im);
  MirroredBins<2>(decRe, decIm, window, coefRe, coefIm, 2, re, im);
  MirroredBins<2, true>(decRe, decIm, window, coefRe, coefIm, 4, re, im);
}

__attribute__((target("avx512f"))) void Avx512Sums(const float* decRe, const float* decIm,
                                                   int window, const float* coefRe,
                                                   const float* coefIm, float* re, float* im) {
  for (std::size_t b = 0; b < kPadded; b += 16) {
    __m512 sumRe = _mm512_setzero_ps(), sumIm = _mm512_setzero_ps();
    for (int k = 0; k < window; ++k) {
      const __m512 dr = _mm512_set1_ps(decRe[k]), di = _mm512_set1_ps(decIm[k]);
      const std::size_t at = static_cast<std::size_t>(k) * kPadded + b;
      const __m512 cr = _mm512_load_ps(coefRe + at), ci = _mm512_load_ps(coefIm + at);
      sumRe = _mm512_add_ps(sumRe, _mm512_sub_ps(_mm512_mul_ps(dr, cr), _mm512_mul_ps(di, ci)));
      sumIm = _mm512_add_ps(sumIm, _mm512_add_ps(_mm512_mul_ps(dr, ci), _mm512_mul_ps(di, cr)));
    }
    _mm512_store_ps(re + b, sumRe);
    _mm512_store_ps(im + b, sumIm);
  }
}
#endif

#if defined(QZ_WIDE_KERNELS)
// Up to eight decimated samples at once, each the sum of `groups` runs of
// kDecimation inputs times the oscillator (oscRe, oscIm from the run's first
// input on): the products of a run fill one register, eight such registers
// are transposed, and each lane then adds its run's products in input order
// from zero, as PairSpectrum::Push does.
constexpr int kWideGroups = 8;

__attribute__((target("avx"))) inline void Transpose(__m256 (&r)[8]) {
  __m256 t[8], u[8];
  for (int k = 0; k < 8; k += 2) {
    t[k] = _mm256_unpacklo_ps(r[k], r[k + 1]);
    t[k + 1] = _mm256_unpackhi_ps(r[k], r[k + 1]);
  }
  for (int k = 0; k < 8; k += 4) {
    u[k] = _mm256_shuffle_ps(t[k], t[k + 2], 0x44);
    u[k + 1] = _mm256_shuffle_ps(t[k], t[k + 2], 0xEE);
    u[k + 2] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0x44);
    u[k + 3] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0xEE);
  }
  for (int k = 0; k < 4; ++k) {
    r[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
    r[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
  }
}

__attribute__((target("avx"))) void AvxDecimate(const int16_t* x, std::size_t groups,
                                                const float* oscRe, const float* oscIm,
                                                float* outRe, float* outIm) {
  __m256 pr[8], pi[8];
  for (std::size_t k = 0; k < 8; ++k) {
    if (k >= groups) {
      pr[k] = pi[k] = _mm256_setzero_ps();
      continue;
    }
    const std::size_t at = k * PairSpectrum::kDecimation;
    const __m128i lo =
        _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + at)));
    const __m128i hi =
        _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + at + 4)));
    const __m256 xs =
        _mm256_cvtepi32_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1));
    pr[k] = _mm256_mul_ps(xs, _mm256_loadu_ps(oscRe + at));
    pi[k] = _mm256_mul_ps(xs, _mm256_loadu_ps(oscIm + at));
  }
  Transpose(pr);
  Transpose(pi);
  __m256 re = _mm256_setzero_ps(), im = _mm256_setzero_ps();
  for (std::size_t j = 0; j < 8; ++j) {
    re = _mm256_add_ps(re, pr[j]);
    im = _mm256_add_ps(im, pi[j]);
  }
  if (groups == 8) {
    _mm256_storeu_ps(outRe, re);
    _mm256_storeu_ps(outIm, im);
    return;
  }
  alignas(32) float sumRe[8], sumIm[8];
  _mm256_store_ps(sumRe, re);
  _mm256_store_ps(sumIm, im);
  for (std::size_t k = 0; k < groups; ++k) {
    outRe[k] = sumRe[k];
    outIm[k] = sumIm[k];
  }
}

// AvxDecimate for eight whole groups, with the inputs transposed instead of
// the products: as 16-bit words, eight to a register, which takes a third of
// the shuffles. Lane k of column j is input 8 k + j; its oscillator value is
// entry `group` + k of row j of `rowsRe` and `rowsIm` (rows of `rowLength`),
// which hold the oscillator at input 8 m + j for each group phase m. The
// products and their order are AvxDecimate's.
__attribute__((target("avx2"))) void Avx2DecimateEight(const int16_t* x, const float* rowsRe,
                                                       const float* rowsIm, std::size_t rowLength,
                                                       std::size_t group, float* outRe,
                                                       float* outIm) {
  __m128i r[8];
  for (std::size_t k = 0; k < 8; ++k) {
    r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k * PairSpectrum::kDecimation));
  }
  const __m128i t0 = _mm_unpacklo_epi16(r[0], r[1]), t1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i t2 = _mm_unpacklo_epi16(r[2], r[3]), t3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i t4 = _mm_unpacklo_epi16(r[4], r[5]), t5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i t6 = _mm_unpacklo_epi16(r[6], r[7]), t7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
  const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
  const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
  const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
  const __m128i column[8] = {_mm_unpacklo_epi64(u0, u4), _mm_unpackhi_epi64(u0, u4),
                             _mm_unpacklo_epi64(u1, u5), _mm_unpackhi_epi64(u1, u5),
                             _mm_unpacklo_epi64(u2, u6), _mm_unpackhi_epi64(u2, u6),
                             _mm_unpacklo_epi64(u3, u7), _mm_unpackhi_epi64(u3, u7)};
  __m256 re = _mm256_setzero_ps(), im = _mm256_setzero_ps();
  for (std::size_t j = 0; j < 8; ++j) {
    const __m256 xs = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(column[j]));
    const std::size_t at = j * rowLength + group;
    re = _mm256_add_ps(re, _mm256_mul_ps(xs, _mm256_loadu_ps(rowsRe + at)));
    im = _mm256_add_ps(im, _mm256_mul_ps(xs, _mm256_loadu_ps(rowsIm + at)));
  }
  _mm256_storeu_ps(outRe, re);
  _mm256_storeu_ps(outIm, im);
}

const bool kAvx2Decimation = __builtin_cpu_supports("avx2") != 0;
#endif

#if defined(QZ_WIDE_KERNELS)
// PairSpectrum::CloseWindow's powers and averages of every bin, eight at a
// time, the same operations in the same order.
__attribute__((target("avx"))) void AvxAverages(const float* re, const float* im,
                                                const float* equalise, float fastRate,
                                                float slowRate, float* last, float* fast,
                                                float* slow) {
  constexpr std::size_t kBins = PairSpectrum::kBins, kWhole = kBins / 8 * 8;
  const __m256 fr = _mm256_set1_ps(fastRate), sr = _mm256_set1_ps(slowRate);
  for (std::size_t b = 0; b < kWhole; b += 8) {
    const __m256 r = _mm256_loadu_ps(re + b), i = _mm256_loadu_ps(im + b);
    const __m256 p = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(r, r), _mm256_mul_ps(i, i)),
                                   _mm256_loadu_ps(equalise + b));
    _mm256_storeu_ps(last + b, p);
    const __m256 f = _mm256_loadu_ps(fast + b), s = _mm256_loadu_ps(slow + b);
    _mm256_storeu_ps(fast + b, _mm256_add_ps(f, _mm256_mul_ps(fr, _mm256_sub_ps(p, f))));
    _mm256_storeu_ps(slow + b, _mm256_add_ps(s, _mm256_mul_ps(sr, _mm256_sub_ps(p, s))));
  }
  // The last bins: lanes past them are neither read nor written.
  static_assert(kBins - kWhole == 5);
  const __m256i mask = _mm256_setr_epi32(-1, -1, -1, -1, -1, 0, 0, 0);
  const __m256 r = _mm256_maskload_ps(re + kWhole, mask), i = _mm256_maskload_ps(im + kWhole, mask);
  const __m256 p = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(r, r), _mm256_mul_ps(i, i)),
                                 _mm256_maskload_ps(equalise + kWhole, mask));
  _mm256_maskstore_ps(last + kWhole, mask, p);
  const __m256 f = _mm256_maskload_ps(fast + kWhole, mask);
  const __m256 s = _mm256_maskload_ps(slow + kWhole, mask);
  _mm256_maskstore_ps(fast + kWhole, mask,
                      _mm256_add_ps(f, _mm256_mul_ps(fr, _mm256_sub_ps(p, f))));
  _mm256_maskstore_ps(slow + kWhole, mask,
                      _mm256_add_ps(s, _mm256_mul_ps(sr, _mm256_sub_ps(p, s))));
}
#endif

WindowSums SumsFor(PairSpectrum::Kernel kernel, [[maybe_unused]] bool mirrored) {
  switch (kernel) {
#if defined(__SSE2__)
    case PairSpectrum::Kernel::kSse2:
      return Sse2Sums;
#endif
#if defined(QZ_WIDE_KERNELS)
    case PairSpectrum::Kernel::kAvx:
      return AvxSums;
    case PairSpectrum::Kernel::kAvx512:
      return Avx512Sums;
    case PairSpectrum::Kernel::kFma:
      return mirrored ? FmaSums : AvxSums;
#endif
    default:
      return PlainSums;
  }
}

}  // namespace

bool PairSpectrum::Runs(Kernel kernel) {
  switch (kernel) {
    case Kernel::kPlain:
      return true;
    case Kernel::kSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case Kernel::kAvx:
#if defined(QZ_WIDE_KERNELS)
      return __builtin_cpu_supports("avx") != 0;
#else
      return false;
#endif
    case Kernel::kAvx512:
#if defined(QZ_WIDE_KERNELS)
      return __builtin_cpu_supports("avx512f") != 0;
#else
      return false;
#endif
    case Kernel::kFma:
#if defined(QZ_WIDE_KERNELS)
      return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
#else
      return false;
#endif
  }
  return false;
}

PairSpectrum::Kernel PairSpectrum::Widest() {
  static const Kernel widest = [] {
    for (Kernel k : {Kernel::kAvx512, Kernel::kFma, Kernel::kAvx, Kernel::kSse2}) {
      if (Runs(k)) return k;
    }
    return Kernel::kPlain;
  }();
  return widest;
}

void PairSpectrum::Configure(int lowHz, int highHz, int bitLength) {
  const int centre = (lowHz + highHz) / 2;
  halfShift_ = (highHz - lowHz) / 2;
  const int period = kSampleRate / std::gcd(centre, kSampleRate);
  period_ = static_cast<std::size_t>(std::min(period, kMaxPeriod));
  for (std::size_t n = 0; n < period_; ++n) {
    const long cycles = static_cast<long>(n) * centre % kSampleRate;
    const double phase = -2.0 * std::numbers::pi * static_cast<double>(cycles) / kSampleRate;
    oscillator_[n] = {static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
  }
  for (std::size_t n = 0; n < oscRe_.size(); ++n) {
    oscRe_[n] = oscillator_[n % period_].re;
    oscIm_[n] = oscillator_[n % period_].im;
  }
  // Whole decimated samples then start at a phase of a multiple of eight.
  byPlace_ = period_ % kDecimation == 0;
  for (std::size_t j = 0; j < kDecimation && byPlace_; ++j) {
    for (std::size_t m = 0; m < kPlaceRow; ++m) {
      const std::size_t n = (m * kDecimation + j) % period_;
      placeRe_[j * kPlaceRow + m] = oscillator_[n].re;
      placeIm_[j * kPlaceRow + m] = oscillator_[n].im;
    }
  }
  const int samples = std::max(bitLength, kMinWindowSamples);
  window_ = std::clamp((samples + kDecimation / 2) / kDecimation, 1, kMaxWindow);
  constexpr double rate = static_cast<double>(kSampleRate) / kDecimation;
  for (int b = 0; b < kBins; ++b) {
    const double hz = -kSpanHz + kStepHz * b;
    for (int k = 0; k < window_; ++k) {
      const double phase = -2.0 * std::numbers::pi * hz * k / rate;
      coefRe_[static_cast<std::size_t>(k * kPaddedBins + b)] = static_cast<float>(std::cos(phase));
      coefIm_[static_cast<std::size_t>(k * kPaddedBins + b)] = static_cast<float>(std::sin(phase));
    }
    // The eight-sample sum passes hz at |sin(8 x) / sin(x)| / 8, x = pi hz / 8000.
    const double x = std::numbers::pi * hz / kSampleRate;
    const double gain = x == 0.0 ? 1.0 : std::sin(kDecimation * x) / (kDecimation * std::sin(x));
    equalise_[static_cast<std::size_t>(b)] = static_cast<float>(1.0 / (gain * gain));
  }
  mirrored_ = true;
  for (std::size_t k = 0; k < static_cast<std::size_t>(window_); ++k) {
    const float* re = coefRe_.data() + k * kPaddedBins;
    const float* im = coefIm_.data() + k * kPaddedBins;
    for (std::size_t b = 0; b < kBins / 2; ++b) {
      const std::size_t m = kBins - 1 - b;
      mirrored_ = mirrored_ && std::bit_cast<uint32_t>(re[m]) == std::bit_cast<uint32_t>(re[b]) &&
                  std::bit_cast<uint32_t>(im[m]) == std::bit_cast<uint32_t>(-im[b]);
    }
  }
  phase_ = 0;
  filled_ = 0;
  accRe_ = accIm_ = 0.0f;
  last_.fill(0.0f);
  fast_.fill(0.0f);
  slow_.fill(0.0f);
  windows_ = 0;
}

void PairSpectrum::CloseWindow() {
  alignas(64) std::array<float, kPaddedBins> re, im;  // the kernel writes them
  const WindowSums sums = SumsFor(kernel_, mirrored_);
  sums(decRe_.data(), decIm_.data(), window_, coefRe_.data(), coefIm_.data(), re.data(), im.data());
  ++windows_;
  const float fastRate = 1.0f / static_cast<float>(std::min<int64_t>(windows_, kFastSpan));
  const float slowRate = 1.0f / static_cast<float>(std::min<int64_t>(windows_, kSlowSpan));
#if defined(QZ_WIDE_KERNELS)
  if (kernel_ == Kernel::kAvx || kernel_ == Kernel::kAvx512 || kernel_ == Kernel::kFma) {
    AvxAverages(re.data(), im.data(), equalise_.data(), fastRate, slowRate, last_.data(),
                fast_.data(), slow_.data());
    return;
  }
#endif
  for (std::size_t b = 0; b < kBins; ++b) {
    const float p = (re[b] * re[b] + im[b] * im[b]) * equalise_[b];
    last_[b] = p;
    fast_[b] += fastRate * (p - fast_[b]);
    slow_[b] += slowRate * (p - slow_[b]);
  }
}

bool PairSpectrum::PushBlock(const int16_t* x, std::size_t count) {
  std::size_t i = 0;
  while (i < count && filled_ % kDecimation != 0) {
    if (Push(x[i++])) return true;
  }
  // Whole decimated samples, each summed on its own from zero as Push does,
  // so that one sum need not wait for the one before.
  std::size_t phase = phase_;
#if defined(QZ_WIDE_KERNELS)
  if (kernel_ == Kernel::kAvx || kernel_ == Kernel::kAvx512 || kernel_ == Kernel::kFma) {
    while (count - i >= kDecimation) {
      const std::size_t k = static_cast<std::size_t>(filled_ / kDecimation);
      const std::size_t groups = std::min({std::size_t{kWideGroups}, (count - i) / kDecimation,
                                           static_cast<std::size_t>(window_) - k});
      if (groups == kWideGroups && byPlace_ && kAvx2Decimation && phase % kDecimation == 0) {
        Avx2DecimateEight(x + i, placeRe_.data(), placeIm_.data(), kPlaceRow, phase / kDecimation,
                          decRe_.data() + k, decIm_.data() + k);
      } else {
        AvxDecimate(x + i, groups, oscRe_.data() + phase, oscIm_.data() + phase, decRe_.data() + k,
                    decIm_.data() + k);
      }
      const std::size_t taken = groups * kDecimation;
      i += taken;
      phase = (phase + taken) % period_;
      filled_ += static_cast<int>(taken);
      if (filled_ == WindowLength()) {
        phase_ = phase;
        filled_ = 0;
        CloseWindow();
        return true;
      }
    }
  }
#endif
  for (; count - i >= kDecimation; i += kDecimation) {
    float re = 0.0f, im = 0.0f;
    for (std::size_t j = 0; j < kDecimation; ++j) {
      const Phasor& o = oscillator_[phase];
      if (++phase == period_) phase = 0;
      re += static_cast<float>(x[i + j]) * o.re;
      im += static_cast<float>(x[i + j]) * o.im;
    }
    const std::size_t k = static_cast<std::size_t>(filled_ / kDecimation);
    decRe_[k] = re;
    decIm_[k] = im;
    filled_ += kDecimation;
    if (filled_ == WindowLength()) {
      phase_ = phase;
      filled_ = 0;
      CloseWindow();
      return true;
    }
  }
  phase_ = phase;
  while (i < count) {
    if (Push(x[i++])) return true;
  }
  return false;
}
