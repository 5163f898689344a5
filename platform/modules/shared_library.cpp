#include "platform/modules/shared_library.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qz::modules {

std::vector<std::string> ListModuleFiles(const std::string& dir, std::string* error) {
  std::vector<std::string> names;
  const std::string where = dir.empty() ? "." : dir;
  DIR* d = opendir(where.c_str());
  if (!d) {
    if (error) *error = where + " : " + std::strerror(errno);
    return names;
  }
  const std::string suffix = kModuleSuffix;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(name);
    }
  }
  closedir(d);
  return names;
}

std::string LibraryPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return "./" + name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

namespace {

// A new reference to a library that is loaded already, with `flags` added;
// null when it is not loaded. Lazy binding asks for nothing to be resolved.
void* Reopen(const std::string& path, int flags) {
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD | flags);
  if (!handle) dlerror();
  return handle;
}

}  // namespace

bool IsLoaded(const std::string& path) {
  void* handle = Reopen(path, 0);
  if (!handle) return false;
  dlclose(handle);  // drops the reference just taken
  return true;
}

std::vector<std::string> LoadedLibraries() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && info->dlpi_name[0] != '\0') {
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        }
        return 0;
      },
      &paths);
  return paths;
}

bool KeepResident(const std::string& path) {
  void* handle = Reopen(path, RTLD_NODELETE);
  if (!handle) return false;
  dlclose(handle);  // the library stays: NODELETE outlives this reference
  return true;
}

std::string FileHolding(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  char* resolved = realpath(info.dli_fname, nullptr);
  if (resolved == nullptr) return {};
  std::string file(resolved);
  std::free(resolved);
  return file;
}

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& path, std::string* error) {
  // A path without a slash would make the loader search its own directories.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();  // read even when unwanted: none is left behind
    if (error) *error = why ? why : file + " : cannot be loaded";
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, file));
}

std::unique_ptr<SharedLibrary> SharedLibrary::OpenLoaded(const std::string& path) {
  void* handle = Reopen(path, 0);
  if (!handle) return nullptr;
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, path));
}

SharedLibrary::~SharedLibrary() {
  dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const {
  void* symbol = dlsym(handle_, name);
  if (!symbol) dlerror();
  return symbol;
}

}  // namespace qz::modules
