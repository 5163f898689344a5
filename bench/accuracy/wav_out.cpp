/*
 * Builds a whole WAV file in memory, then writes it in one go. WavBytes appends the fields in file
 * order through PutId and Put, so the order of its calls is the layout.
 */
#include "bench/accuracy/wav_out.h"

#include <cstdio>

namespace {

// Low byte first, as RIFF requires: 8000 (0x1F40) in four bytes is 40 1F 00 00.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The array type admits only four-character literals; their closing zero isn't written.
void PutId(std::vector<uint8_t>& out, const char (&id)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

}  // namespace

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples) {
  const auto dataBytes = static_cast<uint32_t>(2 * samples.size());
  std::vector<uint8_t> out;
  out.reserve(46 + dataBytes);
  PutId(out, "RIFF");
  // The RIFF size leaves out its own eight bytes of id and size: 46 - 8 = 38.
  Put(out, 38 + dataBytes, 4);
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  Put(out, 18, 4);
  Put(out, 1, 2);      // PCM
  Put(out, 1, 2);      // mono
  Put(out, 8000, 4);   // samples per second
  Put(out, 16000, 4);  // bytes per second
  Put(out, 2, 2);      // block alignment
  Put(out, 16, 2);     // bits per sample
  Put(out, 0, 2);      // no extra format bytes
  PutId(out, "data");
  Put(out, dataBytes, 4);
  for (int16_t s : samples) Put(out, static_cast<uint16_t>(s), 2);
  return out;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  const std::vector<uint8_t> bytes = WavBytes(samples);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first so that the file is closed even after a short write; buffered data can
  // also fail only here.
  return std::fclose(f) == 0 && ok;
}
