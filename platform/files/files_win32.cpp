// Files on Windows: opened with CreateFileW (UTF-8 paths, the system's error
// texts), then read and written through a C stream over that handle.
#include "platform/files/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/win32/win32_text.h"

namespace qz::files {

namespace {

File Open(const std::string& path, DWORD access, DWORD disposition, int flags, const char* mode,
          std::string* error) {
  // Shared as the C library's fopen shares its files.
  HANDLE handle = CreateFileW(win32::Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (error) *error = path + " : " + win32::ErrorText(GetLastError());
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd == -1) {
    CloseHandle(handle);
    if (error) *error = ErrorText(path, errno ? errno : EIO);
    return nullptr;
  }
  File file(_fdopen(fd, mode));
  if (!file) {
    _close(fd);
    if (error) *error = ErrorText(path, errno ? errno : EIO);
  }
  return file;
}

}  // namespace

File CreateForWriting(const std::string& path, std::string* error) {
  return Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, _O_RDWR, "w+b", error);
}

File OpenForReading(const std::string& path, std::string* error) {
  return Open(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY, "rb", error);
}

}  // namespace qz::files
