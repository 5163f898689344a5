// The three filter stages of the engine, run over a whole block of samples
// at a time for the fast decode path.
//
// Each stage reads a linear buffer that starts with the history the filter
// needs (the previous taps - 1 inputs, oldest first) followed by the block,
// and writes one output per block entry. The results equal the engine's
// per-sample arithmetic bit for bit: every product is 16-bit data times a
// coefficient that fits in 16 bits, summed in 32 bits (pmaddwd pairs), and
// 32-bit wrapping sums do not depend on their order.
//
// Kernels work in groups of outputs: they may compute (and write) outputs up
// to RoundUp(n, kKernelGroup) and read inputs up to that many plus the taps,
// plus kKernelSlack at most. Callers provide buffers with kKernelSlack spare
// entries beyond history + n, initialised, and ignore outputs from n on.
#ifndef QZ_RX_FAST_KERNELS_H
#define QZ_RX_FAST_KERNELS_H

#include <cstdint>
#include <vector>

namespace rxfast {

// Inputs each stage needs before the first output (taps - 1).
inline constexpr int32_t kBandPassHistory = 146;
inline constexpr int32_t kToneHistory = 120;
inline constexpr int32_t kLowPassHistory = 14;

// Outputs are computed in groups of at most this many.
inline constexpr int32_t kKernelGroup = 128;
// Spare entries a caller leaves readable beyond history + n.
inline constexpr int32_t kKernelSlack = 128;

struct FastKernels {
  const char* name;
  // tone[i] = clamp((sum of band-pass[j] * in[i + j]) >> 16, -1024, 1024) >> 1,
  // the limited input band-pass output, for i in [0, n).
  void (*bandPassLimit)(const int16_t* in, int32_t n, int16_t* tone);
  // det[i] = int16(e >> 4), e the energy difference of the two tone filters
  // over tone[i .. i + 120]. Relies on |tone| <= 512, which the limiter
  // guarantees for every entry the engine ever holds.
  void (*toneEnergy)(const int16_t* tone, int32_t n, int16_t* det);
  // Bit i (of 64-bit words, least significant first) is set when the line
  // level for D = (sum of low-pass[j] * det[i + j]) >> 4 is space under
  // `polarity`. Writes ceil(n / 64) words; bits from n on are 0.
  void (*lowPassLevels)(const int16_t* det, int32_t n, bool polarity, uint64_t* spaceBits);
};

// Straight loops, the definition the vector kernels are checked against.
const FastKernels& ScalarKernels();
#if defined(__x86_64__)
const FastKernels& Sse2Kernels();
// Each only to be called when the processor has what it needs (Has...()).
const FastKernels& Avx2Kernels();
const FastKernels& Avx512Kernels();
const FastKernels& Avx512VnniKernels();
bool HasAvx2();
bool HasAvx512();      // AVX-512F and BW, BMI2
bool HasAvx512Vnni();  // and AVX-512 VNNI
#endif

// Every kernel set of this build that this processor runs, scalar first,
// then in order of preference (the best last); `lacking`, when given, gets
// the names of the sets it cannot run.
std::vector<const FastKernels*> RunnableKernels(std::vector<const char*>* lacking = nullptr);

// The best kernels this processor runs, chosen once.
const FastKernels& BestKernels();

}  // namespace rxfast

#endif
