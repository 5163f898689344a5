// The exports that produce audio: text to frames, and the idle signal.
#include <cstring>
#include <cuchar>
#include <vector>

#include "module/coding/baudot.h"
#include "module/interface/qzmode.h"
#include "module/interface/settings.h"
#include "module/tx/transmitter.h"

namespace {

constexpr unsigned kIdleCode = 65535;  // every data bit mark: LTRS in five-bit Baudot

// Sends one code word at the end of what is written so far.
void Send(unsigned code, int16_t* samples, int capacity, int& written) {
  written += TransmitCodeWord(code, samples + written, capacity - written);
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

extern "C" QZ_EXPORT int QZ_CALL EncodeQZDataW(int16_t* samples, int capacity, const char16_t* text,
                                               int length) {
  if (length <= 0 || text == nullptr || samples == nullptr) return 0;
  const int32_t bits = ModuleSettings().bits;
  int written = 0;
  for (int i = 0; i < length && written < capacity; ++i) {
    const char16_t unit = text[i];
    switch (bits) {
      case 16:
        Send(unit, samples, capacity, written);
        break;
      case 8:
        Send(unit & 255u, samples, capacity, written);
        break;
      case 7:
        Send(unit & 127u, samples, capacity, written);
        break;
      case 5: {
        uint8_t codes[3];
        const int n = TextToBaudot(unit, codes);
        for (int c = 0; c < n; ++c) Send(codes[c], samples, capacity, written);
        break;
      }
      default:
        return 0;  // no framing for this width
    }
  }
  return written;
}

extern "C" QZ_EXPORT int QZ_CALL EncodeQZDataA(int16_t* samples, int capacity, const char* text,
                                               int length) {
  if (length <= 0 || text == nullptr) return 0;
  try {
    std::vector<char16_t> wide;
    if (!Widen(text, length, wide)) return 0;
    return EncodeQZDataW(samples, capacity, wide.data(), static_cast<int>(wide.size()));
  } catch (...) {
    return 0;  // out of memory for the temporary buffer: nothing is sent
  }
}

extern "C" QZ_EXPORT int QZ_CALL GetQZTwiddle(int16_t* samples, int capacity) {
  const RttySettings& settings = ModuleSettings();
  if (settings.twiddle) return GenerateSteadyTone(samples, capacity);
  if (!settings.twiddle2) return 0;
  if (settings.bits == 5) ResetTxShift();
  int written = 0;
  int n = 0;
  do {
    n = TransmitCodeWord(kIdleCode, samples + written, capacity - written);
    written += n;
    // An empty frame (bits of no length, no positions) would repeat forever.
  } while (n > 0 && written + n < capacity);
  return written;
}
