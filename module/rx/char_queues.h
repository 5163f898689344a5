// The receive path's two character queues and the drains that turn them into
// the caller's text.
#ifndef QZ_RX_CHAR_QUEUES_H
#define QZ_RX_CHAR_QUEUES_H

#include <array>
#include <cstdint>

#include "module/coding/baudot.h"

class CharQueues {
 public:
  static constexpr int32_t kCapacity = 4096;

  // Append a character; a full queue drops it.
  void PushWord(unsigned value);  // 16-bit frames
  void PushByte(unsigned value);  // every other frame, as its low byte

  // The same as decoder callbacks, with the queues as their context.
  static void PushWordTo(void* queues, unsigned value);
  static void PushByteTo(void* queues, unsigned value);

  // How five-bit codes become text: the variant, whether a space returns to
  // letters, and the receive shift, which the drain updates.
  struct Conversion {
    int32_t country;
    bool unshiftOnSpace;
    Shift& shift;
  };

  int32_t WordCount() const { return wordCount_; }
  int32_t ByteCount() const { return byteCount_; }

  // Moves at most `capacity` characters into `out` from the queue that
  // belongs to `bits` and returns how many were written. 16 copies words;
  // 7 and 8 turn bytes into characters of the same value; 5 converts codes
  // with BaudotToText under `conversion`. A byte or code of 0 (what a
  // pause yields) gives no character and the drain goes on behind it; so
  // does the idle signal's all-marks byte in 7 and 8 (a byte whose low 7 or
  // 8 bits are all ones: 0x7F or 0xFF in 7, 0xFF in 8). Codes
  // and bytes not consumed stay queued at the front, in order. Any other
  // `bits`, a capacity of 0 or less, or a null `out` drains nothing.
  int32_t Drain(int32_t bits, const Conversion& conversion, char16_t* out, int32_t capacity);

 private:
  int32_t DrainWords(char16_t* out, int32_t capacity);
  // `bits` 5 converts five-bit codes under `conversion`; 7 and 8 copy byte
  // values.
  int32_t DrainBytes(char16_t* out, int32_t capacity, int32_t bits, const Conversion& conversion);
  void DropFrontBytes(int32_t count);

  std::array<uint16_t, kCapacity> words_{};
  int32_t wordCount_ = 0;
  std::array<uint8_t, kCapacity> bytes_{};
  int32_t byteCount_ = 0;
};

#endif
