// The stored choices in the registry: where they live and in which form.
#include "host/core/profile.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "testing/loaded_module.h"

namespace qz::bench {
namespace {

namespace reg = qz::registry;

// Checks the stored form apart from the round trip: raw values are read through the registry API
// first, then LoadChoices reads the same key, so matching mistakes in saving and loading would
// still show.
TEST(Profile, ChoicesAreTextValuesOfTheSetupKey) {
  qztest::ScopedRegistryDir registry;
  ASSERT_TRUE(SaveChoices({"RTTY", "/tmp/out é.wav", "", "pulse", "default"}));

  reg::Key* key = nullptr;
  ASSERT_EQ(reg::OpenKey(reg::RootKey(reg::Root::CurrentUser), "Software\\Korvalin\\QZBENCH\\Setup",
                         reg::Access::Read, &key),
            reg::Status::Ok);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // UTF-8 with the terminator, as the platform's narrow text values hold it.
  const Case cases[] = {{"Module", std::string("RTTY") + '\0'},
                        {"EncodeFile", std::string("/tmp/out \xc3\xa9.wav") + '\0'},
                        {"DecodeFile", std::string(1, '\0')},
                        {"InputDevice", std::string("pulse") + '\0'},
                        {"OutputDevice", std::string("default") + '\0'}};
  for (const Case& c : cases) {
    uint32_t type = 0;
    uint8_t data[64] = {};
    // Goes in as the buffer's capacity and comes back as the value's length, so it is set afresh
    // for each value.
    uint32_t size = sizeof data;
    ASSERT_EQ(reg::QueryValue(key, c.name, &type, data, &size), reg::Status::Ok) << c.name;
    EXPECT_EQ(type, reg::kRegSz) << c.name;
    // Comparing over the returned size counts the terminator too: the encode path is 9 + 2 + 4
    // bytes and a zero, 16 in all, and the empty decode path is one zero byte, not a missing
    // value.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), c.bytes) << c.name;
  }
  reg::CloseKey(key);

  const StoredChoices back = LoadChoices();
  EXPECT_EQ(back.module, "RTTY");
  EXPECT_EQ(back.encodeFile, "/tmp/out \xc3\xa9.wav");
  EXPECT_EQ(back.decodeFile, "");
  EXPECT_EQ(back.inputDevice, "pulse");
  EXPECT_EQ(back.outputDevice, "default");
}

TEST(Profile, MissingOrForeignValuesGiveTheFallback) {
  qztest::ScopedRegistryDir registry;
  EXPECT_EQ(GetProfileString(kSetupSection, "Module", "none"), "none");
  reg::Key* key = nullptr;
  ASSERT_EQ(reg::CreateKey(reg::RootKey(reg::Root::CurrentUser),
                           "Software\\Korvalin\\QZBENCH\\Setup", &key),
            reg::Status::Ok);
  // The value now exists but is not text, so existence alone must not satisfy the reader.
  const uint32_t number = 7;
  ASSERT_EQ(reg::SetValue(key, "Module", reg::kRegDword, reinterpret_cast<const uint8_t*>(&number),
                          sizeof number),
            reg::Status::Ok);
  reg::CloseKey(key);
  EXPECT_EQ(GetProfileString(kSetupSection, "Module", "none"), "none");
  // Through LoadChoices a value of the wrong type looks the same as an empty choice.
  EXPECT_EQ(LoadChoices().module, "");
}

}  // namespace
}  // namespace qz::bench
