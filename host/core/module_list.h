// Discovery of mode modules: every library in a directory that exports
// GetQZSetup is listed with the setup record it fills. No library stays
// loaded after discovery.
#ifndef QZ_HOST_MODULE_LIST_H
#define QZ_HOST_MODULE_LIST_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "module/interface/qzmode.h"

namespace qz::bench {

// The most of a setup record's display name the bench uses.
inline constexpr size_t kMaxDisplayName = 256;

struct ModuleEntry {
  std::string fileName;  // as the directory listing gives it, no directory part
  QZSetupInfo setup{};   // as the module's GetQZSetup left it

  // The display name up to its terminator, and never more than
  // kMaxDisplayName units even when the module left it unterminated.
  std::u16string DisplayName() const;
  bool HasAudioInterface() const { return setup.noAudioInterface == 0; }
};

// Loads each library of `dir` ending in the module suffix, asks every one that
// exports GetQZSetup for its record (zero-filled, size 544; the result is not
// tested) and unloads it again. Libraries that do not load or lack
// GetQZSetup are passed over. The list is in directory-listing order.
std::vector<ModuleEntry> DiscoverModules(const std::string& dir);

// Indexes into `entries` in the order the bench shows them: by display name
// without regard to case, equal names in listing order.
std::vector<size_t> DisplayOrder(const std::vector<ModuleEntry>& entries);

// Whether a stored choice selects a module with this display name: the name
// begins with the choice, compared without regard to case.
bool ChoiceMatches(const std::u16string& displayName, const std::u16string& choice);

// The entry a stored choice selects: the first in display order whose name
// matches, or the first of all when the choice is empty; none when nothing
// matches or the list is empty.
std::optional<size_t> ChooseModule(const std::vector<ModuleEntry>& entries,
                                   const std::u16string& choice);

}  // namespace qz::bench

#endif
