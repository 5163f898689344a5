// Helpers for the bench's tests: scratch directories holding copies of the
// fixture modules, a peek into a loaded fixture's call log, hand-made WAV
// files and a JobUi that records what a job showed.
#ifndef QZ_HOST_BENCH_TEST_SUPPORT_H
#define QZ_HOST_BENCH_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/job_ui.h"
#include "platform/modules/shared_library.h"

namespace qzbenchtest {

namespace fs = std::filesystem;

// A scratch directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/qzbench-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Copies fixture modules (by file name, e.g. "beta.so") into the directory.
  void AddFixtures(std::initializer_list<const char*> names) const {
    for (const char* name : names) {
      fs::copy_file(std::string(QZ_FIXTURE_DIR) + "/" + name, File(name),
                    fs::copy_options::overwrite_existing);
    }
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes.at(at + i));
  return v;
}

inline int16_t SampleAt(const std::string& wav, size_t index) {
  const size_t at = 46 + 2 * index;
  return static_cast<int16_t>(static_cast<uint8_t>(wav.at(at)) |
                              (static_cast<uint8_t>(wav.at(at + 1)) << 8));
}

// The call log of a fixture loaded from `path`, or "(not loaded)".
inline std::string FixtureLog(const std::string& path) {
  const auto library = qz::modules::SharedLibrary::OpenLoaded(path);
  if (!library) return "(not loaded)";
  using LogFn = const char* (*)();
  auto log = library->Function<LogFn>("FixtureLog");
  return log ? log() : "(no log)";
}

inline void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xffff));
  Put16(s, static_cast<uint16_t>(v >> 16));
}

// A chunk: id, declared size (the payload's size unless given) and payload.
inline std::string Chunk(const std::string& id, const std::string& payload, int64_t declared = -1) {
  std::string s = id;
  Put32(s, static_cast<uint32_t>(declared < 0 ? static_cast<int64_t>(payload.size()) : declared));
  return s + payload;
}

inline std::string FormatChunk() {
  std::string f;
  Put16(f, 1);
  Put16(f, 1);
  Put32(f, 8000);
  Put32(f, 16000);
  Put16(f, 2);
  Put16(f, 16);
  Put16(f, 0);
  return Chunk("fmt ", f);
}

inline std::string SampleBytes(const std::vector<int16_t>& samples) {
  std::string s;
  for (int16_t v : samples) Put16(s, static_cast<uint16_t>(v));
  return s;
}

// A WAV file of the bench's format with the given chunks after "fmt ".
inline std::string Wave(const std::string& chunks) {
  std::string body = "WAVE" + FormatChunk() + chunks;
  std::string s = "RIFF";
  Put32(s, static_cast<uint32_t>(body.size()));
  return s + body;
}

// Samples that the fixtures decode as `text` (one nonzero sample per
// character), padded with silence to `total` samples.
inline std::vector<int16_t> FixtureSignal(const std::u16string& text, size_t total) {
  std::vector<int16_t> samples(std::max(total, text.size()), 0);
  for (size_t i = 0; i < text.size(); ++i) samples[i] = static_cast<int16_t>(text[i]);
  return samples;
}

// Records everything a job showed.
class RecordingUi : public qz::bench::JobUi {
 public:
  struct Range {
    int64_t low, high;
    bool operator==(const Range&) const = default;
  };
  void SetRange(int64_t low, int64_t high) override { ranges.push_back({low, high}); }
  void SetPosition(int64_t p) override { positions.push_back(p); }
  void ClearText() override {
    cleared++;
    text.clear();
  }
  void AppendText(const std::u16string& t) override {
    text += t;
    pieces.push_back(t);
  }
  bool KeepGoing() override { return --goOnFor != 0; }

  std::vector<Range> ranges;
  std::vector<int64_t> positions;
  std::vector<std::u16string> pieces;
  std::u16string text;
  int cleared = 0;
  int goOnFor = -1;  // KeepGoing answers false on this call (counting from 1)
};

}  // namespace qzbenchtest

#endif
