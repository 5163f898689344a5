/*
 * Points descriptor 2 at the null device while an object lives, so text written there from
 * anywhere in the process vanishes, and points it back in the destructor. The constructor keeps
 * the old target in one duplicate and opens an unbuffered stream on a second. On Linux a separate
 * no-op handler stops ALSA's messages before they are printed.
 */
#include "platform/audio/quiet_stderr.h"

#include <fcntl.h>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#if defined(__linux__)
#include <alsa/asoundlib.h>
#endif

namespace qz::audio {
namespace {

// Descriptor calls; on POSIX none of the new descriptors reaches a child process.
#if defined(_WIN32)
constexpr int kStderr = 2;
int OpenNullDevice() {
  return _open("NUL", _O_WRONLY | _O_NOINHERIT);
}
int Duplicate(int fd) {
  return _dup(fd);
}
void Redirect(int from, int to) {
  _dup2(from, to);
}
void CloseDescriptor(int fd) {
  _close(fd);
}
std::FILE* WriteStream(int fd) {
  return _fdopen(fd, "w");
}
#else
constexpr int kStderr = STDERR_FILENO;
int OpenNullDevice() {
  return open("/dev/null", O_WRONLY | O_CLOEXEC);
}
int Duplicate(int fd) {
  return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}
void Redirect(int from, int to) {
  dup2(from, to);
}
void CloseDescriptor(int fd) {
  close(fd);
}
std::FILE* WriteStream(int fd) {
  return fdopen(fd, "w");
}
#endif

}  // namespace

QuietStderr::QuietStderr(bool quiet) {
  if (!quiet) return;
  std::fflush(stderr);
  const int null = OpenNullDevice();
  if (null < 0) return;
  saved_ = Duplicate(kStderr);
  if (saved_ >= 0) {
    Redirect(null, kStderr);
    // The stream gets its own duplicate because fclose closes the descriptor beneath it, and
    // saved_ must survive that for the restore.
    const int copy = Duplicate(saved_);
    original_ = copy >= 0 ? WriteStream(copy) : nullptr;
    if (original_) setvbuf(original_, nullptr, _IONBF, 0);
  }
  CloseDescriptor(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  if (original_) std::fclose(original_);
  // Anything still buffered goes to the null device, before the old target returns.
  std::fflush(stderr);
  Redirect(saved_, kStderr);
  CloseDescriptor(saved_);
}

#if defined(__linux__)
namespace {
void IgnoreDriverError(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void SilenceDriverMessages() {
  snd_lib_error_set_handler(IgnoreDriverError);
}
#else
void SilenceDriverMessages() {}
#endif

}  // namespace qz::audio
