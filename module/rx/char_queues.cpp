/*
 * Buffers received characters in two fixed arrays, each filled at its end and read from its front.
 * Drain picks the array by frame size, and the remainder is shifted down over what was consumed,
 * so index 0 holds the oldest waiting entry.
 */
#include "module/rx/char_queues.h"

#include <algorithm>
#include <cstring>

#include "module/coding/baudot.h"

void CharQueues::PushWord(unsigned value) {
  if (wordCount_ >= kCapacity) return;
  words_[static_cast<size_t>(wordCount_++)] = static_cast<uint16_t>(value & 0xFFFF);
}

void CharQueues::PushByte(unsigned value) {
  if (byteCount_ >= kCapacity) return;
  bytes_[static_cast<size_t>(byteCount_++)] = static_cast<uint8_t>(value & 0xFF);
}

int32_t CharQueues::Drain(int32_t bits, const Conversion& conversion, char16_t* out,
                          int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  switch (bits) {
    case 16:
      return DrainWords(out, capacity);
    case 5:
    case 7:
    case 8:
      return DrainBytes(out, capacity, bits, conversion);
    default:
      return 0;  // no conversion for this framing: the bytes wait for a valid one
  }
}

int32_t CharQueues::DrainWords(char16_t* out, int32_t capacity) {
  const int32_t n = std::min(wordCount_, capacity);
  for (int32_t i = 0; i < n; ++i) out[i] = words_[static_cast<size_t>(i)];
  // The ranges may overlap, which memmove allows: with 5 words queued and a capacity of 2, words 2
  // to 4 move to 0 to 2.
  std::memmove(words_.data(), words_.data() + n,
               static_cast<size_t>(wordCount_ - n) * sizeof(words_[0]));
  wordCount_ -= n;
  return n;
}

int32_t CharQueues::DrainBytes(char16_t* out, int32_t capacity, int32_t bits,
                               const Conversion& conversion) {
  // All data bits mark: the idle signal, not a character.
  const uint8_t allMarks = bits == 7 ? 0x7F : 0xFF;
  int32_t written = 0;
  int32_t taken = 0;
  // Skipped entries count as taken too, so a queue of nothing but pauses is emptied yet gives 0; a
  // full output stops the loop before another entry is read.
  while (taken < byteCount_ && written < capacity) {
    const uint8_t code = bytes_[static_cast<size_t>(taken++)];
    if (code == 0) continue;  // a pause, not a character
    if (bits != 5) {
      // In 7 the mask ignores the top bit for this test only: 0xFF is dropped, while 0xC1 is
      // written whole.
      if ((code & allMarks) != allMarks) out[written++] = code;
    } else if (char16_t ch = 0; BaudotToText(code, conversion.country, conversion.unshiftOnSpace,
                                             conversion.shift, &ch)) {
      out[written++] = ch;
    }
  }
  DropFrontBytes(taken);
  return written;
}

void CharQueues::DropFrontBytes(int32_t count) {
  std::memmove(bytes_.data(), bytes_.data() + count,
               static_cast<size_t>(byteCount_ - count) * sizeof(bytes_[0]));
  byteCount_ -= count;
}

void CharQueues::PushWordTo(void* queues, unsigned value) {
  static_cast<CharQueues*>(queues)->PushWord(value);
}
void CharQueues::PushByteTo(void* queues, unsigned value) {
  static_cast<CharQueues*>(queues)->PushByte(value);
}
