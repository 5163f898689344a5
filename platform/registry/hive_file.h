// Where the hive files live, and how they are read and replaced.
//
// Readers take no lock: a hive file is only ever replaced whole by rename, so
// an open file is always one complete version. Writers hold an exclusive
// flock on "<hive>.lock" across read-modify-write and replace the file with a
// fully written and fsynced temporary file in the same directory.
#ifndef QZ_PLATFORM_REGISTRY_HIVE_FILE_H
#define QZ_PLATFORM_REGISTRY_HIVE_FILE_H

#include <functional>
#include <memory>
#include <string>

#include "platform/registry/hive.h"
#include "platform/registry/registry.h"

namespace qz::registry::detail {

// $QZ_REGISTRY_DIR when set and not empty, else ${XDG_CONFIG_HOME:-~/.config}/korvalin.
std::string RegistryDirectory();

// One hive file: its path and the name of its root key.
struct HiveFile {
  std::string path;      // <dir>/system.reg or <dir>/user.reg
  std::string rootName;  // HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER

  static HiveFile For(Root root);

  // The tree of the file as it is now (rooted at rootName). A missing file is
  // an empty hive. Every hive holds the key "Software". BadHive when the file
  // cannot be parsed (the reason goes to `error` when given). The file is read
  // at every call; only parsing is skipped while its bytes stay the same.
  Status Load(std::shared_ptr<const HiveKey>* root, std::string* error = nullptr) const;

  // Ok when this process may replace the file: the directory exists (it is
  // created when missing) and is writable, and so is the file if it exists.
  // AccessDenied otherwise.
  Status CheckWritable() const;

  // Under the writer's lock: loads the hive, lets `change` edit it and, when
  // it reports a change, replaces the file atomically. `change` returns Ok to
  // commit (setting *changed when it edited the tree) or a failure, which is
  // returned with nothing written.
  using Change = std::function<Status(HiveKey& root, bool* changed)>;
  Status Mutate(const Change& change) const;
};

}  // namespace qz::registry::detail

#endif
