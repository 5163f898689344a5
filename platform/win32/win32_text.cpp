/*
 * Converts between UTF-8 and UTF-16 by way of char16_t strings, and passes system error messages
 * through the same conversion.
 */
#include "platform/win32/win32_text.h"

#include <windows.h>

#include "platform/text/text.h"

namespace qz::win32 {

// Both conversions copy code units one for one between the two types.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

std::wstring Wide(std::string_view utf8) {
  const std::u16string utf16 = text::Utf8ToUtf16(utf8);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string Narrow(std::wstring_view wide) {
  return text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::string ErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // ALLOCATE_BUFFER makes the system store its allocation's address in `buffer`, hence the cast
  // and LocalFree; IGNORE_INSERTS keeps %1 literal, as no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message = length && buffer ? std::wstring(buffer, length) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  // An inner CR LF becomes two spaces; trailing ones are already gone.
  for (wchar_t& c : message) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  return message.empty() ? "error " + std::to_string(code) : Narrow(message);
}

}  // namespace qz::win32
