// The decode job: a WAV file's samples through the bound module's decoder in
// blocks, the text that comes back appended to the decode panel, then the
// module drained of what it still holds, for every "data" chunk in turn.
#ifndef QZ_HOST_DECODE_JOB_H
#define QZ_HOST_DECODE_JOB_H

#include <cstdio>
#include <string>

#include "host/core/bound_module.h"
#include "host/core/job_ui.h"
#include "host/core/messages.h"

namespace qz::bench {

// Bytes of samples per decoder call: 8000 samples.
inline constexpr int kDecodeBlockBytes = 16000;
// What the command line passes instead: 131072 samples. The module shares
// long blocks among worker threads, and the longer the block the less waking
// them costs per sample.
inline constexpr int kLongDecodeBlockBytes = 256 * 1024;

// Decodes the WAV file at `path`, `blockBytes` (even) of samples per decoder
// call. Ignored, leaving the panel as it is, without a decoder or a path;
// otherwise the panel is emptied first. Per "data" chunk of D bytes the range
// is 0 .. D + blockBytes, the bar stands at the bytes read
// after each block and beyond the range (full) during the drain. An unopened
// or refused file is reported through `messages` and gives Failed. A file
// the walk leaves silently gives Stopped, with what was found in
// *stopReason for a caller that tells the user ("Not a WAVE file!", or
// "path : chunk ... runs past the end of the file", "path : " and the
// system's text for a read error); a read error inside a "data" chunk still
// has the module drained, but ends the walk. The module is never reset, and
// the bound module is asked afresh for its decoder at every call, since
// KeepGoing lets the user act between blocks. A surrogate pair that the
// decoder hands out over two calls reaches the panel in one piece.
JobResult RunDecodeJob(BoundModule& module, const std::string& path, JobUi& ui,
                       MessageSink& messages, std::string* stopReason = nullptr,
                       int blockBytes = kDecodeBlockBytes);

// The walk and the decoding of RunDecodeJob over a file already open for
// reading (not closed); `path` names it in messages.
JobResult DecodeOpenFile(BoundModule& module, const std::string& path, std::FILE* file, JobUi& ui,
                         MessageSink& messages, std::string* stopReason = nullptr,
                         int blockBytes = kDecodeBlockBytes);

}  // namespace qz::bench

#endif
