/*
 * Runs opening, closing and replacing against the real file system, in a fresh directory per test
 * that is deleted afterwards. Error texts are compared whole, path included. The tests that commit
 * or abandon a replacement let the ReplacingFile go out of scope before their last checks, because
 * its destructor is what removes an uncommitted file.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/replacing_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qz::files {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array rather than a pointer to the literal: mkdtemp writes the chosen name over the X's.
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
  // A missing parent directory stops even a creating open, and a directory cannot be opened for
  // writing; the last case needs the reading mode, since writing would create the file.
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
  // Longer than the new text, 24 bytes against 3, so without truncation a tail of the old content
  // would show.
  std::ofstream(path) << "old content that is long";
  std::string error;
  File f = CreateForWriting(path, &error);
  ASSERT_TRUE(f) << error;
  std::fputs("new", f.get());
  // Closed before the file is read back: until then "new" may exist only in the stream's buffer.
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
  // Succeeds, because the text only reaches the buffer; the device refuses it when Close flushes.
  std::fputs("buffered, fails on flush", f.get());
  EXPECT_FALSE(Close(std::move(f), "/dev/full", &error));
  EXPECT_EQ(error, "/dev/full : No space left on device");
}

// A file that cannot be opened yields an empty string, so a missing destination compares equal to
// the empty `before` used below.
std::string Contents(const std::string& path) {
  std::stringstream content;
  content << std::ifstream(path).rdbuf();
  return content.str();
}

// Each starting state is built by a function from the table and run twice, abandoned and then
// committed. The checks cover the destination, its second name where there is one, the permissions
// and what is left in the directory.
TEST_F(FilesTest, ReplacementTakesTheDestinationsPlaceOnlyWhenCommitted) {
  namespace fs = std::filesystem;
  const std::string path = dir_ + "/out.wav";
  const std::string other = dir_ + "/other.wav";  // the old file, for links
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas capture nothing; both paths come in as
    // arguments.
    void (*make)(const std::string& path, const std::string& other);
    std::string otherAfterCommit;  // what the other name shows then
  };
  const Case cases[] = {
      {"new file", [](const std::string&, const std::string&) {}, ""},
      {"existing file",
       [](const std::string& p, const std::string&) {
         std::ofstream(p) << "old content";
         chmod(p.c_str(), 0640);
       },
       ""},
      // The link stays; the file it points to is replaced.
      {"symbolic link",
       [](const std::string& p, const std::string& o) {
         std::ofstream(o) << "old content";
         chmod(o.c_str(), 0640);
         fs::create_symlink(o, p);
       },
       "new"},
      // A new file under this name; the other name keeps the old one.
      {"hard link",
       [](const std::string& p, const std::string& o) {
         std::ofstream(o) << "old content";
         chmod(o.c_str(), 0640);
         fs::create_hard_link(o, p);
       },
       "old content"},
  };
  for (const Case& c : cases) {
    for (bool commit : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (commit ? ", committed" : ", abandoned"));
      // Removes a link itself and not what it points to, so the second name has to be removed
      // separately.
      fs::remove(path);
      fs::remove(other);
      c.make(path, other);
      // Follows a symbolic link, while is_symlink below looks at the path itself; the two together
      // tell a replaced target from a replaced link.
      const bool existed = fs::exists(path);
      const std::string before = existed ? Contents(path) : "";
      const bool wasLink = fs::is_symlink(path);
      {
        std::string error;
        ReplacingFile file(path, &error);
        ASSERT_NE(file.get(), nullptr) << error;
        std::fputs("new", file.get());
        // Until the commit, the destination is as it was.
        EXPECT_EQ(Contents(path), before);
        if (commit) {
          EXPECT_TRUE(file.Commit(&error)) << error;
        }
      }
      EXPECT_EQ(fs::exists(path), commit || existed);
      EXPECT_EQ(Contents(path), commit ? "new" : before);
      EXPECT_EQ(fs::is_symlink(path), wasLink);
      // The new file starts with 0666 less the umask, 0644 for a umask of 022, so 0640 shows up
      // only if the old file's bits were carried over.
      if (commit && existed) {
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
      }
      // Only the two link cases have this name. Abandoned, both keep the old content; committed,
      // the symbolic link's target shows "new" and the hard link's other name still "old content".
      if (fs::exists(other)) {
        EXPECT_EQ(Contents(other),
                  commit && c.otherAfterCommit.size() ? c.otherAfterCommit : "old content");
      }
      // Nothing else is left in the directory.
      for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
        EXPECT_TRUE(e.path() == path || e.path() == other) << e.path();
      }
    }
  }
}

// A new file goes into its place without waiting for the disk only while
// nothing stands there; one that appeared after the opening is replaced as
// any old file is, on commit only, and kept whole otherwise.
TEST_F(FilesTest, ReplacementOfAFileThatAppearedAfterOpening) {
  namespace fs = std::filesystem;
  const std::string path = dir_ + "/out.wav";
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "abandoned");
    fs::remove(path);
    {
      std::string error;
      ReplacingFile file(path, &error);
      ASSERT_NE(file.get(), nullptr) << error;
      std::fputs("new", file.get());
      // Written after the constructor found nothing here, so Commit first tries a rename that
      // refuses to replace, and on that refusal flushes the new file and renames over this one.
      std::ofstream(path) << "appeared";
      if (commit) {
        EXPECT_TRUE(file.Commit(&error)) << error;
      }
    }
    EXPECT_EQ(Contents(path), commit ? "new" : "appeared");
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
      EXPECT_EQ(e.path(), path);
    }
  }
}

// Renaming needs write permission on the directory, not on the file replaced, so a read-only
// destination is refused only because the constructor asks for write access itself.
TEST_F(FilesTest, ReplacementRefusesWhatOpeningForWritingWouldRefuse) {
  const std::string readOnly = dir_ + "/read-only.wav";
  std::ofstream(readOnly) << "keep";
  chmod(readOnly.c_str(), 0444);
  struct Case {
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {dir_ + "/missing/out.wav", "No such file or directory"},
      {dir_, "Is a directory"},
  };
  // Whoever may write any file is not refused.
  if (access(readOnly.c_str(), W_OK) != 0) cases.push_back({readOnly, "Permission denied"});
  for (const Case& c : cases) {
    std::string error;
    ReplacingFile file(c.path, &error);
    EXPECT_EQ(file.get(), nullptr) << c.path;
    EXPECT_EQ(error, c.path + " : " + c.reason);
  }
  // Holds for a privileged user too, for whom the read-only case is left out and the file never
  // touched.
  EXPECT_EQ(Contents(readOnly), "keep");
}

TEST_F(FilesTest, ReplacementWritesADeviceInPlace) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  std::string error;
  ReplacingFile file("/dev/full", &error);
  ASSERT_NE(file.get(), nullptr) << error;
  std::fputs("buffered, fails on flush", file.get());
  // No file is made beside a device, so Commit only closes the stream, and the failed flush gives
  // the reason.
  EXPECT_FALSE(file.Commit(&error));
  EXPECT_EQ(error, "/dev/full : No space left on device");
  // A rename over the device would have left a regular file under its name.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace qz::files
