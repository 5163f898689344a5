#include "host/core/block_read_ahead.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

#include "platform/sync/address_wait.h"

namespace qz::bench {

BlockReadAhead::BlockReadAhead(std::FILE* file, uint32_t size, int blockBytes)
    : file_(file),
      remaining_(size),
      blockBytes_(static_cast<size_t>(blockBytes)),
      slots_(std::clamp<size_t>(kHeldBytes / blockBytes_, 2, kMostSlots)),
      blocks_(new int16_t[(slots_ * blockBytes_ + 1) / 2]) {
  try {
    reader_ = std::thread(&BlockReadAhead::Read, this);
  } catch (const std::system_error&) {
    // No thread to be had: Next reads each block itself.
  }
}

BlockReadAhead::~BlockReadAhead() {
  if (!reader_.joinable()) return;
  stop_.store(true);
  taken_.store(std::numeric_limits<uint64_t>::max());
  qz::sync::WakeOne(taken_);
  reader_.join();
}

size_t BlockReadAhead::ReadBlock(uint8_t* into) {
  if (remaining_ == 0 || error_ != 0) return 0;
  const size_t want = std::min<size_t>(remaining_, blockBytes_);
  errno = 0;
  const size_t got = std::fread(into, 1, want, file_);
  // A failed read is no end of the file: it is remembered, and no read follows.
  if (got < want && std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
  remaining_ -= static_cast<uint32_t>(got);
  return got;
}

void BlockReadAhead::Read() {
  for (uint64_t i = 0;; ++i) {
    // Slot i is free once block i - slots_ is given back.
    for (uint64_t t;
         i - (t = taken_.load()) >= slots_ && t != std::numeric_limits<uint64_t>::max();) {
      qz::sync::WaitWhileEqual(taken_, t);
    }
    if (stop_.load()) return;
    const size_t got = ReadBlock(Slot(i));
    counts_[i % slots_] = got;
    filled_.store(i + 1);
    qz::sync::WakeOne(filled_);
    if (got == 0) return;  // the block that says the reads have ended
  }
}

const uint8_t* BlockReadAhead::Next(size_t* count) {
  *count = 0;
  if (ended_) return nullptr;
  if (!reader_.joinable()) {
    *count = ReadBlock(Slot(0));
    ended_ = *count == 0;
    return Slot(0);
  }
  // The block handed out last is given back. The reader is woken when half
  // the slots are free, or when this side is about to wait, not for every
  // block.
  taken_.store(handedOut_);
  const bool mustWait = filled_.load() <= handedOut_;
  if (mustWait || handedOut_ % (slots_ / 2) == 0) qz::sync::WakeOne(taken_);
  for (uint64_t f; (f = filled_.load()) <= handedOut_;) qz::sync::WaitWhileEqual(filled_, f);
  const uint64_t index = handedOut_++;
  *count = counts_[index % slots_];
  if (*count == 0) ended_ = true;
  return Slot(index);
}

}  // namespace qz::bench
