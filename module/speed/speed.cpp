/*
 * Integer arithmetic turns a baud code into sample counts, rounded up, or into clock steps,
 * rounded down.
 */
#include "module/speed/speed.h"

namespace qzspeed {
namespace {

// Adding b - 1 before dividing would overflow for codes near INT_MAX.
int32_t CeilDiv(int32_t a, int32_t b) {
  return a / b + (a % b != 0 ? 1 : 0);
}

}  // namespace

FrameLengths FrameLengthsFor(int32_t baudCode) {
  if (baudCode <= 0) return {0, 0};
  return {CeilDiv(80000, baudCode), CeilDiv(120000, baudCode)};
}

std::optional<BitTiming> BitTimingFor(int32_t baudCode) {
  const int32_t rate = baudCode / 10;  // 37.5 -> 37, 45.45 -> 45, 56.9 -> 56
  if (rate < 1) return std::nullopt;
  int32_t k = 10;
  for (int32_t candidate = 1; candidate <= 9; ++candidate) {
    // For rate 45, k = 4 leaves 5 and 50 is not below 45; k = 9 leaves 0.
    if (10 * ((8000 * candidate) % rate) < rate) {
      k = candidate;
      break;
    }
  }
  const int32_t bitLength = (8000 * k) / rate;
  return BitTiming{k, bitLength, bitLength / 2};
}

}  // namespace qzspeed
