// A fixed-size queue of samples between one producer and one consumer
// thread (the sound library's callback and the program), without locks.
// What does not fit is counted, never written over.
#ifndef QZ_PLATFORM_AUDIO_SAMPLE_RING_H
#define QZ_PLATFORM_AUDIO_SAMPLE_RING_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::audio {

class SampleRing {
 public:
  explicit SampleRing(size_t capacity);

  // Producer: queues up to `count` samples; returns how many fit. The rest
  // is added to dropped().
  size_t Push(const float* samples, size_t count);
  // Consumer: takes up to `count` samples; returns how many it took.
  size_t Pop(float* samples, size_t count);

  size_t size() const;
  size_t capacity() const { return buffer_.size() - 1; }
  int64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  std::vector<float> buffer_;    // one slot stays free to tell full from empty
  std::atomic<size_t> head_{0};  // next slot to write, owned by the producer
  std::atomic<size_t> tail_{0};  // next slot to read, owned by the consumer
  std::atomic<int64_t> dropped_{0};
};

}  // namespace qz::audio

#endif
