// qzreg end to end: the built tool run in a private registry directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "testing/loaded_module.h"

namespace qz::registry {
namespace {

// Runs the built command-line tool as a child process and checks its exit code, output and stored
// data. Qzreg forks, feeds stdin, collects both output streams through Drain and returns them in a
// Result, whose code stays -1 when no exit status was obtained. Tests then judge that Result, the
// hive's text through ReadText, or the raw bytes through Stored, which goes through the registry
// API in the test process. The fixture's directory is the state that the tool and the checks
// share, so steps within one test build on each other.
struct Result {
  int code = -1;
  std::string out, err;
};

// Takes over fd and closes it. The loop ends at end of file or on a read error, and end of file
// comes only once every write end of the pipe is closed, so the caller must have closed its own
// copy first.
std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// The exit status of a run that could not drop root's rights.
constexpr int kStillPrivileged = 125;

// Runs qzreg; `unprivileged`: as the user 65534 when run as root, since
// permissions do not stop root.
Result Qzreg(std::vector<std::string> args, const std::string& input = "",
             bool unprivileged = false) {
  std::string tool = qztest::BinDir() + "/qzreg";
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: after setuid has given up root, setgid would no longer be permitted.
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(kStillPrivileged);
    }
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child drops the original descriptors too. If it kept in[1], it would hold its own stdin
    // open and never see end of file there.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // The pointers refer to the characters of tool and args, which is why args is taken by value:
    // the strings are writable and live until execv. The null pointer ends the list.
    std::vector<char*> argv{tool.data()};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
    // the stdio buffers copied from the test process.
    _exit(127);
  }
  // The parent gives up the child's ends. While it held out[1] or err[1], Drain would wait forever
  // for end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) ADD_FAILURE() << "stdin";
  // Closing marks the end of stdin, so an empty input reaches the tool as immediate end of file
  // instead of a prompt that hangs.
  close(in[1]);
  Result r;
  r.out = Drain(out[0]);
  r.err = Drain(err[0]);
  int status = 0;
  // Waiting comes after draining, because a child blocked on a full pipe could not exit. Death by
  // a signal is reported as -1.
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kRtty = "HKLM\\Software\\Korvalin\\QZMode\\RTTY";

// Type and bytes of a value, read through the registry itself.
bool Stored(Root root, const std::string& subKey, const std::string& name, uint32_t* type,
            std::vector<uint8_t>* data) {
  Key* key = nullptr;
  if (OpenKey(RootKey(root), subKey, Access::Read, &key) != Status::Ok) return false;
  uint32_t size = 0;
  // The first query passes no buffer and only learns the size; the second fills the resized
  // vector. A failure of the first skips the second, yet the key is still closed.
  bool ok = QueryValue(key, name, type, nullptr, &size) == Status::Ok;
  data->resize(size);
  ok = ok && QueryValue(key, name, type, data->data(), &size) == Status::Ok;
  CloseKey(key);
  return ok;
}

class QzregTest : public ::testing::Test {
 protected:
  std::string System() const { return dir_.path() + "/system.reg"; }
  // googletest builds a new fixture object for each test, so each test has its own directory
  // object, which outlives the test body.
  qztest::ScopedRegistryDir dir_;
};

TEST_F(QzregTest, AddThenQueryADword) {
  // 500 is 0x1f4 (256 + 240 + 4). The hive pads it to eight hex digits, while the query below
  // prints it without padding.
  Result add = Qzreg({"add", kRtty, "/v", "Baud", "/t", "REG_DWORD", "/d", "500", "/f"});
  EXPECT_EQ(add.code, 0) << add.err;
  EXPECT_EQ(add.out, "The operation completed successfully.\n");
  EXPECT_NE(ReadText(System()).find("[HKEY_LOCAL_MACHINE\\Software\\Korvalin\\QZMode\\RTTY]\n"
                                    "\"Baud\"=dword:000001f4\n"),
            std::string::npos);

  // Value names match without regard to case, and the output shows the name as asked for, not the
  // stored "Baud".
  Result query = Qzreg({"query", kRtty, "/v", "baud"});
  EXPECT_EQ(query.code, 0) << query.err;
  EXPECT_EQ(query.out,
            "\nHKEY_LOCAL_MACHINE\\Software\\Korvalin\\QZMode\\RTTY\n"
            "    baud    REG_DWORD    0x1f4\n\n");
}

TEST_F(QzregTest, EachTypeStoresTheStoresLayout) {
  // Strings are stored without a terminator. In a multi-string each item ends with a zero and one
  // more zero closes the list, so a, bc becomes a 0 b c 0 0 and an empty list is a single zero.
  // Numbers are little-endian: -12 wraps to 0xfffffff4 and is stored as f4 ff ff ff. Without /t
  // the type is REG_SZ; without /d the data is empty, or zero for a REG_DWORD.
  const struct {
    std::vector<std::string> args;
    uint32_t type;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {{"/t", "REG_SZ", "/d", "abc"}, kRegSz, {'a', 'b', 'c'}},
      {{"/d", "x y"}, kRegSz, {'x', ' ', 'y'}},
      {{"/t", "reg_sz"}, kRegSz, {}},
      {{"/t", "REG_EXPAND_SZ", "/d", "%P%"}, kRegExpandSz, {'%', 'P', '%'}},
      {{"/t", "REG_MULTI_SZ", "/d", "a\\0bc"}, kRegMultiSz, {'a', 0, 'b', 'c', 0, 0}},
      {{"/t", "REG_MULTI_SZ", "/s", ",", "/d", "a,bc"}, kRegMultiSz, {'a', 0, 'b', 'c', 0, 0}},
      {{"/t", "REG_MULTI_SZ", "/d", ""}, kRegMultiSz, {0}},
      {{"/t", "REG_BINARY", "/d", "00ff10Ab"}, kRegBinary, {0x00, 0xff, 0x10, 0xab}},
      {{"/t", "REG_BINARY"}, kRegBinary, {}},
      {{"/t", "REG_DWORD", "/d", "0x10"}, kRegDword, {0x10, 0, 0, 0}},
      {{"/t", "REG_DWORD", "/d", "-12"}, kRegDword, {0xf4, 0xff, 0xff, 0xff}},
      {{"/t", "REG_DWORD", "/d", "4294967295"}, kRegDword, {0xff, 0xff, 0xff, 0xff}},
      {{"/t", "REG_DWORD"}, kRegDword, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Every case rewrites the same value, so a change of type and length over existing data is
    // covered too.
    std::vector<std::string> args{"add", kRtty, "/v", "Value", "/f"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Qzreg(args);
    ASSERT_EQ(r.code, 0) << c.args[0] << ": " << r.err;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(
        Stored(Root::LocalMachine, "Software\\Korvalin\\QZMode\\RTTY", "Value", &type, &data));
    EXPECT_EQ(type, c.type) << c.args.back();
    EXPECT_EQ(data, c.bytes) << c.args.back();
  }
}

TEST_F(QzregTest, QueryListsValuesAndSubKeys) {
  ASSERT_EQ(Qzreg({"add", kRtty, "/v", "Text", "/d", "hi", "/f"}).code, 0);
  ASSERT_EQ(Qzreg({"add", kRtty, "/v", "Bin", "/t", "REG_BINARY", "/d", "0a0b", "/f"}).code, 0);
  ASSERT_EQ(Qzreg({"add", kRtty, "/v", "List", "/t", "REG_MULTI_SZ", "/d", "a\\0b", "/f"}).code, 0);
  // /ve addresses the value without a name, which the listing shows as (Default).
  ASSERT_EQ(Qzreg({"add", kRtty, "/ve", "/d", "default", "/f"}).code, 0);
  ASSERT_EQ(Qzreg({"add", kRtty, "/v", "Empty", "/f"}).code, 0);
  ASSERT_EQ(Qzreg({"add", kRtty + "\\Sub"}).code, 0);
  Result r = Qzreg({"query", "HKEY_LOCAL_MACHINE\\Software\\Korvalin\\QZMode\\RTTY"});
  EXPECT_EQ(r.code, 0) << r.err;
  // Values appear in the order they were added, not sorted. Binary digits come out in upper case
  // though typed in lower case, an empty string still leaves its four separating spaces, and
  // subkeys follow a blank line with their full path.
  EXPECT_EQ(r.out,
            "\nHKEY_LOCAL_MACHINE\\Software\\Korvalin\\QZMode\\RTTY\n"
            "    Text    REG_SZ    hi\n"
            "    Bin    REG_BINARY    0A0B\n"
            "    List    REG_MULTI_SZ    a\\0b\n"
            "    (Default)    REG_SZ    default\n"
            "    Empty    REG_SZ    \n"
            "\n"
            "HKEY_LOCAL_MACHINE\\Software\\Korvalin\\QZMode\\RTTY\\Sub\n");
}

TEST_F(QzregTest, CurrentUserGoesToTheUserHive) {
  // Short and long root names are both accepted, in either case. The second pass overwrites the
  // first, which /f permits without a question.
  for (const char* root : {"HKCU", "hkey_current_user"}) {
    Result r = Qzreg({"add", std::string(root) + "\\Software\\Korvalin\\QZBENCH\\Setup", "/v",
                      "Module", "/d", "RTTY", "/f"});
    EXPECT_EQ(r.code, 0) << r.err;
  }
  EXPECT_NE(ReadText(dir_.path() + "/user.reg").find("[HKEY_CURRENT_USER\\Software\\Korvalin"),
            std::string::npos);
  // Failure here shows that the key did not land under the machine root as well.
  EXPECT_EQ(Qzreg({"query", "HKLM\\Software\\Korvalin"}).code, 1);
}

TEST_F(QzregTest, ExistingValuesAreOverwrittenOnlyWhenConfirmed) {
  ASSERT_EQ(Qzreg({"add", kRtty, "/v", "Baud", "/t", "REG_DWORD", "/d", "455", "/f"}).code, 0);
  // The order matters: only the last answer changes the value, so the refusals before it still
  // find 455. The low byte is enough to tell the two apart, 0xc7 for 455 and 0xf4 for 500. The
  // empty answer is end of file and counts as a refusal.
  const struct {
    const char* answer;
    int code;
    uint8_t low;
  } cases[] = {{"no\n", 1, 455 & 0xff}, {"", 1, 455 & 0xff}, {"yes\n", 0, 500 & 0xff}};
  for (const auto& c : cases) {
    Result r = Qzreg({"add", kRtty, "/v", "Baud", "/t", "REG_DWORD", "/d", "500"}, c.answer);
    EXPECT_EQ(r.code, c.code) << c.answer;
    EXPECT_NE(r.out.find("Value Baud exists, overwrite (Yes/No)?"), std::string::npos);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(
        Stored(Root::LocalMachine, "Software\\Korvalin\\QZMode\\RTTY", "Baud", &type, &data));
    EXPECT_EQ(data[0], c.low) << c.answer;
  }
}

TEST_F(QzregTest, DeleteValuesAndKeys) {
  ASSERT_EQ(Qzreg({"add", kRtty, "/v", "A", "/d", "1", "/f"}).code, 0);
  ASSERT_EQ(Qzreg({"add", kRtty, "/v", "B", "/d", "2", "/f"}).code, 0);
  ASSERT_EQ(Qzreg({"add", kRtty + "\\Deep\\Deeper"}).code, 0);

  EXPECT_EQ(Qzreg({"delete", kRtty, "/v", "A", "/f"}).code, 0);
  EXPECT_EQ(Qzreg({"query", kRtty, "/v", "A"}).code, 1);
  EXPECT_EQ(Qzreg({"query", kRtty, "/v", "B"}).code, 0);
  // /va empties the key of values but keeps the key and its subkeys, which the later steps still
  // find.
  EXPECT_EQ(Qzreg({"delete", kRtty, "/va", "/f"}).code, 0);
  EXPECT_EQ(Qzreg({"query", kRtty, "/v", "B"}).code, 1);
  EXPECT_EQ(Qzreg({"delete", kRtty}, "n\n").code, 1);  // not confirmed
  EXPECT_EQ(Qzreg({"query", kRtty + "\\Deep\\Deeper"}).code, 0);
  // Confirming removes the whole subtree, while the parent key queried last stays. A bare "y" is
  // enough.
  EXPECT_EQ(Qzreg({"delete", kRtty}, "y\n").code, 0);
  EXPECT_EQ(Qzreg({"query", kRtty}).code, 1);
  EXPECT_EQ(Qzreg({"query", "HKLM\\Software\\Korvalin\\QZMode"}).code, 0);
}

TEST_F(QzregTest, ErrorsAreOneLineAndChangeNothing) {
  // The seeded value gives the hive content to compare, so a faulty add that went through would
  // show up as a changed file.
  ASSERT_EQ(Qzreg({"add", kRtty, "/v", "Baud", "/t", "REG_DWORD", "/d", "455", "/f"}).code, 0);
  const std::string before = ReadText(System());
  // Several cases sit just past a limit: 4294967296 is 2^32, and -2147483649 is one below -2^31.
  // "abc" has an odd number of hex digits, and a\0\0b holds an empty item, whose zero would read
  // as the end of the list. A doubled backslash makes an empty key level. A root and a key
  // directly below it cannot be deleted, even with /f.
  const std::vector<std::string> cases[] = {
      {},
      {"frobnicate", kRtty},
      {"query"},
      {"query", kRtty, "/v", "Missing"},
      {"query", kRtty + "\\Missing"},
      {"query", "HKXX\\Software"},
      {"query", kRtty, "/v"},
      {"query", kRtty, "/f"},
      {"query", kRtty, "/v", "a", "/v", "b"},
      {"add", kRtty, "/v", "Baud", "/t", "REG_QWORD", "/d", "1", "/f"},
      {"add", kRtty, "/v", "Baud", "/t", "REG_DWORD", "/d", "12x", "/f"},
      {"add", kRtty, "/v", "Baud", "/t", "REG_DWORD", "/d", "4294967296", "/f"},
      {"add", kRtty, "/v", "Baud", "/t", "REG_DWORD", "/d", "-2147483649", "/f"},
      {"add", kRtty, "/v", "Bin", "/t", "REG_BINARY", "/d", "abc", "/f"},
      {"add", kRtty, "/v", "Bin", "/t", "REG_BINARY", "/d", "zz", "/f"},
      {"add", kRtty, "/v", "L", "/t", "REG_MULTI_SZ", "/d", "a\\0\\0b", "/f"},
      {"add", kRtty, "/v", "L", "/t", "REG_SZ", "/s", ",", "/d", "a", "/f"},
      {"add", kRtty, "/t", "REG_SZ", "/d", "a", "/f"},
      {"add", kRtty + "\\\\Empty", "/f"},
      {"add", kRtty, "/v", "new\nline", "/f"},
      {"delete", "HKLM", "/f"},
      {"delete", "HKLM\\Software", "/f"},
      {"delete", kRtty, "/v", "Missing", "/f"},
      {"delete", kRtty + "\\Missing", "/f"},
      {"delete", kRtty, "/va", "/v", "Baud", "/f"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    Result r = Qzreg(args);
    EXPECT_EQ(r.code, 1) << shown;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << shown << "-> " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << "-> " << r.err;
    EXPECT_EQ(ReadText(System()), before) << shown;
  }
}

TEST_F(QzregTest, MessagesNameTheCause) {
  ASSERT_EQ(Qzreg({"add", kRtty, "/v", "Baud", "/t", "REG_DWORD", "/d", "455", "/f"}).code, 0);
  const std::string before = ReadText(System());
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string badValue =
      "ERROR: Invalid value name: a name is at most 16383 bytes without control characters.\n";
  const std::string badKey =
      "ERROR: Invalid key name: each level is 1 to 255 bytes without control characters.\n";
  // Bad names are reported as invalid by query and delete too, rather than as not found. The name
  // of 16384 bytes is one over the limit.
  const Case cases[] = {
      {{"add", kRtty, "/v", "new\nline", "/d", "1", "/f"}, badValue},
      {{"add", kRtty, "/v", "a\tb", "/d", "1", "/f"}, badValue},
      {{"add", kRtty, "/v", "a\rb", "/d", "1", "/f"}, badValue},
      {{"add", kRtty, "/v", std::string(16384, 'v'), "/d", "1", "/f"}, badValue},
      {{"query", kRtty, "/v", "a\tb"}, badValue},
      {{"delete", kRtty, "/v", "a\nb", "/f"}, badValue},
      {{"add", kRtty + "\\a\tb", "/f"}, badKey},
      {{"add", kRtty + "\\\\Empty", "/f"}, badKey},
      {{"query", kRtty + "\\a\nb"}, badKey},
  };
  for (const Case& c : cases) {
    Result r = Qzreg(c.args);
    EXPECT_EQ(r.code, 1) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, c.message) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(ReadText(System()), before);
  }
}

TEST_F(QzregTest, AnUnreadableHiveIsSaidToBeUnreadable) {
  ASSERT_EQ(Qzreg({"add", kRtty, "/v", "Baud", "/t", "REG_DWORD", "/d", "455", "/f"}).code, 0);
  // The directory may be entered by anyone, the hive read by no one.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(System().c_str(), 0), 0);
  Result r = Qzreg({"query", kRtty}, "", true);
  // Permissions are restored before any check or skip can leave the test, so the cleanup finds a
  // normal directory.
  chmod(System().c_str(), 0600);
  chmod(dir_.path().c_str(), 0700);
  if (r.code == kStillPrivileged) GTEST_SKIP() << "permissions do not bind here";
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "ERROR: Access is denied: " + System() + " cannot be read.\n");
}

TEST_F(QzregTest, ADamagedHiveIsNamedAndLeftAlone) {
  const std::string garbage = "not a hive\n";
  // The temporary stream is destroyed at the end of this statement, so the text is on file before
  // the tool starts.
  std::ofstream(System()) << garbage;
  // The vector type is spelled out because a range-for cannot deduce it from nested braces.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"query", kRtty},
        std::vector<std::string>{"add", kRtty, "/v", "Baud", "/d", "1", "/f"}}) {
    Result r = Qzreg(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(System() + " cannot be parsed"), std::string::npos) << r.err;
  }
  // An add that treated the damaged hive as empty would have replaced this text with its own
  // value.
  EXPECT_EQ(ReadText(System()), garbage);
}

TEST_F(QzregTest, Help) {
  // Help succeeds and goes to stdout, even after a command that lacks its key, whereas a run with
  // no arguments at all is an error.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/?"}, std::vector<std::string>{"--help"},
        std::vector<std::string>{"add", "/?"}}) {
    Result r = Qzreg(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("qzreg add    KEY"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace qz::registry
