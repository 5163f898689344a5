// Replaces the program's global operator new/delete to count allocations, so
// that a test can prove a path allocates nothing. Include it in exactly one
// source file of a test program.
#ifndef QZ_TESTING_ALLOCATION_COUNTER_H
#define QZ_TESTING_ALLOCATION_COUNTER_H

#include <cstdlib>
#include <new>

namespace qztest {
inline long g_allocations = 0;
}  // namespace qztest

void* operator new(std::size_t size) {
  ++qztest::g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

#endif
