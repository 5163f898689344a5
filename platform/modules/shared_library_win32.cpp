// Module files on Windows: FindFirstFileW to list them, LoadLibraryW,
// GetProcAddress and FreeLibrary to load, bind and unload. Paths cross as
// UTF-8 with either slash; the loader always gets a full path, so that it
// never searches its own directories for a module.
#include "platform/modules/shared_library.h"

#include <windows.h>
// clang-format off: tlhelp32.h needs windows.h first.
#include <tlhelp32.h>
// clang-format on

#include "platform/text/text.h"
#include "platform/win32/win32_text.h"

namespace qz::modules {
namespace {

std::wstring WithBackslashes(const std::string& path) {
  std::wstring wide = win32::Wide(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

// The absolute form of `path`, as the loader is to take it; empty on failure.
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = WithBackslashes(path);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return {};
  full.resize(length);
  return full;
}

bool EndsWithSuffix(const std::wstring& name) {
  const std::u16string suffix = text::Utf8ToUtf16(kModuleSuffix);
  if (name.size() <= suffix.size()) return false;
  const std::u16string tail(name.end() - static_cast<std::ptrdiff_t>(suffix.size()), name.end());
  return text::CompareIgnoringCase(tail, suffix) == 0;
}

}  // namespace

std::vector<std::string> ListModuleFiles(const std::string& dir, std::string* error) {
  std::vector<std::string> names;
  const std::string where = dir.empty() ? "." : dir;
  // The pattern also matches longer extensions through short names
  // ("x.dllx" as "X~1.DLL"); the suffix check below drops those.
  const std::wstring pattern = WithBackslashes(where) + L"\\*" + win32::Wide(kModuleSuffix);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // An empty match is no error; a missing or unreadable directory is.
    if (code != ERROR_FILE_NOT_FOUND && error) *error = where + " : " + win32::ErrorText(code);
    return names;
  }
  do {
    const std::wstring name = found.cFileName;
    if (EndsWithSuffix(name)) names.push_back(win32::Narrow(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::string LibraryPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return "./" + name;
  if (dir.back() == '/' || dir.back() == '\\') return dir + name;
  return dir + "/" + name;
}

// The loaded module at `path` (a bare name: by its file name), not counted.
HMODULE LoadedModule(const std::string& path) {
  const bool bare = path.find_first_of("/\\") == std::string::npos;
  const std::wstring name = bare ? win32::Wide(path) : FullPath(path);
  return name.empty() ? nullptr : GetModuleHandleW(name.c_str());
}

std::string ModuleFile(HMODULE module) {
  std::wstring file(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, file.data(), static_cast<DWORD>(file.size()));
    if (n == 0) return {};
    if (n < file.size()) {
      file.resize(n);
      return win32::Narrow(file);
    }
    file.resize(file.size() * 2);
  }
}

bool IsLoaded(const std::string& path) {
  return LoadedModule(path) != nullptr;
}

std::vector<std::string> LoadedLibraries() {
  std::vector<std::string> paths;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  if (snapshot == INVALID_HANDLE_VALUE) return paths;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  HMODULE program = GetModuleHandleW(nullptr);
  for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
    if (entry.hModule != program) paths.push_back(win32::Narrow(entry.szExePath));
  }
  CloseHandle(snapshot);
  return paths;
}

bool KeepResident(const std::string& path) {
  HMODULE module = LoadedModule(path);
  HMODULE pinned = nullptr;
  return module &&
         GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(module), &pinned);
}

std::string FileHolding(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    return {};
  }
  return ModuleFile(module);
}

std::unique_ptr<SharedLibrary> SharedLibrary::OpenLoaded(const std::string& path) {
  HMODULE module = LoadedModule(path);
  HMODULE counted = nullptr;
  // A reference of its own, which the destructor gives back.
  if (!module || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                     reinterpret_cast<LPCWSTR>(module), &counted)) {
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(counted, path));
}

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& path, std::string* error) {
  const std::wstring full = FullPath(path);
  if (full.empty()) {
    if (error) *error = path + " : " + win32::ErrorText(GetLastError());
    return nullptr;
  }
  // A file that is no library fails here, without a message box of the system's.
  DWORD oldMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
  HMODULE handle = LoadLibraryW(full.c_str());
  const DWORD code = GetLastError();
  SetThreadErrorMode(oldMode, nullptr);
  if (!handle) {
    if (error) *error = path + " : " + win32::ErrorText(code);
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, path));
}

SharedLibrary::~SharedLibrary() {
  FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace qz::modules
