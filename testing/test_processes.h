// Test helpers: checks that run in a child process, among them checks that
// must run without the rights to write the registry directory.
#ifndef QZ_PLATFORM_REGISTRY_TEST_PROCESSES_H
#define QZ_PLATFORM_REGISTRY_TEST_PROCESSES_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qztest {

// The exit status a child gives when permissions do not bind it.
inline constexpr int kPermissionsDoNotBind = 77;

// Runs `body` in a child process and returns its exit status (0: passed).
inline int InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `checks` in a child for which every path in `readOnly` is not writable.
// Permissions do not stop root, so a root child first becomes the unprivileged
// user 65534; the caller makes the paths readable for it. Returns
// kPermissionsDoNotBind when a path is still writable in the child.
inline int WithoutWriteRights(const std::vector<std::string>& readOnly,
                              const std::function<int()>& checks) {
  return InChild([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      return kPermissionsDoNotBind;
    }
    for (const std::string& path : readOnly) {
      if (access(path.c_str(), W_OK) == 0) return kPermissionsDoNotBind;
    }
    return checks();
  });
}

// Collects failed checks in a child process; the count is its exit status.
class ChildChecks {
 public:
  void Expect(bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "check failed: %s\n", what);
      ++failures_;
    }
  }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
};

}  // namespace qztest

#endif
