// The module-wide settings record and the rules by which stored values are read.
#ifndef QZ_MODULE_SETTINGS_H
#define QZ_MODULE_SETTINGS_H

#include <cstdint>
#include <functional>

// The receive decoder the module feeds: the fixed-point engine or the
// weak-signal decoder.
enum class RxDecoder : int32_t { kEngine = 0, kWeak = 1 };

struct RttySettings {
  int32_t baud = 0;  // baud code: baud rate x 10 (455 for 45.45 baud)
  bool polarity = false;
  bool reverse = false;
  bool twiddle = false;                    // idle signal: steady 2125 Hz tone
  bool twiddle2 = false;                   // idle signal: LTRS frames
  int32_t bits = 0;                        // 5, 7, 8 or 16
  int32_t gain = 0;                        // receive gain in dB
  int32_t country = 0;                     // five-bit code variant, 0..9
  RxDecoder decoder = RxDecoder::kEngine;  // chosen at InitQZMode
  bool unshiftOnSpace = false;             // a space, sent or received, returns to letters
  bool squelch = false;                    // the weak-signal decoder prints only with a signal
};

// The registry section and the names of the stored values.
inline constexpr const char* kSettingsPath = "QZMode";
inline constexpr const char* kSettingsSection = "RTTY";

// A source of stored integers: returns the value named `name`, or `fallback`
// when there is none.
using StoredIntReader = std::function<int32_t(const char* name, int32_t fallback)>;
// Stores one integer; returns false when the store refused it.
using StoredIntWriter = std::function<bool(const char* name, int32_t value)>;

// Reads the eleven values in their fixed order (Baud to Country, then Decoder,
// UnshiftOnSpace and Squelch), applying the defaults, the "true only when
// exactly 1" rule for booleans and the idle-flag exclusion. Decoder 1 selects
// the weak-signal decoder; any other value, or none, the engine.
RttySettings ReadRttySettings(const StoredIntReader& read);

// Writes the values in the same order, booleans as 0 or 1.
void WriteRttySettings(const RttySettings& settings, const StoredIntWriter& write);

#endif
