#include "host/core/decode_job.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "host/core/block_read_ahead.h"
#include "host/core/text_pieces.h"
#include "host/core/wav/wav_file.h"
#include "platform/files/files.h"

namespace qz::bench {
namespace {

// A block's little-endian sample bytes as native samples; an odd last byte
// is left out. The read-ahead's blocks start on an int16_t of its storage, so
// on a little-endian machine they are the samples themselves; elsewhere they
// are swapped into `swapped`.
const int16_t* ToSamples(const uint8_t* bytes, size_t count, std::vector<int16_t>& swapped,
                         int* samples) {
  const size_t n = count / 2;
  *samples = static_cast<int>(n);
  if constexpr (std::endian::native == std::endian::little) {
    return reinterpret_cast<const int16_t*>(bytes);
  } else {
    swapped.resize(n);
    for (size_t i = 0; i < n; ++i) {
      swapped[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i]) |
                                        static_cast<uint16_t>(bytes[2 * i + 1] << 8));
    }
    return swapped.data();
  }
}

// One "data" chunk of `size` bytes: its blocks, then the drain. False when
// the user interface asked the job to end. A read that fails inside the
// chunk ends its blocks as the end of the file would, and the drain follows;
// *readError then holds the system's error number.
bool DecodeChunk(BoundModule& module, std::FILE* file, uint32_t size, int blockBytes, JobUi& ui,
                 TextPieces& pieces, int* readError) {
  const int64_t total = static_cast<int64_t>(size) + blockBytes;
  ui.SetRange(0, total);
  std::vector<int16_t> swapped;
  std::u16string text;

  {
    BlockReadAhead blocks(file, size, blockBytes);
    int64_t read = 0;
    for (;;) {
      size_t got = 0;
      const uint8_t* bytes = blocks.Next(&got);
      if (got == 0) break;  // the chunk, or the file before the declared size, ends
      read += static_cast<int64_t>(got);
      ui.SetPosition(read);
      int count = 0;
      const int16_t* samples = ToSamples(bytes, got, swapped, &count);
      ui.ShowAudio(samples, count);
      if (module.Decode(samples, count, &text) > 0) pieces.Append(text);
      if (!ui.KeepGoing()) return false;
    }
    *readError = blocks.error();
  }

  for (;;) {
    ui.SetPosition(total + 1);
    if (module.Decode(nullptr, 0, &text) <= 0) {
      ui.SetPosition(total);
      return true;
    }
    pieces.Append(text);
    if (!ui.KeepGoing()) return false;
  }
}

// What the command line says when the walk stops.
std::string StopReason(const std::string& path, const wav::WalkStep& step) {
  if (step.cause == wav::StopCause::NotRiff) return step.message;
  return path + " : " + step.message;
}

JobResult Walk(BoundModule& module, const std::string& path, std::FILE* file, int blockBytes,
               JobUi& ui, MessageSink& messages, std::string* stopReason, TextPieces& pieces) {
  wav::Reader reader(file);
  for (;;) {
    const wav::WalkStep step = reader.Next();
    switch (step.event) {
      case wav::WalkEvent::Data: {
        int readError = 0;
        if (!DecodeChunk(module, file, step.dataSize, blockBytes, ui, pieces, &readError)) {
          return JobResult::Ended;
        }
        if (readError != 0) {
          if (stopReason) *stopReason = files::ErrorText(path, readError);
          return JobResult::Stopped;
        }
        break;
      }
      case wav::WalkEvent::End:
        return JobResult::Done;
      case wav::WalkEvent::Stopped:
        if (stopReason) *stopReason = StopReason(path, step);
        return JobResult::Stopped;
      case wav::WalkEvent::Refused:
        // Only the form-type refusal carries a warning icon.
        messages.Show(step.message,
                      step.message == wav::kNotWave ? MessageIcon::Warning : MessageIcon::None);
        return JobResult::Failed;
    }
  }
}

}  // namespace

JobResult DecodeOpenFile(BoundModule& module, const std::string& path, std::FILE* file, JobUi& ui,
                         MessageSink& messages, std::string* stopReason, int blockBytes) {
  TextPieces pieces(ui);
  const JobResult result = Walk(module, path, file, blockBytes, ui, messages, stopReason, pieces);
  pieces.Finish();
  return result;
}

JobResult RunDecodeJob(BoundModule& module, const std::string& path, JobUi& ui,
                       MessageSink& messages, std::string* stopReason, int blockBytes) {
  if (!module.HasDecoder() || path.empty()) return JobResult::Ignored;
  ui.ClearText();

  std::string error;
  files::File file = files::OpenForReading(path, &error);
  if (!file) {
    messages.Show(error, MessageIcon::Warning);
    return JobResult::Failed;
  }
  return DecodeOpenFile(module, path, file.get(), ui, messages, stopReason, blockBytes);
}

}  // namespace qz::bench
