/*
 * Runs one qzbench command from its argument list to an exit status. Parse turns the arguments
 * into Options, and RunCommandLine then finds the modules, selects and binds one, and hands it to
 * the encode, decode, listen or send code; listing devices or modules returns before a module is
 * selected. Results go to the output stream, while messages and the progress bar go to the error
 * stream through the MessageSink and JobUi interfaces that the jobs call back.
 */
#include "host/core/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/core/bench_strings.h"
#include "host/core/bound_module.h"
#include "host/core/decode_job.h"
#include "host/core/encode_job.h"
#include "host/core/live_commands.h"
#include "host/core/module_list.h"
#include "host/core/profile.h"
#include "platform/console/console.h"
#include "platform/modules/shared_library.h"
#include "platform/text/text.h"

namespace qz::bench {
namespace {

using text::Utf16ToUtf8;
using text::Utf8ToUtf16;

// Messages as "qzbench: text" lines.
class StderrMessages : public MessageSink {
 public:
  explicit StderrMessages(std::FILE* err) : err_(err) {}
  // The icon is dropped, since a line of text has no place for it.
  void Show(const std::string& text, MessageIcon) override {
    std::fprintf(err_, "qzbench: %s\n", text.c_str());
  }

 private:
  std::FILE* err_;
};

// A one-line progress bar on a terminal, drawn only when it changes; decoded
// text straight to `out`.
class ConsoleUi : public JobUi {
 public:
  // Whether a bar is drawn at all is settled once, here, from the error stream; without it Draw
  // returns at once and EndBar has nothing to erase.
  ConsoleUi(std::FILE* out, std::FILE* err, const char* label)
      : out_(out), err_(err), label_(label), bar_(console::DrawsInPlace(err)) {}
  ~ConsoleUi() override { EndBar(); }

  void SetRange(int64_t low, int64_t high) override {
    low_ = low;
    high_ = high;
    // Counts the ranges announced. Decode reads the count afterwards to tell a file that held
    // audio data from one that held none.
    chunks_++;
    Draw(low);
  }
  void SetPosition(int64_t position) override { Draw(position); }
  void AppendText(const std::u16string& text) override {
    const std::string utf8 = Utf16ToUtf8(text);
    // The bar and the text may share one terminal, so the bar is erased before the text is
    // written; the next Draw puts it back.
    EndBar();
    std::fwrite(utf8.data(), 1, utf8.size(), out_);
    std::fflush(out_);
    // Empty text leaves the last character as it was, so lastChar keeps describing what was really
    // written.
    lastChar_ = utf8.empty() ? lastChar_ : utf8.back();
  }

  int chunks() const { return chunks_; }
  char lastChar() const { return lastChar_; }

  void EndBar() {
    if (drawn_) std::fputs("\r\033[K", err_);
    drawn_ = false;
    // No percentage equals -1, so the next Draw paints the bar even if the percentage has not
    // moved since it was erased.
    shown_ = -1;
  }

 private:
  void Draw(int64_t position) {
    // An empty or reversed range stops here; it would otherwise divide by zero below, and
    // std::clamp requires its low bound not to exceed its high one.
    if (!bar_ || high_ <= low_) return;
    const int64_t p = std::clamp(position, low_, high_);
    // With a range of 0 to 8000, position 2000 gives 25 percent, and 25 * 30 / 100 fills 7 of the
    // 30 cells. The product is taken in 64 bits before the division.
    const int percent = static_cast<int>((p - low_) * 100 / (high_ - low_));
    if (percent == shown_) return;
    shown_ = percent;
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    // The precision cuts the string of hashes to `filled` characters and the field width pads the
    // rest with blanks, so the literal must hold at least kWidth hashes if kWidth is ever raised.
    std::fprintf(err_, "\r%s [%.*s%*s] %3d%%", label_, filled, "##############################",
                 kWidth - filled, "", percent);
    std::fflush(err_);
    drawn_ = true;
  }

  std::FILE* out_;
  std::FILE* err_;
  const char* label_;
  bool bar_;
  bool drawn_ = false;
  int shown_ = -1;
  int64_t low_ = 0;
  int64_t high_ = 0;
  int chunks_ = 0;
  // Starts as a newline, so that a decode that wrote nothing does not get a line break added.
  char lastChar_ = '\n';
};

struct Options {
  std::string command;
  // Unset when --module was not given, which sends SelectModule on to the stored choice.
  std::optional<std::string> module;
  std::string moduleDir = ".";
  std::string output;
  std::vector<std::string> operands;
  LiveOptions live;
  bool help = false;
};

// Parse uses this both to accept the command and to decide whether --verbose is allowed.
bool IsLiveCommand(const std::string& command) {
  return command == "devices" || command == "listen" || command == "send";
}

// A whole number or decimal fraction in (0, limit]; nothing else.
std::optional<double> PositiveNumber(const std::string& text, double limit) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  size_t used = 0;
  double value = 0;
  try {
    // std::stod throws both on text that is no number and on one out of range; either is reported
    // to the caller as no value.
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Comparing `used` refuses trailing characters, as in "5s". The test is written !(value > 0)
  // rather than value <= 0 so that a NaN is refused as well.
  if (used != text.size() || !(value > 0) || value > limit) return std::nullopt;
  return value;
}

// Parses the options after the command; false with *error set on a mistake.
bool Parse(const std::vector<std::string>& args, Options* o, std::string* error) {
  size_t i = 0;
  // Help in the command's place is taken before the command is checked, since it would otherwise
  // be reported as an unknown command.
  if (i < args.size() && (args[i] == "--help" || args[i] == "-h")) {
    o->help = true;
    return true;
  }
  // With no arguments the command stays empty and is refused by the check that follows.
  if (i < args.size()) o->command = args[i++];
  if (o->command != "modules" && o->command != "encode" && o->command != "decode" &&
      !IsLiveCommand(o->command)) {
    *error = "unknown command '" + o->command + "'";
    return false;
  }
  bool operandsOnly = false;
  for (; i < args.size(); ++i) {
    // The reference stays on the option itself while value() moves i on, so the error messages
    // still name the option after its value has been taken.
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, even one that begins with '-', and advances
    // i so that the loop does not see it again.
    auto value = [&](std::string* into) {
      if (i + 1 >= args.size()) {
        *error = "option " + a + " needs a value";
        return false;
      }
      *into = args[++i];
      return true;
    };
    // A positive number up to `limit` (whole when asked) as the option's value.
    auto number = [&](double limit, bool whole, double* into) {
      std::string text;
      if (!value(&text)) return false;
      const std::optional<double> n = PositiveNumber(text, limit);
      // The cast to int happens only for whole numbers, whose limit must therefore fit an int; 2.5
      // becomes 2, differs and is refused.
      if (!n || (whole && *n != static_cast<int>(*n))) {
        *error = "option " + a + " needs a positive " + (whole ? "whole number" : "number") +
                 ", not '" + text + "'";
        return false;
      }
      *into = *n;
      return true;
    };
    // A lone '-' and an empty argument count as operands, so TextToSend can read '-' as standard
    // input and Decode can report an empty file name.
    if (operandsOnly || a == "-" || a.empty() || a[0] != '-') {
      o->operands.push_back(a);
    } else if (a == "--") {
      operandsOnly = true;
    } else if (a == "--help" || a == "-h") {
      o->help = true;
    } else if (a == "--module") {
      std::string name;
      if (!value(&name)) return false;
      o->module = name;
    } else if (a == "--module-dir") {
      if (!value(&o->moduleDir)) return false;
    } else if (a == "-o" && o->command == "encode") {
      // The command is part of the condition, so -o after any other command falls through to the
      // unknown option error. The live options below work the same way.
      if (!value(&o->output)) return false;
    } else if (a == "--verbose" && IsLiveCommand(o->command)) {
      o->live.verbose = true;
    } else if (a == "--device" && (o->command == "listen" || o->command == "send")) {
      if (!value(&o->live.device)) return false;
    } else if (a == "--seconds" && o->command == "listen") {
      if (!number(1e7, false, &o->live.seconds)) return false;
    } else if (a == "--channel" && o->command == "listen") {
      double channel = 0;
      if (!number(64, true, &channel)) return false;
      // Users count channels from 1 and the live code gets them from 0: --channel 1 is stored as
      // 0, --channel 64 as 63.
      o->live.channel = static_cast<int>(channel) - 1;
    } else {
      *error = "unknown option '" + a + "' for " + o->command;
      return false;
    }
  }
  // Help skips the checks for missing pieces, so "encode --help" works without -o. A mistake in
  // the options has already returned false by now.
  if (o->help) return true;
  if (o->command == "encode" && o->output.empty()) {
    *error = "encode needs -o FILE.wav";
    return false;
  }
  // Decode reads operands[0] without a check of its own and relies on this one.
  if (o->command == "decode" && o->operands.size() != 1) {
    *error = "decode needs exactly one FILE.wav";
    return false;
  }
  if ((o->command == "modules" || o->command == "devices" || o->command == "listen") &&
      !o->operands.empty()) {
    *error = o->command + " takes no operands";
    return false;
  }
  return true;
}

// Reads until fread returns nothing. The bytes are appended by count, so zero bytes in the input
// are kept.
std::string ReadAll(std::FILE* in) {
  std::string data;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) data.append(buffer, n);
  return data;
}

// The module a command works with: --module when given, else the stored
// choice when it still matches, else the first in display order.
std::optional<size_t> SelectModule(const std::vector<ModuleEntry>& entries, const Options& o,
                                   MessageSink& messages) {
  if (entries.empty()) {
    messages.Show(kNoModulesText, MessageIcon::Warning);
    return std::nullopt;
  }
  // A name given on the command line is binding: when it matches nothing the command fails, with
  // no fallback to another module.
  if (o.module) {
    auto chosen = ChooseModule(entries, Utf8ToUtf16(*o.module));
    if (!chosen) messages.Show("no module matches '" + *o.module + "'", MessageIcon::Warning);
    return chosen;
  }
  const std::string stored = LoadChoices().module;
  // A stored name that no longer matches is passed over without a message, because the user did
  // not ask for it in this run.
  if (!stored.empty()) {
    if (auto chosen = ChooseModule(entries, Utf8ToUtf16(stored))) return chosen;
  }
  return ChooseModule(entries, {});
}

int ListModules(const std::vector<ModuleEntry>& entries, std::FILE* out, MessageSink& messages) {
  if (entries.empty()) {
    messages.Show(kNoModulesText, MessageIcon::Warning);
    return kExitFailed;
  }
  // DisplayOrder yields indices into `entries`, which itself stays in the order it was discovered.
  // Each line holds the name and the file separated by a tab, with a third field only when the
  // audio interface is absent.
  for (size_t i : DisplayOrder(entries)) {
    const ModuleEntry& e = entries[i];
    std::fprintf(out, "%s\t%s%s\n", Utf16ToUtf8(e.DisplayName()).c_str(), e.fileName.c_str(),
                 e.HasAudioInterface() ? "" : "\t(no audio interface)");
  }
  return kExitOk;
}

// The operands joined by blanks, or standard input without any or for '-'.
std::u16string TextToSend(const Options& o, std::FILE* in) {
  std::string utf8;
  // Only a sole '-' means standard input; among several operands it is sent as text. A single
  // empty operand does not read standard input either, and yields empty text.
  if (o.operands.empty() || (o.operands.size() == 1 && o.operands[0] == "-")) {
    utf8 = ReadAll(in);
  } else {
    // The blank goes before every operand but the first, so "CQ" and "DE" become "CQ DE" with
    // nothing at either end.
    for (size_t i = 0; i < o.operands.size(); ++i) utf8 += (i ? " " : "") + o.operands[i];
  }
  return Utf8ToUtf16(utf8);
}

int Encode(BoundModule& module, const Options& o, std::FILE* in, std::FILE* out, std::FILE* err,
           MessageSink& messages) {
  // Checked before the text is gathered, so that nobody has to type standard input for a module
  // that cannot encode it.
  if (!module.HasEncoder()) {
    messages.Show("the module has no encoder", MessageIcon::Warning);
    return kExitFailed;
  }
  const std::u16string text = TextToSend(o, in);
  if (text.empty()) {
    messages.Show("no text to encode", MessageIcon::Warning);
    return kExitFailed;
  }
  ConsoleUi ui(out, err, "encoding");
  const JobResult result = RunEncodeJob(module, o.output, text, ui, messages);
  // Any result but Done counts as a failure, a stopped job included.
  return result == JobResult::Done ? kExitOk : kExitFailed;
}

int Decode(BoundModule& module, const Options& o, std::FILE* out, std::FILE* err,
           MessageSink& messages) {
  if (!module.HasDecoder()) {
    messages.Show("the module has no decoder", MessageIcon::Warning);
    return kExitFailed;
  }
  const std::string& path = o.operands[0];
  if (path.empty()) {
    messages.Show("the file name is empty", MessageIcon::Warning);
    return kExitFailed;
  }
  ConsoleUi ui(out, err, "decoding");
  std::string stopReason;
  const JobResult result =
      RunDecodeJob(module, path, ui, messages, &stopReason, kLongDecodeBlockBytes);
  // The bar has to be gone before the line break below, which may go to the same terminal.
  ui.EndBar();
  // The line break only keeps a terminal's prompt off the decoded text. A pipe or a file receives
  // exactly what was decoded.
  if (ui.lastChar() != '\n' && isatty(fileno(out))) std::fputc('\n', out);
  switch (result) {
    case JobResult::Done:
      // The job can finish normally without ever having set a range; that is a file without audio
      // data and counts as a failure.
      if (ui.chunks() > 0) return kExitOk;
      messages.Show("No audio data in " + path, MessageIcon::Warning);
      return kExitFailed;
    case JobResult::Stopped:
      // The window leaves such a file silently; here the user hears what was
      // found, and the exit status says the file was not read to its end.
      messages.Show(stopReason, MessageIcon::Warning);
      return kExitFailed;
    default:
      return kExitFailed;  // the job has told why
  }
}

}  // namespace

std::string UsageText() {
  // The text is two raw strings joined around kModuleSuffix, so the help shows the suffix in use.
  // The options, defaults and limits it names are written out by hand and must be changed together
  // with Parse.
  return std::string(R"(Usage:
  qzbench                     open the test bench window
  qzbench modules [--module-dir DIR]
                              list the mode modules: display name and file
  qzbench encode [--module NAME] [--module-dir DIR] -o FILE.wav [TEXT ...]
                              encode TEXT (the arguments joined by blanks), or
                              standard input when no TEXT or '-' is given, into
                              an 8000 Hz 16-bit mono WAV file
  qzbench decode [--module NAME] [--module-dir DIR] FILE.wav
                              decode a WAV file and write the text to standard
                              output as UTF-8
  qzbench devices [--verbose]
                              list the sound devices: index, name, host API,
                              default rate, channels; '*' marks the defaults
  qzbench listen [--module NAME] [--module-dir DIR] [--device NAME|INDEX]
                 [--channel N] [--seconds N] [--verbose]
                              decode the input device's audio live and write
                              the text to standard output as it comes, until
                              Ctrl-C or the end of --seconds
  qzbench send [--module NAME] [--module-dir DIR] [--device NAME|INDEX]
               [--verbose] [TEXT ...]
                              play what encode would write (TEXT, or standard
                              input) on the output device; returns when the
                              last sample has been played
  qzbench --help              show this text

Options:
  --module NAME      the module whose display name begins with NAME (case is
                     ignored); without it the module chosen last in the window,
                     else the first module in alphabetical order
  --module-dir DIR   where to look for mode modules (*)") +
         modules::kModuleSuffix + R"(); default: the
                     current directory
  -o FILE.wav        the WAV file to write; an existing file is replaced
  --device NAME|INDEX
                     the sound device: its index from 'qzbench devices', or
                     its name (whole, else its beginning; case is ignored);
                     without it the device chosen last in the window, else
                     the default device
  --channel N        the input channel to decode (1 is the first, the default)
  --seconds N        stop listening after N seconds
  --verbose          let the sound drivers' own messages through to standard
                     error, and say which device and rate are used

The encoder sends an idle lead-in, the text one character at a time and an
idle tail. An existing FILE.wav is replaced only once the new one is
complete; a link there stays and the file it points to is replaced.

Progress is shown on standard error when it is a terminal; file and format
errors ("Not a WAVE file!", a chunk that runs past the end of the file, a read
error, a file without audio data, ...) go to standard error, and the exit
status is then 1 (2 for a wrong command line). Text that the decoder has
given before such an error is still written out. While listening on a
terminal, standard error shows the signal level and the strongest tone's
offset from the nearer of 2125 and 2295 Hz, and whether the squelch is open
when the RTTY module's weak-signal decoder listens with its squelch (as
estimated from the same audio). A missing device or sound server,
or a device that goes away, is reported with exit status 1; audio lost to
overruns or underruns is reported at the end.

A module's own settings are no options here: the module reads them from the
settings store when it starts, for the command line and the window alike.
The RTTY module's (speed, polarity, framing, Decoder for the weak-signal
decoder, UnshiftOnSpace, Squelch, ...) are set in its setup dialog (the
window's Setup button) or with qzreg, for example
  qzreg add 'HKLM\Software\Korvalin\QZMode\RTTY' /v Decoder /t REG_DWORD /d 1 /f
The store lies in $QZ_REGISTRY_DIR, else ${XDG_CONFIG_HOME:-~/.config}/korvalin.
)";
}

int RunCommandLine(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                   std::FILE* err) {
  Options o;
  std::string error;
  if (!Parse(args, &o, &error)) {
    // The message sink does not exist yet at this point, so the prefix is written out here.
    std::fprintf(err, "qzbench: %s\n(see qzbench --help)\n", error.c_str());
    return kExitUsage;
  }
  if (o.help) {
    std::fputs(UsageText().c_str(), out);
    return kExitOk;
  }

  StderrMessages messages(err);
  // Needs no module, so it returns before the module directory is searched and works where there
  // are none.
  if (o.command == "devices") return ListDevices(o.live, out, messages);
  const std::vector<ModuleEntry> entries = DiscoverModules(o.moduleDir);
  if (o.command == "modules") return ListModules(entries, out, messages);

  const std::optional<size_t> chosen = SelectModule(entries, o, messages);
  if (!chosen) return kExitFailed;
  const ModuleEntry& entry = entries[*chosen];
  // Only a warning: the command carries on, and whether the module can do the work is decided by
  // the encoder and decoder checks later.
  if (!entry.HasAudioInterface()) messages.Show(kNoAudioText, MessageIcon::Warning);

  // Lives until this function returns, so the library stays loaded for the whole command and is
  // unloaded by the destructor on each way out.
  BoundModule module;
  if (!module.Bind(modules::LibraryPath(o.moduleDir, entry.fileName))) {
    messages.Show(entry.fileName + " : the module cannot be loaded", MessageIcon::Warning);
    return kExitFailed;
  }
  if (o.command == "encode") return Encode(module, o, in, out, err, messages);
  if (o.command == "listen") return Listen(module, entry.fileName, o.live, out, err, messages);
  // The text is an argument, so standard input is read to its end before Send begins.
  if (o.command == "send") return Send(module, o.live, TextToSend(o, in), err, messages);
  // Parse lets only known commands through and the others have returned above, so what is left is
  // decode.
  return Decode(module, o, out, err, messages);
}

}  // namespace qz::bench
