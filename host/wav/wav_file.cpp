/*
 * Every Writer step goes through Put, which clears ok() and returns false, while Reader::Next
 * reports Stopped on each call, so neither class touches the FILE* it was given.
 */
#include "host/wav/wav_file.h"

// Placeholder bodies until the WAV unit lands.
namespace qz::wav {

Writer::Writer(std::FILE* file) : file_(file) {}
bool Writer::Start() {
  return Put(nullptr, 0);
}
bool Writer::Append(const int16_t*, size_t) {
  return Put(nullptr, 0);
}
bool Writer::Finish() {
  return Put(nullptr, 0);
}
bool Writer::Put(const void*, size_t) {
  (void)file_;
  (void)riffSizeAt_;
  (void)dataSizeAt_;
  ok_ = false;
  return false;
}

Reader::Reader(std::FILE* file) : file_(file) {}
WalkStep Reader::Next() {
  (void)file_;
  (void)started_;
  (void)finished_;
  return {WalkEvent::Stopped, 0, {}};
}

}  // namespace qz::wav
