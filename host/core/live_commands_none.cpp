// devices, listen and send in a build without live audio (Windows for now):
// each says so and fails.
#include "host/core/command_line.h"
#include "host/core/live_commands.h"

namespace qz::bench {
namespace {

int NotInThisBuild(MessageSink& messages) {
  messages.Show("live audio is not available in this build", MessageIcon::Warning);
  return kExitFailed;
}

}  // namespace

int ListDevices(const LiveOptions&, std::FILE*, MessageSink& messages) {
  return NotInThisBuild(messages);
}

int Listen(BoundModule&, const std::string&, const LiveOptions&, std::FILE*, std::FILE*,
           MessageSink& messages) {
  return NotInThisBuild(messages);
}

int Send(BoundModule&, const LiveOptions&, const std::u16string&, std::FILE*,
         MessageSink& messages) {
  return NotInThisBuild(messages);
}

}  // namespace qz::bench
