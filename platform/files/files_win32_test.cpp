// Files on Windows (run under Wine): UTF-8 paths, binary data, the system's
// error texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/files.h"

namespace qz::files {
namespace {

namespace fs = std::filesystem;

class FilesWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qzfiles-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_.string() + "/" + name; }
  fs::path dir_;
};

TEST_F(FilesWin32Test, FailuresNameThePathAndTheSystemsReason) {
  const std::string cases[] = {Path("missing/out.wav"), Path("missing.wav")};
  for (const std::string& path : cases) {
    std::string error;
    File f = path.find("missing/") != std::string::npos ? CreateForWriting(path, &error)
                                                        : OpenForReading(path, &error);
    EXPECT_FALSE(f) << path;
    const std::string prefix = path + " : ";
    ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
    const std::string reason = error.substr(prefix.size());
    // The system's own text, on one line, not the fallback number.
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason.rfind("error ", 0), 0u) << reason;
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
  }
}

TEST_F(FilesWin32Test, DataIsWrittenAndReadAsItIs) {
  const std::string path = Path("data.bin");
  std::ofstream(path) << "old content that is long";
  std::string error;
  File f = CreateForWriting(path, &error);
  ASSERT_TRUE(f) << error;
  const std::string data(
      "a\nb\r\n\x1a"
      "c",
      7);  // no newline translation, no end-of-file mark
  std::fwrite(data.data(), 1, data.size(), f.get());
  ASSERT_TRUE(Close(std::move(f), path, &error)) << error;
  EXPECT_EQ(fs::file_size(path), data.size());
  File in = OpenForReading(path, &error);
  ASSERT_TRUE(in) << error;
  std::string back(16, '\0');
  back.resize(std::fread(back.data(), 1, back.size(), in.get()));
  EXPECT_EQ(back, data);
}

TEST_F(FilesWin32Test, PathsAreUtf8) {
  const std::string name =
      "Gr\xc3\xbc\xc3\x9f"
      "e.wav";
  std::string error;
  File f = CreateForWriting(Path(name), &error);
  ASSERT_TRUE(f) << error;
  ASSERT_TRUE(Close(std::move(f), Path(name), &error)) << error;
  EXPECT_TRUE(fs::exists(dir_ / fs::path(u"Gr\u00fc\u00dfe.wav")));
}

}  // namespace
}  // namespace qz::files
