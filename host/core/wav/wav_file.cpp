#include "host/core/wav/wav_file.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace qz::wav {

namespace {

constexpr uint32_t kPlaceholderRiffSize = 26;  // a header's worth, replaced by Finish
constexpr uint32_t kFormatChunkSize = 18;
constexpr uint32_t kPcmFieldBytes = 16;
constexpr size_t kSkipPiece = 8000;

void StoreU16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void StoreU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t LoadLe(const uint8_t* at, size_t bytes) {
  uint32_t v = 0;
  for (size_t i = bytes; i-- > 0;) v = (v << 8) | at[i];
  return v;
}

WalkStep Stop(StopCause cause, std::string found) {
  return {WalkEvent::Stopped, 0, std::move(found), cause};
}
WalkStep NotRiff() {
  return Stop(StopCause::NotRiff, kNotWave);
}

// The system's text for the error of the last failed read.
WalkStep ReadError(int error) {
  return Stop(StopCause::ReadError, std::strerror(error ? error : EIO));
}

// A chunk id as the user can read it: printable ASCII as it is, other bytes
// as \xNN.
std::string ShownId(const std::string& id) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown = "\"";
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    }
  }
  return shown + "\"";
}
WalkStep Refuse(const char* message) {
  return {WalkEvent::Refused, 0, message};
}

}  // namespace

Writer::Writer(std::FILE* file)
    : file_(file), piece_(file != nullptr ? new (std::nothrow) uint8_t[kPieceBytes] : nullptr) {
  ok_ = file_ != nullptr && piece_ != nullptr;
}

bool Writer::Put(const void* bytes, size_t size) {
  if (!ok_) return false;
  if (std::fwrite(bytes, 1, size, file_) != size) ok_ = false;
  return ok_;
}

bool Writer::PutU32(uint32_t value) {
  uint8_t bytes[4];
  StoreU32(bytes, value);
  return Put(bytes, sizeof bytes);
}

bool Writer::PatchU32(long at, uint32_t value) {
  if (!ok_) return false;
  if (at < 0 || std::fseek(file_, at, SEEK_SET) != 0) ok_ = false;
  return PutU32(value);
}

// Each size field's position is the file's length just before it is written.
bool Writer::Start() {
  if (!ok_) {
    if (file_ != nullptr && !piece_) errno = ENOMEM;
    return false;
  }
  if (std::fseek(file_, 0, SEEK_END) != 0) return ok_ = false;
  const long base = std::ftell(file_);
  if (base < 0) return ok_ = false;

  uint8_t fmt[kFormatChunkSize];
  StoreU16(fmt + 0, 1);      // PCM
  StoreU16(fmt + 2, 1);      // mono
  StoreU32(fmt + 4, 8000);   // samples per second
  StoreU32(fmt + 8, 16000);  // bytes per second
  StoreU16(fmt + 12, 2);     // block alignment
  StoreU16(fmt + 14, 16);    // bits per sample
  StoreU16(fmt + 16, 0);     // no extra format bytes

  riffSizeAt_ = base + 4;
  dataSizeAt_ = base + 42;
  length_ = kHeaderBytes;
  return Put("RIFF", 4) && PutU32(kPlaceholderRiffSize) && Put("WAVE", 4) && Put("fmt ", 4) &&
         PutU32(kFormatChunkSize) && Put(fmt, sizeof fmt) && Put("data", 4) && PutU32(0);
}

bool Writer::Append(const int16_t* samples, size_t count) {
  if (!ok_) return false;
  if (count == 0) return true;
  if (samples == nullptr) return false;  // a caller's mistake, not a failed write
  const uint64_t room = std::numeric_limits<uint32_t>::max() - length_;
  if (count > room / 2) {
    if (!WritePiece()) return false;
    errno = EFBIG;
    return ok_ = false;
  }
  size_t done = 0;
  while (done < count) {
    const size_t fits = (kPieceBytes - pieceUsed_) / 2;
    const size_t n = count - done < fits ? count - done : fits;
    uint8_t* at = piece_.get() + pieceUsed_;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, samples + done, 2 * n);
    } else {
      for (size_t i = 0; i < n; ++i) StoreU16(at + 2 * i, static_cast<uint16_t>(samples[done + i]));
    }
    pieceUsed_ += 2 * n;
    length_ += static_cast<uint32_t>(2 * n);
    done += n;
    if (pieceUsed_ == kPieceBytes && !WritePiece()) return false;
  }
  return true;
}

bool Writer::WritePiece() {
  const size_t used = pieceUsed_;
  pieceUsed_ = 0;
  return used == 0 ? ok_ : Put(piece_.get(), used);
}

bool Writer::Finish() {
  WritePiece();
  PatchU32(riffSizeAt_, length_ - 8);
  PatchU32(dataSizeAt_, length_ - kHeaderBytes);
  if (ok_ && std::fseek(file_, 0, SEEK_END) != 0) ok_ = false;
  if (ok_ && std::fflush(file_) != 0) ok_ = false;
  return ok_;
}

Reader::Reader(std::FILE* file) : file_(file) {}

WalkStep Reader::Next() {
  if (finished_) return last_;
  std::optional<WalkStep> step;
  if (!started_) {
    started_ = true;
    step = CheckHeader();
  }
  if (!step) step = Walk();
  if (step->event != WalkEvent::Data) {
    finished_ = true;
    last_ = *step;
  }
  return *step;
}

WalkStep Reader::ShortRead(const std::string& id, long at) const {
  if (std::ferror(file_)) return ReadError(errno);
  std::string found = id.empty() ? "chunk header" : "chunk " + ShownId(id);
  if (at >= 0) found += " at offset " + std::to_string(at);
  return Stop(StopCause::PastTheEnd, found + " runs past the end of the file");
}

std::optional<WalkStep> Reader::CheckHeader() {
  if (file_ == nullptr) return NotRiff();
  uint8_t bytes[4];
  errno = 0;
  if (std::fread(bytes, 1, 4, file_) != 4) {
    return std::ferror(file_) ? ReadError(errno) : NotRiff();
  }
  if (std::memcmp(bytes, "RIFF", 4) != 0) return NotRiff();
  // The RIFF size is not used: the end of the file ends the walk.
  if (std::fread(bytes, 1, 4, file_) == 0) {
    return std::ferror(file_) ? ReadError(errno) : NotRiff();
  }
  const size_t got = std::fread(bytes, 1, 4, file_);
  if (got != 4 && std::ferror(file_)) return ReadError(errno);
  if (got != 4 || std::memcmp(bytes, "WAVE", 4) != 0) return Refuse(kNotWave);
  return std::nullopt;
}

WalkStep Reader::Walk() {
  for (;;) {
    uint8_t header[8];
    const long at = std::ftell(file_);
    errno = 0;
    const size_t got = std::fread(header, 1, sizeof header, file_);
    if (got == 0 && !std::ferror(file_)) return {WalkEvent::End, 0, {}};
    const std::string id(reinterpret_cast<const char*>(header), got < 4 ? 0 : 4);
    // A chunk header cut off by the end of the file.
    if (got != sizeof header) return ShortRead(id, at);
    const uint32_t size = LoadLe(header + 4, 4);
    if (id == "data") return {WalkEvent::Data, size, {}};
    if (id == "fmt ") {
      if (std::optional<WalkStep> stop = CheckFormat(size, at)) return *stop;
    } else if (!Skip(size)) {
      return ShortRead(id, at);
    }
  }
}

// Reads and tests the PCM fields in file order, then skips the rest of the
// chunk (whose header is at `at`).
std::optional<WalkStep> Reader::CheckFormat(uint32_t size, long at) {
  // Fewer declared bytes than the fields would read them from the next chunk.
  if (size < kPcmFieldBytes) return Refuse(kFormatIncomplete);
  struct Field {
    size_t bytes;
    uint32_t required;  // 0: read, not tested
    const char* refusal;
  };
  static constexpr Field kFields[] = {{2, 1, kNotPcm}, {2, 1, kNotMono}, {4, 8000, kNot8000Hz},
                                      {4, 0, nullptr}, {2, 0, nullptr},  {2, 16, kNot16Bit}};
  for (const Field& f : kFields) {
    uint8_t bytes[4];
    // A file that ends inside the fields leaves the format unknown.
    if (std::fread(bytes, 1, f.bytes, file_) != f.bytes) {
      return std::ferror(file_) ? ReadError(errno) : Refuse(kFormatIncomplete);
    }
    if (f.refusal != nullptr && LoadLe(bytes, f.bytes) != f.required) return Refuse(f.refusal);
  }
  if (!Skip(size - kPcmFieldBytes)) return ShortRead("fmt ", at);
  return std::nullopt;
}

// Reads and discards `size` bytes: whole pieces while more than one piece
// remains, then the remainder. False when the file ends first.
bool Reader::Skip(uint32_t size) {
  uint8_t piece[kSkipPiece];
  uint32_t left = size;
  while (left > kSkipPiece) {
    if (std::fread(piece, 1, kSkipPiece, file_) != kSkipPiece) return false;
    left -= static_cast<uint32_t>(kSkipPiece);
  }
  return left == 0 || std::fread(piece, 1, left, file_) == left;
}

}  // namespace qz::wav
