// The terminal the command line writes to: its progress bar and level meter
// rewrite the current line with cursor and erase sequences, and its text is
// UTF-8.
#ifndef QZ_PLATFORM_CONSOLE_H
#define QZ_PLATFORM_CONSOLE_H

#include <cstdio>

namespace qz::console {

// Whether `stream` is a terminal that follows the cursor and erase sequences.
// On Windows that is a console whose virtual-terminal processing is on or
// could be turned on (Windows 10 and later; until the program exits); an
// older console shows the sequences as text, so nothing may be drawn there.
bool DrawsInPlace(std::FILE* stream);

// Makes the console show the UTF-8 the program writes: on Windows its output
// code page is UTF-8 until the program exits. Nothing elsewhere, where
// terminals take the locale's encoding.
void UseUtf8Output();

}  // namespace qz::console

#endif
