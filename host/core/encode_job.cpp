#include "host/core/encode_job.h"

#include <cerrno>
#include <vector>

#include "host/core/wav/wav_file.h"
#include "platform/files/files.h"
#include "platform/files/replacing_file.h"

namespace qz::bench {

bool EncodeSignal(BoundModule& module, const std::u16string& text, JobUi& ui,
                  const BlockWriter& write) {
  // Without GetQZTwiddle the lead-in and tail are left out; the text still
  // goes out.
  const int idleBlocks = module.HasTwiddle() ? kLeadInBlocks + kTailBlocks : 0;
  ui.SetRange(0, static_cast<int64_t>(text.size()) + idleBlocks);
  int64_t written = 0;
  bool ok = true;
  std::vector<int16_t> block(kEncodeBlockSamples);
  auto idle = [&](int count) {
    for (int i = 0; ok && idleBlocks > 0 && i < count; ++i) {
      ui.SetPosition(written++);
      ok = write(block.data(), module.Twiddle(block.data(), kEncodeBlockSamples));
    }
  };

  idle(kLeadInBlocks);
  for (size_t i = 0; ok && i < text.size(); ++i) {
    ui.SetPosition(written++);
    ok = write(block.data(), module.EncodeCharacter(block.data(), kEncodeBlockSamples, text[i]));
  }
  idle(kTailBlocks);
  return ok;
}

JobResult RunEncodeJob(BoundModule& module, const std::string& path, const std::u16string& text,
                       JobUi& ui, MessageSink& messages) {
  if (!module.HasEncoder() || path.empty() || text.empty()) return JobResult::Ignored;

  // The new file takes the old one's place only once it is complete: a
  // failed encode leaves the old file as it was and no partial file.
  std::string error;
  files::ReplacingFile file(path, &error);
  if (!file.get()) {
    messages.Show(error, MessageIcon::Warning);
    return JobResult::Failed;
  }

  // The first failed write ends the job: what follows could not reach the
  // file either, and the user has to hear that the file is incomplete.
  wav::Writer writer(file.get());
  int writeError = 0;
  auto check = [&writeError](auto&& write) {
    errno = 0;
    const bool ok = write();
    if (!ok && writeError == 0) writeError = errno ? errno : EIO;
    return ok;
  };
  bool ok = check([&] { return writer.Start(); });
  if (ok) {
    ok = EncodeSignal(module, text, ui, [&](const int16_t* samples, int count) {
      return check([&] { return writer.Append(samples, static_cast<size_t>(count)); });
    });
  }
  if (ok) ok = check([&] { return writer.Finish(); });
  if (!ok) {
    messages.Show(files::ErrorText(path, writeError), MessageIcon::Warning);
    return JobResult::Failed;
  }
  if (!file.Commit(&error)) {
    messages.Show(error, MessageIcon::Warning);
    return JobResult::Failed;
  }
  return JobResult::Done;
}

}  // namespace qz::bench
