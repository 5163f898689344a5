// The window listening, on the offscreen platform, to the null sink of a
// private sound server (the program runs under testing/with_sound_server.sh)
// with the built RTTY module: the text appears as it is played, the
// tuning display shows the two tones on its markers, the job's rules hold
// and Close stops listening first; Send plays into the sink and Close ends
// it too. With QZ_SCREENSHOT=file.png set it saves
// a picture of the window as it listened.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QPixmap>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>

#include "host/core/profile.h"
#include "host/window/bench_dialog.h"
#include "host/window/bench_templates.h"
#include "host/window/waterfall.h"
#include "testing/bench_test_support.h"
#include "testing/child_process.h"
#include "testing/live_audio_support.h"
#include "testing/loaded_module.h"

namespace qz::bench {
namespace {

using namespace std::chrono_literals;

// The columns most lines with a signal in them have their strongest bin in,
// most frequent first.
std::vector<int> StrongestColumns(const Waterfall& w) {
  std::map<int, int> counts;
  for (int age = 0; age < w.lines(); ++age) counts[w.StrongestColumn(age)]++;
  std::vector<std::pair<int, int>> byCount;
  for (const auto& [column, count] : counts) byCount.emplace_back(count, column);
  std::sort(byCount.rbegin(), byCount.rend());
  std::vector<int> columns;
  for (const auto& [count, column] : byCount) columns.push_back(column);
  return columns;
}

TEST(BenchListen, DecodesTheSinkWithTheTonesOnTheMarkersAndCloseStopsIt) {
  if (qztest::NullSink().empty()) GTEST_SKIP() << "run under testing/with_sound_server.sh";
  qztest::ScopedRegistryDir registry;
  qzbenchtest::TempDir scratch;
  const std::string signal = scratch.File("signal.wav");
  qztest::WriteShortSignal(signal);

  RecordedMessages messages;
  CBenchDlg dlg(qztest::BinDir(), messages);
  ASSERT_TRUE(dlg.Initialise());
  dlg.show();
  EXPECT_GT(dlg.List(kInputDeviceList)->count(), 1);  // Default and the server's devices

  dlg.Command(kListenButton);
  ASSERT_TRUE(dlg.listening()) << ::testing::PrintToString(messages.Texts());
  EXPECT_TRUE(dlg.Button(kListenButton)->isChecked());
  EXPECT_TRUE(dlg.Control(kListenButton)->isEnabled());
  for (int id : {kModuleList, kEncodeButton, kSendButton, kDecodeButton, kDecodeBrowse,
                 kInputDeviceList, kOutputDeviceList}) {
    EXPECT_FALSE(dlg.Control(id)->isEnabled()) << id;
  }
  ASSERT_TRUE(qztest::WaitForRecorder(scratch.File("pactl.out")));

  qztest::ChildProcess::Options o;
  o.errFile = scratch.File("paplay.err");
  qztest::ChildProcess paplay({"paplay", "-d", qztest::NullSink(), signal}, o);
  QTextEdit* panel = dlg.RichText(kDecodeText);
  const auto until = std::chrono::steady_clock::now() + 15s;
  while (!panel->toPlainText().contains(QString::fromStdString(qztest::kLiveText)) &&
         std::chrono::steady_clock::now() < until) {
    QTest::qWait(50);
  }
  EXPECT_EQ(panel->toPlainText().toStdString(), qztest::kLiveText);
  EXPECT_EQ(paplay.Wait(10s), 0);
  // QZ_SCREENSHOT=file.png keeps a picture of the window as it listened.
  if (const char* picture = std::getenv("QZ_SCREENSHOT")) {
    EXPECT_TRUE(dlg.grab().save(picture));
  }

  // Twenty lines a second of audio; the two tones of the signal are where
  // most lines have their strongest bin, on the markers.
  const Waterfall& w = *dlg.waterfall();
  EXPECT_GE(w.lines(), 60);
  const std::vector<int> columns = StrongestColumns(w);
  ASSERT_GE(columns.size(), 2u);
  const int low = w.ColumnOf(kLowToneHz);
  const int high = w.ColumnOf(kHighToneHz);
  EXPECT_EQ(std::set<int>({columns[0], columns[1]}), std::set<int>({low, high}))
      << columns[0] << " " << columns[1] << " markers " << low << " " << high;

  // Close: listening ends first, the stream goes, the choices are stored.
  dlg.Command(ui::kIdCancel);
  EXPECT_FALSE(dlg.listening());
  EXPECT_EQ(dlg.result(), ui::kIdCancel);
  EXPECT_EQ(GetProfileString(kSetupSection, "InputDevice", "(missing)"), "");
  EXPECT_TRUE(messages.all.empty()) << ::testing::PrintToString(messages.Texts());
}

TEST(BenchListen, ServerThatStartsAfterTheWindowIsFound) {
  if (qztest::NullSink().empty()) GTEST_SKIP() << "run under testing/with_sound_server.sh";
  qztest::ScopedRegistryDir registry;
  RecordedMessages messages;
  CBenchDlg dlg(qztest::BinDir(), messages);
  // The window opens while no server answers...
  const std::string server = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
  setenv("PULSE_SERVER", "unix:/nonexistent", 1);
  ASSERT_TRUE(dlg.Initialise());
  EXPECT_EQ(dlg.List(kInputDeviceList)->count(), 1);  // only Default
  // ...and Listen finds the one that answers now.
  unsetenv("PULSE_SERVER");
  dlg.Command(kListenButton);
  EXPECT_TRUE(dlg.listening()) << ::testing::PrintToString(messages.Texts());
  EXPECT_GT(dlg.List(kInputDeviceList)->count(), 1);
  dlg.Command(kListenButton);
  EXPECT_FALSE(dlg.listening());
  if (!server.empty()) setenv("PULSE_SERVER", server.c_str(), 1);
}

TEST(BenchListen, SendPlaysIntoTheSinkAndCloseEndsIt) {
  if (qztest::NullSink().empty()) GTEST_SKIP() << "run under testing/with_sound_server.sh";
  qztest::ScopedRegistryDir registry;
  qzbenchtest::TempDir scratch;
  RecordedMessages messages;
  CBenchDlg dlg(qztest::BinDir(), messages);
  ASSERT_TRUE(dlg.Initialise());
  dlg.show();
  dlg.RichText(kEncodeText)->setPlainText(QString::fromStdString(qztest::kLiveText));

  // While the text plays: the bench is a client of the server, the controls
  // that would start another job are disabled; then Close.
  bool playing = false;
  bool othersDisabled = true;
  QTimer::singleShot(1000, &dlg, [&] {
    qztest::ChildProcess::Options o;
    o.outFile = scratch.File("pactl.out");
    qztest::RunChild({"pactl", "list", "short", "sink-inputs"}, o, 5s);
    playing = !qzbenchtest::ReadBytes(o.outFile).empty();
    for (int id : {kEncodeButton, kSendButton, kDecodeButton, kListenButton, kModuleList}) {
      othersDisabled = othersDisabled && !dlg.Control(id)->isEnabled();
    }
    dlg.Command(ui::kIdCancel);
  });
  const auto start = std::chrono::steady_clock::now();
  dlg.Command(kSendButton);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // the whole signal takes 17 s
  EXPECT_TRUE(playing);
  EXPECT_TRUE(othersDisabled);
  EXPECT_FALSE(dlg.jobRunning());
  EXPECT_EQ(dlg.result(), ui::kIdCancel);
  EXPECT_TRUE(messages.all.empty()) << ::testing::PrintToString(messages.Texts());
}

}  // namespace
}  // namespace qz::bench
