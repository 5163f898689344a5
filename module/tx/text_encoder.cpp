#include "module/tx/text_encoder.h"

#include <cstring>
#include <cuchar>
#include <vector>

namespace {

constexpr unsigned kIdleCode = 65535;  // every data bit mark: LTRS in five-bit Baudot

// Sends one code word at the end of what is written so far.
void Send(Transmitter& tx, unsigned code, int16_t* samples, int capacity, int& written) {
  written += tx.TransmitCodeWord(code, samples + written, capacity - written);
}

// Converts up to `length` bytes, stopping at a zero byte, in the current
// locale. Returns false on an invalid or unfinished multibyte sequence.
bool Widen(const char* text, int length, std::vector<char16_t>& wide) {
  const size_t bytes = strnlen(text, static_cast<size_t>(length));
  wide.reserve(bytes);  // never more units than bytes
  std::mbstate_t state{};
  size_t at = 0;
  while (at < bytes) {
    char16_t unit = 0;
    const size_t got = std::mbrtoc16(&unit, text + at, bytes - at, &state);
    if (got == static_cast<size_t>(-1) || got == static_cast<size_t>(-2)) return false;
    if (got == static_cast<size_t>(-3)) {
      wide.push_back(unit);  // the second half of a surrogate pair, no input used
      continue;
    }
    wide.push_back(unit);
    at += got;
  }
  // A pending second surrogate half comes out without consuming input.
  char16_t unit = 0;
  if (std::mbrtoc16(&unit, "", 1, &state) == static_cast<size_t>(-3)) wide.push_back(unit);
  return true;
}

}  // namespace

int EncodeText(Transmitter& tx, const char16_t* text, int length, const TextFraming& framing,
               int16_t* samples, int capacity) {
  if (length <= 0 || text == nullptr || samples == nullptr) return 0;
  int written = 0;
  for (int i = 0; i < length && written < capacity; ++i) {
    const char16_t unit = text[i];
    switch (framing.bits) {
      case 16:
        Send(tx, unit, samples, capacity, written);
        break;
      case 8:
        Send(tx, unit & 255u, samples, capacity, written);
        break;
      case 7:
        Send(tx, unit & 127u, samples, capacity, written);
        break;
      case 5: {
        uint8_t codes[3];
        const int n =
            TextToBaudot(unit, framing.country, framing.unshiftOnSpace, framing.shift, codes);
        for (int c = 0; c < n; ++c) Send(tx, codes[c], samples, capacity, written);
        break;
      }
      default:
        return 0;  // no framing for this width
    }
  }
  return written;
}

int EncodeNarrowText(Transmitter& tx, const char* text, int length, const TextFraming& framing,
                     int16_t* samples, int capacity) {
  if (length <= 0 || text == nullptr) return 0;
  try {
    std::vector<char16_t> wide;
    if (!Widen(text, length, wide)) return 0;
    return EncodeText(tx, wide.data(), static_cast<int>(wide.size()), framing, samples, capacity);
  } catch (...) {
    return 0;  // out of memory for the temporary buffer: nothing is sent
  }
}

int GenerateIdle(Transmitter& tx, const IdleSignal& idle, Shift& shift, int16_t* samples,
                 int capacity) {
  if (idle.steadyTone) return tx.GenerateSteadyTone(samples, capacity);
  if (!idle.ltrsFrames) return 0;
  if (idle.bits == 5) shift = Shift::Letters;
  int written = 0;
  int n = 0;
  do {
    n = tx.TransmitCodeWord(kIdleCode, samples + written, capacity - written);
    written += n;
    // An empty frame (bits of no length, no positions) would repeat forever.
  } while (n > 0 && written + n < capacity);
  return written;
}
