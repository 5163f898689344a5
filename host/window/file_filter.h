// File-dialog filters in the bench's resource form, "Description|pattern|...||",
// as Qt name filters.
#ifndef QZ_HOST_FILE_FILTER_H
#define QZ_HOST_FILE_FILTER_H

#include <QStringList>
#include <string>

namespace qz::bench {

// Each description/pattern pair becomes "Description (patterns)": a
// description's own trailing "(...)" is replaced by the pattern list, and
// "*.*", which means every file in that form, becomes "*". Several patterns
// of one pair are separated by ';' there and by blanks here.
QStringList NameFilters(const std::string& filter);

}  // namespace qz::bench

#endif
