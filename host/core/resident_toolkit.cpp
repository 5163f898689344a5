#include "host/core/resident_toolkit.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace qz::bench {

void KeepToolkitResident() {
  std::vector<std::string> toolkit;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const char* path = info->dlpi_name;
        const char* slash = path ? std::strrchr(path, '/') : nullptr;
        const char* name = slash ? slash + 1 : path;
        if (name && std::strncmp(name, "libQt", 5) == 0) {
          static_cast<std::vector<std::string>*>(data)->push_back(path);
        }
        return 0;
      },
      &toolkit);
  // Reopening a loaded library with RTLD_NODELETE pins it; the reference
  // this takes is given back at once.
  for (const std::string& path : toolkit) {
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) {
      dlclose(handle);
    }
  }
}

}  // namespace qz::bench
