// The shared libraries an ELF file names as needed, for tests that guard
// what a binary pulls in when it is loaded.
#ifndef QZ_TESTING_NEEDED_LIBRARIES_H
#define QZ_TESTING_NEEDED_LIBRARIES_H

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace qztest {

// The DT_NEEDED entries of the file at `path`, as readelf lists them; empty
// when readelf cannot be run.
inline std::vector<std::string> NeededLibraries(const std::string& path) {
  std::vector<std::string> needed;
  FILE* pipe = popen(("readelf -d '" + path + "'").c_str(), "r");
  if (!pipe) return needed;
  std::array<char, 4096> line{};
  while (fgets(line.data(), line.size(), pipe)) {
    // " 0x0000000000000001 (NEEDED)  Shared library: [libc.so.6]"
    const std::string text(line.data());
    if (text.find("(NEEDED)") == std::string::npos) continue;
    const size_t open = text.find('['), close = text.rfind(']');
    if (open != std::string::npos && close > open) {
      needed.push_back(text.substr(open + 1, close - open - 1));
    }
  }
  pclose(pipe);
  return needed;
}

}  // namespace qztest

#endif
