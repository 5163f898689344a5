#include "platform/files/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace qz::files {
namespace {

// The directory part of a path and its last part.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once its symbolic links are followed, when it exists.
std::string Resolved(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path, std::string* error)
    : path_(path), target_(Resolved(path)) {
  struct stat existing {};
  if (stat(target_.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) {
      file_ = CreateForWriting(path, error);
      return;
    }
    if (access(target_.c_str(), W_OK) != 0) {
      if (error) *error = ErrorText(path, errno);
      return;
    }
    if (!OpenBeside(target_, error)) return;
    replacing_ = true;
    // The new file stands for the old one: its owner where this process may
    // set it (the owner first, as that clears set-id bits), its permissions.
    if (fchown(fileno(file_.get()), existing.st_uid, existing.st_gid) != 0) {
      // Another user's file becomes this user's, as any rewrite by rename does.
    }
    fchmod(fileno(file_.get()), existing.st_mode & 07777);
    return;
  }
  const int statError = errno;
  struct stat link {};
  if (statError == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // A link to a file yet to be made: created through the link, as before.
    file_ = CreateForWriting(path, error);
    return;
  }
  if (statError != ENOENT) {
    if (error) *error = ErrorText(path, statError);
    return;
  }
  OpenBeside(target_, error);
}

ReplacingFile::~ReplacingFile() {
  file_.reset();
  if (!temp_.empty()) unlink(temp_.c_str());
}

bool ReplacingFile::OpenBeside(const std::string& target, std::string* error) {
  // Hidden, and never a name a user would pick: ".out.wav.1234-5.part".
  static std::atomic<unsigned> serial{0};
  const std::string stem = DirectoryOf(target) + "/." + NameOf(target) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        stem + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".part";
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    std::FILE* file = fdopen(fd, "w+b");
    if (!file) {
      const int fdopenError = errno;
      close(fd);
      unlink(name.c_str());
      errno = fdopenError;
      break;
    }
    temp_ = name;
    file_.reset(file);
    return true;
  }
  if (error) *error = ErrorText(path_, errno ? errno : EEXIST);
  return false;
}

namespace {

// Flushes the file at `path` to the disk; 0 or the error.
int FlushToDisk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int failure = fsync(fd) == 0 ? 0 : (errno ? errno : EIO);
  close(fd);
  return failure;
}

}  // namespace

bool ReplacingFile::Commit(std::string* error) {
  if (!file_) return false;
  if (temp_.empty()) return Close(std::move(file_), path_, error);
  errno = 0;
  // Before an old file is replaced, the new one has to be on the disk: a
  // crash after the rename must not leave the destination empty or cut short.
  // A full disk can show itself as late as that flush.
  bool written = std::fflush(file_.get()) == 0 && !std::ferror(file_.get());
  if (written && replacing_) written = fsync(fileno(file_.get())) == 0;
  int failure = written ? 0 : (errno ? errno : EIO);
  if (std::fclose(file_.release()) != 0 && failure == 0) failure = errno ? errno : EIO;
  if (failure == 0 && !replacing_) {
    // Nothing stood at the destination when the file was opened, so nothing
    // old is at risk: the file takes its place without waiting for the disk,
    // and a crash can only cost the new file, as with any ordinary write. The
    // rename refuses to replace a file that has appeared there since; that
    // one is protected as any other old file.
    if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
      temp_.clear();
      return true;
    }
    // EEXIST: a file appeared; EINVAL, ENOSYS: a system that cannot refuse.
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) failure = errno;
    if (failure == 0) failure = FlushToDisk(temp_);
  }
  if (failure == 0 && std::rename(temp_.c_str(), target_.c_str()) != 0) failure = errno;
  if (failure != 0) {
    if (error) *error = ErrorText(path_, failure);
    return false;  // the destructor removes the new file
  }
  temp_.clear();
  return true;
}

}  // namespace qz::files
