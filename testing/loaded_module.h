// Test helpers: load the built module as a host does, in a private registry.
// On Windows (under Wine) the module is QZ_RTTY.dll and the registry is the
// test run's own prefix.
#ifndef QZ_TESTING_LOADED_MODULE_H
#define QZ_TESTING_LOADED_MODULE_H

#if defined(_WIN32)
#include <windows.h>
#endif
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/modules/shared_library.h"

namespace qztest {

// Directory of the built binaries (set by CTest).
inline std::string BinDir() {
  const char* dir = std::getenv("QZ_BIN_DIR");
  return dir ? dir : ".";
}

inline std::string ModulePath() {
#if defined(_WIN32)
  return BinDir() + "/QZ_RTTY.dll";
#else
  return BinDir() + "/QZ_RTTY.so";
#endif
}

// The module's windows library, which it loads from its own directory.
inline std::string WindowsLibraryPath() {
  return BinDir() + "/QZ_RTTY.windows";
}

// Whether the library at `path` is loaded in this process.
inline bool IsLoaded(const std::string& path) {
  return qz::modules::IsLoaded(path);
}

#if defined(_WIN32)
// A path for the W functions, with backslashes (the test paths are ASCII).
inline std::wstring WidePath(const std::string& path) {
  std::wstring wide(path.begin(), path.end());
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

// The vendor key, empty for the lifetime of the object; the tests of a run
// take turns on the prefix's registry.
class ScopedRegistryDir {
 public:
  ScopedRegistryDir() { Clear(); }
  ~ScopedRegistryDir() { Clear(); }

 private:
  static void Clear() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Korvalin"); }
};
#else
// A fresh, empty registry directory for the lifetime of the object.
class ScopedRegistryDir {
 public:
  ScopedRegistryDir() {
    char pattern[] = "/tmp/qzreg-test-XXXXXX";
    path_ = mkdtemp(pattern);
    const char* old = std::getenv("QZ_REGISTRY_DIR");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    setenv("QZ_REGISTRY_DIR", path_.c_str(), 1);
  }
  ~ScopedRegistryDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (had_old_) {
      setenv("QZ_REGISTRY_DIR", old_.c_str(), 1);
    } else {
      unsetenv("QZ_REGISTRY_DIR");
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_, old_;
  bool had_old_ = false;
};
#endif

// The module loaded as a host loads it; unloaded again on destruction.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& path = ModulePath()) {
    std::string error;
    library_ = qz::modules::SharedLibrary::Open(path, &error);
    if (!library_) ADD_FAILURE() << "loading " << path << ": " << error;
  }

  bool ok() const { return library_ != nullptr; }

  template <typename Fn>
  Fn Get(const char* name) const {
    void* sym = library_ ? library_->Symbol(name) : nullptr;
    if (!sym) ADD_FAILURE() << "missing export " << name;
    return reinterpret_cast<Fn>(sym);
  }

 private:
  std::unique_ptr<qz::modules::SharedLibrary> library_;
};

}  // namespace qztest

#endif
