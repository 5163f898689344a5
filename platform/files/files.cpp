/*
 * Both ways of opening go through one helper, which turns a null stream from fopen into the error
 * text.
 */
#include "platform/files/files.h"

#include <cerrno>

namespace qz::files {

namespace {

File Open(const std::string& path, const char* mode, std::string* error) {
  // Cleared first, so that 0 after a failure means no reason was given and EIO stands in.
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

}  // namespace qz::files
