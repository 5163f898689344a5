// The in-memory tree of one hive and its text form.
//
// A hive file is in .reg export style:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\Software\Korvalin\QZMode\RTTY]
//   "Baud"=dword:000001c7
//   "Name"="text"
//   "UserData"=hex:01,02,03
//   "List"=hex(7):61,00,00
//
// A quoted string stands for exactly its bytes (no terminating zero) and is
// used only for REG_SZ data that is printable ASCII or well-formed UTF-8;
// `dword:` only for REG_DWORD data of exactly 4 bytes; everything else is
// written as `hex:` (REG_BINARY) or `hex(N):` with N the type code in hex, so
// that every value keeps its type code and its exact bytes. `@` names the
// unnamed value. Long hex data wraps with a trailing backslash. Reading is as
// strict about the digits: a `dword:` has exactly eight, a hex byte two, so
// that a value cut off mid-token makes the hive unparsable instead of reading
// as a shorter value.
#ifndef QZ_PLATFORM_REGISTRY_HIVE_H
#define QZ_PLATFORM_REGISTRY_HIVE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::registry::detail {

// Names compare without regard to ASCII case; this is the form they are indexed by.
std::string FoldCase(std::string_view name);

// A key name segment: 1..255 bytes, no backslash, no control characters.
bool ValidKeySegment(std::string_view segment);
// A value name: up to 16383 bytes, no control characters (empty: the unnamed value).
bool ValidValueName(std::string_view name);

struct HiveValue {
  std::string name;  // as first written (case preserved)
  uint32_t type = 0;
  std::vector<uint8_t> data;

  bool operator==(const HiveValue&) const = default;
};

class HiveKey {
 public:
  explicit HiveKey(std::string name = {}) : name_(std::move(name)) {}
  HiveKey(const HiveKey& other);  // a deep copy
  HiveKey& operator=(const HiveKey& other);
  HiveKey(HiveKey&&) = default;
  HiveKey& operator=(HiveKey&&) = default;

  const std::string& name() const { return name_; }

  HiveKey* Child(std::string_view name);
  const HiveKey* Child(std::string_view name) const;
  // Returns the child, creating it (with this spelling) when missing.
  HiveKey& AddChild(std::string_view name);
  bool RemoveChild(std::string_view name);
  bool HasChildren() const { return !children_.empty(); }
  // Children in case-insensitive name order.
  std::vector<const HiveKey*> Children() const;

  const HiveValue* Value(std::string_view name) const;
  // Replaces the data and type of an existing value (keeping its spelling),
  // or appends a new one.
  void SetValue(std::string_view name, uint32_t type, std::vector<uint8_t> data);
  bool RemoveValue(std::string_view name);
  // Values in the order they were first written.
  const std::vector<HiveValue>& Values() const { return values_; }

  bool operator==(const HiveKey& other) const;

 private:
  std::string name_;
  std::vector<HiveValue> values_;
  std::map<std::string, size_t> valueIndex_;                  // folded name -> position in values_
  std::map<std::string, std::unique_ptr<HiveKey>> children_;  // by folded name
};

// The header line that opens every hive file.
inline constexpr std::string_view kHiveHeader = "Windows Registry Editor Version 5.00";

// Parses `text` into `root`, whose name is the hive's root ("HKEY_LOCAL_MACHINE");
// every key section must lie below that root. An empty text is an empty hive.
// On failure returns false with a one-line reason (with its line number) in
// `error`, and `root` is left in an unspecified state.
bool ParseHive(std::string_view text, HiveKey* root, std::string* error);

// The text form of the tree below `root`; ParseHive reads it back unchanged.
std::string SerializeHive(const HiveKey& root);

}  // namespace qz::registry::detail

#endif
