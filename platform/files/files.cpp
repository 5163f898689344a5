#include "platform/files/files.h"

#include <cerrno>
#include <cstring>

namespace qz::files {

std::string ErrorText(const std::string& path, int error) {
  return path + " : " + std::strerror(error);
}

namespace {

File Open(const std::string& path, const char* mode, std::string* error) {
  errno = 0;
  File file(std::fopen(path.c_str(), mode));
  if (!file && error) *error = ErrorText(path, errno ? errno : EIO);
  return file;
}

}  // namespace

File CreateForWriting(const std::string& path, std::string* error) {
  return Open(path, "w+b", error);
}

File OpenForReading(const std::string& path, std::string* error) {
  return Open(path, "rb", error);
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
