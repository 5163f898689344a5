/*
 * Takes the smaller of the hardware thread count and the number of cores in the process's affinity
 * mask on Linux and Windows; elsewhere, or when the mask can't be read, the hardware count stands.
 */
#include "platform/cpu/cpu.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#elif defined(_WIN32)
#include <windows.h>

#include <bit>
#endif

namespace qz::cpu {

int UsableCores() {
  int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    // An unknown count of 0 stays 0 through the minimum.
    cores = std::min(cores, CPU_COUNT(&allowed));
  }
#elif defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    cores = std::min(cores, std::popcount(static_cast<uintptr_t>(process)));
  }
#endif
  return cores;
}

}  // namespace qz::cpu
