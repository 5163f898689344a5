// Shared libraries loaded at run time: listing the candidates in a directory,
// loading, binding and unloading one of them, and what the process has
// loaded already. Every library is opened by an explicit path (never a search
// of the loader's path), on Linux with RTLD_NOW | RTLD_LOCAL, because every
// mode module exports the same names. None of these calls leaves a loader
// error behind for the host. On Windows (shared_library_win32.cpp) paths
// take either slash.
#ifndef QZ_PLATFORM_MODULES_SHARED_LIBRARY_H
#define QZ_PLATFORM_MODULES_SHARED_LIBRARY_H

#include <memory>
#include <string>
#include <vector>

namespace qz::modules {

// The platform's file-name suffix of a loadable module.
#if defined(_WIN32)
inline constexpr const char* kModuleSuffix = ".dll";
#else
inline constexpr const char* kModuleSuffix = ".so";
#endif

// Names (no directory part) of the entries of `dir` that end in kModuleSuffix
// (on Windows in any case, as the file system compares names), in the order the directory listing
// gives them. An unreadable directory gives an empty list and, when `error` is given, "dir :
// reason".
std::vector<std::string> ListModuleFiles(const std::string& dir, std::string* error = nullptr);

// The path that loads `name` from `dir` as a file: "dir/name", and "./name"
// for an empty directory, so that the loader never searches for it.
std::string LibraryPath(const std::string& dir, const std::string& name);

// True when the library at `path` (or with the soname `path`, when it has no
// slash) is loaded in this process (by anyone). Looking loads nothing.
bool IsLoaded(const std::string& path);

// The paths of the libraries loaded in this process, in load order (the
// program itself, which has no path, left out).
std::vector<std::string> LoadedLibraries();

// Keeps the loaded library at `path` in the process until it exits, however
// often it is unloaded; false when it is not loaded.
bool KeepResident(const std::string& path);

// The resolved path of the loaded file (program or library) that holds
// `address`; empty when there is none.
std::string FileHolding(const void* address);

// One loaded library; the destructor unloads it.
class SharedLibrary {
 public:
  // Loads the library at `path` with every symbol resolved now. On failure
  // returns null and, when `error` is given, sets the loader's reason.
  static std::unique_ptr<SharedLibrary> Open(const std::string& path, std::string* error = nullptr);
  // The library at `path` only when it is loaded already (a reference of
  // its own, given back by the destructor); null when it is not.
  static std::unique_ptr<SharedLibrary> OpenLoaded(const std::string& path);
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
