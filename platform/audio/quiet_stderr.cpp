#include "platform/audio/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#if defined(__linux__)
#include <alsa/asoundlib.h>
#endif

namespace qz::audio {

QuietStderr::QuietStderr(bool quiet) {
  if (!quiet) return;
  std::fflush(stderr);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0) {
    dup2(null, STDERR_FILENO);
    const int copy = fcntl(saved_, F_DUPFD_CLOEXEC, 0);
    original_ = copy >= 0 ? fdopen(copy, "w") : nullptr;
    if (original_) setvbuf(original_, nullptr, _IONBF, 0);
  }
  close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  if (original_) std::fclose(original_);
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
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
