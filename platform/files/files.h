// Opening and closing files for the bench's jobs, with error texts in the
// form the user sees them: "path : reason".
#ifndef QZ_PLATFORM_FILES_FILES_H
#define QZ_PLATFORM_FILES_FILES_H

#include <cstdio>
#include <memory>
#include <string>

namespace qz::files {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// "path : " followed by the system's text for the error number.
std::string ErrorText(const std::string& path, int error);

// A new file, or an existing one emptied, open for reading and writing. On
// failure null, with *error set to ErrorText.
File CreateForWriting(const std::string& path, std::string* error);

// An existing file open for reading. On failure null, with *error set.
File OpenForReading(const std::string& path, std::string* error);

// Closes the file, flushing what is buffered; false, with *error set, when
// that last write fails.
bool Close(File file, const std::string& path, std::string* error);

}  // namespace qz::files

#endif
