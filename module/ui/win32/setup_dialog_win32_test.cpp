// The Win32 RTTY Setup dialog, its About box and the toolbar, driven through
// their control ids in this process under the platform's dialog manager.
#include "module/ui/win32/setup_dialog_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

#include "module/interface/qzmode.h"
#include "module/ui/about_template.h"
#include "module/ui/win32/about_box_win32.h"
#include "module/ui/win32/hyperlink_win32.h"
#include "module/ui/win32/toolbar_win32.h"
#include "testing/win32_dialog_driver.h"
#include "testing/win32_screenshot.h"

namespace {

using qztest::Checked;
using qztest::Click;
using qztest::DriveDialog;
using qztest::Enabled;

// The module's side of the dialog: the settings it starts from, what it is
// asked to commit and how often the receive shift is flipped.
struct ModuleSide {
  // Handed out when the dialog starts, so a test must change it before calling Run.
  RttySettings current;
  // One entry for each commit; an empty list shows that nothing was stored.
  std::vector<RttySettings> committed;
  int flips = 0;
};
// The callbacks in kServices capture nothing and reach the module's side through this global.
// SetUp resets it so that no commit or flip carries over between tests.
ModuleSide g_module;

const QzWindowServices kServices{kWindowsLinkVersion,
                                 [](RttySettings* out) { *out = g_module.current; },
                                 [](const RttySettings* values) {
                                   // Keeps a copy, because the pointer refers to a local of
                                   // RunSetupForm. The 1 returned next is the answer RunSetupForm
                                   // takes as success.
                                   g_module.committed.push_back(*values);
                                   return 1;
                                 },
                                 [] { ++g_module.flips; }};

class SetupDialogWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The gain slider is a common control, whose window class must exist before a dialog can
    // create it.
    qz::ui::win32::InitialiseCommonControls();
    g_module = {};
    g_module.current.baud = 455;
    g_module.current.bits = 5;
    // Polarity and twiddle2 differ from the form's defaults, so a value that failed to travel
    // through the dialog would show.
    g_module.current.polarity = true;
    g_module.current.twiddle2 = true;
  }

  // Runs InvokeQZSetup's dialog with `steps`; fails the test when a dialog
  // was left open.
  static int Run(std::vector<qztest::DialogStep> steps) {
    bool leftOpen = false;
    // The null parent makes RunSetupWin32 fall back to the active window. The result is the 1 or 2
    // of RunSetupForm, not the id of the button pressed.
    const int result =
        DriveDialog([] { return RunSetupWin32(nullptr, GetModuleHandleW(nullptr), kServices); },
                    std::move(steps), &leftOpen);
    EXPECT_FALSE(leftOpen);
    return result;
  }
};

TEST_F(SetupDialogWin32Test, OpensWithTheSettingsAndStoresTheControlsOnOk) {
  // The code 3000 belongs to the last baud radio, 5003. All four values here differ from the
  // defaults, so the first step can tell loaded settings from untouched controls.
  g_module.current.baud = 3000;
  g_module.current.country = 3;
  g_module.current.gain = 12;
  g_module.current.decoder = RxDecoder::kWeak;
  const int result = Run({
      [](HWND d) {
        wchar_t caption[32] = {};
        GetWindowTextW(d, caption, 32);
        EXPECT_STREQ(caption, L"RTTY Setup");
        EXPECT_TRUE(Checked(d, 5003));  // 300 baud
        EXPECT_TRUE(Checked(d, 5006));  // 5 bits
        // Country 3 is the radio 5021 + 3 = 5024.
        EXPECT_TRUE(Checked(d, 5024));  // Sweden
        EXPECT_TRUE(Checked(d, 5004));
        EXPECT_FALSE(Checked(d, 5013));
        EXPECT_TRUE(Checked(d, 5017));
        EXPECT_TRUE(Checked(d, 5031));
        EXPECT_FALSE(Enabled(d, 5029));  // Weather is never enabled
        EXPECT_TRUE(Enabled(d, 5030));
        HWND slider = GetDlgItem(d, 5019);
        EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 12);
        EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), -12);
        EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 36);
      },
      // Radio sets are separate: a country click leaves the speed checked.
      [](HWND d) { Click(d, 5022); },
      [](HWND d) {
        EXPECT_TRUE(Checked(d, 5022));
        EXPECT_FALSE(Checked(d, 5024));
        EXPECT_TRUE(Checked(d, 5003));
        Click(d, 5011);  // 50 baud
        Click(d, 5010);  // Reverse Data
        Click(d, 5031);  // weak decoder off
        // The arrow keys follow the trackbar: Down and Right add 6 dB, Up takes 6 off.
        HWND slider = GetDlgItem(d, 5019);
        // From 12 the keys give 18, 24, 30 and back to 24, the position the next step expects.
        for (WPARAM key : {VK_DOWN, VK_RIGHT, VK_RIGHT, VK_UP}) {
          SendMessageW(slider, WM_KEYDOWN, key, 0);
        }
      },
      [](HWND d) {
        EXPECT_EQ(SendMessageW(GetDlgItem(d, 5019), TBM_GETPOS, 0, 0), 24);
        Click(d, IDOK);
      },
  });
  EXPECT_EQ(result, 1);
  // Stops the test here when nothing was committed, since the next line indexes the list.
  ASSERT_EQ(g_module.committed.size(), 1u);
  const RttySettings& s = g_module.committed[0];
  EXPECT_EQ(s.baud, 500);
  EXPECT_EQ(s.bits, 5);
  // Radio 5022 was clicked, and 5022 - 5021 = 1.
  EXPECT_EQ(s.country, 1);
  EXPECT_EQ(s.gain, 24);
  EXPECT_TRUE(s.reverse);
  // Polarity and twiddle2 were not clicked, so they must come back as loaded.
  EXPECT_TRUE(s.polarity);
  EXPECT_FALSE(s.twiddle);
  EXPECT_TRUE(s.twiddle2);
  EXPECT_EQ(s.decoder, RxDecoder::kEngine);
}

TEST_F(SetupDialogWin32Test, DataBitsEnableTheCountriesAndTheDiddlesExcludeEachOther) {
  const int result = Run({
      [](HWND d) { Click(d, 5007); },  // 7 bits
      [](HWND d) {
        // Any framing other than 5 bits disables the whole country range, 5021 to 5030.
        for (int id = 5021; id <= 5030; ++id) EXPECT_FALSE(Enabled(d, id)) << id;
        // Disabling leaves the check in place, so OK would still store this country.
        EXPECT_TRUE(Checked(d, 5021));  // the selection stays
        Click(d, 5006);                 // 5 bits again
        Click(d, 5013);                 // Diddle Mark clears Diddle LTRS
      },
      [](HWND d) {
        // With 5 bits back, the countries are enabled again except 5029, Weather.
        for (int id = 5021; id <= 5030; ++id) EXPECT_EQ(Enabled(d, id), id != 5029) << id;
        EXPECT_TRUE(Checked(d, 5013));
        EXPECT_FALSE(Checked(d, 5017));
        // This click unchecks the box itself; the handler only clears the partner, which is clear
        // already.
        Click(d, 5013);  // unchecked again: both may be left off
      },
      [](HWND d) {
        EXPECT_FALSE(Checked(d, 5013));
        EXPECT_FALSE(Checked(d, 5017));
        Click(d, IDOK);
      },
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(g_module.committed.size(), 1u);
  // Both flags off is a valid outcome: the exclusion forbids two checked boxes, not zero.
  EXPECT_FALSE(g_module.committed[0].twiddle);
  EXPECT_FALSE(g_module.committed[0].twiddle2);
}

TEST_F(SetupDialogWin32Test, CancelKeepsTheSettingsButNotTheFlip) {
  const int result = Run({
      // The dialog at the default settings, saved as a picture when asked to.
      [](HWND d) { EXPECT_TRUE(qztest::ScreenshotIfAsked(d, L"rtty-setup-wine")); },
      [](HWND d) {
        // Changes the speed so that Cancel has an edit to drop.
        Click(d, 5002);
        Click(d, 5018);  // Flip Sign
      },
      [](HWND d) { Click(d, IDCANCEL); },
  });
  EXPECT_EQ(result, 2);
  // Cancel makes RunSetupForm return before it reads the form, so the new speed is never
  // committed.
  EXPECT_TRUE(g_module.committed.empty());
  // Flip Sign acts at the click and is not undone by Cancel.
  EXPECT_EQ(g_module.flips, 1);
}

TEST_F(SetupDialogWin32Test, UnknownSpeedLeavesOkDisabledUntilOneIsChosen) {
  // No baud radio has the code 454, so the dialog opens without a checked speed.
  g_module.current.baud = 454;
  const int result = Run({
      [](HWND d) {
        for (int id : setup_ids::kBaud) EXPECT_FALSE(Checked(d, id)) << id;
        // The framing is valid here; the missing speed alone is enough to disable OK.
        EXPECT_FALSE(Enabled(d, IDOK));
        // Enter is OK for the dialog manager; a disabled OK must not end it.
        PostMessageW(d, WM_COMMAND, IDOK, 0);
        Click(d, 5016);
      },
      [](HWND d) {
        EXPECT_TRUE(Enabled(d, IDOK));
        Click(d, IDOK);
      },
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(g_module.committed.size(), 1u);
  // Radio 5016 stands at index 2 of kBaud, and its paired code is 455.
  EXPECT_EQ(g_module.committed[0].baud, 455);
}

TEST_F(SetupDialogWin32Test, AboutOpensOverSetupWithLogoAndLink) {
  // Counts runs of the About step, so the test cannot pass when the box never opened.
  int aboutShown = 0;
  const int result = Run({
      [](HWND d) { Click(d, setup_ids::kAbout); },
      [&aboutShown](HWND about) {
        wchar_t caption[32] = {};
        GetWindowTextW(about, caption, 32);
        EXPECT_STREQ(caption, L"About RTTY");
        // A modal dialog disables its owner while it is open.
        EXPECT_FALSE(IsWindowEnabled(GetWindow(about, GW_OWNER)));  // modal over Setup
        HWND link = GetDlgItem(about, kAboutLinkId);
        // A failed ASSERT leaves only this step, and the closing click at its end is then skipped.
        ASSERT_NE(link, nullptr);
        wchar_t name[32] = {};
        GetClassNameW(link, name, 32);
        EXPECT_STREQ(name, L"Hyperlink");
        EXPECT_EQ(qztest::WindowText(link), L"https://www.korvalin.example/");
        // The logo is shown at its own size.
        HWND picture = nullptr;
        // Walks the direct children. STM_GETIMAGE gives a nonzero handle for a static control that
        // holds a bitmap, which finds the logo without needing an id.
        for (HWND c = GetWindow(about, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
          if (SendMessageW(c, STM_GETIMAGE, IMAGE_BITMAP, 0)) picture = c;
        }
        ASSERT_NE(picture, nullptr);
        RECT r;
        GetClientRect(picture, &r);
        EXPECT_EQ(r.right - r.left, kLogoWidth);
        EXPECT_EQ(r.bottom - r.top, kLogoHeight);
        ++aboutShown;
        Click(about, IDOK);
      },
      [](HWND d) {
        wchar_t caption[32] = {};
        GetWindowTextW(d, caption, 32);
        // Setup must be the running dialog again once About is closed.
        EXPECT_STREQ(caption, L"RTTY Setup");
        Click(d, IDCANCEL);
      },
  });
  // The 2 comes from cancelling Setup; closing About with its own OK does not end Setup.
  EXPECT_EQ(result, 2);
  EXPECT_EQ(aboutShown, 1);
}

TEST_F(SetupDialogWin32Test, ControlsSitAtTheirTemplateRectangles) {
  const qz::ui::DialogTemplate& t = SetupTemplate();
  Run({
      [&t](HWND d) {
        RECT client;
        GetClientRect(d, &client);
        // With left and top at 0, mapping turns right and bottom into the client width and height
        // in pixels.
        RECT size{0, 0, t.width, t.height};
        MapDialogRect(d, &size);
        EXPECT_EQ(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom);
        for (const qz::ui::ControlTemplate& c : t.controls) {
          // Labels and group boxes share kNoId, so they cannot be looked up by id.
          if (c.id == qz::ui::kNoId) continue;
          HWND control = GetDlgItem(d, c.id);
          ASSERT_NE(control, nullptr) << c.id;
          // The dialog manager maps the position and the size each on its own.
          RECT expected{c.rect.x, c.rect.y, c.rect.w, c.rect.h};
          MapDialogRect(d, &expected);
          RECT actual;
          GetWindowRect(control, &actual);
          // GetWindowRect answers in screen coordinates. Both corners are converted to the
          // dialog's client area, where the template's positions are measured.
          MapWindowPoints(HWND_DESKTOP, d, reinterpret_cast<POINT*>(&actual), 2);
          EXPECT_EQ(actual.left, expected.left) << c.id;
          EXPECT_EQ(actual.top, expected.top) << c.id;
          // Here expected.right holds a width, not an edge, because the rectangle was filled with
          // w and h; bottom likewise holds a height.
          EXPECT_EQ(actual.right - actual.left, expected.right) << c.id;
          EXPECT_EQ(actual.bottom - actual.top, expected.bottom) << c.id;
          EXPECT_EQ(qztest::WindowText(control), qz::ui::win32::Wide(c.text)) << c.id;
        }
        Click(d, IDCANCEL);
      },
  });
}

// The link hands exactly its window text to the shell on a press: here the
// path of a batch file, whose run leaves a file behind.
TEST(HyperlinkWin32, APressOpensTheWindowTextThroughTheShell) {
  wchar_t temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring dir = std::wstring(temp) + L"qz_hyperlink_test\\";
  // The result is ignored because the directory may already exist from an earlier run; creating
  // the script below would fail if it were truly missing.
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring script = dir + L"open.bat";
  const std::wstring marker = dir + L"opened.txt";
  // A marker left by an earlier run would make the test pass without the link opening anything.
  DeleteFileW(marker.c_str());
  {
    HANDLE f = CreateFileW(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // In a batch file %~dp0 is the script's own directory, so the marker lands beside it whatever
    // the current directory is.
    const char body[] = "@echo opened> \"%~dp0opened.txt\"\r\n";
    DWORD written = 0;
    // The length leaves out the literal's terminating null, which does not belong in the script.
    WriteFile(f, body, sizeof body - 1, &written, nullptr);
    CloseHandle(f);
  }
  ASSERT_TRUE(RegisterHyperlinkClass(GetModuleHandleW(nullptr)));
  // The window is created without WS_VISIBLE and stays hidden; the messages are sent straight to
  // it, so no real mouse input is needed.
  HWND link = CreateWindowExW(0, L"Hyperlink", script.c_str(), WS_POPUP, 0, 0, 200, 20, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(link, nullptr);
  // Must come before the press, since the class alone handles messages with the default procedure.
  AttachHyperlink(link);
  SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessageW(link, WM_LBUTTONUP, 0, 0);
  bool opened = false;
  // The shell starts the script in another process, so the marker appears some time later. The
  // loop polls 200 times at 50 ms, giving up after about 10 seconds.
  for (int i = 0; i < 200 && !opened; ++i) {
    opened = GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!opened) Sleep(50);
  }
  EXPECT_TRUE(opened);
  DestroyWindow(link);
  DeleteFileW(marker.c_str());
  DeleteFileW(script.c_str());
  // Comes after the two deletions because only an empty directory can be removed.
  RemoveDirectoryW(dir.c_str());
}

// A plain window to hold the toolbar, recording the commands it receives.
std::vector<int> g_commands;
LRESULT CALLBACK HostProcedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // The low word of wParam is the command id; the high word holds a notification code and is
  // dropped.
  if (message == WM_COMMAND) g_commands.push_back(LOWORD(wParam));
  return DefWindowProcW(w, message, wParam, lParam);
}

TEST(ToolbarWin32, OneButtonWhoseClickReachesTheParentAsTheToolbarCommand) {
  qz::ui::win32::InitialiseCommonControls();
  WNDCLASSW host{};
  host.lpfnWndProc = HostProcedure;
  host.hInstance = GetModuleHandleW(nullptr);
  host.lpszClassName = L"QzToolbarHost";
  RegisterClassW(&host);
  HWND parent = CreateWindowExW(0, L"QzToolbarHost", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200,
                                nullptr, nullptr, host.hInstance, nullptr);
  ASSERT_NE(parent, nullptr);
  // A null parent must yield null, not a toolbar without an owner.
  EXPECT_EQ(MakeToolbarWin32(nullptr, 0, 1013), nullptr);
  HWND toolbar = MakeToolbarWin32(parent, 32802, 1013);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(GetParent(toolbar), parent);
  EXPECT_EQ(GetDlgCtrlID(toolbar), 1013);
  wchar_t name[32] = {};
  GetClassNameW(toolbar, name, 32);
  EXPECT_STREQ(name, TOOLBARCLASSNAMEW);
  ASSERT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 1);
  TBBUTTON button{};
  SendMessageW(toolbar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&button));
  // The button's command id is what the parent receives on a click, so it must equal the shared
  // constant.
  EXPECT_EQ(button.idCommand, static_cast<int>(QZ_TOOLBAR_COMMAND));

  RECT r;
  SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  // Aims at the middle of the button, with x in the low word and y in the high word, in the
  // toolbar's client coordinates.
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // Drops commands received during creation, so that the comparison below sees the click alone.
  g_commands.clear();
  SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  // A toolbar button sends its command on release over the same button, so the press alone would
  // record nothing.
  SendMessageW(toolbar, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(g_commands, std::vector<int>{static_cast<int>(QZ_TOOLBAR_COMMAND)});
  // Destroying the parent destroys its child toolbar too.
  DestroyWindow(parent);
}

}  // namespace
