/*
 * Moves samples through a circular buffer in at most two copies, one up to the buffer's end and
 * one from its start. Each side stores only its own index, with release after copying, and loads
 * the other's with acquire, so a slot is filled before it is read and read before it is reused.
 */
#include "platform/audio/sample_ring.h"

#include <algorithm>

namespace qz::audio {

SampleRing::SampleRing(size_t capacity) : buffer_(capacity + 1) {}

size_t SampleRing::size() const {
  const size_t head = head_.load(std::memory_order_acquire);
  const size_t tail = tail_.load(std::memory_order_acquire);
  return (head + buffer_.size() - tail) % buffer_.size();
}

size_t SampleRing::Push(const float* samples, size_t count) {
  const size_t n = buffer_.size();
  const size_t head = head_.load(std::memory_order_relaxed);
  const size_t tail = tail_.load(std::memory_order_acquire);
  // With capacity 5, n is 6; head 4 and tail 3 leave (3 + 6 - 4 - 1) % 6 = 4 free. Two samples
  // then go to slots 4 and 5, two to slots 0 and 1, and head becomes 2.
  const size_t room = (tail + n - head - 1) % n;
  const size_t taken = std::min(count, room);
  const size_t first = std::min(taken, n - head);
  std::copy(samples, samples + first, buffer_.begin() + static_cast<std::ptrdiff_t>(head));
  std::copy(samples + first, samples + taken, buffer_.begin());
  head_.store((head + taken) % n, std::memory_order_release);
  if (taken < count) {
    dropped_.fetch_add(static_cast<int64_t>(count - taken), std::memory_order_relaxed);
  }
  return taken;
}

size_t SampleRing::Pop(float* samples, size_t count) {
  const size_t n = buffer_.size();
  const size_t tail = tail_.load(std::memory_order_relaxed);
  const size_t head = head_.load(std::memory_order_acquire);
  const size_t available = (head + n - tail) % n;
  const size_t taken = std::min(count, available);
  const size_t first = std::min(taken, n - tail);
  const auto at = buffer_.begin() + static_cast<std::ptrdiff_t>(tail);
  std::copy(at, at + static_cast<std::ptrdiff_t>(first), samples);
  std::copy(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(taken - first),
            samples + first);
  tail_.store((tail + taken) % n, std::memory_order_release);
  return taken;
}

}  // namespace qz::audio
