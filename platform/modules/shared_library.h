// Shared libraries loaded at run time: listing the candidates in a directory
// and loading, binding and unloading one of them. Every library is opened by
// an explicit path (never a search of the loader's path) with RTLD_NOW |
// RTLD_LOCAL, because every mode module exports the same names.
#ifndef QZ_PLATFORM_MODULES_SHARED_LIBRARY_H
#define QZ_PLATFORM_MODULES_SHARED_LIBRARY_H

#include <memory>
#include <string>
#include <vector>

namespace qz::modules {

// The platform's file-name suffix of a loadable module.
inline constexpr const char* kModuleSuffix = ".so";

// Names (no directory part) of the entries of `dir` that end in kModuleSuffix,
// in the order the directory listing gives them. An unreadable directory
// gives an empty list and, when `error` is given, "dir : reason".
std::vector<std::string> ListModuleFiles(const std::string& dir, std::string* error = nullptr);

// The path that loads `name` from `dir` as a file: "dir/name", and "./name"
// for an empty directory, so that the loader never searches for it.
std::string LibraryPath(const std::string& dir, const std::string& name);

// True when the library at `path` is loaded in this process (by anyone).
bool IsLoaded(const std::string& path);

// One loaded library; the destructor unloads it.
class SharedLibrary {
 public:
  // Loads the library at `path` with every symbol resolved now. On failure
  // returns null and, when `error` is given, sets the loader's reason.
  static std::unique_ptr<SharedLibrary> Open(const std::string& path, std::string* error = nullptr);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an exported symbol, or null when the library lacks it.
  void* Symbol(const char* name) const;

  // An exported function as a pointer of type Fn, or null.
  template <typename Fn>
  Fn Function(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }

  const std::string& path() const { return path_; }

 private:
  SharedLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

  void* handle_;
  std::string path_;
};

}  // namespace qz::modules

#endif
