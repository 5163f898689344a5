#include "module/rx/fast/fast_kernels.h"

namespace rxfast {

#if defined(__x86_64__)
bool HasAvx2() {
  static const bool kHas = __builtin_cpu_supports("avx2") != 0;
  return kHas;
}
#endif

const FastKernels& BestKernels() {
#if defined(__x86_64__)
  static const FastKernels& kBest = HasAvx2() ? Avx2Kernels() : Sse2Kernels();
  return kBest;
#else
  return ScalarKernels();
#endif
}

}  // namespace rxfast
