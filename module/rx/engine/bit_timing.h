// Bit-clock timing derived from a baud code (the baud rate times ten).
#ifndef QZ_RX_BIT_TIMING_H
#define QZ_RX_BIT_TIMING_H

#include <cstdint>
#include <optional>

struct BitTiming {
  int32_t stepsPerSample;  // k: the clock runs 8000 * k steps per second
  int32_t bitLength;       // one bit, in steps
  int32_t halfBit;         // bitLength / 2, truncated

  bool operator==(const BitTiming&) const = default;
};

// The timing for `baudCode`, from the integer part of the baud rate: k is the
// smallest of 1..9 that makes 8000 * k / rate whole to within 0.1, else 10.
// Codes below 10 have no usable rate and give nothing.
std::optional<BitTiming> BitTimingFor(int32_t baudCode);

#endif
