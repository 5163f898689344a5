// The command line end to end: the built qzbench run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/core/profile.h"
#include "platform/registry/registry.h"
#include "testing/bench_test_support.h"
#include "testing/loaded_module.h"

namespace qz::bench {
namespace {

using qzbenchtest::Chunk;
using qzbenchtest::FixtureSignal;
using qzbenchtest::ReadBytes;
using qzbenchtest::SampleBytes;
using qzbenchtest::TempDir;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Stores one of the RTTY module's settings, as its setup dialog or qzreg does.
void StoreModuleSetting(const std::string& name, uint32_t value) {
  using namespace qz::registry;
  Key* key = nullptr;
  ASSERT_EQ(CreateKey(RootKey(Root::LocalMachine), "Software\\Korvalin\\QZMode\\RTTY", &key),
            Status::Ok);
  EXPECT_EQ(SetValue(key, name, kRegDword, reinterpret_cast<const uint8_t*>(&value), 4),
            Status::Ok);
  CloseKey(key);
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The path of `program` in a directory of PATH, or empty when it is none.
std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t from = 0; from <= dirs.size();) {
    size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    const std::string candidate = dirs.substr(from, to - from) + "/" + program;
    if (to > from && access(candidate.c_str(), X_OK) == 0) return candidate;
    from = to + 1;
  }
  return {};
}

// A peer's RTTY transmitter and receiver at the module's default tones
// (mark 2295 Hz, space 2125 Hz, 45.45 baud).
constexpr const char* kPeerMode = " rtty -M 2295 -S 2125 -R 8000";

class CommandLineTest : public ::testing::Test {
 protected:
  // Runs qzbench in `cwd` with `args`, feeding `input` on stdin.
  Outcome Run(const std::vector<std::string>& args, const std::string& input = {},
              const std::string& cwd = {}) {
    scratch_.Write("stdin", input);
    // Appended piece by piece: GCC 12 at -O3 misreads chains of + here.
    std::string command = shellSetup_;
    command += "cd ";
    command += Quote(cwd.empty() ? work_.path() : cwd);
    command += " && ";
    command += Quote(qztest::BinDir() + "/qzbench");
    for (const std::string& a : args) {
      command += ' ';
      command += Quote(a);
    }
    for (const auto& [redirect, name] : {std::pair{" <", "stdin"}, {" >", "out"}, {" 2>", "err"}}) {
      command += redirect;
      command += Quote(scratch_.File(name));
    }
    const int raw = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = ReadBytes(scratch_.File("out"));
    o.err = ReadBytes(scratch_.File("err"));
    return o;
  }

  // Shell commands run before qzbench, in the same shell.
  std::string shellSetup_;
  qztest::ScopedRegistryDir registry_;
  TempDir work_;     // current directory of the runs, holding fixture modules
  TempDir scratch_;  // the runs' redirected streams
};

TEST_F(CommandLineTest, ListsModulesInDisplayOrder) {
  work_.AddFixtures({"beta.so", "alpha.so", "notamodule.so", "noaudio.so"});
  const Outcome o = Run({"modules"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "alpha\talpha.so\nBeta\tbeta.so\nNoAudio\tnoaudio.so\t(no audio interface)\n");
}

TEST_F(CommandLineTest, EncodedTextDecodesBack) {
  work_.AddFixtures({"beta.so"});
  const std::string wav = work_.File("a.wav");
  const Outcome e = Run({"encode", "-o", wav, "HELLO", "WORLD \xc3\xa9"});
  ASSERT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.out, "");
  EXPECT_EQ(ReadBytes(wav).size(), 46u + 2 * (700 + 13 * 10));
  const Outcome d = Run({"decode", wav});
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out, "HELLO WORLD \xc3\xa9");
}

TEST_F(CommandLineTest, EncodesStandardInputWithoutTextOrWithDash) {
  work_.AddFixtures({"beta.so"});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"encode", "-o", "s.wav"}, {"encode", "-o", "s.wav", "-"}}) {
    ASSERT_EQ(Run(args, "LINE 1\nLINE 2").status, 0);
    EXPECT_EQ(Run({"decode", "s.wav"}).out, "LINE 1\nLINE 2");
  }
}

TEST_F(CommandLineTest, ModuleIsChosenByOptionElseByStoredChoice) {
  // The narrow fixture passes only the low byte of U+0141 (0x41, 'A'), so
  // the decoded text tells which module encoded it.
  TempDir modules;
  modules.AddFixtures({"beta.so", "narrow.so"});
  const std::string dirOption = "--module-dir";
  auto roundTrip = [&](std::vector<std::string> select) {
    std::vector<std::string> encode = {"encode", dirOption, modules.path(),
                                       "-o",     "m.wav",   "\xc5\x81"};
    encode.insert(encode.end(), select.begin(), select.end());
    const Outcome e = Run(encode);
    EXPECT_EQ(e.status, 0) << e.err;
    return Run({"decode", dirOption, modules.path(), "--module", "beta", "m.wav"}).out;
  };
  EXPECT_EQ(roundTrip({}), "\xc5\x81");  // first in display order: Beta
  EXPECT_EQ(roundTrip({"--module", "NARR"}), "A");
  ASSERT_TRUE(WriteProfileString(kSetupSection, "Module", "narrow"));
  EXPECT_EQ(roundTrip({}), "A");
  ASSERT_TRUE(WriteProfileString(kSetupSection, "Module", "nothing like it"));
  EXPECT_EQ(roundTrip({}), "\xc5\x81");

  const Outcome none =
      Run({"encode", dirOption, modules.path(), "--module", "gamma", "-o", "m.wav", "X"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no module matches 'gamma'"), std::string::npos) << none.err;
}

TEST_F(CommandLineTest, FailuresGoToStderrWithNonZeroExit) {
  work_.AddFixtures({"beta.so"});
  work_.Write("text.wav", "this is no WAV file");
  work_.Write("riff.wav", std::string("RIFF\x04\0\0\0AVI ", 12));
  work_.Write("empty.wav", std::string("RIFF\x04\0\0\0WAVE", 12));
  work_.Write("fmt.wav", qzbenchtest::Wave(""));
  const std::string data = Chunk("data", SampleBytes({1, 2}));
  work_.Write("list.wav", qzbenchtest::Wave(Chunk("LIST", "abc", 100) + data));
  // A pad byte after an odd chunk, which the walk does not skip.
  std::string padded = Chunk("LIST", "abc");
  padded.push_back('\0');
  work_.Write("pad.wav", qzbenchtest::Wave(padded + data));
  std::filesystem::create_directory(work_.File("folder.wav"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  std::vector<Case> cases = {
      {{"decode", "text.wav"}, 1, "Not a WAVE file!"},
      {{"decode", "riff.wav"}, 1, "Not a WAVE file!"},
      {{"decode", "empty.wav"}, 1, "No audio data in empty.wav"},
      {{"decode", "fmt.wav"}, 1, "No audio data in fmt.wav"},
      {{"decode", "list.wav"},
       1,
       "list.wav : chunk \"LIST\" at offset 38 runs past the end of the file"},
      {{"decode", "pad.wav"},
       1,
       "pad.wav : chunk \"\\x00dat\" at offset 49 runs past the end of the file"},
      {{"decode", "folder.wav"}, 1, "folder.wav : Is a directory"},
      // The system cannot read this file's first bytes.
      {{"decode", "/proc/self/mem"}, 1, "/proc/self/mem : Input/output error"},
      {{"decode", ""}, 1, "the file name is empty"},
      {{"decode", "missing.wav"}, 1, "missing.wav : No such file or directory"},
      {{"encode", "-o", "no/such/dir.wav", "X"}, 1, "no/such/dir.wav : No such file or directory"},
      {{"encode", "-o", "x.wav"}, 1, "no text to encode"},
      {{"transmit"}, 2, "unknown command 'transmit'"},
      {{"encode", "X"}, 2, "encode needs -o FILE.wav"},
      {{"decode"}, 2, "decode needs exactly one FILE.wav"},
      {{"listen", "--seconds", "0"}, 2, "option --seconds needs a positive number, not '0'"},
      {{"listen", "--seconds", "5s"}, 2, "option --seconds needs a positive number, not '5s'"},
      {{"listen", "--channel", "1.5"}, 2, "option --channel needs a positive whole number"},
      {{"listen", "CQ"}, 2, "listen takes no operands"},
      {{"devices", "--device", "0"}, 2, "unknown option '--device' for devices"},
  };
  if (access("/dev/full", W_OK) == 0) {
    cases.push_back({{"encode", "-o", "/dev/full", "X"}, 1, "/dev/full : No space left on device"});
  }
  for (const Case& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << c.message;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    // Every failure says why: at least one line of its own.
    EXPECT_NE(o.err, "") << c.message;
  }
}

TEST_F(CommandLineTest, TextBeforeAStopIsWrittenAndTheStopReported) {
  work_.AddFixtures({"beta.so"});
  const std::string data = Chunk("data", SampleBytes(FixtureSignal(u"HI", 4)));
  work_.Write("cut.wav", qzbenchtest::Wave(data + Chunk("LIST", "abc", 10)));
  const Outcome o = Run({"decode", "cut.wav"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "HI");
  EXPECT_EQ(o.err,
            "qzbench: cut.wav : chunk \"LIST\" at offset 54 runs past the end of the file\n");
}

TEST_F(CommandLineTest, SurrogatePairSplitAcrossDecoderCallsPrintsWhole) {
  work_.AddFixtures({"beta.so"});
  // The pair's halves are the last sample of the first block and the first
  // of the second, which the fixture hands out in two calls.
  std::vector<int16_t> samples(8002, 0);
  samples[7999] = static_cast<int16_t>(0xD83D);
  samples[8000] = static_cast<int16_t>(0xDE00);
  work_.Write("pair.wav", qzbenchtest::Wave(Chunk("data", SampleBytes(samples))));
  const Outcome o = Run({"decode", "pair.wav"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "\xf0\x9f\x98\x80");
}

TEST_F(CommandLineTest, NarrowDecoderBytesTheLocaleCannotConvertAreLatin1) {
  work_.AddFixtures({"narrow.so"});
  // The narrow fixture hands out each sample's low byte.
  const std::vector<int16_t> bytes = {'A', 0xE9, 0xFF, 0xC3, 0xA9, 'Z'};
  work_.Write("bytes.wav", qzbenchtest::Wave(Chunk("data", SampleBytes(bytes))));
  struct Case {
    const char* locale;
    std::string text;  // as UTF-8
  } cases[] = {
      // Every byte from 0x80 on as Latin-1: A é ÿ Ã © Z.
      {"C", "A\xc3\xa9\xc3\xbf\xc3\x83\xc2\xa9Z"},
      // Stray bytes as Latin-1, the UTF-8 sequence as UTF-8: A é ÿ é Z.
      {"C.UTF-8", "A\xc3\xa9\xc3\xbf\xc3\xa9Z"},
  };
  for (const Case& c : cases) {
    shellSetup_ = "export LC_ALL=";
    shellSetup_ += c.locale;
    shellSetup_ += " && ";
    const Outcome o = Run({"decode", "bytes.wav"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.text) << c.locale;
  }
}

TEST_F(CommandLineTest, FailedEncodeLeavesTheOldFileAndNothingElse) {
  work_.AddFixtures({"beta.so"});
  work_.Write("x.wav", "the old file");
  // Files may grow to 512 bytes, which the encoded text outgrows: each write
  // past that fails as on a full disk.
  shellSetup_ = "ulimit -f 1 && trap '' XFSZ && ";
  const Outcome o = Run({"encode", "-o", "x.wav", "X"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "qzbench: x.wav : File too large\n");
  EXPECT_EQ(ReadBytes(work_.File("x.wav")), "the old file");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(work_.path())) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"beta.so", "x.wav"}));
}

TEST_F(CommandLineTest, DirectoryWithoutModulesSaysSo) {
  const Outcome o = Run({"encode", "-o", "x.wav", "X"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "qzbench: No Snap-In Modules Found\n");
}

TEST_F(CommandLineTest, HelpDescribesEveryCommand) {
  const Outcome o = Run({"--help"});
  EXPECT_EQ(o.status, 0);
  for (const char* word : {"modules", "encode", "decode", "devices", "listen", "send", "--module",
                           "--module-dir", "-o", "--device", "--channel", "--seconds", "--verbose",
                           "Decoder", "UnshiftOnSpace", "Squelch", "qzreg add", "Setup"}) {
    EXPECT_NE(o.out.find(word), std::string::npos) << word;
  }
}

// The real RTTY module from the build, through the bench, both ways: with
// the defaults and in each other framing, exactly the text comes back (no
// idle characters, no stray first one).
TEST_F(CommandLineTest, RttyModuleRoundTripInEveryFraming) {
  const struct {
    uint32_t bits;  // 0: nothing stored
    std::string text;
  } cases[] = {{0, "CQ CQ DE TEST 599"}, {7, "Hello ok"}, {8, "Hello ok"}, {16, "Hello ok"}};
  for (const auto& c : cases) {
    if (c.bits != 0) StoreModuleSetting("Bits", c.bits);
    const std::string wav = work_.File("rtty.wav");
    const Outcome e = Run({"encode", "-o", wav, c.text}, {}, qztest::BinDir());
    ASSERT_EQ(e.status, 0) << e.err;
    const Outcome d = Run({"decode", wav}, {}, qztest::BinDir());
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.out, c.text) << c.bits << " bits";
  }
}

// A peer's transmission starts on its carrier with no leading LTRS: it must
// decode in letters from its first character.
TEST_F(CommandLineTest, PeerTransmissionDecodesExactlyWithTheDefaults) {
  const std::string minimodem = OnPath("minimodem");
  if (minimodem.empty()) GTEST_SKIP() << "minimodem is not installed";
  const std::string text = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG CQ DE WAAW";
  const std::string wav = work_.File("peer.wav");
  scratch_.Write("peer.txt", text);
  const std::string send = Quote(minimodem) + " --tx" + kPeerMode + " -f " + Quote(wav) + " <" +
                           Quote(scratch_.File("peer.txt")) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(send.c_str()), 0) << send;
  const Outcome d = Run({"decode", wav}, {}, qztest::BinDir());
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.out, text);
}

// Most receivers in use return to letters after every space: with
// UnshiftOnSpace the module's transmission reads right on the peer's.
TEST_F(CommandLineTest, PeerReceiverReadsTheUnshiftOnSpaceTransmissionExactly) {
  const std::string minimodem = OnPath("minimodem");
  if (minimodem.empty()) GTEST_SKIP() << "minimodem is not installed";
  StoreModuleSetting("UnshiftOnSpace", 1);
  const std::string text = "UR RST 599 599 NR 001 73";
  const std::string wav = work_.File("usos.wav");
  const Outcome e = Run({"encode", "-o", wav, text}, {}, qztest::BinDir());
  ASSERT_EQ(e.status, 0) << e.err;
  const std::string receive = Quote(minimodem) + " --rx" + kPeerMode + " -q -f " + Quote(wav) +
                              " >" + Quote(scratch_.File("peer.out")) + " 2>/dev/null";
  ASSERT_EQ(std::system(receive.c_str()), 0) << receive;
  EXPECT_EQ(ReadBytes(scratch_.File("peer.out")), text);
}

TEST_F(CommandLineTest, WindowWithoutDisplayExplainsItselfInOneLine) {
  work_.AddFixtures({"beta.so"});
  const std::string saved[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::pair<std::string, std::string>> restore;
  for (const std::string& name : saved) {
    if (const char* v = std::getenv(name.c_str())) restore.emplace_back(name, v);
    unsetenv(name.c_str());
  }
  const Outcome o = Run({});
  for (const auto& [name, value] : restore) setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find("qzbench --help"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace qz::bench
