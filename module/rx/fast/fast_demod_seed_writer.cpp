// Writes the seed corpus of fast_demod_diff_fuzz into the directory given:
// transmitter frames at several settings, clean and with noise, behind the
// fuzzer's header (see fast_demod_diff_fuzz.cpp).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "module/speed/speed.h"
#include "module/tx/transmitter.h"

namespace {

// One recipe for a seed file: the indexes and flags both configure the transmitter and go
// unchanged into the header, so header and audio agree.
struct Seed {
  uint8_t baudIndex;  // into the dialog's codes
  uint8_t bitsIndex;  // 5, 7, 8, 16
  // Bit 0 turns polarity on and bit 1 reverse; the higher bits only reach the header, so 0x13
  // transmits with both on.
  uint8_t flags;
  int frames;
  int noise;  // peak of the added noise
};

constexpr auto kBauds = qzspeed::kBaudCodes;
constexpr int kBits[] = {5, 7, 8, 16};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string dir = argv[1];
  const Seed seeds[] = {{7, 2, 0x00, 8, 0},     {7, 0, 0x01, 10, 9000}, {6, 3, 0x02, 2, 0},
                        {2, 0, 0x11, 1, 4000},  {3, 1, 0x04, 1, 0},     {7, 3, 0x0B, 6, 20000},
                        {5, 2, 0x13, 2, 12000}, {0, 0, 0x01, 1, 0},     {2, 0, 0x21, 12, 4000},
                        {6, 3, 0x32, 3, 9000}};
  // Carried across seeds like the transmitter, so inserting or reordering entries changes the
  // audio of later files, while an unchanged table repeats the same noise.
  uint32_t lcg = 12345;
  int index = 0;
  Transmitter tx;  // one phase through all seeds
  for (const Seed& s : seeds) {
    tx.SetReverse((s.flags & 2) != 0);
    tx.SetPolarity((s.flags & 1) != 0);
    tx.SetDataBits(kBits[s.bitsIndex]);
    tx.SetBaud(kBauds[s.baudIndex]);
    std::vector<int16_t> audio;
    std::vector<int16_t> frame(4000);
    for (int f = 0; f < s.frames; ++f) {
      const int n = tx.TransmitCodeWord(0x5A3Cu * static_cast<unsigned>(f + 1), frame.data(), 4000);
      // Only the n samples returned are kept; the rest of the buffer may hold an earlier frame.
      audio.insert(audio.end(), frame.begin(), frame.begin() + n);
    }
    for (int16_t& v : audio) {
      lcg = lcg * 1103515245u + 12345u;
      // The upper 16 bits are folded into -noise..noise: a peak of 9000 takes them modulo 18001,
      // then subtracts 9000.
      const int noise = s.noise ? static_cast<int>(lcg >> 16) % (2 * s.noise + 1) - s.noise : 0;
      // Halving leaves headroom, but a peak of 20000 can still reach 36383, hence the clamp before
      // narrowing.
      const int w = v / 2 + noise;
      v = static_cast<int16_t>(w > 32767 ? 32767 : w < -32768 ? -32768 : w);
    }
    const uint8_t header[12] = {s.baudIndex,
                                0,
                                0,
                                s.bitsIndex,
                                s.flags,
                                0x06,
                                static_cast<uint8_t>(index),
                                static_cast<uint8_t>(index),
                                150,
                                2,
                                0,
                                0x01};
    // The index advances only here, after the header has used it, so file name and header carry
    // the same number.
    const std::string path = dir + "/seed" + std::to_string(index++);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 1;
    std::fwrite(header, 1, sizeof header, out);
    std::fwrite(audio.data(), sizeof(int16_t), audio.size(), out);
    // Buffered data may only be written out at close, so a failure here ends the run with 1.
    if (std::fclose(out) != 0) return 1;
  }
  return 0;
}
