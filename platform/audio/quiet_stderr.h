// Keeps what libraries print on the standard error stream (the sound
// drivers' probing messages) away from the user for as long as it lives.
#ifndef QZ_PLATFORM_AUDIO_QUIET_STDERR_H
#define QZ_PLATFORM_AUDIO_QUIET_STDERR_H

#include <cstdio>

namespace qz::audio {

class QuietStderr {
 public:
  // Does nothing when `quiet` is false.
  explicit QuietStderr(bool quiet);
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

  // The standard error stream as it was, for the program's own messages
  // while this lives; stderr itself when nothing was silenced.
  std::FILE* original() const { return original_ ? original_ : stderr; }

 private:
  int saved_ = -1;
  std::FILE* original_ = nullptr;
};

// Silences the sound drivers' own error printing for the rest of the process
// (it goes on while streams run, outside any QuietStderr).
void SilenceDriverMessages();

}  // namespace qz::audio

#endif
