// The bench's fixed texts: its name (also the title of every message box and
// the last part of its settings key) and its string table.
#ifndef QZ_HOST_BENCH_STRINGS_H
#define QZ_HOST_BENCH_STRINGS_H

namespace qz::bench {

inline constexpr const char* kProgramName = "QZBENCH";

inline constexpr const char* kAboutMenuText = "&About QZBENCH...";
inline constexpr const char* kNoModulesText = "No Snap-In Modules Found";
inline constexpr const char* kNoAudioText = "No Audio Interface defined in module.";
// Pairs of a description and a pattern, separated by bars, ended by two bars.
inline constexpr const char* kWaveFilter = "Wave Files (*.wav)|*.wav|All Files (*.*)|*.*||";

}  // namespace qz::bench

#endif
