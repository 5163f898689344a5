// ReplacingFile on Windows: the new file is created beside the destination
// with CreateFileW and moved over it with MoveFileExW once it is complete.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/files/replacing_file.h"
#include "platform/win32/win32_text.h"

namespace qz::files {
namespace {

std::wstring Native(const std::string& path) {
  std::wstring wide = win32::Wide(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash + 1);
}

std::string SystemError(const std::string& path, DWORD code) {
  return path + " : " + win32::ErrorText(code);
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path, std::string* error)
    : path_(path), target_(path) {
  // A destination that is no plain file (a device such as NUL) is written in place.
  const DWORD attributes = GetFileAttributesW(Native(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = SystemError(path, ERROR_ACCESS_DENIED);
    return;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    *error = SystemError(path, ERROR_ACCESS_DENIED);
    return;
  }
  if (OpenBeside(target_, error)) replacing_ = attributes != INVALID_FILE_ATTRIBUTES;
}

bool ReplacingFile::OpenBeside(const std::string& target, std::string* error) {
  static std::atomic<unsigned> counter{0};
  const std::string directory = DirectoryOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = directory + (directory.back() == '.' ? "\\" : "") + ".qz-" +
            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + ".tmp";
    HANDLE handle = CreateFileW(Native(temp_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_EXISTS) continue;
      temp_.clear();
      *error = SystemError(path_, code);
      return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd == -1) {
      CloseHandle(handle);
    } else if (std::FILE* f = _fdopen(fd, "w+b")) {
      file_.reset(f);
      return true;
    } else {
      _close(fd);
    }
    DeleteFileW(Native(temp_).c_str());
    temp_.clear();
    *error = ErrorText(path_, errno ? errno : EIO);
    return false;
  }
  temp_.clear();
  *error = SystemError(path_, ERROR_FILE_EXISTS);
  return false;
}

ReplacingFile::~ReplacingFile() {
  if (file_) std::fclose(file_.release());
  if (!temp_.empty()) DeleteFileW(Native(temp_).c_str());
}

bool ReplacingFile::Commit(std::string* error) {
  if (!file_) return false;
  std::FILE* f = file_.get();
  errno = 0;
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  const int writeError = errno;
  // Before an old file is replaced, the new one has to be on the disk: a
  // crash after the move must not leave the destination empty or cut short.
  if (ok && replacing_) FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))));
  const bool closed = std::fclose(file_.release()) == 0;
  if (!ok || !closed) {
    *error = ErrorText(path_, writeError ? writeError : (errno ? errno : EIO));
    return false;
  }
  const std::wstring temp = Native(temp_);
  const std::wstring target = Native(target_);
  if (!replacing_) {
    // Nothing stood at the destination, so nothing old is at risk: the file
    // takes its place without waiting for the disk. The move refuses to
    // replace a file that has appeared there since; that one is protected as
    // any other old file.
    if (MoveFileExW(temp.c_str(), target.c_str(), 0)) {
      temp_.clear();
      return true;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) {
      *error = SystemError(path_, code);
      return false;
    }
    HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
      const DWORD failure = GetLastError();
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
      *error = SystemError(path_, failure);
      return false;
    }
    CloseHandle(handle);
  }
  if (!MoveFileExW(temp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *error = SystemError(path_, GetLastError());
    return false;
  }
  temp_.clear();
  return true;
}

}  // namespace qz::files
