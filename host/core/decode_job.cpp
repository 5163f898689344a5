#include "host/core/decode_job.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "host/core/block_read_ahead.h"
#include "host/core/wav/wav_file.h"
#include "platform/files/files.h"

namespace qz::bench {
namespace {

// Little-endian sample bytes to native samples; an odd last byte is left out.
int ToSamples(const uint8_t* bytes, size_t count, int16_t* samples) {
  const size_t n = count / 2;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(samples, bytes, 2 * n);
  } else {
    for (size_t i = 0; i < n; ++i) {
      samples[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i]) |
                                        static_cast<uint16_t>(bytes[2 * i + 1] << 8));
    }
  }
  return static_cast<int>(n);
}

// One "data" chunk of `size` bytes: its blocks, then the drain. False when
// the user interface asked the job to end.
bool DecodeChunk(BoundModule& module, std::FILE* file, uint32_t size, JobUi& ui) {
  const int64_t total = static_cast<int64_t>(size) + kDecodeBlockBytes;
  ui.SetRange(0, total);
  int16_t samples[kDecodeBlockBytes / 2];
  std::u16string text;

  {
    BlockReadAhead blocks(file, size, kDecodeBlockBytes);
    int64_t read = 0;
    for (;;) {
      size_t got = 0;
      const uint8_t* bytes = blocks.Next(&got);
      if (got == 0) break;  // the chunk, or the file before the declared size, ends
      read += static_cast<int64_t>(got);
      ui.SetPosition(read);
      const int count = ToSamples(bytes, got, samples);
      if (module.Decode(samples, count, &text) > 0 && !text.empty()) ui.AppendText(text);
      if (!ui.KeepGoing()) return false;
    }
  }

  for (;;) {
    ui.SetPosition(total + 1);
    if (module.Decode(nullptr, 0, &text) <= 0) {
      ui.SetPosition(total);
      return true;
    }
    if (!text.empty()) ui.AppendText(text);
    if (!ui.KeepGoing()) return false;
  }
}

}  // namespace

JobResult RunDecodeJob(BoundModule& module, const std::string& path, JobUi& ui,
                       MessageSink& messages) {
  if (!module.HasDecoder() || path.empty()) return JobResult::Ignored;
  ui.ClearText();

  std::string error;
  files::File file = files::OpenForReading(path, &error);
  if (!file) {
    messages.Show(error, MessageIcon::Warning);
    return JobResult::Failed;
  }

  wav::Reader reader(file.get());
  for (;;) {
    const wav::WalkStep step = reader.Next();
    switch (step.event) {
      case wav::WalkEvent::Data:
        if (!DecodeChunk(module, file.get(), step.dataSize, ui)) return JobResult::Ended;
        break;
      case wav::WalkEvent::End:
        return JobResult::Done;
      case wav::WalkEvent::Stopped:
        return JobResult::Stopped;
      case wav::WalkEvent::Refused:
        // Only the form-type refusal carries a warning icon.
        messages.Show(step.message, step.message == "Not a WAVE file!" ? MessageIcon::Warning
                                                                       : MessageIcon::None);
        return JobResult::Failed;
    }
  }
}

}  // namespace qz::bench
