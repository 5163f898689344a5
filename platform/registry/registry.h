// The settings registry. On Windows this is the system's registry
// (registry_win32.cpp); elsewhere it is file-backed.
//
// The file-backed registry: two hives (user.reg, system.reg) of keys and typed
// values, stored in .reg export style in $QZ_REGISTRY_DIR or
// ${XDG_CONFIG_HOME:-~/.config}/korvalin. Key and value names are
// case-insensitive and case-preserving; every value keeps its type code and
// exact bytes. Every change rewrites its hive file atomically under an
// exclusive lock; a hive that cannot be parsed is never overwritten.
#ifndef QZ_PLATFORM_REGISTRY_H
#define QZ_PLATFORM_REGISTRY_H

#include <cstdint>
#include <string>
#include <vector>

namespace qz::registry {

// Value type codes, as stored.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

enum class Root { CurrentUser, LocalMachine };
enum class Access { Read, ReadWrite, All };

enum class Status {
  Ok,
  NotFound,      // no such key or value
  AccessDenied,  // the hive may not be written (or the key was opened for reading)
  MoreData,      // the buffer is shorter than the value's data
  BadHive,       // the hive file cannot be parsed; nothing is written to it
  Error,         // any other failure (I/O)
};

class Key;  // an open key handle

// Handles name the key by its path in the hive they were opened in; every call
// reads the hive file afresh, so changes by other processes show at once.
// Sub-key names may hold several backslash-separated levels; each level is
// 1..255 bytes without control characters. Every change is on stable storage
// when its call returns.

// The predefined root of a hive; never closed.
Key* RootKey(Root root);

// Opens an existing sub-key; an empty name opens `parent` itself anew.
Status OpenKey(Key* parent, const std::string& subKey, Access access, Key** out);
// Creates the sub-key, or opens it when it exists, for reading and writing.
Status CreateKey(Key* parent, const std::string& subKey, Key** out);
// Two-step read: with data null, sets *type and *size; otherwise reads into
// data (capacity *size), failing with MoreData when that is too short.
Status QueryValue(Key* key, const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size);
Status SetValue(Key* key, const std::string& name, uint32_t type, const uint8_t* data,
                uint32_t size);
// Deletes a sub-key that has no sub-keys of its own; NotFound when missing.
Status DeleteKey(Key* parent, const std::string& subKey);
Status DeleteValue(Key* key, const std::string& name);
Status FlushKey(Key* key);
Status CloseKey(Key* key);

// An open key, closed when the handle goes or takes another key. Moves, never
// copies. A predefined root may be held too: closing one does nothing.
class KeyHandle {
 public:
  KeyHandle() = default;
  explicit KeyHandle(Key* key) : key_(key) {}
  ~KeyHandle() { Reset(); }
  KeyHandle(KeyHandle&& other) noexcept : key_(other.Release()) {}
  KeyHandle& operator=(KeyHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;

  Key* get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  // Where OpenKey or CreateKey puts the key they open; the key held before
  // is closed first.
  Key** out() {
    Reset();
    return &key_;
  }
  // Hands the key out without closing it.
  Key* Release() {
    Key* key = key_;
    key_ = nullptr;
    return key;
  }
  // Closes the key held and holds `key` instead.
  void Reset(Key* key = nullptr) {
    if (key_) CloseKey(key_);
    key_ = key;
  }

 private:
  Key* key_ = nullptr;
};

// Listing, for tools: names of the sub-keys (in case-insensitive order) and of
// the values (in the order they were first written; on Windows in the
// system's order) of a key.
Status EnumSubKeys(Key* key, std::vector<std::string>* names);
Status EnumValues(Key* key, std::vector<std::string>* names);

// Deletes a sub-key with everything below it, in one atomic change.
Status DeleteTree(Key* parent, const std::string& subKey);

// Whether a name may be stored, for tools that check their input first: a
// value name of at most 16383 bytes without control characters; a sub-key
// path whose every level is as above (an empty path names the root).
bool ValidValueName(const std::string& name);
bool ValidSubKey(const std::string& subKey);

// The file that holds a hive (for messages about it).
std::string HivePath(Root root);
// A short English description of a status, for messages.
const char* StatusText(Status status);

}  // namespace qz::registry

#endif
