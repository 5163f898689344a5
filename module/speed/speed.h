// The speeds the module offers and the bit lengths that follow from a speed.
// A speed is a baud code: the baud rate times ten (455 for 45.45 baud).
//
// Two rules turn a code into bit lengths. The transmitter and the
// weak-signal decoder share one: a bit is the whole number of samples at or
// above 80000 / code, so that the audio keys at the nearest whole-sample
// rate no slower than the nominal one. The fixed-point engine's bit clock
// cannot hold a fraction: it counts whole steps at 8000 * k steps per second
// and takes the integer part of the rate, with the smallest k that makes a
// bit nearly whole. Its bits may run up to about 1% long (45.45 baud is
// clocked as 45), which the engine absorbs since it re-times on every start
// edge and samples each bit in its middle.
#ifndef QZ_SPEED_SPEED_H
#define QZ_SPEED_SPEED_H

#include <array>
#include <cstdint>
#include <optional>

namespace qzspeed {

// The offered speeds, in the setup dialog's order, with the rate as shown.
struct OfferedSpeed {
  int32_t code;
  const char* baud;
};
inline constexpr std::array<OfferedSpeed, 8> kOfferedSpeeds{{{375, "37.5"},
                                                             {450, "45"},
                                                             {455, "45.45"},
                                                             {500, "50"},
                                                             {569, "56.9"},
                                                             {742, "74.2"},
                                                             {1500, "150"},
                                                             {3000, "300"}}};
// Their codes alone.
inline constexpr std::array<int32_t, kOfferedSpeeds.size()> kBaudCodes = [] {
  std::array<int32_t, kOfferedSpeeds.size()> codes{};
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = kOfferedSpeeds[i].code;
  return codes;
}();
// The speed when none is stored.
inline constexpr int32_t kDefaultBaudCode = 455;

// The lengths of a frame's bits in samples, as sent and as the weak-signal
// decoder expects them.
struct FrameLengths {
  int32_t bit;   // the start bit and each data bit: ceil(80000 / code)
  int32_t stop;  // the 1.5 stop bits together: ceil(120000 / code)

  bool operator==(const FrameLengths&) const = default;
};

// The lengths for `baudCode`; {0, 0} (bits of no length) for codes of 0 or
// less.
FrameLengths FrameLengthsFor(int32_t baudCode);

// The fixed-point engine's bit clock.
struct BitTiming {
  int32_t stepsPerSample;  // k: the clock runs 8000 * k steps per second
  int32_t bitLength;       // one bit, in steps
  int32_t halfBit;         // bitLength / 2, truncated

  bool operator==(const BitTiming&) const = default;
};

// The engine's timing for `baudCode`, from the integer part of the baud
// rate: k is the smallest of 1..9 that makes 8000 * k / rate whole to within
// 0.1, else 10. Codes below 10 have no usable rate and give nothing.
std::optional<BitTiming> BitTimingFor(int32_t baudCode);

}  // namespace qzspeed

#endif
