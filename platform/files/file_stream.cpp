// What files do alike on every platform: error texts and closing a stream.
#include "platform/files/files.h"

#include <cerrno>
#include <cstring>

namespace qz::files {

std::string ErrorText(const std::string& path, int error) {
  return path + " : " + std::strerror(error);
}

bool Close(File file, const std::string& path, std::string* error) {
  if (!file) return true;
  errno = 0;
  const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
  const int flushError = errno;
  const bool closed = std::fclose(file.release()) == 0;
  if (flushed && closed) return true;
  if (error) *error = ErrorText(path, flushError ? flushError : (errno ? errno : EIO));
  return false;
}

}  // namespace qz::files
