#include "host/core/block_read_ahead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace qz::bench {
namespace {

constexpr int kBlock = 1000;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A file of `length` bytes, each its index mod 251, opened at `start`.
File Bytes(size_t length, long start) {
  File file(std::tmpfile());
  for (size_t i = 0; i < length; ++i) std::fputc(static_cast<int>(i % 251), file.get());
  std::fseek(file.get(), start, SEEK_SET);
  return file;
}

struct Case {
  size_t fileLength;
  long start;
  uint32_t declared;
  int blockBytes = kBlock;
};

// The blocks and the final position must be those of reading block by block.
TEST(BlockReadAhead, ReadsWhatALoopOfReadsWould) {
  const Case cases[] = {
      {100, 0, 0},                   // an empty chunk
      {100, 10, 1},                  // one byte
      {5000, 44, kBlock},            // exactly one block, bytes left after it
      {20000, 44, 15 * kBlock + 7},  // more blocks than the reader holds
      {3000, 44, 10 * kBlock},       // the file ends before the declared size
      {3044, 44, 10 * kBlock},       // ... on a block boundary
      // Long blocks, of which the reader holds only two.
      {700000, 44, 600000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declared);
    File expected = Bytes(c.fileLength, c.start);
    std::vector<std::vector<uint8_t>> want;
    for (uint32_t remaining = c.declared; remaining > 0;) {
      std::vector<uint8_t> block(
          std::min<uint32_t>(remaining, static_cast<uint32_t>(c.blockBytes)));
      block.resize(std::fread(block.data(), 1, block.size(), expected.get()));
      if (block.empty()) break;
      remaining -= static_cast<uint32_t>(block.size());
      want.push_back(block);
    }

    File file = Bytes(c.fileLength, c.start);
    std::vector<std::vector<uint8_t>> got;
    {
      BlockReadAhead reader(file.get(), c.declared, c.blockBytes);
      for (;;) {
        size_t count = 0;
        const uint8_t* bytes = reader.Next(&count);
        if (count == 0) break;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % alignof(int16_t), 0u) << "samples in place";
        got.emplace_back(bytes, bytes + count);
      }
      size_t count = 1;
      reader.Next(&count);
      EXPECT_EQ(count, 0u) << "reads stay ended";
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(std::ftell(file.get()), std::ftell(expected.get()));
  }
}

// A reader given up early, with the reading thread waiting for free slots,
// ends without taking the rest.
TEST(BlockReadAhead, EndsWhenGivenUpEarly) {
  File file = Bytes(100 * kBlock, 0);
  {
    BlockReadAhead reader(file.get(), 100 * kBlock, kBlock);
    size_t count = 0;
    ASSERT_NE(reader.Next(&count), nullptr);
    EXPECT_EQ(count, static_cast<size_t>(kBlock));
  }
  EXPECT_LT(std::ftell(file.get()), 100 * kBlock);
}

}  // namespace
}  // namespace qz::bench
