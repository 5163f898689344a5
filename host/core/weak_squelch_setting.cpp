#include "host/core/weak_squelch_setting.h"

#include <cstdint>

#include "platform/modules/shared_library.h"
#include "platform/registry/registry.h"

namespace qz::bench {
namespace {

namespace reg = qz::registry;

constexpr const char* kRttyModuleName = "QZ_RTTY";
constexpr const char* kRttySettingsKey = "Software\\Korvalin\\QZMode\\RTTY";
// The weak-signal decoder's speed when it refuses a stored one (45.45 baud),
// the bit lengths it takes, and the shortest bit at which its squelch acts.
constexpr int32_t kDefaultBaudCode = 455;
constexpr int32_t kMinBitSamples = 8;
constexpr int32_t kMaxBitSamples = 256;
constexpr int32_t kSquelchMinBitSamples = 100;

// A stored integer as the module reads it: `fallback` when missing or
// unreadable, 0 when of another type than a 32-bit number.
int32_t StoredInt(reg::Key* key, const char* name, int32_t fallback) {
  uint8_t bytes[4] = {};
  uint32_t type = 0;
  uint32_t size = sizeof bytes;
  if (!key || reg::QueryValue(key, name, &type, bytes, &size) != reg::Status::Ok) return fallback;
  if (type != reg::kRegDword) return 0;
  return static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
      static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

// Samples per bit of the speed the decoder runs at (bits as sent:
// ceil(80000 / code)).
int32_t DecoderBitSamples(int32_t baudCode) {
  const int64_t bit = baudCode > 0 ? (int64_t{80000} + baudCode - 1) / baudCode : 0;
  if (bit < kMinBitSamples || bit > kMaxBitSamples) return DecoderBitSamples(kDefaultBaudCode);
  return static_cast<int32_t>(bit);
}

}  // namespace

bool WeakSquelchChosen(const std::string& moduleFile) {
  if (moduleFile != std::string(kRttyModuleName) + modules::kModuleSuffix) return false;
  reg::KeyHandle key;
  if (reg::OpenKey(reg::RootKey(reg::Root::LocalMachine), kRttySettingsKey, reg::Access::Read,
                   key.out()) != reg::Status::Ok) {
    return false;
  }
  return StoredInt(key.get(), "Decoder", 0) == 1 && StoredInt(key.get(), "Squelch", 1) == 1 &&
         DecoderBitSamples(StoredInt(key.get(), "Baud", kDefaultBaudCode)) >= kSquelchMinBitSamples;
}

}  // namespace qz::bench
