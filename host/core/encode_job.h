// The encode job: text through the bound module into a WAV file, as an idle
// lead-in, the text one character per call, and an idle tail.
#ifndef QZ_HOST_ENCODE_JOB_H
#define QZ_HOST_ENCODE_JOB_H

#include <cstdint>
#include <functional>
#include <string>

#include "host/core/bound_module.h"
#include "host/core/job_ui.h"
#include "host/core/messages.h"

namespace qz::bench {

inline constexpr int kLeadInBlocks = 2;
inline constexpr int kTailBlocks = 5;

// Takes one block of samples; false ends the signal there.
using BlockWriter = std::function<bool(const int16_t* samples, int count)>;

// The signal of `text`, block by block, into `write`: the idle lead-in, one
// block per character, the idle tail (both left out without an idle signal).
// The progress range is 0 .. length + 7 and the bar is set before each block
// to the blocks written so far (7 fewer blocks without an idle signal).
// False when a write failed.
bool EncodeSignal(BoundModule& module, const std::u16string& text, JobUi& ui,
                  const BlockWriter& write);

// Encodes `text` into a new WAV file at `path`, which replaces an existing
// one only once it is complete (files::ReplacingFile: a link at `path` stays
// and its target is replaced; a hard-linked file's other names keep the old
// content). Ignored, touching no file, without an encoder, a path or a text.
// Progress as EncodeSignal shows it. A file that cannot be created or written
// is reported through `messages` as "path : reason" and gives Failed, leaving
// the old file as it was.
JobResult RunEncodeJob(BoundModule& module, const std::string& path, const std::u16string& text,
                       JobUi& ui, MessageSink& messages);

}  // namespace qz::bench

#endif
