#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qz::files {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qzfiles-test-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(FilesTest, FailuresNameThePathAndTheReason) {
  struct Case {
    std::string path;
    bool forWriting;
    std::string reason;
  };
  const Case cases[] = {
      {dir_ + "/missing/out.wav", true, "No such file or directory"},
      {dir_, true, "Is a directory"},
      {dir_ + "/missing.wav", false, "No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    File f = c.forWriting ? CreateForWriting(c.path, &error) : OpenForReading(c.path, &error);
    EXPECT_FALSE(f) << c.path;
    EXPECT_EQ(error, c.path + " : " + c.reason);
  }
}

TEST_F(FilesTest, CreatingEmptiesAnExistingFile) {
  const std::string path = dir_ + "/old.wav";
  std::ofstream(path) << "old content that is long";
  std::string error;
  File f = CreateForWriting(path, &error);
  ASSERT_TRUE(f) << error;
  std::fputs("new", f.get());
  ASSERT_TRUE(Close(std::move(f), path, &error)) << error;
  std::stringstream content;
  content << std::ifstream(path).rdbuf();
  EXPECT_EQ(content.str(), "new");
}

TEST_F(FilesTest, CloseReportsAWriteThatNeverReachedTheDisk) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  std::string error;
  File f = CreateForWriting("/dev/full", &error);
  ASSERT_TRUE(f) << error;
  std::fputs("buffered, fails on flush", f.get());
  EXPECT_FALSE(Close(std::move(f), "/dev/full", &error));
  EXPECT_EQ(error, "/dev/full : No space left on device");
}

}  // namespace
}  // namespace qz::files
