#include "host/core/send_job.h"

#include "host/core/encode_job.h"

namespace qz::bench {

JobResult RunSendJob(BoundModule& module, audio::PlaybackStream& output, const std::u16string& text,
                     JobUi& ui, MessageSink& messages) {
  if (!module.HasEncoder() || text.empty()) return JobResult::Ignored;
  std::string error;
  bool ended = false;
  const bool sent = EncodeSignal(module, text, ui, [&](const int16_t* samples, int count) {
    if (!output.Write(samples, count, &error)) return false;
    ended = !ui.KeepGoing();
    return !ended;
  });
  if (ended) return JobResult::Ended;
  if (!sent || !output.Finish(&error)) {
    messages.Show(error, MessageIcon::Warning);
    return JobResult::Failed;
  }
  return JobResult::Done;
}

}  // namespace qz::bench
