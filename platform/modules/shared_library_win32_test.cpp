// Module files on Windows (run under Wine): listing, loading, unloading.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/modules/shared_library.h"

namespace qz::modules {
namespace {

namespace fs = std::filesystem;

// The directory name holds only the process id, so tests in one process reuse the same path; each
// relies on the previous destructor having removed it.
class TempDir {
 public:
  TempDir()
      : path_(fs::temp_directory_path() / ("qzmod-" + std::to_string(GetCurrentProcessId()))) {
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string path() const { return path_.string(); }
  void Touch(const std::string& name) const { std::ofstream(path_ / name) << "x"; }

 private:
  fs::path path_;
};

using CountFn = int (*)();

TEST(ListModuleFilesWin32, TakesNamesEndingInDllInAnyCase) {
  TempDir dir;
  // "c.dllx" can match the search pattern through its short name, and ".dll" is the suffix alone;
  // the suffix check must drop both.
  for (const char* name : {"a.dll", "B.DLL", "c.dllx", "d.dll.txt", "e.so", ".dll"}) {
    dir.Touch(name);
  }
  std::vector<std::string> names = ListModuleFiles(dir.path());
  // Sorting goes by byte value, so "B.DLL" (0x42) comes before "a.dll" (0x61).
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.DLL", "a.dll"}));
}

TEST(ListModuleFilesWin32, EmptyIsNoErrorAndMissingHasAReason) {
  TempDir dir;
  std::string error;
  // The directory exists but nothing matches the pattern, which must leave `error` untouched.
  EXPECT_TRUE(ListModuleFiles(dir.path(), &error).empty());
  EXPECT_EQ(error, "");
  const std::string missing = dir.path() + "/missing";
  EXPECT_TRUE(ListModuleFiles(missing, &error).empty());
  // The reason starts with the directory exactly as passed in, slashes included.
  EXPECT_EQ(error.rfind(missing + " : ", 0), 0u) << error;
}

TEST(SharedLibraryWin32, UnloadReallyDropsTheLibrary) {
  const std::string path = QZ_PROBE_LIBRARY;
  {
    auto lib = SharedLibrary::Open(path);
    ASSERT_TRUE(lib);
    auto count = lib->Function<CountFn>("Count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(IsLoaded(path));
    EXPECT_EQ(lib->Symbol("GetQZSetup"), nullptr);
  }
  // The handle above held the sole reference, so its destructor must have unmapped the module.
  EXPECT_FALSE(IsLoaded(path));
  auto lib = SharedLibrary::Open(path);
  ASSERT_TRUE(lib);
  // The counter restarts at 1; a module still mapped would answer 3.
  EXPECT_EQ(lib->Function<CountFn>("Count")(), 1);
}

TEST(SharedLibraryWin32, NonLibraryFailsWithReason) {
  TempDir dir;
  dir.Touch("junk.dll");
  std::string error;
  EXPECT_FALSE(SharedLibrary::Open(LibraryPath(dir.path(), "junk.dll"), &error));
  // The reason is the given path, " : ", then the system's text, so the file name is followed
  // directly by the separator.
  EXPECT_NE(error.find("junk.dll : "), std::string::npos) << error;
}

TEST(SharedLibraryWin32, BareNameIsOpenedFromTheCurrentDirectoryOnly) {
  // The loader would find a system DLL by its bare name.
  EXPECT_FALSE(SharedLibrary::Open("kernel32.dll"));
}

}  // namespace
}  // namespace qz::modules
