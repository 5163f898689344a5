// Test helpers: load the built module as a host does, in a private registry.
#ifndef QZ_TESTING_LOADED_MODULE_H
#define QZ_TESTING_LOADED_MODULE_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qztest {

// Directory of the built binaries (set by CTest).
inline std::string BinDir() {
  const char* dir = std::getenv("QZ_BIN_DIR");
  return dir ? dir : ".";
}

inline std::string ModulePath() {
  return BinDir() + "/QZ_RTTY.so";
}

// The module's windows library, which it loads from its own directory.
inline std::string WindowsLibraryPath() {
  return BinDir() + "/QZ_RTTY.windows";
}

// Whether the library at `path` is loaded in this process.
inline bool IsLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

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

// The module loaded with dlopen; unloaded again on destruction.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& path = ModulePath()) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
  }
  ~LoadedModule() {
    if (handle_) dlclose(handle_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool ok() const { return handle_ != nullptr; }
  void* handle() const { return handle_; }

  template <typename Fn>
  Fn Get(const char* name) const {
    void* sym = handle_ ? dlsym(handle_, name) : nullptr;
    if (!sym) ADD_FAILURE() << "missing export " << name;
    return reinterpret_cast<Fn>(sym);
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace qztest

#endif
