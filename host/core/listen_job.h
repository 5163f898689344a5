// Live decoding: a capture stream's audio through the bound module's decoder
// in short blocks, the text shown as it comes, exactly as a file's blocks go.
#ifndef QZ_HOST_LISTEN_JOB_H
#define QZ_HOST_LISTEN_JOB_H

#include <chrono>
#include <string>

#include "host/core/bound_module.h"
#include "host/core/job_ui.h"
#include "host/core/text_pieces.h"
#include "platform/audio/audio_system.h"

namespace qz::bench {

// Samples per decoder call at most: a tenth of a second.
inline constexpr int kListenBlockSamples = 800;

class ListenSession {
 public:
  ListenSession(BoundModule& module, audio::CaptureStream& input, JobUi& ui)
      : module_(module), input_(input), ui_(ui), pieces_(ui) {}

  // Takes what the device has, waiting up to `wait` for the first of it,
  // block by block through ShowAudio and the decoder; decoded text goes to
  // AppendText. False, with *error set, when the device is gone.
  bool Pump(std::chrono::milliseconds wait, std::string* error);
  // Hands out what the decoder still holds; the session is over then.
  void Drain();

 private:
  BoundModule& module_;
  audio::CaptureStream& input_;
  JobUi& ui_;
  TextPieces pieces_;
};

}  // namespace qz::bench

#endif
