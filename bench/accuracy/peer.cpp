#include "bench/accuracy/peer.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Quotes a path for /bin/sh.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// The baud rate as minimodem takes it: 455 is 45.45, the others are code / 10.
std::string Rate(int baudCode) {
  if (baudCode == 455) return "45.45";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", baudCode / 10.0);
  return buf;
}

}  // namespace

bool PeerAvailable() {
  return std::system("minimodem --version >/dev/null 2>&1") == 0;
}

std::string PeerCommand(const std::string& wavPath, int baudCode) {
  // "rtty" is 45.45 baud Baudot with 1.5 stop bits; other speeds spell the
  // same framing out.
  const std::string mode = baudCode == 455 ? "rtty" : "--baudot --stopbits 1.5 " + Rate(baudCode);
  return "minimodem --rx --quiet --mark 2125 --space 2295 --file " + Quoted(wavPath) + " " + mode;
}

std::optional<std::string> PeerDecode(const std::string& wavPath, int baudCode) {
  const std::string command = PeerCommand(wavPath, baudCode) + " 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buf[4096];
  std::size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
  const int status = ::pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}
