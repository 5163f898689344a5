// The sample history the receive path keeps for the engine's filters.
#ifndef QZ_RX_SAMPLE_HISTORY_H
#define QZ_RX_SAMPLE_HISTORY_H

#include <array>
#include <cstdint>

// The sample history the engine filters (room for 160, the engine's
// pre-filter length of them used).
struct SampleHistory {
  std::array<int16_t, 160> ring{};
  int32_t index = 0;
};

#endif
