// The bench's Win32 window over the built QZ_RTTY.dll, driven through its
// control ids: the module's toolbar and Setup dialog, Encode and Decode, the
// About box and the stored choices. With QZ_SCREENSHOT_DIR set, the bench is
// saved there as a picture on the way.
#include "host/window/win32/bench_dialog_win32.h"

#include <commctrl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "host/core/profile.h"
#include "host/window/bench_templates.h"
#include "testing/loaded_module.h"
#include "testing/win32_dialog_driver.h"
#include "testing/win32_screenshot.h"

namespace qz::bench {
namespace {

using qztest::Click;
using qztest::WindowText;
using ::testing::HasSubstr;

std::wstring Caption(HWND window) {
  return WindowText(window);
}

// Reads one DWORD from the module's registry key. 0xFFFFFFFF stands for a failed read, which
// includes a value of another type, as RRF_RT_REG_DWORD accepts REG_DWORD only.
DWORD StoredDword(const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Korvalin\\QZMode\\RTTY", name, RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS) {
    return 0xFFFFFFFF;
  }
  return value;
}

// Each test works on its own copy of the module in a temporary directory, so the module list is
// expected to hold exactly one entry. The dialog lives only inside Run and is therefore destroyed
// before TearDown deletes the DLL.
class BenchDialogWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::win32::InitialiseCommonControls();
    // Needed besides the deletion in TearDown, which a run that was broken off never reached. The
    // key may be absent, so the result is ignored.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Korvalin\\QZBENCH");
    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    dir_ = std::wstring(temp) + L"qz_bench_window_test";
    // Fails when the directory is left from an earlier run, which does not matter: the copy below
    // overwrites an old DLL because its last argument is FALSE.
    CreateDirectoryW(dir_.c_str(), nullptr);
    const std::wstring dll = dir_ + L"\\QZ_RTTY.dll";
    ASSERT_TRUE(CopyFileW(qztest::WidePath(qztest::ModulePath()).c_str(), dll.c_str(), FALSE));
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Korvalin\\QZBENCH");
    // RemoveDirectoryW takes only an empty directory, so the files go first. A test that encodes
    // nothing has no a.wav, and that failed deletion is ignored.
    for (const wchar_t* name : {L"\\QZ_RTTY.dll", L"\\a.wav"}) DeleteFileW((dir_ + name).c_str());
    RemoveDirectoryW(dir_.c_str());
  }

  std::string ModuleDir() const { return ui::win32::Utf8(dir_); }
  std::wstring Wave() const { return dir_ + L"\\a.wav"; }

  // Runs the bench with `steps`; fails the test when a dialog was left open.
  INT_PTR Run(std::vector<qztest::DialogStep> steps) {
    BenchDialogWin32 dialog(ModuleDir(), messages_, [](HWND, const std::wstring&) {
      ADD_FAILURE() << "no file dialog in these tests";
      return std::optional<std::wstring>();
    });
    // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(dialog.Initialise());
    bool leftOpen = false;
    const INT_PTR result =
        qztest::DriveDialog([&] { return dialog.Run(); }, std::move(steps), &leftOpen);
    EXPECT_FALSE(leftOpen);
    return result;
  }

  qztest::ScopedRegistryDir registry_;
  RecordedMessages messages_;
  std::wstring dir_;
};

TEST_F(BenchDialogWin32Test, EncodesAndDecodesThroughTheButtonsAndStoresTheChoicesOnClose) {
  const std::wstring wave = Wave();
  const INT_PTR result = Run({
      [&](HWND d) {
        EXPECT_EQ(Caption(d), L"QZBENCH");
        HWND list = GetDlgItem(d, kModuleList);
        ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(WindowText(list), L"RTTY");
        // The module's toolbar, a child of the dialog beside its caption.
        HWND toolbar = GetDlgItem(d, kModuleToolbar);
        ASSERT_NE(toolbar, nullptr);
        wchar_t name[32] = {};
        GetClassNameW(toolbar, name, 32);
        EXPECT_STREQ(name, TOOLBARCLASSNAMEW);
        RECT bar;
        GetWindowRect(toolbar, &bar);
        RECT caption;
        GetWindowRect(GetDlgItem(d, kToolbarCaption), &caption);
        // The strip has to start at least 40 pixels right of the caption's left edge, less one
        // pixel of tolerance: with the caption at 100, 139 still passes.
        EXPECT_GE(bar.left, caption.left + 40 - 1);
        EXPECT_EQ(bar.bottom - bar.top, 32);
        SetDlgItemTextW(d, kEncodeFileField, wave.c_str());
        SetDlgItemTextW(d, kEncodeText, L"CQ CQ DE TEST 599");
        Click(d, kEncodeButton);
      },
      [&](HWND d) {
        WIN32_FILE_ATTRIBUTE_DATA info{};
        ASSERT_TRUE(GetFileAttributesExW(wave.c_str(), GetFileExInfoStandard, &info));
        EXPECT_GT(info.nFileSizeLow, 44u);
        EXPECT_GT(SendDlgItemMessageW(d, kEncodeProgress, PBM_GETPOS, 0, 0), 0);
        SetDlgItemTextW(d, kDecodeFileField, wave.c_str());
        // Decoding may outlast this step, so the next one repeats itself until the browse button
        // is enabled again and only then reads the text.
        Click(d, kDecodeButton);
      },
      [](HWND d) {
        // The decode job handles the dialog's messages, these ticks among them.
        if (!IsWindowEnabled(GetDlgItem(d, kDecodeBrowse))) return qztest::RepeatStep();
        EXPECT_THAT(ui::win32::Utf8(WindowText(GetDlgItem(d, kDecodeText))),
                    HasSubstr("CQ CQ DE TEST 599"));
        EXPECT_TRUE(qztest::ScreenshotIfAsked(d, L"bench-wine"));
        // Cancel is the way out that stores the choices; the checks after Run depend on it.
        Click(d, ui::kIdCancel);
      },
  });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_TRUE(messages_.all.empty());
  const StoredChoices stored = LoadChoices();
  EXPECT_EQ(stored.module, "RTTY");
  EXPECT_EQ(stored.encodeFile, ui::win32::Utf8(wave));
  EXPECT_EQ(stored.decodeFile, ui::win32::Utf8(wave));
}

TEST_F(BenchDialogWin32Test, SetupStoresTheSpeedInTheRegistryAndAboutComesFromTheSystemMenu) {
  const INT_PTR result = Run({
      [](HWND d) { Click(d, kSetupButton); },
      [](HWND setup) {
        EXPECT_EQ(Caption(setup), L"RTTY Setup");
        Click(setup, 5011);  // 50 baud
      },
      [](HWND setup) { Click(setup, ui::kIdOk); },
      [](HWND d) {
        EXPECT_EQ(Caption(d), L"QZBENCH");
        // Posted, so that this step returns at once and the next can work on the About box; a sent
        // message would return only after it had been handled.
        PostMessageW(d, WM_SYSCOMMAND, kAboutSysCommand, 0);
      },
      [](HWND about) {
        EXPECT_EQ(Caption(about), L"About QZBENCH");
        Click(about, ui::kIdOk);
      },
      // OK, as Enter in a field gives it, ends the bench without storing.
      [](HWND d) { PostMessageW(d, WM_COMMAND, IDOK, 0); },
  });
  EXPECT_EQ(result, ui::kIdOk);
  // The button for 50 baud stores 500, so the registry holds the speed in tenths of a baud.
  EXPECT_EQ(StoredDword(L"Baud"), 500u);
  EXPECT_EQ(LoadChoices().module, "");
}

}  // namespace
}  // namespace qz::bench
