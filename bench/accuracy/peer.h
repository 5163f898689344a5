// minimodem as a measured peer: run as a separate program on our WAV files.
#ifndef QZ_BENCH_ACCURACY_PEER_H
#define QZ_BENCH_ACCURACY_PEER_H

#include <optional>
#include <string>

// True when a `minimodem` program can be started.
bool PeerAvailable();

// The command line that decodes `wavPath` at `baudCode` (five-bit Baudot,
// 1.5 stop bits, mark 2125 Hz, space 2295 Hz), its output to stdout.
std::string PeerCommand(const std::string& wavPath, int baudCode);

// Runs the command and returns what it printed; nullopt when it could not be
// run or failed.
std::optional<std::string> PeerDecode(const std::string& wavPath, int baudCode);

#endif
