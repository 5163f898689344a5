// The Linux qzbench's live-audio commands: each loads qzbench-live.plugin from
// the program's own directory on first use and runs the command there.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "host/core/command_line.h"
#include "host/core/live_plugin.h"
#include "platform/modules/shared_library.h"

namespace qz::bench {
namespace {

// The directory of the running program, with a slash at its end; empty when
// it cannot be found.
std::string ProgramDirectory() {
  std::string self(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
  if (n < 0 || static_cast<size_t>(n) >= self.size()) return {};
  self.resize(static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1);
}

// The library's commands, loaded once and kept until the process exits (its
// sound libraries may leave threads running); null, with the reason shown,
// when it cannot be loaded.
const LiveCommands* Commands(MessageSink& messages) {
  static const LiveCommands* commands = nullptr;
  if (commands) return commands;
  const std::string dir = ProgramDirectory();
  if (dir.empty()) {
    messages.Show(std::string("cannot find qzbench's own directory for ") + kLivePluginName + ": " +
                      std::strerror(errno),
                  MessageIcon::Warning);
    return nullptr;
  }
  std::string error;
  std::unique_ptr<modules::SharedLibrary> library =
      modules::SharedLibrary::Open(dir + kLivePluginName, &error);
  const auto entry = library ? library->Function<LiveCommandsEntry>(kLivePluginEntry) : nullptr;
  if (!entry) {
    messages.Show("live audio is not available: " +
                      (library ? dir + kLivePluginName + " has no " + kLivePluginEntry : error),
                  MessageIcon::Warning);
    return nullptr;
  }
  modules::KeepResident(library->path());  // never unloaded, though `library` lets go of it
  commands = entry();
  return commands;
}

}  // namespace

int ListDevices(const LiveOptions& options, std::FILE* out, MessageSink& messages) {
  const LiveCommands* c = Commands(messages);
  return c ? c->listDevices(options, out, messages) : kExitFailed;
}

int Listen(BoundModule& module, const std::string& moduleFile, const LiveOptions& options,
           std::FILE* out, std::FILE* err, MessageSink& messages) {
  const LiveCommands* c = Commands(messages);
  return c ? c->listen(module, moduleFile, options, out, err, messages) : kExitFailed;
}

int Send(BoundModule& module, const LiveOptions& options, const std::u16string& text,
         std::FILE* err, MessageSink& messages) {
  const LiveCommands* c = Commands(messages);
  return c ? c->send(module, options, text, err, messages) : kExitFailed;
}

}  // namespace qz::bench
