// The bench's command line: the encode and decode jobs and the module list,
// without any window (no QApplication is created).
#ifndef QZ_HOST_COMMAND_LINE_H
#define QZ_HOST_COMMAND_LINE_H

#include <cstdio>
#include <string>
#include <vector>

namespace qz::bench {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the job failed; the reason is on stderr
inline constexpr int kExitUsage = 2;   // the command line itself is wrong

// Runs `args` (without the program name). Text goes to `out`, messages and
// progress to `err`, the text to encode comes from `in` when no text is given.
int RunCommandLine(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                   std::FILE* err);

// The --help text.
std::string UsageText();

}  // namespace qz::bench

#endif
