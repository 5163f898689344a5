#include "module/config/read_config.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/registry/registry.h"

namespace reg = qz::registry;

namespace {

constexpr size_t kMaxFieldText = 254;
constexpr const char* kDefaultVendor = "Korvalin";

// Copies at most 254 characters of `text` into a 256-byte field.
void CopyField(char (&field)[256], const char* text) {
  size_t n = text ? strnlen(text, kMaxFieldText) : 0;
  std::memcpy(field, text ? text : "", n);
  field[n] = '\0';
}

reg::Key* Hive(int32_t machineWide) {
  return reg::RootKey(machineWide ? reg::Root::LocalMachine : reg::Root::CurrentUser);
}

bool EndsWithBackslash(const std::string& text) {
  return !text.empty() && text.back() == '\\';
}

// The handles opened for one operation, closed when it ends.
class KeyChain {
 public:
  reg::Key* Add(reg::Key* key) {
    keys_.emplace_back(key);
    return key;
  }
  // Hands the last key out; the others are closed with the chain.
  reg::Key* Release() {
    reg::Key* last = keys_.back().Release();
    keys_.pop_back();
    return last;
  }

 private:
  std::vector<reg::KeyHandle> keys_;
};

// Opens (read-only store) or creates (writable store) `name` below `parent`.
reg::Key* Step(reg::Key* parent, const std::string& name, bool create, KeyChain& chain) {
  reg::Key* next = nullptr;
  reg::Status status = create ? reg::CreateKey(parent, name, &next)
                              : reg::OpenKey(parent, name, reg::Access::Read, &next);
  return status == reg::Status::Ok ? chain.Add(next) : nullptr;
}

// Where a value lives: up to two sub-key levels below the store's key, and the
// value's name (which keeps any further backslashes).
struct Location {
  std::vector<std::string> subKeys;
  std::string valueName;
};

Location Locate(const char* section, const char* key) {
  std::string name = section ? section : "";
  if (!name.empty() && !EndsWithBackslash(name)) name += '\\';
  name += key;
  Location loc;
  for (int level = 0; level < 2; ++level) {
    size_t slash = name.find('\\');
    if (slash == std::string::npos) break;
    loc.subKeys.push_back(name.substr(0, slash));
    name.erase(0, slash + 1);
  }
  loc.valueName = std::move(name);
  return loc;
}

// A value to read, with the handles that reach it; `key` is null when the
// location cannot be reached.
struct OpenValue {
  KeyChain chain;
  reg::Key* key = nullptr;
  std::string name;
};

void Reach(reg::Key* base, bool create, const char* section, const char* key, OpenValue* out) {
  Location loc = Locate(section, key);
  reg::Key* at = base;
  for (const std::string& sub : loc.subKeys) {
    at = Step(at, sub, create, out->chain);
    if (!at) return;
  }
  out->key = at;
  out->name = std::move(loc.valueName);
}

// The value's type and data; false when it is missing or cannot be read.
bool ReadValue(const OpenValue& v, uint32_t* type, std::vector<uint8_t>* data) {
  uint32_t size = 0;
  if (reg::QueryValue(v.key, v.name, type, nullptr, &size) != reg::Status::Ok) return false;
  data->resize(size);
  return reg::QueryValue(v.key, v.name, type, data->data(), &size) == reg::Status::Ok &&
         size == data->size();
}

// Stores one value below a writable store's key, creating missing sections.
int32_t WriteValue(reg::Key* base, const char* section, const char* key, uint32_t type,
                   const uint8_t* data, uint32_t size) {
  if (!key) return 0;
  OpenValue v;
  Reach(base, true, section, key, &v);
  if (!v.key) return 0;
  return reg::SetValue(v.key, v.name, type, data, size) == reg::Status::Ok ? 1 : 0;
}

// Deletes the sub-key, or else the value, named `key` below path\section,
// walking from the hive itself rather than from the store's key.
int32_t DeleteEntry(int32_t machineWide, const char* vendor, const char* path, const char* section,
                    const char* key) {
  if (!key) return 0;
  std::string text = path;
  if (!text.empty() && !EndsWithBackslash(text)) text += '\\';
  if (section) text += section;
  if (EndsWithBackslash(text)) text.pop_back();

  KeyChain chain;
  reg::Key* at = nullptr;
  if (reg::OpenKey(Hive(machineWide), "Software", reg::Access::All, &at) != reg::Status::Ok) {
    return 0;
  }
  chain.Add(at);
  std::vector<std::string> segments{vendor};
  size_t start = 0;
  while (!text.empty()) {
    size_t slash = text.find('\\', start);
    segments.push_back(text.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  for (const std::string& segment : segments) {
    reg::Key* next = nullptr;
    if (reg::OpenKey(at, segment, reg::Access::All, &next) != reg::Status::Ok) return 0;
    at = chain.Add(next);
  }
  reg::Status status = reg::DeleteKey(at, key);
  if (status == reg::Status::NotFound) status = reg::DeleteValue(at, key);
  return status == reg::Status::Ok ? 1 : 0;
}

}  // namespace

CReadConfig::CReadConfig() = default;

// The copy gets a handle of its own to the same key, so that each object
// closes only what it opened.
CReadConfig::CReadConfig(const CReadConfig& other) : machineWide_(other.machineWide_) {
  std::memcpy(path_, other.path_, sizeof path_);
  std::memcpy(vendor_, other.vendor_, sizeof vendor_);
  std::memcpy(subset_, other.subset_, sizeof subset_);
  company_ = other.company_;
  readOnly_ = other.readOnly_;
  if (other.key_) {
    reg::Access access = readOnly_ ? reg::Access::Read : reg::Access::ReadWrite;
    if (reg::OpenKey(other.key_, "", access, &key_) != reg::Status::Ok) key_ = nullptr;
  }
}

CReadConfig& CReadConfig::operator=(const CReadConfig& other) {
  if (this != &other) {
    CReadConfig copy(other);
    std::memcpy(path_, copy.path_, sizeof path_);
    std::memcpy(vendor_, copy.vendor_, sizeof vendor_);
    std::memcpy(subset_, copy.subset_, sizeof subset_);
    company_.swap(copy.company_);
    readOnly_ = copy.readOnly_;
    machineWide_ = copy.machineWide_;
    std::swap(key_, copy.key_);  // the copy closes the key this object held
  }
  return *this;
}

CReadConfig::~CReadConfig() {
  if (key_) reg::CloseKey(key_);
}

void CReadConfig::SetCompany(const char* company) {
  if (company) company_ = company;
}

void CReadConfig::Create(const char* path, int32_t machineWide) {
  // A second Create replaces the key; the one held before is closed, not leaked.
  if (key_) reg::CloseKey(key_);
  key_ = nullptr;
  readOnly_ = false;
  machineWide_ = machineWide;
  CopyField(vendor_, company_.empty() ? kDefaultVendor : company_.c_str());
  CopyField(path_, path);

  KeyChain chain;
  reg::Key* software = nullptr;
  bool create = true;
  if (reg::OpenKey(Hive(machineWide), "Software", reg::Access::ReadWrite, &software) !=
      reg::Status::Ok) {
    // Refused for writing: the store is read-only and creates nothing.
    readOnly_ = true;
    create = false;
    if (reg::OpenKey(Hive(machineWide), "Software", reg::Access::Read, &software) !=
        reg::Status::Ok) {
      return;
    }
  }
  chain.Add(software);
  reg::Key* at = Step(software, vendor_, create, chain);
  if (!at) return;
  std::string rest = path_;
  while (true) {
    size_t slash = rest.find('\\');
    at = Step(at, rest.substr(0, slash), create, chain);
    if (!at) return;
    if (slash == std::string::npos) break;
    rest.erase(0, slash + 1);
  }
  key_ = chain.Release();
}

int32_t CReadConfig::Valid() {
  return key_ ? 1 : 0;
}

void CReadConfig::Subset(const char* subset) {
  // Cut like the other fields, so that the appended backslash still fits.
  CopyField(subset_, subset);
  size_t n = std::strlen(subset_);
  if (n > 1 && subset_[n - 1] != '\\') {
    subset_[n] = '\\';
    subset_[n + 1] = '\0';
  }
}

void CReadConfig::Flush() {
  if (key_) reg::FlushKey(key_);
}

uint32_t CReadConfig::GetProfileIntA(const char* section, const char* key, int32_t fallback) {
  const uint32_t result = static_cast<uint32_t>(fallback);
  if (!key_ || !key) return result;
  OpenValue v;
  Reach(key_, !readOnly_, section, key, &v);
  if (!v.key) return result;
  uint8_t bytes[4] = {};
  uint32_t type = 0;
  uint32_t size = sizeof bytes;
  if (reg::QueryValue(v.key, v.name, &type, bytes, &size) != reg::Status::Ok) return result;
  if (type != reg::kRegDword) return 0;
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

int32_t CReadConfig::WriteProfileInt(const char* section, const char* key, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  if (!key_ || readOnly_) return 0;
  return WriteValue(key_, section, key, reg::kRegDword, bytes, sizeof bytes);
}

std::string CReadConfig::GetProfileStringA(const char* section, const char* key,
                                           const char* fallback) {
  std::string result = fallback ? fallback : "";
  if (!key_ || !key) return result;
  OpenValue v;
  Reach(key_, !readOnly_, section, key, &v);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (!v.key || !ReadValue(v, &type, &data)) return result;
  if (type != reg::kRegSz && type != reg::kRegExpandSz) return result;
  if (data.empty()) return std::string();
  const char* text = reinterpret_cast<const char*>(data.data());
  return std::string(text, strnlen(text, data.size()));
}

int32_t CReadConfig::WriteProfileStringA(const char* section, const char* key, const char* value) {
  if (!key_ || readOnly_) return 0;
  if (!value) return DeleteEntry(machineWide_, vendor_, path_, section, key);
  return WriteValue(key_, section, key, reg::kRegSz, reinterpret_cast<const uint8_t*>(value),
                    static_cast<uint32_t>(std::strlen(value)));
}

uint32_t CReadConfig::GetProfileArray(const char* section, const char* key, uint32_t& count,
                                      uint8_t** data) {
  count = 0;
  if (!key_ || !key || !data) return 0;
  OpenValue v;
  Reach(key_, !readOnly_, section, key, &v);
  uint32_t type = 0;
  uint32_t size = 0;
  if (!v.key || reg::QueryValue(v.key, v.name, &type, nullptr, &size) != reg::Status::Ok ||
      type != reg::kRegBinary || size == 0) {
    return 0;
  }
  uint8_t* buffer = new (std::nothrow) uint8_t[size];
  if (!buffer) return 0;
  uint32_t read = size;
  if (reg::QueryValue(v.key, v.name, &type, buffer, &read) != reg::Status::Ok ||
      type != reg::kRegBinary || read != size) {
    delete[] buffer;  // changed between the two steps: treat as unreadable
    return 0;
  }
  count = size;
  *data = buffer;
  return size;
}

int32_t CReadConfig::WriteProfileArray(const char* section, const char* key, uint32_t count,
                                       const uint8_t* data) {
  if (!key_ || readOnly_ || (!data && count > 0)) return 0;
  return WriteValue(key_, section, key, reg::kRegBinary, data, count);
}

void CReadConfig::RegFree(uint8_t* data) {
  delete[] data;
}

void CReadConfig::GetProfileStrings(const char* section, const char* key,
                                    std::list<std::string>& list) {
  list.clear();
  if (!key_ || !key) return;
  OpenValue v;
  Reach(key_, !readOnly_, section, key, &v);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (!v.key || !ReadValue(v, &type, &data) || type != reg::kRegMultiSz) return;
  const char* text = reinterpret_cast<const char*>(data.data());
  size_t pos = 0;
  while (pos < data.size()) {
    // The last string may lack its zero byte; it ends with the data.
    size_t len = strnlen(text + pos, data.size() - pos);
    if (len == 0) break;
    list.emplace_back(text + pos, len);
    pos += len + 1;
  }
}

int32_t CReadConfig::WriteProfileStrings(const char* section, const char* key,
                                         const std::list<std::string>& list) {
  if (!key_ || readOnly_) return 0;
  std::vector<uint8_t> bytes;
  for (const std::string& s : list) {
    // A zero byte inside a string would split it on reading: refuse the list.
    if (s.find('\0') != std::string::npos) return 0;
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
  }
  bytes.push_back(0);
  return WriteValue(key_, section, key, reg::kRegMultiSz, bytes.data(),
                    static_cast<uint32_t>(bytes.size()));
}
