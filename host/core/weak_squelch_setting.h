// Whether the bound module listens through the RTTY module's weak-signal
// decoder with its squelch on, for the listen meter. The module reads its
// settings from the store when it starts (HKLM\Software\Korvalin\QZMode\RTTY,
// as the README documents them); the bench reads the same values read-only,
// by the module's rules: Decoder 1 chooses the weak-signal decoder, Squelch
// is on when it is 1 or missing, a value of another type reads as 0, and the
// squelch acts only at 80 baud and below (bits of 100 samples and more; a
// Baud the decoder refuses leaves it at 45.45 baud).
#ifndef QZ_HOST_WEAK_SQUELCH_SETTING_H
#define QZ_HOST_WEAK_SQUELCH_SETTING_H

#include <string>

namespace qz::bench {

// `moduleFile` is the bound library's file name without its directory; only
// the RTTY module's (QZ_RTTY with the platform's suffix) has these settings.
bool WeakSquelchChosen(const std::string& moduleFile);

}  // namespace qz::bench

#endif
