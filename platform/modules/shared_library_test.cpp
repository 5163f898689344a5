#include "platform/modules/shared_library.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qz::modules {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/qzmod-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  void Touch(const std::string& name) const { std::ofstream(path_ + "/" + name) << "x"; }

 private:
  std::string path_;
};

using CountFn = int (*)();

TEST(ListModuleFiles, TakesOnlyNamesEndingInTheModuleSuffix) {
  TempDir dir;
  for (const char* name : {"a.so", "b.txt", "c.so.1", "libd.so", ".so", "e.SO"}) dir.Touch(name);
  fs::create_directory(dir.path() + "/f.so");
  std::vector<std::string> names = ListModuleFiles(dir.path());
  std::sort(names.begin(), names.end());
  // A directory named like a module is listed; loading it fails later.
  EXPECT_EQ(names, (std::vector<std::string>{"a.so", "f.so", "libd.so"}));
}

TEST(ListModuleFiles, MissingDirectoryIsEmptyWithReason) {
  std::string error;
  EXPECT_TRUE(ListModuleFiles("/nonexistent/qz", &error).empty());
  EXPECT_EQ(error.rfind("/nonexistent/qz : ", 0), 0u) << error;
}

TEST(LibraryPath, NeverLeavesTheNameBare) {
  EXPECT_EQ(LibraryPath("", "m.so"), "./m.so");
  EXPECT_EQ(LibraryPath(".", "m.so"), "./m.so");
  EXPECT_EQ(LibraryPath("/x/", "m.so"), "/x/m.so");
  EXPECT_EQ(LibraryPath("/x", "m.so"), "/x/m.so");
}

TEST(SharedLibrary, UnloadReallyDropsTheLibrary) {
  const std::string path = QZ_PROBE_LIBRARY;
  {
    auto lib = SharedLibrary::Open(path);
    ASSERT_TRUE(lib);
    auto count = lib->Function<CountFn>("Count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(IsLoaded(path));
  }
  EXPECT_FALSE(IsLoaded(path));
  // Loaded again, it starts anew.
  auto lib = SharedLibrary::Open(path);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->Function<CountFn>("Count")(), 1);
}

TEST(SharedLibrary, MissingSymbolIsNull) {
  auto lib = SharedLibrary::Open(QZ_PROBE_LIBRARY);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->Symbol("GetQZSetup"), nullptr);
}

TEST(SharedLibrary, NonLibraryFailsWithReason) {
  TempDir dir;
  dir.Touch("junk.so");
  std::string error;
  EXPECT_FALSE(SharedLibrary::Open(LibraryPath(dir.path(), "junk.so"), &error));
  EXPECT_NE(error.find("junk.so"), std::string::npos) << error;
}

TEST(SharedLibrary, BareNameIsOpenedFromTheCurrentDirectoryOnly) {
  // A bare name must not reach the loader's search path: "libc.so.6" is
  // found there but not in the current directory.
  EXPECT_FALSE(SharedLibrary::Open("libc.so.6"));
}

}  // namespace
}  // namespace qz::modules
