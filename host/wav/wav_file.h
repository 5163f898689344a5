// WAV files of the system's one audio format: 8000 Hz, 16-bit, mono PCM.
#ifndef QZ_HOST_WAV_WAV_FILE_H
#define QZ_HOST_WAV_WAV_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qz::wav {

// Writes 8000 Hz 16-bit mono PCM with an 18-byte fmt chunk into an open, empty,
// writable FILE* (not owned, not closed). Every write is checked: ok() turns
// false on the first failed write, so a caller can tell the user (the format
// itself is unchanged).
class Writer {
 public:
  explicit Writer(std::FILE* file);

  // Writes the 46-byte header with the two size placeholders.
  bool Start();
  // Appends `count` samples, little-endian, at the end of the file.
  bool Append(const int16_t* samples, size_t count);
  // Patches the RIFF size and the data size; leaves the file open.
  bool Finish();

  bool ok() const { return ok_; }
  // Sample bytes appended so far.
  uint32_t dataBytes() const { return length_ - kHeaderBytes; }

  static constexpr uint32_t kHeaderBytes = 46;

 private:
  bool Put(const void* bytes, size_t size);

  std::FILE* file_;
  bool ok_ = true;
  long riffSizeAt_ = -1;
  long dataSizeAt_ = -1;
  uint32_t length_ = kHeaderBytes;
};

// Walks the chunks of an open file. Next() checks the header on its first call.
// On Data the caller reads the chunk's bytes itself from the same FILE* (up to
// dataSize; it may stop early at end of file) and then calls Next() again.
enum class WalkEvent { Data, End, Stopped, Refused };

// Data: a "data" chunk; End: file done; Stopped: silent stop; Refused: a
// message applies.
struct WalkStep {
  WalkEvent event;
  uint32_t dataSize;    // for Data
  std::string message;  // for Refused: "Not a WAVE file!", "Not a PCM file!", ... exactly
};

class Reader {
 public:
  explicit Reader(std::FILE* file);
  WalkStep Next();

 private:
  std::FILE* file_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace qz::wav

#endif
