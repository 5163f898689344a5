// Files on Windows (run under Wine): UTF-8 paths, binary data, the system's
// error texts, and files replaced only once written whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/replacing_file.h"

namespace qz::files {
namespace {

namespace fs = std::filesystem;

// The directory's name carries the process id, which keeps test processes running at the same time
// apart; tests within one process reuse the name after TearDown has emptied it.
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
    // Only the path with the missing directory is opened for writing; creating "missing.wav" would
    // succeed.
    File f = path.find("missing/") != std::string::npos ? CreateForWriting(path, &error)
                                                        : OpenForReading(path, &error);
    EXPECT_FALSE(f) << path;
    const std::string prefix = path + " : ";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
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
  // The length is the count of bytes: a, \n, b, \r, \n, 0x1a, c. The literal is split because
  // "\x1ac" would read the c as another hex digit.
  const std::string data(
      "a\nb\r\n\x1a"
      "c",
      7);  // no newline translation, no end-of-file mark
  std::fwrite(data.data(), 1, data.size(), f.get());
  ASSERT_TRUE(Close(std::move(f), path, &error)) << error;
  // In text mode each of the two \n would gain a \r, making 9 bytes instead of 7.
  EXPECT_EQ(fs::file_size(path), data.size());
  File in = OpenForReading(path, &error);
  ASSERT_TRUE(in) << error;
  // Larger than the data, so surplus bytes would be read as well and fail the comparison.
  std::string back(16, '\0');
  back.resize(std::fread(back.data(), 1, back.size(), in.get()));
  EXPECT_EQ(back, data);
}

TEST_F(FilesWin32Test, PathsAreUtf8) {
  // Split after \x9f because the e that follows is itself a hex digit.
  const std::string name =
      "Gr\xc3\xbc\xc3\x9f"
      "e.wav";
  std::string error;
  File f = CreateForWriting(Path(name), &error);
  ASSERT_TRUE(f) << error;
  ASSERT_TRUE(Close(std::move(f), Path(name), &error)) << error;
  // Looked up through a UTF-16 literal, so the check does not depend on the narrow encoding that
  // created the file.
  EXPECT_TRUE(fs::exists(dir_ / fs::path(u"Gr\u00fc\u00dfe.wav")));
}

// A new file, an old one, and one that appears while the new one is written:
// the destination holds the new text only once committed, and nothing else
// is left beside it either way.
TEST_F(FilesWin32Test, ReplacementTakesTheDestinationsPlaceOnlyWhenCommitted) {
  enum class Before { Nothing, OldFile, AppearsMeanwhile };
  const std::string path = Path("out.wav");
  // Tests the file stream, not the text, so a missing file reads as "(none)" and an empty one as
  // an empty string.
  const auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string("(none)");
  };
  for (Before before : {Before::Nothing, Before::OldFile, Before::AppearsMeanwhile}) {
    for (bool commit : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(before)) +
                   (commit ? " committed" : " abandoned"));
      fs::remove(path);
      if (before == Before::OldFile) std::ofstream(path) << "old";
      {
        std::string error;
        ReplacingFile file(path, &error);
        ASSERT_NE(file.get(), nullptr) << error;
        std::fputs("new", file.get());
        // Comes after the constructor has seen no destination, so Commit's first move refuses to
        // replace, and the new file is flushed before a second move that may.
        if (before == Before::AppearsMeanwhile) std::ofstream(path) << "appeared";
        if (commit) {
          EXPECT_TRUE(file.Commit(&error)) << error;
        }
      }
      // What an abandoned replacement must leave at the destination.
      const std::string unchanged = before == Before::Nothing   ? "(none)"
                                    : before == Before::OldFile ? "old"
                                                                : "appeared";
      EXPECT_EQ(read(), commit ? "new" : unchanged);
      std::vector<std::string> left;
      for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
        left.push_back(e.path().filename().string());
      }
      // Compares the whole listing, so a leftover temporary file fails in either outcome; the
      // directory is empty only when nothing stood there and nothing was committed.
      EXPECT_EQ(left, before == Before::Nothing && !commit ? std::vector<std::string>{}
                                                           : std::vector<std::string>{"out.wav"});
    }
  }
}

}  // namespace
}  // namespace qz::files
