// The module's store on Windows (run under Wine): what the loaded DLL stores
// is in the system's registry, where reg.exe and other programs see it, and
// what they write there is what the module reads.
#include <windows.h>
// clang-format off: sddl.h needs windows.h first.
#include <sddl.h>
// clang-format on

#include <gtest/gtest.h>

#include <vector>

#include "module/interface/qzmode.h"
#include "testing/loaded_module.h"

namespace {

constexpr const wchar_t* kKey = L"Software\\Korvalin\\QZMode\\RTTY";

void SetDword(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

bool HasValue(const wchar_t* name) {
  return RegGetValueW(HKEY_LOCAL_MACHINE, kKey, name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

// HKLM\Software readable but not writable for everyone, as for a user
// without administrator rights, for the lifetime of the object.
class SoftwareReadOnly {
 public:
  SoftwareReadOnly() {
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, READ_CONTROL | WRITE_DAC, &key_) != 0) {
      ADD_FAILURE() << "cannot open HKLM\\Software to change its rights";
      return;
    }
    DWORD size = 0;
    RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, nullptr, &size);
    old_.resize(size);
    RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, old_.data(), &size);
    PSECURITY_DESCRIPTOR readOnly = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)", SDDL_REVISION_1,
                                                         &readOnly, nullptr);
    EXPECT_EQ(RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, readOnly), ERROR_SUCCESS);
    LocalFree(readOnly);
  }
  ~SoftwareReadOnly() {
    if (!key_) return;
    RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, old_.data());
    RegCloseKey(key_);
  }
  SoftwareReadOnly(const SoftwareReadOnly&) = delete;
  SoftwareReadOnly& operator=(const SoftwareReadOnly&) = delete;

 private:
  HKEY key_ = nullptr;
  std::vector<uint8_t> old_;
};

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
    if (idleOff) SetDword(L"Twiddle2", 0);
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

// Without the rights to write HKLM\Software the module still reads its
// settings, and stores nothing while it reports success.
TEST(SettingsRegistryWin32, WithoutRightsOnSoftwareTheStoreIsReadOnly) {
  qztest::ScopedRegistryDir registry;
  SetDword(L"Twiddle2", 0);
  {
    SoftwareReadOnly readOnly;
    qztest::LoadedModule module;
    ASSERT_TRUE(module.ok());
    module.Get<PFN_InitQZMode>("InitQZMode")(8000.0);
    std::vector<int16_t> idle(4000);
    EXPECT_EQ(module.Get<PFN_GetQZTwiddle>("GetQZTwiddle")(idle.data(), 4000), 0);
    const uint8_t data[] = {1, 2, 3};
    EXPECT_EQ(module.Get<PFN_SaveQZUserData>("SaveQZUserData")(data, 3), 1);
  }
  EXPECT_FALSE(HasValue(L"UserData"));
}

}  // namespace
