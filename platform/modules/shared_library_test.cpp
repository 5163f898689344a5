/*
 * Runs the loader wrappers against a real probe library and scratch directories, using POSIX and
 * dlfcn calls. The probe's Count returns one more on each call since it was loaded, so its result
 * tells a fresh load (1) from a second reference to the same load (2). The tests share one
 * process, and some begin by expecting the probe to be absent. Every SharedLibrary handle is
 * therefore released before its test ends, and the one permanent pin is made in a child process.
 */
#include "platform/modules/shared_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qz::modules {
namespace {

namespace fs = std::filesystem;

// A scratch directory of its own for one test, removed with its contents on destruction.
class TempDir {
 public:
  TempDir() {
    // A writable array, not a pointer to a literal, because mkdtemp overwrites the six X's in
    // place.
    char pattern[] = "/tmp/qzmod-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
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
  // "c.so.1" has the suffix in the middle, ".so" is nothing but the suffix, and "e.SO" differs in
  // case; all three must be left out.
  for (const char* name : {"a.so", "b.txt", "c.so.1", "libd.so", ".so", "e.SO"}) dir.Touch(name);
  fs::create_directory(dir.path() + "/f.so");
  std::vector<std::string> names = ListModuleFiles(dir.path());
  // Directory order is up to the file system, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  // A directory named like a module is listed; loading it fails later.
  EXPECT_EQ(names, (std::vector<std::string>{"a.so", "f.so", "libd.so"}));
}

TEST(ListModuleFiles, MissingDirectoryIsEmptyWithReason) {
  std::string error;
  EXPECT_TRUE(ListModuleFiles("/nonexistent/qz", &error).empty());
  // rfind with position 0 is a starts-with test; the system's wording after the prefix is left
  // open.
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
  // Holds only if no other reference to the probe is left in the process.
  EXPECT_FALSE(IsLoaded(path));
  // Loaded again, it starts anew.
  auto lib = SharedLibrary::Open(path);
  ASSERT_TRUE(lib);
  // A library still mapped from the block above would answer 3 here.
  EXPECT_EQ(lib->Function<CountFn>("Count")(), 1);
}

TEST(LoadedLibraries, QueriesSeeOnlyWhatIsLoadedAndLoadNothing) {
  // Loaded paths are compared as strings below, so the symlink-free absolute form is needed.
  const std::string path = fs::canonical(QZ_PROBE_LIBRARY).string();
  const auto listed = [&] {
    const std::vector<std::string> all = LoadedLibraries();
    return std::find(all.begin(), all.end(), path) != all.end();
  };
  EXPECT_FALSE(IsLoaded(path));
  EXPECT_FALSE(SharedLibrary::OpenLoaded(path));
  EXPECT_FALSE(IsLoaded(path)) << "looking loaded it";
  EXPECT_FALSE(listed());
  EXPECT_EQ(dlerror(), nullptr) << "a failed query left a loader error";

  auto lib = SharedLibrary::Open(path);
  ASSERT_TRUE(lib);
  auto count = lib->Function<CountFn>("Count");
  ASSERT_TRUE(count);
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(IsLoaded(path));
  EXPECT_TRUE(listed());
  EXPECT_EQ(FileHolding(reinterpret_cast<const void*>(count)), path);
  {
    auto again = SharedLibrary::OpenLoaded(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Function<CountFn>("Count")(), 2);  // the same library, not a new one
    lib.reset();
    EXPECT_TRUE(IsLoaded(path)) << "its own reference keeps it";
  }
  EXPECT_FALSE(IsLoaded(path));
  EXPECT_EQ(FileHolding(nullptr), "");
}

TEST(LoadedLibraries, KeptResidentOutlivesItsUnload) {
  const std::string path = QZ_PROBE_LIBRARY;
  EXPECT_FALSE(KeepResident(path));  // not loaded: nothing to keep
  // In a child process: the library stays for the rest of the process.
  EXPECT_EXIT(
      {
        auto lib = SharedLibrary::Open(path);
        const bool kept = lib && KeepResident(path);
        lib.reset();
        std::exit(kept && IsLoaded(path) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The pin was made in the child, so this process still has the probe unloaded for other tests.
  EXPECT_FALSE(IsLoaded(path));
}

TEST(SharedLibrary, MissingSymbolIsNull) {
  auto lib = SharedLibrary::Open(QZ_PROBE_LIBRARY);
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->Symbol("GetQZSetup"), nullptr);
  EXPECT_EQ(dlerror(), nullptr) << "the failed lookup left a loader error";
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
