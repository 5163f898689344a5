// Fuzzes the reader's walk over arbitrary bytes, reading data chunks as the
// decode job does, and the writer's output read back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/wav/wav_file.h"

namespace {

using qz::wav::Reader;
using qz::wav::WalkEvent;
using qz::wav::WalkStep;

// A growable in-memory file with ordinary seek and overwrite behaviour, which
// the C library's memory streams lack.
struct MemoryFile {
  std::vector<char> bytes;
  off64_t at = 0;

  std::FILE* Open() {
    cookie_io_functions_t io{};
    io.write = [](void* c, const char* buf, size_t n) -> ssize_t {
      MemoryFile& m = *static_cast<MemoryFile*>(c);
      const size_t end = static_cast<size_t>(m.at) + n;
      if (end > m.bytes.size()) m.bytes.resize(end);
      std::memcpy(m.bytes.data() + m.at, buf, n);
      m.at = static_cast<off64_t>(end);
      return static_cast<ssize_t>(n);
    };
    io.seek = [](void* c, off64_t* offset, int whence) -> int {
      MemoryFile& m = *static_cast<MemoryFile*>(c);
      const off64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? m.at
                                                : static_cast<off64_t>(m.bytes.size());
      if (base + *offset < 0) return -1;
      m.at = *offset = base + *offset;
      return 0;
    };
    return fopencookie(this, "w+", io);
  }
};

bool KnownRefusal(const std::string& m) {
  for (const char* known : {qz::wav::kNotWave, qz::wav::kNotPcm, qz::wav::kNotMono,
                            qz::wav::kNot8000Hz, qz::wav::kNot16Bit, qz::wav::kFormatIncomplete}) {
    if (m == known) return true;
  }
  return false;
}

// Walks the file to its end; returns the bytes of every data chunk.
std::string Walk(std::FILE* f, WalkEvent* last) {
  Reader reader(f);
  std::string data;
  for (;;) {
    const WalkStep step = reader.Next();
    if (step.event == WalkEvent::Refused && !KnownRefusal(step.message)) std::abort();
    if (step.event != WalkEvent::Data) {
      *last = step.event;
      return data;
    }
    char block[16000];
    uint32_t left = step.dataSize;
    while (left > 0) {
      const size_t got = std::fread(block, 1, left < sizeof block ? left : sizeof block, f);
      if (got == 0) break;
      data.append(block, got);
      left -= static_cast<uint32_t>(got);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // The walk over the input itself.
  std::vector<uint8_t> copy(bytes, bytes + size);
  copy.push_back(0);  // fmemopen wants a buffer of at least one byte
  if (std::FILE* f = fmemopen(copy.data(), size ? size : 1, "rb")) {
    if (size == 0) std::fgetc(f);  // an empty file
    WalkEvent last;
    Walk(f, &last);
    std::fclose(f);
  }

  // The input as samples, written and read back unchanged.
  std::vector<int16_t> samples(size / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes, samples.size() * 2);
  MemoryFile file;
  std::FILE* out = file.Open();
  if (out == nullptr) std::abort();
  qz::wav::Writer writer(out);
  const bool ok =
      writer.Start() && writer.Append(samples.data(), samples.size()) && writer.Finish();
  std::fclose(out);
  if (!ok) std::abort();
  std::FILE* in = fmemopen(file.bytes.data(), file.bytes.size(), "rb");
  if (in == nullptr) std::abort();
  WalkEvent last;
  const std::string data = Walk(in, &last);
  std::fclose(in);
  if (last != WalkEvent::End || data.size() != samples.size() * 2) std::abort();
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint16_t v = static_cast<uint16_t>(static_cast<uint8_t>(data[2 * i]) |
                                             static_cast<uint8_t>(data[2 * i + 1]) << 8);
    if (static_cast<int16_t>(v) != samples[i]) std::abort();
  }
  return 0;
}
