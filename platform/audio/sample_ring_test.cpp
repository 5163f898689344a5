// The ring between the sound callback and the program: order kept across the
// wrap, what does not fit counted and not written over, and a producer and a
// consumer on two threads pass a sequence through intact.
#include "platform/audio/sample_ring.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

namespace qz::audio {
namespace {

TEST(SampleRing, CountsWhatDoesNotFitAndKeepsOrderAcrossTheWrap) {
  SampleRing ring(5);
  const float a[] = {1, 2, 3, 4};
  EXPECT_EQ(ring.Push(a, 4), 4u);
  float out[8] = {};
  EXPECT_EQ(ring.Pop(out, 3), 3u);
  const float b[] = {5, 6, 7, 8, 9};
  EXPECT_EQ(ring.Push(b, 5), 4u);  // one slot was taken, four were free
  EXPECT_EQ(ring.dropped(), 1);
  EXPECT_EQ(ring.size(), 5u);
  EXPECT_EQ(ring.Pop(out, 8), 5u);
  EXPECT_EQ(std::vector<float>(out, out + 5), (std::vector<float>{4, 5, 6, 7, 8}));
  EXPECT_EQ(ring.Pop(out, 8), 0u);
}

TEST(SampleRing, PassesASequenceBetweenThreads) {
  constexpr int kCount = 200000;
  SampleRing ring(257);
  std::thread producer([&] {
    float next = 0;
    while (next < kCount) {
      float piece[37];
      std::iota(std::begin(piece), std::end(piece), next);
      const size_t n = std::min<size_t>(37, static_cast<size_t>(kCount - next));
      const size_t room = ring.capacity() - ring.size();
      next += static_cast<float>(ring.Push(piece, std::min(n, room)));
    }
  });
  float expected = 0;
  bool inOrder = true;
  while (expected < kCount) {
    float piece[53];
    const size_t got = ring.Pop(piece, 53);
    for (size_t i = 0; i < got; ++i) inOrder = inOrder && piece[i] == expected++;
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(ring.dropped(), 0);
}

}  // namespace
}  // namespace qz::audio
