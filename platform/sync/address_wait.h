// Sleeping until an atomic word changes, and waking its sleepers. Linux uses
// std::atomic's own wait (a futex). On Windows the wait of this compiler's
// library can miss a wake-up and sleep for ever, so the system's
// WaitOnAddress is used instead. Both may wake without a change: callers
// wait in a loop that rereads the word.
#ifndef QZ_PLATFORM_SYNC_ADDRESS_WAIT_H
#define QZ_PLATFORM_SYNC_ADDRESS_WAIT_H

#include <atomic>
#include <cstdint>
#include <type_traits>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qz::sync {

template <typename T>
concept Word = std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>;

// Sleeps while `word` holds `seen` (or until woken).
template <Word T>
void WaitWhileEqual(const std::atomic<T>& word, T seen) {
#if defined(_WIN32)
  static_assert(sizeof(std::atomic<T>) == sizeof(T));
  WaitOnAddress(const_cast<std::atomic<T>*>(&word), &seen, sizeof seen, INFINITE);
#else
  word.wait(seen);
#endif
}

template <Word T>
void WakeOne(std::atomic<T>& word) {
#if defined(_WIN32)
  WakeByAddressSingle(&word);
#else
  word.notify_one();
#endif
}

template <Word T>
void WakeAll(std::atomic<T>& word) {
#if defined(_WIN32)
  WakeByAddressAll(&word);
#else
  word.notify_all();
#endif
}

}  // namespace qz::sync

#endif
