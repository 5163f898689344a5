#include "platform/registry/registry.h"

// Placeholder until the file-backed hives land: nothing can be opened.
namespace qz::registry {
Key* RootKey(Root) { return nullptr; }
Status OpenKey(Key*, const std::string&, Access, Key**) { return Status::Error; }
Status CreateKey(Key*, const std::string&, Key**) { return Status::Error; }
Status QueryValue(Key*, const std::string&, uint32_t*, uint8_t*, uint32_t*) {
  return Status::Error;
}
Status SetValue(Key*, const std::string&, uint32_t, const uint8_t*, uint32_t) {
  return Status::Error;
}
Status DeleteKey(Key*, const std::string&) { return Status::Error; }
Status DeleteValue(Key*, const std::string&) { return Status::Error; }
Status FlushKey(Key*) { return Status::Error; }
Status CloseKey(Key*) { return Status::Error; }
Status EnumSubKeys(Key*, std::vector<std::string>*) { return Status::Error; }
Status EnumValues(Key*, std::vector<std::string>*) { return Status::Error; }
}  // namespace qz::registry
