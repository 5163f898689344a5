// Test helpers: a program run as a child process without a shell, its
// output streams in files, with a deadline on waiting for it.
#ifndef QZ_TESTING_CHILD_PROCESS_H
#define QZ_TESTING_CHILD_PROCESS_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qztest {

class ChildProcess {
 public:
  struct Options {
    std::string cwd;
    std::string outFile = "/dev/null";
    std::string errFile = "/dev/null";
    std::vector<std::pair<std::string, std::string>> env;  // set in the child
  };

  ChildProcess(const std::vector<std::string>& argv, const Options& o) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(o.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(o.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  ~ChildProcess() {
    if (running()) {
      kill(pid_, SIGKILL);
      Wait(std::chrono::seconds(5));
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return pid_ > 0 && !done_; }
  void Signal(int sig) const {
    if (running()) kill(pid_, sig);
  }

  // The exit status, -1 when the deadline passed first, 128 + the signal
  // when a signal ended it.
  int Wait(std::chrono::milliseconds most) {
    const auto until = std::chrono::steady_clock::now() + most;
    while (running()) {
      int raw = 0;
      const pid_t r = waitpid(pid_, &raw, WNOHANG);
      if (r == pid_) {
        done_ = true;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      if (std::chrono::steady_clock::now() >= until) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = -1;
};

// Runs `argv` to its end (at most `most`) and returns its exit status.
inline int RunChild(const std::vector<std::string>& argv, const ChildProcess::Options& o,
                    std::chrono::milliseconds most = std::chrono::seconds(60)) {
  ChildProcess child(argv, o);
  return child.Wait(most);
}

}  // namespace qztest

#endif
