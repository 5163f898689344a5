// The registry interface over the Windows registry itself. Names cross as
// UTF-8 and go to the W functions as UTF-16; text values (REG_SZ,
// REG_EXPAND_SZ, REG_MULTI_SZ) are kept as the system's UTF-16 text, so that
// regedit and reg.exe show them, and read back as the UTF-8 bytes written. A
// single text is stored with the terminator Windows programs expect, which a
// read drops again.
#include "platform/registry/registry.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/text/text.h"
#include "platform/win32/win32_text.h"

namespace qz::registry {

// A system handle together with the access it was opened for, which the functions below check
// before they change anything. The class has no destructor that closes the handle: CloseKey does
// that, and skips the predefined roots.
class Key {
 public:
  Key(HKEY handle, Access access, bool predefined)
      : handle_(handle), access_(access), predefined_(predefined) {}

  HKEY handle() const { return handle_; }
  bool writable() const { return access_ != Access::Read; }
  bool predefined() const { return predefined_; }

 private:
  HKEY handle_;
  Access access_;
  bool predefined_;
};

namespace {

// Callers can tell apart the failures listed here; any other system error becomes Status::Error.
Status FromError(LSTATUS code) {
  switch (code) {
    case ERROR_SUCCESS:
      return Status::Ok;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Status::NotFound;
    case ERROR_ACCESS_DENIED:
      return Status::AccessDenied;
    case ERROR_MORE_DATA:
      return Status::MoreData;
    default:
      return Status::Error;
  }
}

// ReadWrite allows creating sub-keys and setting values but does not ask for the right to delete
// the key itself. All leaves the switch and gets KEY_ALL_ACCESS.
REGSAM Rights(Access access) {
  switch (access) {
    case Access::Read:
      return KEY_READ;
    case Access::ReadWrite:
      return KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
    case Access::All:
      break;
  }
  return KEY_ALL_ACCESS;
}

// These types are converted between UTF-8 and UTF-16; data of other types passes through as raw
// bytes.
bool IsText(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// REG_MULTI_SZ is left out because its zeros separate and end the list. They belong to the
// caller's data and are neither added nor dropped.
bool IsSingleText(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ;
}

// The whole stored data of a value, however long it is.
Status ReadRaw(HKEY key, const std::wstring& name, DWORD* type, std::vector<uint8_t>* bytes) {
  DWORD size = 0;
  LSTATUS code = RegQueryValueExW(key, name.c_str(), nullptr, type, nullptr, &size);
  // Another process may change the value between the size query and the read, so the read is
  // repeated until the buffer is large enough.
  while (code == ERROR_SUCCESS || code == ERROR_MORE_DATA) {
    bytes->resize(size);
    DWORD got = size;
    code = RegQueryValueExW(key, name.c_str(), nullptr, type, bytes->data(), &got);
    if (code == ERROR_SUCCESS) {
      // The value may have shrunk since its size was asked, so the buffer is cut to what was
      // really read.
      bytes->resize(got);
      return Status::Ok;
    }
    // Takes the size the system now asks for, but at least 64 bytes more than before, so each
    // round makes progress. If 100 bytes were tried and 500 are needed, the next buffer has 500;
    // if 120 are needed, it has 164.
    size = std::max<DWORD>(got, size + 64);
  }
  return FromError(code);
}

std::string TextOfStored(DWORD type, const std::vector<uint8_t>& bytes) {
  // Whole UTF-16 units are counted, so an odd last byte is ignored: 7 bytes give 3 units.
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  // Drops at most one zero, matching the one SetValue adds. A text that another program stored
  // without a terminator keeps all its characters.
  if (IsSingleText(type) && !units.empty() && units.back() == u'\0') units.pop_back();
  return text::Utf16ToUtf8(units);
}

}  // namespace

// The two roots are created on first use and live until the program ends, so callers get the same
// pointer each time and need not close it.
Key* RootKey(Root root) {
  static Key currentUser(HKEY_CURRENT_USER, Access::All, true);
  static Key localMachine(HKEY_LOCAL_MACHINE, Access::All, true);
  return root == Root::LocalMachine ? &localMachine : &currentUser;
}

Status OpenKey(Key* parent, const std::string& subKey, Access access, Key** out) {
  // Each successful open hands the caller a new Key to release with CloseKey. On a system failure
  // the output stays null.
  if (!parent || !out) return Status::Error;
  *out = nullptr;
  HKEY handle = nullptr;
  // The parent's own access is not checked: a key reached through a read-only parent may be opened
  // for writing if the system grants it.
  const LSTATUS code =
      RegOpenKeyExW(parent->handle(), win32::Wide(subKey).c_str(), 0, Rights(access), &handle);
  if (code != ERROR_SUCCESS) return FromError(code);
  *out = new Key(handle, access, false);
  return Status::Ok;
}

Status CreateKey(Key* parent, const std::string& subKey, Key** out) {
  if (!parent || !out) return Status::Error;
  *out = nullptr;
  // Refused here, before the system is asked, so a Read handle gives AccessDenied whatever rights
  // the user has.
  if (!parent->writable()) return Status::AccessDenied;
  HKEY handle = nullptr;
  // Opens the key if it exists and otherwise creates it, along with missing keys on the path.
  // Either way the new handle has ReadWrite access, not the parent's.
  const LSTATUS code = RegCreateKeyExW(parent->handle(), win32::Wide(subKey).c_str(), 0, nullptr,
                                       REG_OPTION_NON_VOLATILE, Rights(Access::ReadWrite), nullptr,
                                       &handle, nullptr);
  if (code != ERROR_SUCCESS) return FromError(code);
  *out = new Key(handle, Access::ReadWrite, false);
  return Status::Ok;
}

// Sizes are those of the data as the caller sees it. For text that is the UTF-8 length without
// terminator, which the system cannot report.
Status QueryValue(Key* key, const std::string& name, uint32_t* type, uint8_t* data,
                  uint32_t* size) {
  if (!key || (data && !size)) return Status::Error;
  const std::wstring wideName = win32::Wide(name);
  DWORD storedType = 0;
  DWORD storedSize = 0;
  // A first query without a buffer finds the stored type, which decides between the raw and the
  // text path.
  LSTATUS code =
      RegQueryValueExW(key->handle(), wideName.c_str(), nullptr, &storedType, nullptr, &storedSize);
  if (code != ERROR_SUCCESS) return FromError(code);
  // Set before the buffer is examined, so the caller learns the type even when the answer is
  // MoreData.
  if (type) *type = storedType;
  if (!IsText(storedType)) {
    if (!data) {
      if (size) *size = storedSize;
      return Status::Ok;
    }
    // Goes in as the buffer's capacity and comes back as the number of bytes read, or as the
    // number needed when the buffer is too short.
    DWORD capacity = *size;
    code = RegQueryValueExW(key->handle(), wideName.c_str(), nullptr, &storedType, data, &capacity);
    *size = capacity;
    return FromError(code);
  }
  std::vector<uint8_t> raw;
  // The length in UTF-8 is known only after conversion, so the whole text is read even for a size
  // query. "Grüße" is stored as 6 units, 12 bytes with its terminator, and reported as 7 bytes.
  Status read = ReadRaw(key->handle(), wideName, &storedType, &raw);
  if (read != Status::Ok) return read;
  const std::string text = TextOfStored(storedType, raw);
  const uint32_t length = static_cast<uint32_t>(text.size());
  if (!data) {
    if (size) *size = length;
    return Status::Ok;
  }
  // Saved first, because the next statement replaces the capacity with the length needed. With a
  // short buffer the caller gets that length and no partial text.
  const uint32_t capacity = *size;
  *size = length;
  if (capacity < length) return Status::MoreData;
  std::memcpy(data, text.data(), length);
  return Status::Ok;
}

Status SetValue(Key* key, const std::string& name, uint32_t type, const uint8_t* data,
                uint32_t size) {
  // Null data with size 0 is valid and stores an empty value.
  if (!key || (!data && size > 0)) return Status::Error;
  if (!key->writable()) return Status::AccessDenied;
  const std::wstring wideName = win32::Wide(name);
  if (!IsText(type)) {
    return FromError(RegSetValueExW(key->handle(), wideName.c_str(), 0, type, data, size));
  }
  std::u16string units =
      text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  // "abc" becomes 4 units and is stored as 8 bytes. An empty text still gets its terminator, so it
  // is stored as 2 bytes.
  if (IsSingleText(type)) units.push_back(u'\0');
  return FromError(RegSetValueExW(key->handle(), wideName.c_str(), 0, type,
                                  reinterpret_cast<const BYTE*>(units.data()),
                                  static_cast<DWORD>(units.size() * 2)));
}

// The system refuses to delete a key that has sub-keys; DeleteTree is the call for those.
Status DeleteKey(Key* parent, const std::string& subKey) {
  if (!parent) return Status::Error;
  if (!parent->writable()) return Status::AccessDenied;
  return FromError(RegDeleteKeyW(parent->handle(), win32::Wide(subKey).c_str()));
}

// Not one atomic change here: the system deletes the keys one by one.
Status DeleteTree(Key* parent, const std::string& subKey) {
  if (!parent) return Status::Error;
  if (!parent->writable()) return Status::AccessDenied;
  if (subKey.empty()) return Status::Error;  // the system would empty the key itself
  return FromError(RegDeleteTreeW(parent->handle(), win32::Wide(subKey).c_str()));
}

Status DeleteValue(Key* key, const std::string& name) {
  if (!key) return Status::Error;
  if (!key->writable()) return Status::AccessDenied;
  return FromError(RegDeleteValueW(key->handle(), win32::Wide(name).c_str()));
}

// Asks the system to write the key's changes to disk. It changes no data, so a handle opened for
// reading is accepted too.
Status FlushKey(Key* key) {
  return key ? FromError(RegFlushKey(key->handle())) : Status::Error;
}

Status CloseKey(Key* key) {
  if (!key) return Status::Error;
  // The roots are static objects shared by all callers. Deleting one would break later RootKey
  // calls, so closing it is a successful no-op.
  if (key->predefined()) return Status::Ok;
  const LSTATUS code = RegCloseKey(key->handle());
  // The object is freed even if the system reports an error on closing, so the pointer must not be
  // used after this call.
  delete key;
  return FromError(code);
}

Status EnumSubKeys(Key* key, std::vector<std::string>* names) {
  if (!key || !names) return Status::Error;
  names->clear();
  std::vector<std::u16string> found;
  // A key name has at most 255 characters, which leaves room for the terminator.
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // Reset in each round, because the call replaces the capacity with the length of the name it
    // found. Without this, a name longer than the one before would not fit.
    DWORD length = static_cast<DWORD>(std::size(name));
    const LSTATUS code =
        RegEnumKeyExW(key->handle(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (code == ERROR_NO_MORE_ITEMS) break;
    // The names are handed over after the loop, so an error in the middle leaves the caller's list
    // empty.
    if (code != ERROR_SUCCESS) return FromError(code);
    found.emplace_back(reinterpret_cast<const char16_t*>(name), length);
  }
  // Sorted without regard to case so that the order does not depend on how the system lists the
  // keys.
  std::sort(found.begin(), found.end(), [](const std::u16string& a, const std::u16string& b) {
    return text::CompareIgnoringCase(a, b) < 0;
  });
  for (const std::u16string& n : found) names->push_back(text::Utf16ToUtf8(n));
  return Status::Ok;
}

Status EnumValues(Key* key, std::vector<std::string>* names) {
  if (!key || !names) return Status::Error;
  names->clear();
  // Value names reach 16383 characters.
  std::vector<wchar_t> name(16384);
  // Names are passed on in the system's order, unsorted. If an error ends the loop early, the list
  // holds the names found so far.
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(name.size());
    const LSTATUS code =
        RegEnumValueW(key->handle(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (code == ERROR_NO_MORE_ITEMS) break;
    if (code != ERROR_SUCCESS) return FromError(code);
    names->push_back(win32::Narrow(std::wstring_view(name.data(), length)));
  }
  return Status::Ok;
}

// There is no hive file here, so the name of the root stands in for a path and must not be opened
// as one.
std::string HivePath(Root root) {
  return root == Root::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

}  // namespace qz::registry
