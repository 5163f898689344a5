// Reading a "data" chunk's sample blocks on a thread of its own, ahead of the
// decoder, so that copying the file does not hold up decoding.
#ifndef QZ_HOST_BLOCK_READ_AHEAD_H
#define QZ_HOST_BLOCK_READ_AHEAD_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>

namespace qz::bench {

// Reads `size` bytes from `file` in blocks of at most `blockBytes`, exactly
// the reads a loop of fread(min(remaining, blockBytes)) would make, stopping
// at the first read that returns nothing or fails. Only the reading thread touches
// `file` until the reader is destroyed; then the file stands where that loop
// would have left it (or further on, when the reader is destroyed before
// every block was taken). Holds a fixed number of blocks, whatever the size:
// eight of short blocks, fewer (at least two) of long ones. A block of an
// even `blockBytes` starts on an int16_t of the reader's own storage, so
// that its bytes may be read in place as native 16-bit samples.
class BlockReadAhead {
 public:
  BlockReadAhead(std::FILE* file, uint32_t size, int blockBytes);
  ~BlockReadAhead();
  BlockReadAhead(const BlockReadAhead&) = delete;
  BlockReadAhead& operator=(const BlockReadAhead&) = delete;

  // The next block, valid until the next call; its byte count is 0 when the
  // reads have ended.
  const uint8_t* Next(size_t* count);
  // Once Next has given a count of 0: the system's error number when a read
  // failed, 0 when the chunk or the file ended.
  int error() const { return error_; }

 private:
  static constexpr int kMostSlots = 8;
  // Bytes held when blocks are long: two blocks of 64 KB and more.
  static constexpr size_t kHeldBytes = 128 * 1024;
  // One read of the next block into `into`; 0 once the chunk or the file
  // has ended.
  size_t ReadBlock(uint8_t* into);
  void Read();
  uint8_t* Slot(uint64_t index) {
    return reinterpret_cast<uint8_t*>(blocks_.get()) + (index % slots_) * blockBytes_;
  }

  std::FILE* file_;
  uint32_t remaining_;
  size_t blockBytes_;
  uint64_t slots_;
  std::unique_ptr<int16_t[]> blocks_;
  size_t counts_[kMostSlots] = {};
  // Blocks filled by the reader and blocks handed out to the caller; the
  // slot of block i is i % slots_. Each side sleeps on the other's counter.
  alignas(64) std::atomic<uint64_t> filled_{0};
  alignas(64) std::atomic<uint64_t> taken_{0};
  std::atomic<bool> stop_{false};
  uint64_t handedOut_ = 0;
  bool ended_ = false;
  int error_ = 0;  // written by the reads, before the block that ends them
  std::thread reader_;
};

}  // namespace qz::bench

#endif
