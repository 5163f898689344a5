// Writes the WAV catalogue as one file per case into the directory given,
// the seed corpus of the reader's fuzzer.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/core/wav/wav_catalogue.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  for (const qz::wav::catalogue::Case& c : qz::wav::catalogue::Cases()) {
    const std::filesystem::path path = dir / (c.name + ".wav");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(c.file.data(), static_cast<std::streamsize>(c.file.size()));
    if (!out) {
      std::fprintf(stderr, "%s: write failed\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
