// How long after the end of a character's stop bit `qzbench listen` prints
// it. Run beside a sound server whose default sink is a null sink, e.g.
//
//   testing/with_sound_server.sh build/bin/live_latency
//
// It plays a short signal of the built module (half a second of idle, the
// text, half a second of idle) into the sink with paplay while qzbench
// listens to the sink's monitor and parec records the same monitor with
// 20 ms latency. parec's first samples of the signal mark when it is on the
// air; each character's stop bit ends a known number of samples later.
// Prints each character's latency and the largest.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/core/bound_module.h"
#include "host/core/wav/wav_file.h"
#include "platform/files/files.h"

namespace {

using Clock = std::chrono::steady_clock;
using qz::bench::BoundModule;
using qz::bench::kEncodeBlockSamples;

const char kText[] = "CQ CQ DE TEST 599";
constexpr int kIdleSamples = 4000;

struct Child {
  pid_t pid = -1;
  int out = -1;  // the child's stdout, when piped
};

// Starts `argv` (no shell) with its stdout piped to us when `pipeOut`.
Child Start(const std::vector<std::string>& argv, bool pipeOut) {
  int fds[2] = {-1, -1};
  if (pipeOut && pipe(fds) != 0) std::exit(1);
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    if (pipeOut) dup2(fds[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pipeOut) {
    close(fds[1]);
    c.out = fds[0];
  }
  return c;
}

// The signal into `path`; returns where each character's stop bit ends, in
// samples from the start.
std::vector<size_t> WriteSignal(const std::string& moduleDir, const std::string& path) {
  BoundModule module;
  if (!module.Bind(moduleDir + "/QZ_RTTY.so")) std::exit(1);
  std::string error;
  qz::files::File file = qz::files::CreateForWriting(path, &error);
  qz::wav::Writer writer(file.get());
  writer.Start();
  std::vector<int16_t> block(kEncodeBlockSamples);
  std::vector<size_t> ends;
  size_t at = 0;
  auto append = [&](int n) {
    writer.Append(block.data(), static_cast<size_t>(n));
    at += static_cast<size_t>(n);
  };
  append(module.Twiddle(block.data(), kIdleSamples));
  for (const char* c = kText; *c; ++c) {
    append(module.EncodeCharacter(block.data(), kEncodeBlockSamples, static_cast<char16_t>(*c)));
    ends.push_back(at);
  }
  append(module.Twiddle(block.data(), kIdleSamples));
  writer.Finish();
  qz::files::Close(std::move(file), path, &error);
  return ends;
}

bool HasRecorders(int count) {
  FILE* p = popen("pactl list short source-outputs", "r");
  int lines = 0;
  char line[512];
  while (p && std::fgets(line, sizeof line, p)) ++lines;
  if (p) pclose(p);
  return lines >= count;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binDir = argc > 1 ? argv[1] : std::string(".");
  const std::string signal = "/tmp/qz-live-latency.wav";
  const std::vector<size_t> ends = WriteSignal(binDir, signal);

  Child listen =
      Start({binDir + "/qzbench", "listen", "--module-dir", binDir, "--seconds", "8"}, true);
  Child parec = Start(
      {"parec", "--latency-msec=20", "--format=s16le", "--rate=8000", "--channels=1", "--raw"},
      true);
  for (int i = 0; i < 200 && !HasRecorders(2); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Child paplay = Start({"paplay", "--latency-msec=20", signal}, false);

  std::optional<Clock::time_point> onAir;  // when the signal's first sample reached parec
  std::vector<std::pair<char, Clock::time_point>> printed;
  const Clock::time_point until = Clock::now() + std::chrono::seconds(9);
  pollfd fds[2] = {{listen.out, POLLIN, 0}, {parec.out, POLLIN, 0}};
  while (Clock::now() < until && fds[0].fd >= 0) {
    if (poll(fds, 2, 100) <= 0) continue;
    const Clock::time_point now = Clock::now();
    char buffer[8192];
    if (fds[0].revents) {
      const ssize_t n = read(listen.out, buffer, sizeof buffer);
      if (n <= 0) fds[0].fd = -1;
      for (ssize_t i = 0; i < n; ++i) printed.emplace_back(buffer[i], now);
    }
    if (fds[1].revents) {
      const ssize_t n = read(parec.out, buffer, sizeof buffer);
      const auto* samples = reinterpret_cast<const int16_t*>(buffer);
      for (ssize_t i = 0; !onAir && i < n / 2; ++i) {
        if (std::abs(samples[i]) > 1000) {
          onAir = now - std::chrono::microseconds((n / 2 - i) * 125);
        }
      }
    }
  }
  kill(parec.pid, SIGTERM);
  for (pid_t pid : {listen.pid, parec.pid, paplay.pid}) waitpid(pid, nullptr, 0);

  std::string text;
  for (const auto& [c, t] : printed) text += c;
  const size_t start = text.find(kText);
  if (!onAir || start == std::string::npos) {
    std::fprintf(stderr, "live_latency: decoded '%s'%s\n", text.c_str(),
                 onAir ? "" : ", signal not seen by parec");
    return 1;
  }
  double worst = 0;
  std::printf("character  latency after its stop bit (s)\n");
  for (size_t i = 0; i < ends.size(); ++i) {
    const auto stopEnd = *onAir + std::chrono::microseconds(static_cast<int64_t>(ends[i]) * 125);
    const double latency =
        std::chrono::duration<double>(printed[start + i].second - stopEnd).count();
    worst = std::max(worst, latency);
    std::printf("  '%c'      %6.3f\n", kText[i], latency);
  }
  std::printf("largest    %6.3f\n", worst);
  return 0;
}
