// The windows companion beside the module, loaded on first use, so that
// loading the module loads no Qt.
#ifndef QZ_INTERFACE_WINDOWS_LIBRARY_H
#define QZ_INTERFACE_WINDOWS_LIBRARY_H

#include <memory>
#include <string>

#include "module/interface/windows_link.h"

namespace qz::modules {
class SharedLibrary;
}

// False when the process certainly has no Qt application object because Qt
// is not loaded at all. Looking loads nothing; whether there is an
// application object that can show widgets, the companion decides.
bool MayHaveApplication();

// The companion, open from first use until this object goes.
class WindowsLibrary {
 public:
  // The path the module was loaded by is resolved now, since the host may
  // change its working directory later.
  WindowsLibrary() noexcept;
  // Closes the companion, so that loading the module again starts anew.
  ~WindowsLibrary();
  WindowsLibrary(const WindowsLibrary&) = delete;
  WindowsLibrary& operator=(const WindowsLibrary&) = delete;

  // The companion's functions, loading it if need be (handing it
  // `services`); null when it is missing, is no loadable library or does not
  // match this module. A failed load is tried again at the next call.
  const QzWindowFunctions* Functions(const QzWindowServices& services);

 private:
  std::string path_;
  std::unique_ptr<qz::modules::SharedLibrary> library_;
  const QzWindowFunctions* functions_ = nullptr;
};

#endif
