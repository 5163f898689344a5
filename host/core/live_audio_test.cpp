// Live audio end to end: qzbench listening to and sending into the null sink
// of a private sound server (the program runs under
// testing/with_sound_server.sh), as a user runs it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/core/bound_module.h"
#include "host/core/profile.h"
#include "testing/bench_test_support.h"
#include "testing/child_process.h"
#include "testing/live_audio_support.h"
#include "testing/loaded_module.h"

namespace qz::bench {
namespace {

using namespace std::chrono_literals;
using qzbenchtest::ReadBytes;
using qzbenchtest::SampleAt;
using qzbenchtest::TempDir;
using qztest::ChildProcess;
using qztest::RunChild;

// Runs the built qzbench as a child process and judges it by its exit status, its output files and
// the sound that passes through the server's null sink. Each child gets a name through Streams,
// and Out and Err read back what it wrote under that name. Where the order matters, a test waits
// until the server reports the recording stream before it plays or signals, since sound sent
// earlier would be lost. The last two tests kill the sound server, so nothing that needs it can
// follow them on the same server.
const std::string& kText = qztest::kLiveText;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

class LiveAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running, so the bodies may rely on the sink being
    // there.
    if (qztest::NullSink().empty()) GTEST_SKIP() << "run under testing/with_sound_server.sh";
  }

  static std::string Bench() { return qztest::BinDir() + "/qzbench"; }
  static std::string Sink() { return qztest::NullSink(); }

  // qzbench (or a sound tool) in the build's bin/, beside the RTTY module.
  ChildProcess::Options Streams(const std::string& name) const {
    ChildProcess::Options o;
    o.cwd = qztest::BinDir();
    // Children that run at the same time need different names, or they would write into the same
    // files.
    o.outFile = scratch_.File(name + ".out");
    o.errFile = scratch_.File(name + ".err");
    return o;
  }
  std::string Out(const std::string& name) const { return ReadBytes(scratch_.File(name + ".out")); }
  std::string Err(const std::string& name) const { return ReadBytes(scratch_.File(name + ".err")); }

  bool WaitForRecorder() { return qztest::WaitForRecorder(scratch_.File("pactl.out")); }

  // The text between half a second of idle signal on either side.
  std::string WriteShortSignal() {
    const std::string path = scratch_.File("signal.wav");
    qztest::WriteShortSignal(path);
    return path;
  }

  // GoogleTest builds a new fixture object for every test, so these two are constructed anew each
  // time.
  qztest::ScopedRegistryDir registry_;
  TempDir scratch_;
};

TEST_F(LiveAudioTest, ListenPrintsTheTextWhileItIsPlayed) {
  const std::string signal = WriteShortSignal();
  // Eight seconds must cover the start, the playing and the wait of up to 2 seconds below, because
  // the test then expects listen to be still running.
  ChildProcess listen({Bench(), "listen", "--seconds", "8"}, Streams("listen"));
  ASSERT_TRUE(WaitForRecorder()) << Err("listen");
  ASSERT_EQ(RunChild({"paplay", "-d", Sink(), signal}, Streams("paplay")), 0) << Err("paplay");

  // The text is out while listen still runs, not only when it ends.
  const auto until = std::chrono::steady_clock::now() + 2s;
  // Polls, since the decoded text trails the sound by an unknown moment; when the time runs out,
  // the check below reports what did arrive.
  while (!Contains(Out("listen"), kText) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(Contains(Out("listen"), kText)) << Out("listen");
  EXPECT_TRUE(listen.running());

  EXPECT_EQ(listen.Wait(10s), 0) << Err("listen");
  // Equality, not Contains: the idle signal before and after the text must not decode into stray
  // characters.
  EXPECT_EQ(Out("listen"), kText);
  EXPECT_EQ(Err("listen"), "");  // no driver chatter, nothing lost
}

TEST_F(LiveAudioTest, SendPlaysWhatEncodeWritesAndReturnsWhenItIsPlayed) {
  ASSERT_EQ(
      RunChild({Bench(), "encode", "-o", scratch_.File("encoded.wav"), kText}, Streams("encode")),
      0);
  // 46 bytes of header, then 2 bytes per sample.
  const size_t signalSamples = (ReadBytes(scratch_.File("encoded.wav")).size() - 46) / 2;

  const std::string recording = scratch_.File("recorded.wav");
  // The sink's monitor carries whatever is played into the sink. Recording at 8000 Hz in mono
  // makes the sample count comparable with the encoded file and gives decode a file it accepts.
  ChildProcess parec({"parec", "--latency-msec=20", "--format=s16le", "--rate=8000", "--channels=1",
                      "--file-format=wav", "-d", Sink() + ".monitor", recording},
                     Streams("parec"));
  ASSERT_TRUE(WaitForRecorder()) << Err("parec");
  EXPECT_EQ(RunChild({Bench(), "send", kText}, Streams("send")), 0) << Err("send");
  EXPECT_EQ(Err("send"), "");
  // Stopped at once: had send returned early, the end would be missing.
  parec.Signal(SIGINT);
  ASSERT_EQ(parec.Wait(5s), 0) << Err("parec");

  ASSERT_EQ(RunChild({Bench(), "decode", recording}, Streams("decode")), 0) << Err("decode");
  EXPECT_EQ(Out("decode"), kText);

  // The recording holds the whole signal, give or take what the server's
  // monitor misses while a new stream joins (well under a character).
  const std::string wav = ReadBytes(recording);
  const size_t recorded = (wav.size() - 46) / 2;
  // Starting values that cross: if no sample is loud enough, `first` stays at the end and `last`
  // at 0, and the assertion below fails.
  size_t first = recorded;
  size_t last = 0;
  for (size_t i = 0; i < recorded; ++i) {
    // Samples below 1000 count as silence, so the quiet before and after the signal does not
    // lengthen the span measured.
    if (std::abs(SampleAt(wav, i)) < 1000) continue;
    first = std::min(first, i);
    last = i;
  }
  ASSERT_LT(first, last);
  // 1200 samples are 0.15 seconds at 8000 Hz.
  EXPECT_GE(last - first, signalSamples - 1200) << "of " << signalSamples;
}

TEST_F(LiveAudioTest, DevicesListsTheServersDefault) {
  ASSERT_EQ(RunChild({Bench(), "devices"}, Streams("devices")), 0) << Err("devices");
  EXPECT_TRUE(Contains(Out("devices"), "default")) << Out("devices");
  EXPECT_TRUE(Contains(Out("devices"), "(default input, default output)")) << Out("devices");
  EXPECT_EQ(Err("devices"), "");
}

TEST_F(LiveAudioTest, DeviceIsTheOptionsElseTheStoredChoiceElseTheDefault) {
  // The index the device list gives the server's "default" device.
  ASSERT_EQ(RunChild({Bench(), "devices"}, Streams("devices")), 0);
  std::istringstream lines(Out("devices"));
  std::string line;
  std::string defaultIndex;
  while (std::getline(lines, line)) {
    // One character stands before the index in each line and is dropped; the index and the name
    // follow, separated by white space.
    std::istringstream fields(line.substr(1));
    std::string index, name;
    fields >> index >> name;
    if (name == "default") defaultIndex = index;
  }
  ASSERT_FALSE(defaultIndex.empty()) << Out("devices");

  struct Case {
    std::vector<std::string> option;
    std::string stored;
    std::string used;
  };
  // The option wins over the stored choice. A stored name that matches no device falls back to the
  // default instead of failing, and "PUL" finds "pulse" whatever the case.
  const Case cases[] = {{{}, "", "default"},
                        {{}, "pulse", "pulse"},
                        {{}, "a device long gone", "default"},
                        {{"--device", defaultIndex}, "pulse", "default"},
                        {{"--device", "PUL"}, "", "pulse"}};
  for (const Case& c : cases) {
    // Written for every case, the empty ones included, so that none inherits the choice of the
    // case before.
    ASSERT_TRUE(WriteProfileString(kSetupSection, "InputDevice", c.stored));
    std::vector<std::string> argv = {Bench(), "listen", "--seconds", "0.2", "--verbose"};
    argv.insert(argv.end(), c.option.begin(), c.option.end());
    EXPECT_EQ(RunChild(argv, Streams("listen")), 0) << Err("listen");
    EXPECT_TRUE(Contains(Err("listen"), "listening on '" + c.used + "'")) << Err("listen");
  }
}

TEST_F(LiveAudioTest, MissingDeviceOrServerIsAClearErrorAtOnce) {
  // PulseAudio clients take the server's address from this variable; no socket exists at that
  // path, so connecting fails.
  const std::pair<std::string, std::string> noServer = {"PULSE_SERVER", "unix:/nonexistent"};
  struct Case {
    std::vector<std::string> args;
    bool withoutServer;
    std::string message;
  };
  // A device named on the command line must exist: unlike an outdated stored choice, it has no
  // fallback.
  const Case cases[] = {
      {{"listen", "--device", "nonesuch"}, false, "no audio device matches 'nonesuch'"},
      {{"send", "--device", "nonesuch", "X"}, false, "no audio device matches 'nonesuch'"},
      {{"listen", "--seconds", "30"}, true, "no audio input device was found"},
      {{"send", "X"}, true, "no audio output device was found"},
      {{"devices"}, true, "no audio devices were found"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {Bench()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess::Options o = Streams("fault");
    if (c.withoutServer) o.env.push_back(noServer);
    const auto start = std::chrono::steady_clock::now();
    // The 30 seconds asked of listen exceed this limit, so a bench that went on without a device
    // could not pass.
    EXPECT_EQ(RunChild(argv, o, 10s), 1) << c.message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.message;
    // The one line of the bench's own, none of the drivers' probing.
    const std::string err = Err("fault");
    EXPECT_TRUE(Contains(err, c.message)) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(LiveAudioTest, CtrlCEndsItWithSuccess) {
  // Without --seconds, nothing but the signal is meant to end this run.
  ChildProcess listen({Bench(), "listen"}, Streams("listen"));
  ASSERT_TRUE(WaitForRecorder()) << Err("listen");
  listen.Signal(SIGINT);
  // An interrupt is the ordinary way to finish listening, hence status 0 and an empty error
  // stream.
  EXPECT_EQ(listen.Wait(3s), 0) << Err("listen");
  EXPECT_EQ(Err("listen"), "");
}

// Each run on its own: they stop the server.
void KillServer() {
  const char* server = std::getenv("QZ_SOUND_SERVER_PID");
  // ASSERT needs a function returning void and leaves only this one, so the calling test goes on
  // after a failure.
  ASSERT_NE(server, nullptr);
  // SIGKILL gives the server no chance to close its streams in an orderly way.
  kill(static_cast<pid_t>(std::atoi(server)), SIGKILL);
}

// The bench ends with a message and exit status 1; returns its stderr.
std::string ExpectDeviceGone(ChildProcess& bench, const std::function<std::string()>& err) {
  EXPECT_EQ(bench.Wait(12s), 1);
  // Read only after the child has ended, which is why the caller passes a function and not the
  // text itself.
  const std::string text = err();
  // The loss can show in two ways, as a stream that reports an error or as one that merely falls
  // silent, and either message will do.
  EXPECT_TRUE(Contains(text, "the audio device stopped") ||
              Contains(text, "the audio device delivered no audio"))
      << text;
  return text;
}

TEST_F(LiveAudioTest, ServerGoingAwayEndsListen) {
  ChildProcess listen({Bench(), "listen"}, Streams("listen"));
  ASSERT_TRUE(WaitForRecorder()) << Err("listen");
  KillServer();
  const std::string err = ExpectDeviceGone(listen, [this] { return Err("listen"); });
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(LiveAudioTest, ServerGoingAwayEndsSend) {
  ChildProcess send({Bench(), "send", kText}, Streams("send"));
  // Once the bench plays into the server.
  const auto until = std::chrono::steady_clock::now() + 5s;
  // The server lists a sink input only while some client has a playback stream, so a list that is
  // not empty means send has connected. Killing the server sooner would test a failed start
  // instead.
  while (std::chrono::steady_clock::now() < until) {
    RunChild({"pactl", "list", "short", "sink-inputs"}, Streams("pactl"), 5s);
    if (!Out("pactl").empty()) break;
    std::this_thread::sleep_for(50ms);
  }
  // Tells a send that never began to play apart from one that handled the loss badly.
  ASSERT_FALSE(Out("pactl").empty()) << Err("send");
  KillServer();
  ExpectDeviceGone(send, [this] { return Err("send"); });
}

}  // namespace
}  // namespace qz::bench
