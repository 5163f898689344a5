#include "host/core/window_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/core/command_line.h"

namespace qz::bench {

std::string WindowProgramPath() {
  // /proc/self/exe rather than argv[0]: it names the real file even when
  // qzbench was found on PATH or through a symbolic link.
  std::string self(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
  if (n < 0) return {};
  if (static_cast<size_t>(n) >= self.size()) {
    errno = ENAMETOOLONG;
    return {};
  }
  self.resize(static_cast<size_t>(n));
  // The link is an absolute path, so it has a slash.
  return self.substr(0, self.rfind('/') + 1) + kWindowProgramName;
}

int RunWindowProgram(char** argv, std::FILE* err) {
  const std::string path = WindowProgramPath();
  if (path.empty()) {
    std::fprintf(err, "qzbench: cannot find the directory of %s: %s\n", kWindowProgramName,
                 std::strerror(errno));
    return kExitFailed;
  }
  execv(path.c_str(), argv);
  std::fprintf(err,
               "qzbench: cannot start the window program %s: %s; the command line works "
               "without it, see: qzbench --help\n",
               path.c_str(), std::strerror(errno));
  return kExitFailed;
}

}  // namespace qz::bench
