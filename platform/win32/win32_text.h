// Text at the edge of the Win32 API: the platform layer speaks UTF-8, the W
// functions UTF-16 wchar_t, and error codes become the system's own texts.
#ifndef QZ_PLATFORM_WIN32_WIN32_TEXT_H
#define QZ_PLATFORM_WIN32_WIN32_TEXT_H

#include <string>
#include <string_view>

namespace qz::win32 {

// UTF-8 to UTF-16, as the W functions take it (ill-formed input becomes U+FFFD).
std::wstring Wide(std::string_view utf8);

// UTF-16 from the W functions to UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string Narrow(std::wstring_view wide);

// The system's text for a Win32 error code (FormatMessageW), on one line
// without the trailing full stop; "error N" when the system has none.
std::string ErrorText(unsigned long code);

}  // namespace qz::win32

#endif
