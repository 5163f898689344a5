// The module's section of the machine-wide store: its settings and the
// host's user data block.
#ifndef QZ_INTERFACE_SETTINGS_STORE_H
#define QZ_INTERFACE_SETTINGS_STORE_H

#include <cstdint>

#include "module/config/read_config.h"
#include "module/interface/settings.h"

// A store on the stack for one operation, opened as every user of the
// module's settings opens it.
class SettingsStore {
 public:
  SettingsStore() { config_.Create(kSettingsPath, 1); }

  // The stored settings, with the defaults for values not stored.
  RttySettings Read();
  // Stores one value of the settings section.
  StoredIntWriter Writer();

  // SaveQZUserData and LoadQZUserData: a block of bytes kept for the host.
  int SaveUserData(const uint8_t* data, unsigned size);
  int LoadUserData(uint8_t* buffer, unsigned size);

 private:
  CReadConfig config_;
};

#endif
