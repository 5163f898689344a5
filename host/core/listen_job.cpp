#include "host/core/listen_job.h"

namespace qz::bench {
namespace {
// Drain calls at most: a decoder that never says it is empty cannot hold
// the job.
constexpr int kMaxDrainCalls = 64;
}  // namespace

bool ListenSession::Pump(std::chrono::milliseconds wait, std::string* error) {
  int16_t block[kListenBlockSamples];
  std::u16string text;
  for (;;) {
    int count = 0;
    if (input_.Read(block, kListenBlockSamples, &count, wait, error) !=
        audio::CaptureStream::Status::Ok) {
      return false;
    }
    if (count == 0) return true;
    ui_.ShowAudio(block, count);
    if (module_.Decode(block, count, &text) > 0) pieces_.Append(text);
    if (count < kListenBlockSamples) return true;
    wait = std::chrono::milliseconds(0);  // take what has piled up, then return
  }
}

void ListenSession::Drain() {
  std::u16string text;
  for (int i = 0; i < kMaxDrainCalls && module_.Decode(nullptr, 0, &text) > 0; ++i) {
    pieces_.Append(text);
  }
  pieces_.Finish();
}

}  // namespace qz::bench
