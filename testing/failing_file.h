// A stream whose reads fail as a damaged disk's do: it holds `bytes`, gives
// the first `good` of them, and from there every read fails with EIO. The
// C library sees a real read error (ferror), not the end of the file.
#ifndef QZ_TESTING_FAILING_FILE_H
#define QZ_TESTING_FAILING_FILE_H

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace qztest {

struct FailingFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FailingFile = std::unique_ptr<std::FILE, FailingFileCloser>;

inline FailingFile FailingAfter(const std::string& bytes, size_t good) {
  struct Source {
    std::string bytes;
    size_t good;
    size_t at = 0;
  };
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* into, size_t size) -> ssize_t {
    auto* s = static_cast<Source*>(cookie);
    if (s->at >= s->good) {
      errno = EIO;
      return -1;
    }
    const size_t n = std::min({size, s->good - s->at, s->bytes.size() - s->at});
    std::memcpy(into, s->bytes.data() + s->at, n);
    s->at += n;
    return static_cast<ssize_t>(n);
  };
  // Telling the position only (ftell).
  io.seek = [](void* cookie, off64_t* offset, int whence) -> int {
    auto* s = static_cast<Source*>(cookie);
    if (whence != SEEK_CUR || *offset != 0) {
      errno = ESPIPE;
      return -1;
    }
    *offset = static_cast<off64_t>(s->at);
    return 0;
  };
  io.close = [](void* cookie) {
    delete static_cast<Source*>(cookie);
    return 0;
  };
  return FailingFile(fopencookie(new Source{bytes, std::min(good, bytes.size())}, "rb", io));
}

}  // namespace qztest

#endif
