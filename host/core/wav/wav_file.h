// WAV files of the system's one audio format: 8000 Hz, 16-bit, mono PCM.
#ifndef QZ_HOST_WAV_WAV_FILE_H
#define QZ_HOST_WAV_WAV_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace qz::wav {

// Writes 8000 Hz 16-bit mono PCM with an 18-byte fmt chunk into an open, empty,
// writable FILE* (not owned, not closed). Every write is checked: ok() turns
// false on the first failed write, so a caller can tell the user (the format
// itself is unchanged).
//
// Samples are gathered into pieces of kPieceBytes and written a piece at a
// time: a few large writes cost the system far less than one per block. They
// reach the file when a piece fills, when a block is refused, and at Finish;
// a writer dropped before Finish leaves its last piece unwritten.
class Writer {
 public:
  explicit Writer(std::FILE* file);

  // Writes the 46-byte header with the two size placeholders.
  bool Start();
  // Appends `count` samples, little-endian, at the end of the file. A block
  // that would take the file past the 4 GiB a RIFF size can describe is
  // refused whole (nothing of it written, ok() false) rather than wrap the
  // sizes; the samples before it are written.
  bool Append(const int16_t* samples, size_t count);
  // Writes the last piece, patches the RIFF size and the data size and
  // flushes; leaves the file open and positioned at its end.
  bool Finish();

  bool ok() const { return ok_; }
  // Sample bytes appended so far.
  uint32_t dataBytes() const { return length_ - kHeaderBytes; }

  static constexpr uint32_t kHeaderBytes = 46;
  static constexpr size_t kPieceBytes = size_t{128} * 1024;

 private:
  bool Put(const void* bytes, size_t size);
  bool PutU32(uint32_t value);
  bool PatchU32(long at, uint32_t value);
  bool WritePiece();

  std::FILE* file_;
  bool ok_ = true;
  long riffSizeAt_ = -1;
  long dataSizeAt_ = -1;
  uint32_t length_ = kHeaderBytes;
  std::unique_ptr<uint8_t[]> piece_;
  size_t pieceUsed_ = 0;
};

// Walks the chunks of an open file. Next() checks the header on its first call.
// On Data the caller reads the chunk's bytes itself from the same FILE* (up to
// dataSize; it may stop early at end of file) and then calls Next() again.
enum class WalkEvent { Data, End, Stopped, Refused };

// Why a walk stopped silently. The window says nothing; the command line
// tells the user what was found.
enum class StopCause {
  NotRiff,     // not a RIFF/WAVE file at all
  PastTheEnd,  // a chunk that runs past the end of the file
  ReadError,   // the system could not read the file: never the end of it
};

// Data: a "data" chunk; End: file done; Stopped: silent stop; Refused: a
// message applies.
struct WalkStep {
  WalkEvent event;
  uint32_t dataSize;    // for Data
  std::string message;  // for Refused: "Not a WAVE file!", "Not a PCM file!", ... exactly;
                        // for Stopped: what was found, e.g. the system's text for a read error
  StopCause cause = StopCause::NotRiff;  // for Stopped
};

// The refusal texts.
inline constexpr const char* kNotWave = "Not a WAVE file!";
inline constexpr const char* kNotPcm = "Not a PCM file!";
inline constexpr const char* kNotMono = "Not a Mono file!";
inline constexpr const char* kNot8000Hz = "Not a 8000 Hz file!";
inline constexpr const char* kNot16Bit = "Not a 16-bit file!";
// A "fmt " chunk that declares fewer than the 16 bytes of the PCM fields, or a
// file that ends inside them: the format cannot be checked.
inline constexpr const char* kFormatIncomplete = "Incomplete format chunk!";

// The reader never allocates what a header claims: chunks it does not use are
// skipped by reading them in bounded pieces. Chunk sizes are followed exactly;
// no pad byte is skipped after an odd size. A read that fails (rather than
// reaching the end of the file) stops the walk as a ReadError, wherever it
// happens. After the walk has ended, Next() repeats its last step.
class Reader {
 public:
  explicit Reader(std::FILE* file);
  WalkStep Next();

 private:
  // Each returns the step that ends or pauses the walk, or nothing to go on.
  std::optional<WalkStep> CheckHeader();
  WalkStep Walk();
  std::optional<WalkStep> CheckFormat(uint32_t size, long at);
  bool Skip(uint32_t size);
  // The stop after a short read: a ReadError when the system failed,
  // otherwise a chunk (header at `at`, id `id`, or a header cut short when
  // `id` is empty) running past the end of the file.
  WalkStep ShortRead(const std::string& id, long at) const;

  std::FILE* file_;
  bool started_ = false;
  bool finished_ = false;
  WalkStep last_{WalkEvent::End, 0, {}};
};

}  // namespace qz::wav

#endif
