/*
 * Asks the processor which vector instructions it has, lists the kernel sets it can run from
 * plainest to most preferred, and takes the last as the best.
 */
#include "module/rx/fast/fast_kernels.h"

namespace rxfast {

#if defined(__x86_64__)
bool HasAvx2() {
  static const bool kHas = __builtin_cpu_supports("avx2") != 0;
  return kHas;
}

bool HasAvx512() {
  static const bool kHas = __builtin_cpu_supports("avx512f") != 0 &&
                           __builtin_cpu_supports("avx512bw") != 0 &&
                           __builtin_cpu_supports("bmi2") != 0;
  return kHas;
}

bool HasAvx512Vnni() {
  static const bool kHas = HasAvx512() && __builtin_cpu_supports("avx512vnni") != 0;
  return kHas;
}
#endif

std::vector<const FastKernels*> RunnableKernels(std::vector<const char*>* lacking) {
  // The scalar set goes in unconditionally, so the list is never empty and back() in BestKernels()
  // is valid.
  std::vector<const FastKernels*> sets = {&ScalarKernels()};
#if defined(__x86_64__)
  // SSE2 is part of every x86-64 processor, so it needs no check.
  sets.push_back(&Sse2Kernels());
  const struct {
    bool runs;
    const FastKernels& kernels;
  } wider[] = {{HasAvx2(), Avx2Kernels()},
               {HasAvx512(), Avx512Kernels()},
               {HasAvx512Vnni(), Avx512VnniKernels()}};
  for (const auto& w : wider) {
    if (w.runs) {
      sets.push_back(&w.kernels);
    } else if (lacking) {
      lacking->push_back(w.kernels.name);
    }
  }
#else
  (void)lacking;
#endif
  return sets;
}

const FastKernels& BestKernels() {
  // The reference binds to the kernel set itself, not to an element of the temporary vector, so it
  // outlives this statement.
  static const FastKernels& kBest = *RunnableKernels().back();
  return kBest;
}

}  // namespace rxfast
