// Test helpers for live audio against the private sound server of
// testing/with_sound_server.sh: a short signal from the built module and a
// wait for a recording client to join the server.
#ifndef QZ_TESTING_LIVE_AUDIO_SUPPORT_H
#define QZ_TESTING_LIVE_AUDIO_SUPPORT_H

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/core/bound_module.h"
#include "host/core/wav/wav_file.h"
#include "platform/files/files.h"
#include "testing/child_process.h"
#include "testing/loaded_module.h"

namespace qztest {

inline const std::string kLiveText = "CQ CQ DE TEST 599";

// The null sink's name, or empty outside with_sound_server.sh.
inline std::string NullSink() {
  const char* sink = std::getenv("QZ_NULL_SINK");
  return sink ? sink : "";
}

// True once the server has a recording client (a listening bench or parec).
inline bool WaitForRecorder(const std::string& scratchFile) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  ChildProcess::Options o;
  o.outFile = scratchFile;
  while (std::chrono::steady_clock::now() < until) {
    RunChild({"pactl", "list", "short", "source-outputs"}, o, std::chrono::seconds(5));
    std::ifstream in(scratchFile);
    std::stringstream s;
    s << in.rdbuf();
    if (!s.str().empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// `text` as the module sends it, between half a second of idle signal on
// either side, into a WAV file at `path`: about four seconds for kLiveText.
inline void WriteShortSignal(const std::string& path, const std::string& text = kLiveText) {
  qz::bench::BoundModule module;
  ASSERT_TRUE(module.Bind(ModulePath()));
  std::vector<int16_t> block(qz::bench::kEncodeBlockSamples);
  std::string error;
  qz::files::File file = qz::files::CreateForWriting(path, &error);
  ASSERT_TRUE(file) << error;
  qz::wav::Writer writer(file.get());
  writer.Start();
  auto append = [&](int n) { writer.Append(block.data(), static_cast<size_t>(n)); };
  append(module.Twiddle(block.data(), 4000));
  for (char c : text)
    append(module.EncodeCharacter(block.data(), qz::bench::kEncodeBlockSamples, c));
  append(module.Twiddle(block.data(), 4000));
  ASSERT_TRUE(writer.Finish());
  ASSERT_TRUE(qz::files::Close(std::move(file), path, &error)) << error;
}

}  // namespace qztest

#endif
