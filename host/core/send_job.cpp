#include "host/core/send_job.h"

#include <algorithm>

#include "host/core/encode_job.h"

namespace qz::bench {

JobResult RunSendJob(BoundModule& module, audio::PlaybackStream& output, const std::u16string& text,
                     JobUi& ui, MessageSink& messages) {
  if (!module.HasEncoder() || text.empty()) return JobResult::Ignored;
  std::string error;
  bool ended = false;
  // The device takes a block no faster than it plays it: in pieces of a
  // tenth of a second the user interface is heard between them.
  const bool sent = EncodeSignal(module, text, ui, [&](const int16_t* samples, int count) {
    for (int at = 0; at < count; at += kSendPieceSamples) {
      if (!output.Write(samples + at, std::min(kSendPieceSamples, count - at), &error))
        return false;
      ended = !ui.KeepGoing();
      if (ended) return false;
    }
    return true;
  });
  if (ended) return JobResult::Ended;
  if (!sent || !output.Finish(&error)) {
    messages.Show(error, MessageIcon::Warning);
    return JobResult::Failed;
  }
  return JobResult::Done;
}

}  // namespace qz::bench
