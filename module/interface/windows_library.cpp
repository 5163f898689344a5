#include "module/interface/windows_library.h"

#include <dlfcn.h>

#include <cstdlib>

bool MayHaveApplication() {
  void* core = dlopen(QZ_QT_CORE_SONAME, RTLD_LAZY | RTLD_NOLOAD);
  if (core) dlclose(core);
  dlerror();  // leave no error behind for the host
  return core != nullptr;
}

WindowsLibrary::WindowsLibrary() noexcept {
  try {
    Dl_info info{};
    if (dladdr(this, &info) == 0 || info.dli_fname == nullptr) return;
    char* resolved = realpath(info.dli_fname, nullptr);
    if (resolved == nullptr) return;
    std::string module(resolved);
    std::free(resolved);
    path_ = module.substr(0, module.rfind('/') + 1) + kWindowsLibraryFile;
  } catch (...) {
    path_.clear();
  }
}

WindowsLibrary::~WindowsLibrary() {
  if (handle_) dlclose(handle_);
}

const QzWindowFunctions* WindowsLibrary::Functions(const QzWindowServices& services) {
  if (functions_ || path_.empty()) return functions_;
  void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    dlerror();
    return nullptr;
  }
  auto entry = reinterpret_cast<QzWindowsEntryFn>(dlsym(handle, kWindowsEntryName));
  const QzWindowFunctions* functions = entry ? entry(&services) : nullptr;
  if (!functions || functions->version != kWindowsLinkVersion) {
    dlclose(handle);
    dlerror();
    return nullptr;
  }
  handle_ = handle;
  functions_ = functions;
  return functions_;
}
