// The module's store on Windows (run under Wine): what the loaded DLL stores
// is in the system's registry, where reg.exe and other programs see it, and
// what they write there is what the module reads.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "module/interface/qzmode.h"
#include "testing/loaded_module.h"

namespace {

constexpr const wchar_t* kKey = L"Software\\Korvalin\\QZMode\\RTTY";

TEST(SettingsRegistryWin32, UserDataIsABinaryValueInTheMachineKey) {
  qztest::ScopedRegistryDir registry;
  const std::vector<uint8_t> data = {0xde, 0xad, 0x00, 0x01};
  {
    qztest::LoadedModule module;
    ASSERT_TRUE(module.ok());
    module.Get<PFN_InitQZMode>("InitQZMode")(8000.0);
    EXPECT_EQ(module.Get<PFN_SaveQZUserData>("SaveQZUserData")(data.data(), 4), 1);
  }
  std::vector<uint8_t> stored(16);
  DWORD size = static_cast<DWORD>(stored.size());
  DWORD type = 0;
  ASSERT_EQ(
      RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"UserData", RRF_RT_ANY, &type, stored.data(), &size),
      ERROR_SUCCESS);
  stored.resize(size);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(stored, data);
}

// The idle signal is on by default (LTRS frames); a Twiddle2 of 0 written
// beside the module turns it off.
TEST(SettingsRegistryWin32, SettingsWrittenByOthersAreRead) {
  for (bool idleOff : {false, true}) {
    SCOPED_TRACE(idleOff ? "Twiddle2 0" : "defaults");
    qztest::ScopedRegistryDir registry;
    if (idleOff) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                &key, nullptr),
                ERROR_SUCCESS);
      const DWORD zero = 0;
      RegSetValueExW(key, L"Twiddle2", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
      RegCloseKey(key);
    }
    qztest::LoadedModule module;
    ASSERT_TRUE(module.ok());
    module.Get<PFN_InitQZMode>("InitQZMode")(8000.0);
    std::vector<int16_t> idle(4000);
    const int n = module.Get<PFN_GetQZTwiddle>("GetQZTwiddle")(idle.data(), 4000);
    if (idleOff) {
      EXPECT_EQ(n, 0);
    } else {
      EXPECT_GT(n, 0);
    }
  }
}

}  // namespace
