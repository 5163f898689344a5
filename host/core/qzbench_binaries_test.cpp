// The two programs as built: qzbench, the command line, loads no Qt library
// and no sound or FFT library until a live-audio command runs; run without
// arguments it becomes qzbench-window, found beside the real file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/loaded_module.h"
#include "testing/needed_libraries.h"

namespace {

namespace fs = std::filesystem;

bool AnyQt(const std::vector<std::string>& libraries) {
  for (const std::string& name : libraries) {
    if (name.find("Qt") != std::string::npos) return true;
  }
  return false;
}

TEST(QzbenchBinaries, CommandLineNeedsNoQtLibrary) {
  const std::vector<std::string> cli = qztest::NeededLibraries(qztest::BinDir() + "/qzbench");
  ASSERT_FALSE(cli.empty()) << "readelf found no NEEDED entries";
  EXPECT_FALSE(AnyQt(cli)) << ::testing::PrintToString(cli);
  // The same reading does see Qt where it is linked.
  EXPECT_TRUE(AnyQt(qztest::NeededLibraries(qztest::BinDir() + "/qzbench-window")));
}

bool AnySoundOrFft(const std::vector<std::string>& libraries) {
  for (const std::string& name : libraries) {
    for (const char* part : {"portaudio", "asound", "soxr", "fftw", "jack"}) {
      if (name.find(part) != std::string::npos) return true;
    }
  }
  return false;
}

TEST(QzbenchBinaries, CommandLineLinksTheSoundLibrariesOnlyThroughItsLivePlugin) {
  const std::vector<std::string> cli = qztest::NeededLibraries(qztest::BinDir() + "/qzbench");
  ASSERT_FALSE(cli.empty()) << "readelf found no NEEDED entries";
  EXPECT_FALSE(AnySoundOrFft(cli)) << ::testing::PrintToString(cli);
  EXPECT_TRUE(AnySoundOrFft(qztest::NeededLibraries(qztest::BinDir() + "/qzbench-live.plugin")));
}

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs `program` with `arguments` (none: the window program) and without a
// display, so that the window program, once reached, explains itself and ends
// at once.
Outcome RunProgram(const std::string& program, const std::string& errFile,
                   const std::string& arguments = "") {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + program +
                              "' " + arguments + " </dev/null >/dev/null 2>'" + errFile + "'";
  const int raw = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::FILE* f = std::fopen(errFile.c_str(), "r");
  if (f) {
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) o.err.append(buffer.data(), n);
    std::fclose(f);
  }
  return o;
}

TEST(QzbenchBinaries, WithoutArgumentsStartsTheWindowProgramBesideIt) {
  char pattern[] = "/tmp/qzbench-binaries-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  const fs::path real = fs::path(qztest::BinDir()) / "qzbench";
  fs::create_symlink(real, dir / "linked");  // still finds the window beside the real file
  fs::copy_file(real, dir / "copied");       // a directory without the window program

  const std::string window = "no display to open the window on";
  const std::string missing = "cannot start the window program " +
                              (dir / "qzbench-window").string() + ": No such file or directory";
  struct Case {
    fs::path program;
    std::string message;
  };
  const Case cases[] = {{real, window}, {dir / "linked", window}, {dir / "copied", missing}};
  for (const Case& c : cases) {
    const Outcome o = RunProgram(c.program, (dir / "err").string());
    EXPECT_EQ(o.status, 1) << c.program;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.program << ": " << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;  // one line
  }
  // Without the live plugin beside it, a live command says so and fails.
  const Outcome o = RunProgram(dir / "copied", (dir / "err").string(), "devices");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("live audio is not available: " + (dir / "qzbench-live.plugin").string()),
            std::string::npos)
      << o.err;
  fs::remove_all(dir);
}

}  // namespace
