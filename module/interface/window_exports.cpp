// The two exports that show windows. The windows come from the companion
// library beside the module, loaded on first use, so that loading the module
// loads no Qt.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "module/interface/qzmode.h"
#include "module/interface/window_services.h"

namespace {

// False when the process certainly has no Qt application object because Qt
// is not loaded at all. Looking loads nothing; whether there is an
// application object that can show widgets, the companion decides.
bool MayHaveApplication() {
  void* core = dlopen(QZ_QT_CORE_SONAME, RTLD_LAZY | RTLD_NOLOAD);
  if (core) dlclose(core);
  dlerror();  // leave no error behind for the host
  return core != nullptr;
}

// The companion, open from first use until the module is unloaded.
class WindowsLibrary {
 public:
  // Runs as the module is loaded: the path it was loaded by is resolved now,
  // since the host may change its working directory later.
  WindowsLibrary() noexcept {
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

  // Runs as the module is unloaded, so that loading it again starts anew.
  ~WindowsLibrary() {
    if (handle_) dlclose(handle_);
  }

  WindowsLibrary(const WindowsLibrary&) = delete;
  WindowsLibrary& operator=(const WindowsLibrary&) = delete;

  // The companion's functions, loading it if need be; null when it is
  // missing, is no loadable library or does not match this module. A failed
  // load is tried again at the next call.
  const QzWindowFunctions* Functions() {
    if (functions_ || path_.empty()) return functions_;
    void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      dlerror();
      return nullptr;
    }
    auto entry = reinterpret_cast<QzWindowsEntryFn>(dlsym(handle, kWindowsEntryName));
    const QzWindowFunctions* functions = entry ? entry(&ModuleWindowServices()) : nullptr;
    if (!functions || functions->version != kWindowsLinkVersion) {
      dlclose(handle);
      dlerror();
      return nullptr;
    }
    handle_ = handle;
    functions_ = functions;
    return functions_;
  }

 private:
  std::string path_;
  void* handle_ = nullptr;
  const QzWindowFunctions* functions_ = nullptr;
};

WindowsLibrary g_windows;

}  // namespace

extern "C" QZ_EXPORT int QZ_CALL InvokeQZSetup(void* parent) {
  // Without an application object no window can be shown: nothing is loaded.
  if (!MayHaveApplication()) return 2;
  const QzWindowFunctions* windows = g_windows.Functions();
  return windows ? windows->runSetup(parent) : 2;
}

extern "C" QZ_EXPORT void* QZ_CALL GetQZToolbar(void* parent, unsigned style, unsigned id) {
  if (!parent) return nullptr;
  const QzWindowFunctions* windows = g_windows.Functions();
  return windows ? windows->makeToolbar(parent, style, id) : nullptr;
}
