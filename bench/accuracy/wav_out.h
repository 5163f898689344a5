// Writes 16-bit 8000 Hz mono WAV files in the bench's own layout: a 46-byte
// header with an 18-byte format chunk, then the samples.
#ifndef QZ_BENCH_ACCURACY_WAV_OUT_H
#define QZ_BENCH_ACCURACY_WAV_OUT_H

#include <cstdint>
#include <string>
#include <vector>

// The file's bytes.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples);

// Returns false (with errno set) when the file cannot be written completely.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples);

#endif
