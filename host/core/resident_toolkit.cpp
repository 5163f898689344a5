/*
 * Pins loaded libraries whose file name, directory stripped, begins with libQt; it sees only what
 * is loaded at the moment of the call.
 */
#include "host/core/resident_toolkit.h"

#include <cstring>
#include <string>

#include "platform/modules/shared_library.h"

namespace qz::bench {

void KeepToolkitResident() {
  for (const std::string& path : qz::modules::LoadedLibraries()) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.compare(0, 5, "libQt") == 0) qz::modules::KeepResident(path);
  }
}

}  // namespace qz::bench
