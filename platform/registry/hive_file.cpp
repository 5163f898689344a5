/*
 * Finds a hive's path from the environment, parses its bytes into a tree and replaces the file
 * whole when the tree is edited. Load reads the file, then asks ParsedCache whether those exact
 * bytes were parsed before, so parsing is the one step it can skip. Mutate checks access, takes
 * the lock, calls Load, edits a copy and passes its text to ReplaceFile. The lock must come before
 * that Load, or another writer's change could be lost. Cached trees are shared across the process
 * as const and are not edited once stored.
 */
#include "platform/registry/hive_file.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace qz::registry::detail {

namespace {

// getenv returns null for an unset name, which a std::string must not be built from. Unset and
// empty look the same to callers.
std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeDirectory() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// Refusals for lack of rights are AccessDenied; anything else is an I/O error.
Status IoFailure(int err) {
  return err == EACCES || err == EPERM || err == EROFS ? Status::AccessDenied : Status::Error;
}

// mkdir -p; new directories are private to their owner like other config dirs.
Status MakeDirectories(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? Status::Ok : Status::Error;
  size_t slash = dir.find_last_of('/');
  // Stops the recursion at the top: for "/x" the slash is at 0 and there is no parent left to
  // make.
  if (slash != std::string::npos && slash > 0) {
    Status parent = MakeDirectories(dir.substr(0, slash));
    if (parent != Status::Ok) return parent;
  }
  // Another process may have made the directory since the stat above, so EEXIST counts as success.
  if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return Status::Ok;
  return IoFailure(errno);
}

// "/a/user.reg" gives "/a", "/user.reg" gives "/" and "user.reg" gives ".", so the result can be
// opened as it is.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReadAll(int fd, std::string* out) {
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(buf, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that accepts nothing counts as failure; going on would loop without progress.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether close succeeded (a deferred write error shows here).
  bool Close() {
    int fd = fd_;
    // Cleared before closing so that the destructor does not close the same number again, which
    // may by then belong to another file.
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// Writes `text` to a temporary file beside `path` and renames it over `path`.
Status ReplaceFile(const std::string& path, const std::string& text) {
  std::string temp = path + ".tmp";
  // Only the lock holder writes the temporary file, so whatever is there was
  // left by a writer that died mid-write.
  unlink(temp.c_str());
  mode_t mode = 0600;
  struct stat st;
  // An existing hive keeps its permission bits, so 0640 stays 0640; a new one gets 0600.
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  Fd out(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (out.get() < 0) return IoFailure(errno);
  // open reduces the mode by the umask, hence the fchmod. The fsync must precede the rename, or a
  // crash could leave the hive's name on data that never reached the disk.
  bool ok = WriteAll(out.get(), text) && fchmod(out.get(), mode) == 0 && fsync(out.get()) == 0;
  // Close stands first so that it runs even when an earlier step failed.
  ok = out.Close() && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return Status::Error;
  }
  // The rename itself reaches the disk only with the directory.
  Fd dir(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  return Status::Ok;
}

// The last parsed tree of each hive file with the bytes it was parsed from.
class ParsedCache {
 public:
  static std::shared_ptr<const HiveKey> Lookup(const std::string& path, const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex());
    auto it = entries().find(path);
    // Compares the full text, not a timestamp or size, so a hit means the tree matches the bytes
    // just read.
    if (it == entries().end() || it->second.text != text) return nullptr;
    return it->second.tree;
  }
  static void Store(const std::string& path, std::string text,
                    std::shared_ptr<const HiveKey> tree) {
    std::lock_guard<std::mutex> hold(mutex());
    entries()[path] = Entry{std::move(text), std::move(tree)};
  }

 private:
  struct Entry {
    std::string text;
    std::shared_ptr<const HiveKey> tree;
  };
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::map<std::string, Entry>& entries() {
    static std::map<std::string, Entry> e;
    return e;
  }
};

}  // namespace

std::string RegistryDirectory() {
  std::string dir = EnvOrEmpty("QZ_REGISTRY_DIR");
  if (!dir.empty()) return dir;
  std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
  // Relative values are invalid for XDG_CONFIG_HOME and are ignored.
  if (config.empty() || config.front() != '/') config = HomeDirectory() + "/.config";
  return config + "/korvalin";
}

HiveFile HiveFile::For(Root root) {
  std::string dir = RegistryDirectory();
  if (root == Root::LocalMachine) return {dir + "/system.reg", "HKEY_LOCAL_MACHINE"};
  return {dir + "/user.reg", "HKEY_CURRENT_USER"};
}

Status HiveFile::Load(std::shared_ptr<const HiveKey>* root, std::string* error) const {
  std::string text;
  Fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    // A missing file goes on with empty text, which parses as an empty hive.
    if (errno != ENOENT) return IoFailure(errno);
  } else if (!ReadAll(in.get(), &text)) {
    return Status::Error;
  }
  if (std::shared_ptr<const HiveKey> known = ParsedCache::Lookup(path, text)) {
    *root = std::move(known);
    return Status::Ok;
  }
  auto parsed = std::make_shared<HiveKey>(rootName);
  std::string reason;
  if (!ParseHive(text, parsed.get(), &reason)) {
    if (error) *error = path + ": " + reason;
    return Status::BadHive;
  }
  // Added before Store, so a cached tree has the key too.
  parsed->AddChild("Software");
  ParsedCache::Store(path, std::move(text), parsed);
  *root = std::move(parsed);
  return Status::Ok;
}

Status HiveFile::CheckWritable() const {
  std::string dir = DirectoryOf(path);
  Status made = MakeDirectories(dir);
  if (made != Status::Ok) return made;
  if (access(dir.c_str(), W_OK | X_OK) != 0) return Status::AccessDenied;
  if (access(path.c_str(), W_OK) != 0 && errno != ENOENT) return Status::AccessDenied;
  return Status::Ok;
}

Status HiveFile::Mutate(const Change& change) const {
  Status writable = CheckWritable();
  if (writable != Status::Ok) return writable;
  // The lock needs a file of its own: the rename gives the hive a new inode, and a lock on the old
  // one would not stop the next writer.
  std::string lockPath = path + ".lock";
  Fd lock(open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) return IoFailure(errno);
  while (flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return Status::Error;
  }
  // The lock is released when `lock` closes.
  std::shared_ptr<const HiveKey> current;
  Status loaded = Load(&current);
  if (loaded != Status::Ok) return loaded;
  // The loaded tree may be in use by the cache and by readers, so the change is made on a copy.
  auto edited = std::make_shared<HiveKey>(*current);
  bool changed = false;
  Status result = change(*edited, &changed);
  if (result != Status::Ok || !changed) return result;
  std::string text = SerializeHive(*edited);
  Status replaced = ReplaceFile(path, text);
  // Stored only once the file is in place. The text is what was written, so the next Load of these
  // bytes needs no parsing.
  if (replaced == Status::Ok) ParsedCache::Store(path, std::move(text), std::move(edited));
  return replaced;
}

}  // namespace qz::registry::detail
