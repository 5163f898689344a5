/*
 * Loads each candidate library just long enough to copy its setup record, then orders and searches
 * the copies. Sorting moves indexes and not entries, so an index from DisplayOrder or ChooseModule
 * holds only for the vector passed in.
 */
#include "host/core/module_list.h"

#include <algorithm>

#include "host/core/resident_toolkit.h"
#include "platform/modules/shared_library.h"
#include "platform/text/text.h"

namespace qz::bench {

std::u16string ModuleEntry::DisplayName() const {
  const char16_t* name = setup.displayName;
  const size_t length = std::find(name, name + kMaxDisplayName, u'\0') - name;
  return std::u16string(name, length);
}

std::vector<ModuleEntry> DiscoverModules(const std::string& dir) {
  std::vector<ModuleEntry> entries;
  for (const std::string& name : modules::ListModuleFiles(dir)) {
    auto library = modules::SharedLibrary::Open(modules::LibraryPath(dir, name));
    if (!library) continue;
    KeepToolkitResident();
    auto getSetup = library->Function<PFN_GetQZSetup>("GetQZSetup");
    if (!getSetup) continue;
    ModuleEntry entry;
    entry.fileName = name;
    // The size goes in before the call, and the filled record in entry outlasts the library, which
    // is released when this iteration ends.
    entry.setup.size = sizeof(QZSetupInfo);
    getSetup(&entry.setup);
    entries.push_back(entry);
  }
  return entries;
}

std::vector<size_t> DisplayOrder(const std::vector<ModuleEntry>& entries) {
  std::vector<std::u16string> names;
  for (const ModuleEntry& e : entries) names.push_back(e.DisplayName());
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Names b, A, a give the order 1, 2, 0: stability keeps A before its equal a.
  std::stable_sort(order.begin(), order.end(), [&names](size_t a, size_t b) {
    return text::CompareIgnoringCase(names[a], names[b]) < 0;
  });
  return order;
}

bool ChoiceMatches(const std::u16string& displayName, const std::u16string& choice) {
  return text::StartsWithIgnoringCase(displayName, choice);
}

std::optional<size_t> ChooseModule(const std::vector<ModuleEntry>& entries,
                                   const std::u16string& choice) {
  for (size_t i : DisplayOrder(entries)) {
    // With Beta2 listed before Beta1, the choice "beta" returns index 1, as display order decides
    // between matches.
    if (choice.empty() || ChoiceMatches(entries[i].DisplayName(), choice)) return i;
  }
  return std::nullopt;
}

}  // namespace qz::bench
