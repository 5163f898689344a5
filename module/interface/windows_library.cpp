/*
 * Works out the companion's path once at construction, then opens and checks the library on
 * demand. The function table is cached only after its version matches, together with the library
 * that holds it.
 */
#include "module/interface/windows_library.h"

#include "platform/modules/shared_library.h"

bool MayHaveApplication() {
  return qz::modules::IsLoaded(QZ_QT_CORE_SONAME);
}

WindowsLibrary::WindowsLibrary() noexcept {
  try {
    const std::string module = qz::modules::FileHolding(this);
    if (module.empty()) return;
    // For "/a/b/m.so" this keeps "/a/b/"; without a slash, npos + 1 wraps to 0 and only the file
    // name remains.
    path_ = module.substr(0, module.rfind('/') + 1) + kWindowsLibraryFile;
  } catch (...) {
    path_.clear();
  }
}

WindowsLibrary::~WindowsLibrary() = default;

const QzWindowFunctions* WindowsLibrary::Functions(const QzWindowServices& services) {
  if (functions_ || path_.empty()) return functions_;
  std::unique_ptr<qz::modules::SharedLibrary> library = qz::modules::SharedLibrary::Open(path_);
  if (!library) return nullptr;
  auto entry = library->Function<QzWindowsEntryFn>(kWindowsEntryName);
  const QzWindowFunctions* functions = entry ? entry(&services) : nullptr;
  if (!functions || functions->version != kWindowsLinkVersion) return nullptr;
  library_ = std::move(library);
  functions_ = functions;
  return functions_;
}
