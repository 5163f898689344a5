// The registry interface over the Windows registry (run under Wine), in a key
// of its own below HKEY_CURRENT_USER\Software.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace qz::registry {
namespace {

// The same path appears as a wide literal in Clear and in the direct system read below. The three
// have to be changed together.
constexpr const char* kTestKey = "Software\\QzRegistryWin32Test";

// Each test starts with an empty key of its own and leaves nothing behind, so tests do not see
// each other's values.
class RegistryWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // An earlier run that was stopped midway may have left its key behind, with values that would
    // disturb the listing test.
    Clear();
    ASSERT_EQ(CreateKey(RootKey(Root::CurrentUser), kTestKey, &key_), Status::Ok);
  }
  void TearDown() override {
    // Closed before the tree is deleted. If SetUp failed, key_ is null and CloseKey just reports
    // an error.
    CloseKey(key_);
    Clear();
  }
  // Goes straight to the system so that cleaning up does not depend on the code under test. The
  // result is ignored, because the key is often absent.
  static void Clear() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QzRegistryWin32Test"); }

  // Asks for the size, then reads into a buffer of exactly that size, so a length reported too
  // small would end in MoreData.
  std::vector<uint8_t> Read(Key* key, const std::string& name, uint32_t* type) {
    uint32_t size = 0;
    EXPECT_EQ(QueryValue(key, name, type, nullptr, &size), Status::Ok) << name;
    std::vector<uint8_t> data(size);
    EXPECT_EQ(QueryValue(key, name, type, data.data(), &size), Status::Ok) << name;
    return data;
  }

  Key* key_ = nullptr;
};

// Uses the string's own length, so zeros inside it are kept.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST_F(RegistryWin32Test, ValuesReadBackWithTheirTypeAndBytes) {
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  // The blob with a zero byte and the empty values test the ends of the raw and text paths. The
  // list is built with an explicit length of 6, since its zeros would otherwise end the literal
  // early.
  const Case cases[] = {
      {"Baud", kRegDword, {0xf4, 0x01, 0x00, 0x00}},
      {"Blob", kRegBinary, {0x00, 0xff, 0x10}},
      {"Empty blob", kRegBinary, {}},
      {"Name", kRegSz, Bytes("abc")},
      {"Empty", kRegSz, {}},
      {"Umlauts", kRegSz,
       Bytes("Gr\xc3\xbc\xc3\x9f"
             "e")},
      {"List", kRegMultiSz, Bytes(std::string("a\0bc\0\0", 6))},
      {"Path", kRegExpandSz, Bytes("%TEMP%\\x")},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetValue(key_, c.name, c.type, c.data.data(), static_cast<uint32_t>(c.data.size())),
              Status::Ok)
        << c.name;
  }
  for (const Case& c : cases) {
    uint32_t type = 0;
    EXPECT_EQ(Read(key_, c.name, &type), c.data) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
}

TEST_F(RegistryWin32Test, TextIsTheSystemsWideText) {
  // The literal is split because a hex escape takes all the hex digits that follow, and the final
  // e would be read as part of \x9f.
  const std::string text =
      "Gr\xc3\xbc\xc3\x9f"
      "e";
  ASSERT_EQ(SetValue(key_, "Text", kRegSz, reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<uint32_t>(text.size())),
            Status::Ok);
  wchar_t stored[16] = {};
  DWORD size = sizeof stored;
  DWORD type = 0;
  // Reads the value past the interface, as another Windows program would. RRF_RT_REG_SZ makes the
  // call fail if the value was stored as another type.
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\QzRegistryWin32Test", L"Text",
                         RRF_RT_REG_SZ, &type, stored, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(stored), L"Gr\u00fc\u00dfe");
}

TEST_F(RegistryWin32Test, ShortBufferAsksForMore) {
  const uint8_t data[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(SetValue(key_, "Five", kRegBinary, data, sizeof data), Status::Ok);
  ASSERT_EQ(SetValue(key_, "Text", kRegSz, reinterpret_cast<const uint8_t*>("abcdef"), 6),
            Status::Ok);
  // The two names take different paths: for Five the system reports the size, for Text it comes
  // from the converted UTF-8. Four bytes are too few for either, and the sizes needed are 5 and 6.
  for (const char* name : {"Five", "Text"}) {
    uint8_t buffer[4];
    uint32_t size = sizeof buffer;
    uint32_t type = 0;
    EXPECT_EQ(QueryValue(key_, name, &type, buffer, &size), Status::MoreData) << name;
    EXPECT_GE(size, 5u) << name;
  }
  uint32_t size = 0;
  // The type pointer may be null when the caller does not want the type.
  EXPECT_EQ(QueryValue(key_, "Missing", nullptr, nullptr, &size), Status::NotFound);
}

TEST_F(RegistryWin32Test, KeyOpenedForReadingRefusesChanges) {
  Key* sub = nullptr;
  ASSERT_EQ(CreateKey(key_, "Sub", &sub), Status::Ok);
  CloseKey(sub);
  Key* reader = nullptr;
  ASSERT_EQ(OpenKey(key_, "Sub", Access::Read, &reader), Status::Ok);
  const uint8_t one[] = {1, 0, 0, 0};
  // X does not exist under Sub, yet the delete below also gives AccessDenied: the handle's access
  // is checked before the system is asked.
  EXPECT_EQ(SetValue(reader, "X", kRegDword, one, 4), Status::AccessDenied);
  Key* below = nullptr;
  EXPECT_EQ(CreateKey(reader, "Below", &below), Status::AccessDenied);
  EXPECT_EQ(DeleteValue(reader, "X"), Status::AccessDenied);
  CloseKey(reader);
  Key* missing = nullptr;
  EXPECT_EQ(OpenKey(key_, "Missing", Access::Read, &missing), Status::NotFound);
  // A failed open leaves no object to close.
  EXPECT_EQ(missing, nullptr);
}

TEST_F(RegistryWin32Test, ListingAndDeleting) {
  // The names are created out of order to test the sorting. The last creates two levels at once,
  // and the listing must show gamma without the key below it.
  for (const char* name : {"beta", "Alpha", "gamma\\deep"}) {
    Key* sub = nullptr;
    ASSERT_EQ(CreateKey(key_, name, &sub), Status::Ok) << name;
    CloseKey(sub);
  }
  const uint8_t one[] = {1, 0, 0, 0};
  for (const char* name : {"z", "a", "m"}) SetValue(key_, name, kRegDword, one, 4);
  std::vector<std::string> names;
  ASSERT_EQ(EnumSubKeys(key_, &names), Status::Ok);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // The vector still holds the key names; the expected result shows that EnumValues clears it
  // first.
  ASSERT_EQ(EnumValues(key_, &names), Status::Ok);
  std::sort(names.begin(), names.end());  // in the system's order
  EXPECT_EQ(names, (std::vector<std::string>{"a", "m", "z"}));

  EXPECT_NE(DeleteKey(key_, "gamma"), Status::Ok);  // it has a sub-key
  EXPECT_EQ(DeleteTree(key_, "gamma"), Status::Ok);
  EXPECT_EQ(DeleteKey(key_, "beta"), Status::Ok);
  // Deleting the same name again tells a missing key apart from a refused one; the value a is
  // treated the same way below.
  EXPECT_EQ(DeleteKey(key_, "beta"), Status::NotFound);
  EXPECT_EQ(DeleteValue(key_, "a"), Status::Ok);
  EXPECT_EQ(DeleteValue(key_, "a"), Status::NotFound);
  ASSERT_EQ(EnumSubKeys(key_, &names), Status::Ok);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha"}));
}

}  // namespace
}  // namespace qz::registry
