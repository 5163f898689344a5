/*
 * Implements the registry calls on top of the hive files. A handle holds only a path and its
 * rights, so a call loads the hive anew and walks that path from the root; a key deleted meanwhile
 * shows up as NotFound. Reads work on the shared tree from HiveFile::Load. Changes run as a
 * callback inside HiveFile::Mutate, which holds the writer's lock, and must look the key up again
 * there, because the tree may differ from the one seen earlier. The callback sets *changed only
 * when it edited the tree, and without that nothing is written.
 */
#include "platform/registry/registry.h"

#include <cstring>
#include <memory>

#include "platform/registry/hive.h"
#include "platform/registry/hive_file.h"

namespace qz::registry {

using detail::HiveFile;
using detail::HiveKey;

// Names a key without pointing into a tree, so it stays usable when the file is replaced. The path
// excludes the root and is empty for the root itself. OpenKey and CreateKey allocate these, and
// CloseKey deletes them.
class Key {
 public:
  Key(Root root, std::string hivePath, std::vector<std::string> path, Access access)
      : root_(root), hivePath_(std::move(hivePath)), path_(std::move(path)), access_(access) {}
  explicit Key(Root root) : root_(root), access_(Access::All), predefined_(true) {}

  Root root() const { return root_; }
  const std::vector<std::string>& path() const { return path_; }
  // ReadWrite and All are treated alike; only Read refuses changes.
  bool writable() const { return access_ != Access::Read; }
  bool predefined() const { return predefined_; }

  // A predefined root follows the registry directory of the moment; an opened
  // key stays in the hive it was opened in.
  HiveFile file() const {
    // For supplies the root name in both cases; an opened key then puts back the path it was
    // opened with.
    HiveFile f = HiveFile::For(root_);
    if (!predefined_) f.path = hivePath_;
    return f;
  }

 private:
  Root root_;
  std::string hivePath_;
  std::vector<std::string> path_;
  Access access_;
  bool predefined_ = false;
};

namespace {

// Splits a sub-key name into its levels; the empty name has none.
bool SplitSubKey(const std::string& subKey, std::vector<std::string>* segments) {
  segments->clear();
  if (subKey.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t slash = subKey.find('\\', start);
    // Without a further backslash the count is huge and substr stops at the end of the string.
    // "A\B" gives A and B, while "A\\B" and "A\" produce an empty level, which ValidKeySegment
    // refuses.
    std::string segment = subKey.substr(start, slash - start);
    if (!detail::ValidKeySegment(segment)) return false;
    segments->push_back(std::move(segment));
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// One walk serves the const trees from Load and the editable one inside Mutate. An empty path
// returns the root itself.
template <typename Tree>  // HiveKey or const HiveKey
Tree* Find(Tree& root, const std::vector<std::string>& path) {
  Tree* key = &root;
  for (const std::string& segment : path) {
    key = key->Child(segment);
    if (!key) return nullptr;
  }
  return key;
}

// `base` extended by `segments`, spelled as the keys are stored when they exist.
std::vector<std::string> Join(const std::vector<std::string>& base,
                              const std::vector<std::string>& segments) {
  std::vector<std::string> full = base;
  full.insert(full.end(), segments.begin(), segments.end());
  return full;
}

// Turns "software\rtty" into "Software\RTTY" when the keys are stored that way. It stops at the
// first missing level and leaves the rest as given.
void SpellAsStored(const HiveKey& root, std::vector<std::string>* path) {
  const HiveKey* key = &root;
  for (std::string& segment : *path) {
    key = key->Child(segment);
    if (!key) return;
    segment = key->name();
  }
}

// Loads the hive of `key` and finds the key in it; `root` keeps the tree alive.
Status Locate(const Key* key, std::shared_ptr<const HiveKey>* root, const HiveKey** found) {
  // `found` points into the tree, so the caller must hold `root` for as long as it uses the key.
  Status loaded = key->file().Load(root);
  if (loaded != Status::Ok) return loaded;
  *found = Find(**root, key->path());
  return *found ? Status::Ok : Status::NotFound;
}

Status RemoveSubKey(Key* parent, const std::string& subKey, bool withChildren) {
  if (!parent) return Status::Error;
  if (!parent->writable()) return Status::AccessDenied;
  std::vector<std::string> segments;
  // An empty name would mean the parent itself, which cannot be removed through its own handle.
  if (!SplitSubKey(subKey, &segments) || segments.empty()) return Status::Error;
  std::vector<std::string> full = Join(parent->path(), segments);
  std::string leaf = full.back();
  full.pop_back();
  // Software at the top of a hive is part of its fixed shape.
  if (full.empty() && detail::FoldCase(leaf) == "software") return Status::AccessDenied;
  return parent->file().Mutate([&](HiveKey& root, bool* changed) {
    HiveKey* owner = Find(root, full);
    HiveKey* victim = owner ? owner->Child(leaf) : nullptr;
    if (!victim) return Status::NotFound;
    // Tested under the lock, so a sub-key that another process has just added still prevents the
    // removal.
    if (!withChildren && victim->HasChildren()) return Status::AccessDenied;
    owner->RemoveChild(leaf);
    *changed = true;
    return Status::Ok;
  });
}

}  // namespace

Key* RootKey(Root root) {
  // One static object per root, shared by all callers and alive until the program ends; CloseKey
  // leaves both alone.
  static Key currentUser(Root::CurrentUser);
  static Key localMachine(Root::LocalMachine);
  return root == Root::LocalMachine ? &localMachine : &currentUser;
}

Status OpenKey(Key* parent, const std::string& subKey, Access access, Key** out) {
  if (!parent || !out) return Status::Error;
  *out = nullptr;
  std::vector<std::string> segments;
  if (!SplitSubKey(subKey, &segments)) return Status::Error;
  // Taken once, so the access check, the load and the new handle all use the same path even if the
  // environment changes meanwhile.
  HiveFile file = parent->file();
  // Lack of write access is reported at opening and not first at a later change. The check also
  // creates a missing directory, which opening for reading does not.
  if (access != Access::Read) {
    Status writable = file.CheckWritable();
    if (writable != Status::Ok) return writable;
  }
  std::shared_ptr<const HiveKey> root;
  Status loaded = file.Load(&root);
  if (loaded != Status::Ok) return loaded;
  std::vector<std::string> full = Join(parent->path(), segments);
  if (!Find(*root, full)) return Status::NotFound;
  SpellAsStored(*root, &full);
  *out = new Key(parent->root(), file.path, std::move(full), access);
  return Status::Ok;
}

Status CreateKey(Key* parent, const std::string& subKey, Key** out) {
  if (!parent || !out) return Status::Error;
  *out = nullptr;
  if (!parent->writable()) return Status::AccessDenied;
  std::vector<std::string> segments;
  if (!SplitSubKey(subKey, &segments)) return Status::Error;
  HiveFile file = parent->file();
  Status writable = file.CheckWritable();
  if (writable != Status::Ok) return writable;
  std::vector<std::string> full = Join(parent->path(), segments);

  // Most calls open a key that exists: that needs no lock and no write.
  std::shared_ptr<const HiveKey> root;
  Status loaded = file.Load(&root);
  if (loaded != Status::Ok) return loaded;
  if (!Find(*root, full)) {
    Status created = file.Mutate([&](HiveKey& fresh, bool* changed) {
      // The parent may have been deleted since the handle was opened. It is then reported as
      // NotFound and not brought back.
      HiveKey* key = Find(fresh, parent->path());
      if (!key) return Status::NotFound;
      // AddChild returns a key that already exists, so missing levels are made and present ones
      // kept. If another process created the key first, this does no harm.
      for (const std::string& segment : segments) key = &key->AddChild(segment);
      *changed = true;
      return Status::Ok;
    });
    if (created != Status::Ok) return created;
    // `root` still holds the tree from before the change, and the stored spelling has to come from
    // the new one.
    if (file.Load(&root) != Status::Ok) return Status::Error;
  }
  SpellAsStored(*root, &full);
  *out = new Key(parent->root(), file.path, std::move(full), Access::ReadWrite);
  return Status::Ok;
}

Status QueryValue(Key* key, const std::string& name, uint32_t* type, uint8_t* data,
                  uint32_t* size) {
  // A buffer without a size has no known capacity. Both may be null, which only asks whether the
  // value exists and what type it has.
  if (!key || (data && !size)) return Status::Error;
  std::shared_ptr<const HiveKey> root;
  const HiveKey* found = nullptr;
  Status located = Locate(key, &root, &found);
  if (located != Status::Ok) return located;
  const detail::HiveValue* value = found->Value(name);
  if (!value) return Status::NotFound;
  if (value->data.size() > UINT32_MAX) return Status::Error;
  uint32_t length = static_cast<uint32_t>(value->data.size());
  if (type) *type = value->type;
  if (!data) {
    if (size) *size = length;
    return Status::Ok;
  }
  // The capacity must be read before *size is overwritten. For a 4-byte value and a 2-byte buffer
  // the caller gets MoreData, *size 4 and an untouched buffer.
  uint32_t capacity = *size;
  *size = length;
  if (capacity < length) return Status::MoreData;
  // An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (length > 0) std::memcpy(data, value->data.data(), length);
  return Status::Ok;
}

Status SetValue(Key* key, const std::string& name, uint32_t type, const uint8_t* data,
                uint32_t size) {
  // Null data is accepted with size 0 and stores an empty value.
  if (!key || (!data && size > 0) || !detail::ValidValueName(name)) return Status::Error;
  if (!key->writable()) return Status::AccessDenied;
  std::vector<uint8_t> bytes(data, data + size);
  return key->file().Mutate([&](HiveKey& root, bool* changed) {
    HiveKey* target = Find(root, key->path());
    if (!target) return Status::NotFound;
    const detail::HiveValue* old = target->Value(name);
    // Writing the same type and bytes again reports no change, so the file is not rewritten.
    if (old && old->type == type && old->data == bytes) return Status::Ok;
    // The bytes can be moved out because Mutate calls this function at most once.
    target->SetValue(name, type, std::move(bytes));
    *changed = true;
    return Status::Ok;
  });
}

Status DeleteKey(Key* parent, const std::string& subKey) {
  return RemoveSubKey(parent, subKey, false);
}

Status DeleteTree(Key* parent, const std::string& subKey) {
  return RemoveSubKey(parent, subKey, true);
}

Status DeleteValue(Key* key, const std::string& name) {
  if (!key) return Status::Error;
  if (!key->writable()) return Status::AccessDenied;
  return key->file().Mutate([&](HiveKey& root, bool* changed) {
    HiveKey* target = Find(root, key->path());
    // Failing here makes Mutate return before it writes, so a missing value leaves the file as it
    // was.
    if (!target || !target->RemoveValue(name)) return Status::NotFound;
    *changed = true;
    return Status::Ok;
  });
}

// Every change is already on stable storage when its call returns.
Status FlushKey(Key* key) {
  return key ? Status::Ok : Status::Error;
}

Status CloseKey(Key* key) {
  if (!key) return Status::Error;
  // Predefined roots are static objects and must not be deleted; closing one still returns Ok.
  if (!key->predefined()) delete key;
  return Status::Ok;
}

Status EnumSubKeys(Key* key, std::vector<std::string>* names) {
  if (!key || !names) return Status::Error;
  std::shared_ptr<const HiveKey> root;
  const HiveKey* found = nullptr;
  Status located = Locate(key, &root, &found);
  if (located != Status::Ok) return located;
  // Cleared only after the key was found, so on failure the caller's list keeps its contents.
  names->clear();
  for (const HiveKey* child : found->Children()) names->push_back(child->name());
  return Status::Ok;
}

Status EnumValues(Key* key, std::vector<std::string>* names) {
  if (!key || !names) return Status::Error;
  std::shared_ptr<const HiveKey> root;
  const HiveKey* found = nullptr;
  Status located = Locate(key, &root, &found);
  if (located != Status::Ok) return located;
  names->clear();
  // The default value is listed under its empty name.
  for (const detail::HiveValue& value : found->Values()) names->push_back(value.name);
  return Status::Ok;
}

bool ValidValueName(const std::string& name) {
  return detail::ValidValueName(name);
}

bool ValidSubKey(const std::string& subKey) {
  std::vector<std::string> segments;
  // Runs the same split as the calls that take a sub-key, so both agree on what is valid. The
  // empty path passes here, though DeleteKey and DeleteTree refuse it.
  return SplitSubKey(subKey, &segments);
}

std::string HivePath(Root root) {
  // Gives the path under the present environment; a handle opened earlier may still use another
  // one.
  return HiveFile::For(root).path;
}

}  // namespace qz::registry
