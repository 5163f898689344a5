/*
 * Keeps the choices as registry strings for the current user, opening the key anew for each value
 * so that no state is held between calls. A failed read gives the fallback, which LoadChoices
 * leaves empty, so its callers cannot tell a missing value from an empty one.
 */
#include "host/core/profile.h"

#include <vector>

#include "platform/registry/registry.h"

namespace qz::bench {
namespace {

namespace reg = qz::registry;

std::string SectionKey(const std::string& section) {
  return std::string(kProfileKey) + "\\" + section;
}

}  // namespace

std::string GetProfileString(const std::string& section, const std::string& name,
                             const std::string& fallback) {
  reg::KeyHandle k;
  if (reg::OpenKey(reg::RootKey(reg::Root::CurrentUser), SectionKey(section), reg::Access::Read,
                   k.out()) != reg::Status::Ok) {
    return fallback;
  }
  uint32_t type = 0;
  uint32_t size = 0;
  // The first query passes no buffer and only learns the type and the byte count to allocate.
  if (reg::QueryValue(k.get(), name, &type, nullptr, &size) != reg::Status::Ok) return fallback;
  if (type != reg::kRegSz && type != reg::kRegExpandSz) return fallback;
  std::vector<uint8_t> data(size);
  if (size > 0 && reg::QueryValue(k.get(), name, &type, data.data(), &size) != reg::Status::Ok) {
    return fallback;
  }
  std::string text(data.begin(), data.begin() + size);
  // Drops the stored terminator and whatever follows it: the four bytes of "abc" and its NUL give
  // "abc". Without a NUL, find returns npos and the whole text stays.
  return text.substr(0, text.find('\0'));
}

bool WriteProfileString(const std::string& section, const std::string& name,
                        const std::string& value) {
  reg::KeyHandle k;
  if (reg::CreateKey(reg::RootKey(reg::Root::CurrentUser), SectionKey(section), k.out()) !=
      reg::Status::Ok) {
    return false;
  }
  // Cut at the first NUL, where GetProfileString would stop reading anyway.
  const std::string stored = value.substr(0, value.find('\0'));
  return reg::SetValue(k.get(), name, reg::kRegSz, reinterpret_cast<const uint8_t*>(stored.c_str()),
                       static_cast<uint32_t>(stored.size() + 1)) == reg::Status::Ok;
}

StoredChoices LoadChoices() {
  // Filled by position, so this order must match the fields of StoredChoices.
  return {GetProfileString(kSetupSection, "Module"), GetProfileString(kSetupSection, "EncodeFile"),
          GetProfileString(kSetupSection, "DecodeFile"),
          GetProfileString(kSetupSection, "InputDevice"),
          GetProfileString(kSetupSection, "OutputDevice")};
}

bool SaveChoices(const StoredChoices& choices) {
  // Each result is stored before they are combined, so one failed write does not keep the later
  // ones from being tried.
  const bool module = WriteProfileString(kSetupSection, "Module", choices.module);
  const bool encode = WriteProfileString(kSetupSection, "EncodeFile", choices.encodeFile);
  const bool decode = WriteProfileString(kSetupSection, "DecodeFile", choices.decodeFile);
  const bool input = WriteProfileString(kSetupSection, "InputDevice", choices.inputDevice);
  const bool output = WriteProfileString(kSetupSection, "OutputDevice", choices.outputDevice);
  return module && encode && decode && input && output;
}

}  // namespace qz::bench
