#include "platform/modules/shared_library.h"

#include <dirent.h>
#include <dlfcn.h>

#include <cerrno>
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

bool IsLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!handle) return false;
  dlclose(handle);  // drops the reference RTLD_NOLOAD just took
  return true;
}

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& path, std::string* error) {
  // A path without a slash would make the loader search its own directories.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) {
      const char* why = dlerror();
      *error = why ? why : file + " : cannot be loaded";
    }
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, file));
}

SharedLibrary::~SharedLibrary() {
  dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const {
  return dlsym(handle_, name);
}

}  // namespace qz::modules
