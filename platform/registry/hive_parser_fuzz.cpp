// Fuzzes the hive parser: any input either fails cleanly or parses into a tree
// whose text form parses back into the same tree and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/hive.h"

using qz::registry::detail::HiveKey;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  HiveKey root("HKEY_LOCAL_MACHINE");
  std::string error;
  if (!qz::registry::detail::ParseHive(text, &root, &error)) {
    if (error.empty()) std::abort();  // every refusal gives its reason
    return 0;
  }
  const std::string written = qz::registry::detail::SerializeHive(root);
  HiveKey again("HKEY_LOCAL_MACHINE");
  if (!qz::registry::detail::ParseHive(written, &again, &error)) std::abort();
  if (!(again == root)) std::abort();
  if (qz::registry::detail::SerializeHive(again) != written) std::abort();
  return 0;
}
