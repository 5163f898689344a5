#include "module/interface/settings_store.h"

#include <cstring>

RttySettings SettingsStore::Read() {
  return ReadRttySettings([this](const char* name, int32_t fallback) {
    return static_cast<int32_t>(config_.GetProfileIntA(kSettingsSection, name, fallback));
  });
}

StoredIntWriter SettingsStore::Writer() {
  return [this](const char* name, int32_t value) {
    return config_.WriteProfileInt(kSettingsSection, name, value) != 0;
  };
}

int SettingsStore::SaveUserData(const uint8_t* data, unsigned size) {
  config_.WriteProfileArray(kSettingsSection, "UserData", size, data);
  return 1;
}

int SettingsStore::LoadUserData(uint8_t* buffer, unsigned size) {
  uint32_t count = 0;
  uint8_t* block = nullptr;
  if (config_.GetProfileArray(kSettingsSection, "UserData", count, &block) == 0) return 0;
  // Nowhere to copy to: nothing is loaded. A block longer than the caller's
  // buffer is cut to fit: never more than size bytes are written.
  if (buffer) std::memcpy(buffer, block, count < size ? count : size);
  config_.RegFree(block);
  return buffer ? 1 : 0;
}
