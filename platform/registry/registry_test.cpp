// The file-backed registry: where the hives live, key and value operations,
// read-only hives, damaged hives, and the guarantees between processes.
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/registry/hive.h"
#include "platform/registry/hive_file.h"
#include "testing/loaded_module.h"
#include "testing/test_processes.h"

namespace qz::registry {
namespace {

namespace fs = std::filesystem;

// The file is read in binary so that comparisons see its exact bytes. A missing file gives an
// empty string just as an empty one does, so the tests check absence with fs::exists instead.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole content. The temporary stream is destroyed, and so flushed and closed, at the
// end of the statement, before the next registry call can look at the file.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Least significant byte first, the order in which a REG_DWORD is stored: 455 is 0x1c7 and gives
// c7 01 00 00.
std::vector<uint8_t> Dword(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// An empty vector passes size 0, possibly with a null pointer, which is how a value without data
// is written.
Status Set(Key* key, const std::string& name, uint32_t type, const std::vector<uint8_t>& data) {
  return SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size()));
}

// The value's type and bytes, or the failure.
Status Get(Key* key, const std::string& name, uint32_t* type, std::vector<uint8_t>* data) {
  // Asks for the size with a null buffer, then reads into a buffer of that size. The last resize
  // cuts the vector to the size the second call reported. If the first call fails, data keeps its
  // old content.
  uint32_t size = 0;
  Status s = QueryValue(key, name, type, nullptr, &size);
  if (s != Status::Ok) return s;
  data->resize(size);
  s = QueryValue(key, name, type, data->data(), &size);
  data->resize(size);
  return s;
}

using qztest::InChild;

// The tests build the hive paths from the directory itself rather than asking HivePath, so they
// look at the files independently of the code under test.
class RegistryTest : public ::testing::Test {
 protected:
  std::string System() const { return dir_.path() + "/system.reg"; }
  std::string User() const { return dir_.path() + "/user.reg"; }
  qztest::ScopedRegistryDir dir_;
};

// The order of precedence: QZ_REGISTRY_DIR is taken as it stands, then XDG_CONFIG_HOME with
// /korvalin added, then HOME with /.config/korvalin. An empty variable counts as unset, and a
// relative XDG_CONFIG_HOME is passed over in favour of HOME.
TEST(RegistryDirectory, FollowsTheEnvironment) {
  struct Case {
    const char* registryDir;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/r/dir", "/x", "/h", "/r/dir"},
      {nullptr, "/x/config", "/h", "/x/config/korvalin"},
      {"", "/x/config", "/h", "/x/config/korvalin"},
      {nullptr, nullptr, "/h", "/h/.config/korvalin"},
      {nullptr, "", "/h", "/h/.config/korvalin"},
      {nullptr, "relative", "/h", "/h/.config/korvalin"},
  };
  qztest::ScopedRegistryDir restore;  // puts QZ_REGISTRY_DIR back afterwards
  // Copied into strings because the pointer from getenv may become invalid once setenv or unsetenv
  // changes the variable.
  std::string oldXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  // A null value removes the variable and "" sets it to nothing. The table has cases for both, so
  // the two must not be merged here.
  auto put = [](const char* name, const char* value) {
    value ? setenv(name, value, 1) : unsetenv(name);
  };
  for (const Case& c : cases) {
    put("QZ_REGISTRY_DIR", c.registryDir);
    put("XDG_CONFIG_HOME", c.xdg);
    put("HOME", c.home);
    EXPECT_EQ(detail::RegistryDirectory(), c.expected);
  }
  // An XDG_CONFIG_HOME that was unset was saved as "", so the empty string is turned back into an
  // unset variable.
  oldXdg.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
  setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(RegistryTest, EachRootHasItsOwnFileAndTheDirectoryIsCreated) {
  // Neither a nor a/b exists yet, so the first write has to create both levels.
  std::string nested = dir_.path() + "/a/b";
  setenv("QZ_REGISTRY_DIR", nested.c_str(), 1);
  KeyHandle lm, cu;
  ASSERT_EQ(CreateKey(RootKey(Root::LocalMachine), "Software\\Korvalin\\QZMode", lm.out()),
            Status::Ok);
  ASSERT_EQ(CreateKey(RootKey(Root::CurrentUser), "Software\\Korvalin\\QZBENCH", cu.out()),
            Status::Ok);
  // 455 is 0x1c7, which the file below shows as eight hex digits, dword:000001c7.
  ASSERT_EQ(Set(lm.get(), "Baud", kRegDword, Dword(455)), Status::Ok);
  // The comparison is exact because it fixes the file format. Creating a deep key writes a section
  // for each level below the root, parents before children, and the hive root itself gets none.
  EXPECT_EQ(ReadText(nested + "/system.reg"),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\Software]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Korvalin]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Korvalin\\QZMode]\n\"Baud\"=dword:000001c7\n\n");
  EXPECT_NE(ReadText(nested + "/user.reg").find("[HKEY_CURRENT_USER\\Software\\Korvalin\\QZBENCH]"),
            std::string::npos);
  EXPECT_EQ(HivePath(Root::LocalMachine), nested + "/system.reg");
  // A key opened earlier stays in its hive when the directory setting changes.
  setenv("QZ_REGISTRY_DIR", dir_.path().c_str(), 1);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  EXPECT_EQ(Get(lm.get(), "Baud", &type, &data), Status::Ok);
  // Had the read through lm gone by the new setting, it would have missed Baud. No file appears in
  // the new directory either, since reading does not create one.
  EXPECT_FALSE(fs::exists(System()));
}

// No hive file exists at this point, yet Software can be opened: it is present without being
// stored.
TEST_F(RegistryTest, SoftwareExistsInAnEmptyHive) {
  KeyHandle software;
  EXPECT_EQ(OpenKey(RootKey(Root::LocalMachine), "Software", Access::Read, software.out()),
            Status::Ok);
  std::vector<std::string> names;
  EXPECT_EQ(EnumSubKeys(software.get(), &names), Status::Ok);
  EXPECT_TRUE(names.empty());
  // The lower-case spelling shows that the protection of Software compares names without case, as
  // lookups do.
  EXPECT_EQ(DeleteKey(RootKey(Root::LocalMachine), "software"), Status::AccessDenied);
  EXPECT_FALSE(fs::exists(System()));  // reading writes nothing
}

// The first spelling of a name is the one kept. Later calls may spell it otherwise and still reach
// the same key or value.
TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirSpelling) {
  KeyHandle created, opened;
  ASSERT_EQ(CreateKey(RootKey(Root::CurrentUser), "Software\\Korvalin", created.out()), Status::Ok);
  ASSERT_EQ(Set(created.get(), "UserData", kRegBinary, {1, 2}), Status::Ok);
  ASSERT_EQ(
      OpenKey(RootKey(Root::CurrentUser), "SOFTWARE\\korvalin", Access::ReadWrite, opened.out()),
      Status::Ok);
  // Replaces the two bytes stored as UserData with one. A comparison that respected case would add
  // a second value, and the name list below would show both.
  ASSERT_EQ(Set(opened.get(), "USERDATA", kRegBinary, {3}), Status::Ok);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  // The value written through one handle is read through the other, so the two handles share one
  // state.
  ASSERT_EQ(Get(created.get(), "userdata", &type, &data), Status::Ok);
  EXPECT_EQ(data, (std::vector<uint8_t>{3}));
  std::vector<std::string> names;
  ASSERT_EQ(EnumValues(opened.get(), &names), Status::Ok);
  EXPECT_EQ(names, (std::vector<std::string>{"UserData"}));
  KeyHandle software;
  ASSERT_EQ(OpenKey(RootKey(Root::CurrentUser), "software", Access::Read, software.out()),
            Status::Ok);
  ASSERT_EQ(EnumSubKeys(software.get(), &names), Status::Ok);
  EXPECT_EQ(names, (std::vector<std::string>{"Korvalin"}));
}

TEST_F(RegistryTest, ValuesKeepTypeAndExactBytes) {
  KeyHandle key;
  ASSERT_EQ(CreateKey(RootKey(Root::LocalMachine), "Software\\T", key.out()), Status::Ok);
  // Holds each byte value from 0 to 255 once, so a byte that the hive's text form cannot carry
  // would show up.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  // Texts here have no terminator unless the case spells one out, and zeros inside or at the end
  // must survive. The empty name, type 0 and the unknown type 0xdeadbeef are stored like the rest;
  // a type does not have to be a known one.
  const struct {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
  } cases[] = {
      {"Dword", kRegDword, Dword(0xfffffff4)},
      {"Text", kRegSz, {'a', 'b', 'c'}},
      {"TextWithZero", kRegSz, {'a', 0, 'b', 0}},
      {"Expand", kRegExpandSz, {'%', 'H', '%'}},
      {"Bytes", kRegBinary, all},
      {"Empty", kRegBinary, {}},
      {"List", kRegMultiSz, {'a', 0, 0}},
      {"", 0, {9}},
      {"Odd type", 0xdeadbeef, {1, 2, 3, 4}},
  };
  for (const auto& c : cases)
    ASSERT_EQ(Set(key.get(), c.name, c.type, c.data), Status::Ok) << c.name;
  // Reading starts after all the writes, so a write that damaged a value stored before it is
  // noticed too.
  for (const auto& c : cases) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(Get(key.get(), c.name, &type, &data), Status::Ok) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(data, c.data) << c.name;
  }
}

// The caller's protocol: a null buffer asks for type and size, a short buffer gives MoreData with
// the size needed, and a large enough one receives the bytes.
TEST_F(RegistryTest, QueryValueInTwoSteps) {
  KeyHandle key;
  ASSERT_EQ(CreateKey(RootKey(Root::LocalMachine), "Software", key.out()), Status::Ok);
  ASSERT_EQ(Set(key.get(), "Text", kRegSz, {'h', 'e', 'l', 'l', 'o'}), Status::Ok);
  uint32_t type = 0, size = 0;
  EXPECT_EQ(QueryValue(key.get(), "Text", &type, nullptr, &size), Status::Ok);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(size, 5u);
  // The filler makes visible which bytes the call wrote.
  uint8_t buf[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  // On input, size is the capacity of the buffer. Four bytes are one too few for "hello", and the
  // call changes size to the 5 it needs.
  size = 4;
  EXPECT_EQ(QueryValue(key.get(), "Text", &type, buf, &size), Status::MoreData);
  EXPECT_EQ(size, 5u);
  size = sizeof buf;
  EXPECT_EQ(QueryValue(key.get(), "Text", &type, buf, &size), Status::Ok);
  EXPECT_EQ(size, 5u);
  // Six characters are compared: the five of the text and the first filler byte. That byte is
  // still 0xAA, so no terminator is written after the text.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "hello\xAA");
  EXPECT_EQ(QueryValue(key.get(), "Missing", &type, nullptr, &size), Status::NotFound);
  // A buffer without a size is refused, as its capacity would be unknown.
  EXPECT_EQ(QueryValue(key.get(), "Text", &type, buf, nullptr), Status::Error);
}

TEST_F(RegistryTest, KeyAndValueDeletion) {
  // This handle refers to Software\V\Leaf, the last key of the created path; v below refers to its
  // parent.
  KeyHandle vendor;
  Key* root = RootKey(Root::LocalMachine);
  ASSERT_EQ(CreateKey(root, "Software\\V\\Leaf", vendor.out()), Status::Ok);
  KeyHandle v;
  ASSERT_EQ(OpenKey(root, "Software\\V", Access::All, v.out()), Status::Ok);
  ASSERT_EQ(Set(v.get(), "Value", kRegDword, Dword(1)), Status::Ok);
  EXPECT_EQ(DeleteKey(v.get(), "Missing"), Status::NotFound);
  // DeleteKey takes keys without sub-keys. At this point V still has Leaf, and removing a key with
  // everything below it is the task of DeleteTree.
  EXPECT_EQ(DeleteKey(root, "Software\\V"), Status::AccessDenied);  // has a sub-key
  EXPECT_EQ(DeleteValue(v.get(), "Missing"), Status::NotFound);
  EXPECT_EQ(DeleteValue(v.get(), "VALUE"), Status::Ok);
  // Leaf is deleted while vendor still has it open. An open handle does not hold a key in place.
  EXPECT_EQ(DeleteKey(v.get(), "LEAF"), Status::Ok);
  KeyHandle gone;
  EXPECT_EQ(OpenKey(root, "Software\\V\\Leaf", Access::Read, gone.out()), Status::NotFound);
  // A failed open leaves the handle null, so nothing needs closing and gone can be used again
  // further down.
  EXPECT_EQ(gone.get(), nullptr);
  // A handle to a deleted key finds nothing.
  EXPECT_EQ(Set(vendor.get(), "X", kRegDword, Dword(1)), Status::NotFound);

  // Leaf is gone by now, so the new path gives V a sub-key with a sub-key of its own. DeleteTree
  // has to remove both levels along with V.
  ASSERT_EQ(CreateKey(root, "Software\\V\\A\\B", gone.out()), Status::Ok);
  EXPECT_EQ(DeleteTree(root, "Software\\V"), Status::Ok);
  KeyHandle software;
  ASSERT_EQ(OpenKey(root, "Software", Access::Read, software.out()), Status::Ok);
  // The stale entry shows that EnumSubKeys clears the list instead of adding to it.
  std::vector<std::string> names{"stale"};
  ASSERT_EQ(EnumSubKeys(software.get(), &names), Status::Ok);
  EXPECT_TRUE(names.empty());
}

// The refusal comes from the handle's access, before any lookup: neither V nor Sub exists, and the
// answer is still AccessDenied rather than NotFound.
TEST_F(RegistryTest, ReadHandlesRefuseChanges) {
  KeyHandle created, reader;
  ASSERT_EQ(CreateKey(RootKey(Root::LocalMachine), "Software\\K", created.out()), Status::Ok);
  ASSERT_EQ(OpenKey(RootKey(Root::LocalMachine), "Software\\K", Access::Read, reader.out()),
            Status::Ok);
  KeyHandle child;
  EXPECT_EQ(Set(reader.get(), "V", kRegDword, Dword(1)), Status::AccessDenied);
  EXPECT_EQ(CreateKey(reader.get(), "Sub", child.out()), Status::AccessDenied);
  EXPECT_EQ(DeleteValue(reader.get(), "V"), Status::AccessDenied);
  EXPECT_EQ(DeleteKey(reader.get(), "Sub"), Status::AccessDenied);
}

TEST_F(RegistryTest, BadNamesAndArgumentsAreRefused) {
  KeyHandle key, out;
  Key* root = RootKey(Root::CurrentUser);
  ASSERT_EQ(CreateKey(root, "Software", key.out()), Status::Ok);
  // After C++ escaping these are an empty part between two backslashes, a leading backslash, a
  // line break and a tab. Names go into a line-based text file, where a raw line break would split
  // a line.
  for (const char* name : {"a\\\\b", "\\a", "a\nb", "bad\tname"}) {
    EXPECT_EQ(CreateKey(root, name, out.out()), Status::Error) << name;
    EXPECT_EQ(OpenKey(root, name, Access::Read, out.out()), Status::Error) << name;
  }
  // Windows limits a key name to 255 characters, so 256 is the shortest name that is too long.
  EXPECT_EQ(CreateKey(root, std::string(256, 'k'), out.out()), Status::Error);
  EXPECT_EQ(Set(key.get(), "new\nline", kRegDword, Dword(1)), Status::Error);
  // Null data is acceptable with size 0 but not with a length that promises three bytes.
  EXPECT_EQ(SetValue(key.get(), "V", kRegBinary, nullptr, 3), Status::Error);
  EXPECT_EQ(SetValue(nullptr, "V", kRegBinary, nullptr, 0), Status::Error);
  EXPECT_EQ(OpenKey(nullptr, "", Access::Read, out.out()), Status::Error);
  EXPECT_EQ(CloseKey(nullptr), Status::Error);
  EXPECT_EQ(CloseKey(root), Status::Ok);  // predefined roots stay usable
  EXPECT_EQ(OpenKey(root, "Software", Access::Read, out.out()), Status::Ok);
}

// A hive that cannot be parsed must not be treated as an empty one, or the next write would
// replace the user's data with a nearly empty file.
TEST_F(RegistryTest, AnUnparsableHiveIsNeverWritten) {
  const std::string garbage = "this is not a hive\n\x01\x02\xff[[[\n";
  KeyHandle out;
  Key* root = RootKey(Root::LocalMachine);
  // A value cut off mid-token makes the whole hive unparsable: no write
  // stores the shortened value.
  const std::string cutOff =
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n"
      "\"Baud\"=dword:000001\n";
  // Opening for reading, opening for writing, creating and deleting each report BadHive, and the
  // file keeps its bytes throughout.
  for (const std::string& text : {garbage, cutOff}) {
    WriteText(System(), text);
    EXPECT_EQ(OpenKey(root, "Software", Access::Read, out.out()), Status::BadHive);
    EXPECT_EQ(OpenKey(root, "Software", Access::ReadWrite, out.out()), Status::BadHive);
    EXPECT_EQ(CreateKey(root, "Software\\Korvalin", out.out()), Status::BadHive);
    EXPECT_EQ(DeleteTree(root, "Software\\Korvalin"), Status::BadHive);
    EXPECT_EQ(ReadText(System()), text);
  }

  // A key opened while the hive was sound cannot write into it once it is damaged.
  WriteText(System(), "");
  // An empty file, unlike a damaged one, counts as an empty hive, so creating a key in it
  // succeeds.
  ASSERT_EQ(CreateKey(root, "Software\\Korvalin", out.out()), Status::Ok);
  WriteText(System(), garbage);
  // The handle was opened on a sound hive, so Set has to examine the file again before it writes.
  // Trusting an earlier parse would overwrite the damaged file.
  EXPECT_EQ(Set(out.get(), "Baud", kRegDword, Dword(500)), Status::BadHive);
  EXPECT_EQ(ReadText(System()), garbage);
  // A refused write must not leave its temporary file behind either.
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
  // The other hive is unaffected.
  KeyHandle user;
  EXPECT_EQ(CreateKey(RootKey(Root::CurrentUser), "Software\\Korvalin", user.out()), Status::Ok);
}

// Read-only by file permissions, checked in a child process that they bind.
class ReadOnlyHiveTest : public RegistryTest {
 protected:
  // The hive is written while permissions still allow it; each test tightens them afterwards.
  // before_ keeps the text that must still be there at the end.
  void SetUp() override {
    KeyHandle key;
    ASSERT_EQ(CreateKey(RootKey(Root::LocalMachine), "Software\\Korvalin\\QZMode", key.out()),
              Status::Ok);
    ASSERT_EQ(Set(key.get(), "Baud", kRegDword, Dword(500)), Status::Ok);
    before_ = ReadText(System());
  }
  // Gives the owner full rights again so that the directory can be cleaned up. TearDown runs
  // before the fixture's members are destroyed, so dir_ is still valid here.
  void TearDown() override {
    chmod(dir_.path().c_str(), 0700);
    chmod(System().c_str(), 0600);
  }

  // Runs the checks in a process that the permissions on `readOnly` bind.
  void Check(const std::string& readOnly) {
    // The checks run in another process, where a failed gtest expectation would not reach this
    // one. The child therefore counts failures in ChildChecks and hands the count back as its
    // result.
    int rc = qztest::WithoutWriteRights({readOnly}, [] {
      qztest::ChildChecks c;
      Key* root = RootKey(Root::LocalMachine);
      KeyHandle rw, ro, created;
      // The refusal comes when the key is opened for writing, so a caller learns of a read-only
      // hive before it tries to set a value.
      c.Expect(OpenKey(root, "Software", Access::ReadWrite, rw.out()) == Status::AccessDenied,
               "Software for writing is refused");
      c.Expect(CreateKey(root, "Software\\Korvalin", created.out()) == Status::AccessDenied,
               "creating is refused");
      c.Expect(OpenKey(root, "Software\\Korvalin\\QZMode", Access::Read, ro.out()) == Status::Ok,
               "reading is allowed");
      uint32_t type = 0;
      std::vector<uint8_t> data;
      c.Expect(Get(ro.get(), "Baud", &type, &data) == Status::Ok && data == Dword(500),
               "the value reads back");
      c.Expect(DeleteTree(root, "Software\\Korvalin") == Status::AccessDenied,
               "deleting is refused");
      return c.failures();
    });
    // Where permissions do not bind the process, the checks would prove nothing, so the test is
    // skipped instead of failing.
    if (rc == qztest::kPermissionsDoNotBind) GTEST_SKIP() << "permissions do not bind";
    EXPECT_EQ(rc, 0);
    // Compared in the parent, so a change to the file shows up even if the calls in the child
    // reported a refusal.
    EXPECT_EQ(ReadText(System()), before_);
  }

  std::string before_;
};

TEST_F(ReadOnlyHiveTest, AHiveFileThatMayNotBeWritten) {
  // The directory is open to everyone, so only the file stands in the way.
  chmod(dir_.path().c_str(), 0777);
  // A writable directory lets a process replace a file it may not write, by renaming another over
  // it. The refusal therefore has to come from looking at the rights on the hive file itself.
  chmod(System().c_str(), 0444);
  Check(System());
}

TEST_F(ReadOnlyHiveTest, ADirectoryThatMayNotBeWritten) {
  // The file is open to everyone, so only the directory stands in the way.
  chmod(System().c_str(), 0666);
  // Without write permission on the directory no temporary file can be created beside the hive,
  // even though the hive file itself could be opened for writing.
  chmod(dir_.path().c_str(), 0555);
  Check(dir_.path());
}

// The parent keeps one handle open for the whole test while children change the value, so an
// answer from content cached at opening would be out of date.
TEST_F(RegistryTest, ChangesByOtherProcessesShowAtOnce) {
  KeyHandle key;
  ASSERT_EQ(CreateKey(RootKey(Root::LocalMachine), "Software\\Shared", key.out()), Status::Ok);
  for (uint32_t round = 1; round <= 3; ++round) {
    // InChild hands back what the function returned in the child: 0 for success, 1 for a failed
    // create or set.
    ASSERT_EQ(InChild([&] {
                KeyHandle mine;
                if (CreateKey(RootKey(Root::LocalMachine), "Software\\Shared", mine.out()) !=
                    Status::Ok) {
                  return 1;
                }
                // The same size every round: only the content tells the versions apart.
                return Set(mine.get(), "Round", kRegDword, Dword(round)) == Status::Ok ? 0 : 1;
              }),
              0);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(Get(key.get(), "Round", &type, &data), Status::Ok);
    EXPECT_EQ(data, Dword(round));
  }
}

// A write stores the whole hive, so two processes that read, change and write without excluding
// each other would drop each other's values. 2000 interleaved writes give such a loss many chances
// to show.
TEST_F(RegistryTest, TwoWritingProcessesLoseNothing) {
  constexpr int kWrites = 1000;
  auto writer = [](const char* prefix) {
    // The returned function outlives this call, so prefix is captured by value. Its results become
    // exit codes: 1 for a failed create, 2 for a failed set.
    return [prefix] {
      for (int i = 0; i < kWrites; ++i) {
        // Each write opens its key anew, as every user of the store does.
        KeyHandle key;
        if (CreateKey(RootKey(Root::LocalMachine), "Software\\Korvalin\\QZMode\\RTTY", key.out()) !=
            Status::Ok) {
          return 1;
        }
        std::string name = prefix + std::to_string(i);
        if (Set(key.get(), name, kRegDword, Dword(static_cast<uint32_t>(i))) != Status::Ok)
          return 2;
      }
      return 0;
    };
  };
  pid_t a = fork();
  // _exit ends the child without running the parent's exit handlers or flushing its copied stream
  // buffers, and keeps it from going on with the test.
  if (a == 0) _exit(writer("A")());
  pid_t b = fork();
  if (b == 0) _exit(writer("B")());
  int sa = 0, sb = 0;
  // Both children are waited for before any assertion can leave the test, so none is still writing
  // when the directory goes away.
  waitpid(a, &sa, 0);
  waitpid(b, &sb, 0);
  ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
  ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);

  KeyHandle key;
  ASSERT_EQ(OpenKey(RootKey(Root::LocalMachine), "Software\\Korvalin\\QZMode\\RTTY", Access::Read,
                    key.out()),
            Status::Ok);
  std::vector<std::string> names;
  ASSERT_EQ(EnumValues(key.get(), &names), Status::Ok);
  // The two prefixes keep the names apart, A0 to A999 and B0 to B999. Fewer than 2000 names means
  // that a write was lost.
  EXPECT_EQ(names.size(), 2u * kWrites);
  for (const char* prefix : {"A", "B"}) {
    for (int i = 0; i < kWrites; ++i) {
      uint32_t type = 0;
      std::vector<uint8_t> data;
      std::string name = prefix + std::to_string(i);
      ASSERT_EQ(Get(key.get(), name, &type, &data), Status::Ok) << name;
      EXPECT_EQ(data, Dword(static_cast<uint32_t>(i))) << name;
    }
  }
}

// Each round starts a writer that counts upwards, kills it, and checks the hive from this process.
// Whatever the moment of the kill, the file has to parse and hold a counter from one complete
// write.
TEST_F(RegistryTest, AWriterKilledMidWriteLeavesTheOldOrTheNewHive) {
  Key* root = RootKey(Root::LocalMachine);
  const std::vector<uint8_t> ballast(400000, 0x5A);  // makes every write take a while
  {
    KeyHandle key;
    ASSERT_EQ(CreateKey(root, "Software\\Kill", key.out()), Status::Ok);
    ASSERT_EQ(Set(key.get(), "Ballast", kRegBinary, ballast), Status::Ok);
    ASSERT_EQ(Set(key.get(), "Counter", kRegDword, Dword(0)), Status::Ok);
  }
  // A write in progress shows itself by this file beside the hive; the test uses its presence to
  // time the kill.
  const std::string temp = System() + ".tmp";
  uint32_t done = 0;  // the last write the writer reported complete
  int killedMidWrite = 0;
  for (int round = 0; round < 10; ++round) {
    // A new pipe for each round, so reports of an earlier writer cannot mix with those of the
    // current one.
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(report[0]);
      KeyHandle key;
      if (CreateKey(root, "Software\\Kill", key.out()) != Status::Ok) _exit(1);
      // Continues from the counter found in the last round, so each value written is one higher
      // than the one before.
      for (uint32_t i = done + 1;; ++i) {
        if (Set(key.get(), "Counter", kRegDword, Dword(i)) != Status::Ok) _exit(2);
        // Sent after Set has returned, so a report never runs ahead of the hive. At most one
        // finished write can be unreported when the kill comes.
        if (write(report[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    }
    // The parent's copy of the write end has to go, or the read loop below would wait forever
    // instead of seeing the end of the pipe once the writer is dead.
    close(report[1]);
    // Even rounds kill the writer while its new file is being written; odd
    // rounds at some moment of its loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (round % 2 == 0) {
      // A file left by the writer killed before is gone once a write completed.
      while (fs::exists(temp) && std::chrono::steady_clock::now() < deadline) {
      }
      while (!fs::exists(temp) && std::chrono::steady_clock::now() < deadline) {
      }
    } else {
      // The odd rounds spread the kill over 12 ms in round 1 to 68 ms in round 9.
      std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    }
    // Looked at just before the signal. The writer keeps running in between, so this tells
    // roughly, not exactly, where the kill met it.
    bool midWrite = fs::exists(temp);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // A writer that left through _exit would have exited normally, so this separates the intended
    // kill from a failure in the child.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
    killedMidWrite += midWrite ? 1 : 0;
    // The pipe keeps reports after the writer's death. Reading to its end leaves the last one in
    // done.
    uint32_t reported;
    while (read(report[0], &reported, sizeof reported) == sizeof reported) done = reported;
    close(report[0]);

    KeyHandle key;
    // Opening right after the kill has to work without any repair, and must not wait for a lock
    // the dead writer held.
    ASSERT_EQ(OpenKey(root, "Software\\Kill", Access::Read, key.out()), Status::Ok);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(Get(key.get(), "Counter", &type, &data), Status::Ok);
    ASSERT_EQ(data.size(), 4u);
    // Puts the little-endian bytes together again. The top byte is made unsigned before the shift,
    // because shifting it as an int could run into the sign bit.
    uint32_t counter =
        data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    // The old value, or the new one whose completion was not reported yet.
    EXPECT_TRUE(counter == done || counter == done + 1) << counter << " after " << done;
    // The hive decides where to go on. If 41 was reported and 42 is stored, 42 is accepted here
    // and the next writer starts at 43.
    done = counter;
    // The ballast is rewritten with each counter change, so a truncated or mixed file would show
    // in it.
    ASSERT_EQ(Get(key.get(), "Ballast", &type, &data), Status::Ok);
    EXPECT_EQ(data, ballast);
  }
  // Guards the test itself: if no kill fell into a write, the rounds above would have proved
  // little.
  EXPECT_GT(killedMidWrite, 0);
  // The next writer clears what a killed one left behind.
  KeyHandle key;
  ASSERT_EQ(CreateKey(root, "Software\\Kill", key.out()), Status::Ok);
  // The value differs from the stored counter, so this Set has a real change to write.
  ASSERT_EQ(Set(key.get(), "Counter", kRegDword, Dword(done + 100)), Status::Ok);
  EXPECT_FALSE(fs::exists(temp));
}

}  // namespace
}  // namespace qz::registry
