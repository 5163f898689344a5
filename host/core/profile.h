// The bench's remembered choices, kept as text values of
// HKEY_CURRENT_USER\Software\Korvalin\QZBENCH, section Setup.
#ifndef QZ_HOST_PROFILE_H
#define QZ_HOST_PROFILE_H

#include <string>

namespace qz::bench {

// The key below HKEY_CURRENT_USER; its last part is the program's name.
inline constexpr const char* kProfileKey = "Software\\Korvalin\\QZBENCH";
inline constexpr const char* kSetupSection = "Setup";

// A text value of a section; `fallback` when it is missing or not text.
std::string GetProfileString(const std::string& section, const std::string& name,
                             const std::string& fallback = {});
// Stores a text value (REG_SZ, UTF-8 with its terminator), creating the key.
bool WriteProfileString(const std::string& section, const std::string& name,
                        const std::string& value);

struct StoredChoices {
  std::string module;        // display name of the selected module, empty: the first
  std::string encodeFile;    // destination of the encode panel
  std::string decodeFile;    // source of the decode panel
  std::string inputDevice;   // sound device name for Listen, empty: the default
  std::string outputDevice;  // sound device name for Send, empty: the default
};

StoredChoices LoadChoices();
// True when every value was stored.
bool SaveChoices(const StoredChoices& choices);

}  // namespace qz::bench

#endif
