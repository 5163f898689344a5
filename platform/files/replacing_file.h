// A file written beside its destination and put in its place only when it is
// complete, so that a failed write leaves the old file as it was and nothing
// half-written behind.
//
// - A symbolic link at the destination stays a link: the file it points to
//   is the one replaced.
// - A destination with more than one hard link is replaced by a new file:
//   the path written shows the new content, its other names keep the old.
// - The new file takes over the old one's permission bits (and its owner
//   where the process may set it); a file that did not exist is created with
//   0666 less the umask. A file the process may not write is refused, as
//   opening it for writing would be.
// - A destination that exists but is no regular file (a device such as
//   /dev/null, a FIFO) cannot be replaced: it is written in place.
#ifndef QZ_PLATFORM_FILES_REPLACING_FILE_H
#define QZ_PLATFORM_FILES_REPLACING_FILE_H

#include <cstdio>
#include <string>

#include "platform/files/files.h"

namespace qz::files {

class ReplacingFile {
 public:
  // Opens the new file for reading and writing, empty. On failure get() is
  // null and *error is "path : reason".
  ReplacingFile(const std::string& path, std::string* error);
  // Removes the new file unless it was committed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  std::FILE* get() const { return file_.get(); }

  // Closes the file and renames it over the destination; an old file there
  // (one found when opening, or one that appeared since) is replaced only
  // after the new one has been flushed to the disk. False, with *error set
  // and the destination untouched, when any of that fails.
  bool Commit(std::string* error);

 private:
  bool OpenBeside(const std::string& target, std::string* error);

  std::string path_;        // as the caller named it, for messages
  std::string target_;      // the file replaced: the path, or where its link points
  std::string temp_;        // the new file; empty when writing in place
  bool replacing_ = false;  // a regular file stood at the target when opened
  File file_;
};

}  // namespace qz::files

#endif
