// Parking a thread on a 32-bit word until another thread changes the word
// and wakes it. Neither side spins: a parked thread takes no CPU time, and
// on Linux one futex call wakes exactly as many threads as have work.
#ifndef QZ_RX_FAST_PARKING_H
#define QZ_RX_FAST_PARKING_H

#include <atomic>
#include <climits>
#include <cstdint>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace rxfast {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

// Returns once `word` may no longer hold `seen`; callers check again.
inline void Park(std::atomic<uint32_t>& word, uint32_t seen) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr,
          0);
#else
  word.wait(seen);
#endif
}

// Wakes up to `count` threads parked on `word` (INT_MAX: all of them).
inline void Wake(std::atomic<uint32_t>& word, int count) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
          nullptr, 0);
#else
  if (count == INT_MAX) {
    word.notify_all();
  } else {
    for (int i = 0; i < count; ++i) word.notify_one();
  }
#endif
}

}  // namespace rxfast

#endif
