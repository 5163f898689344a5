/*
 * Computes the distance in a single row of b.size() + 1 counts, rewritten once per character of a.
 */
#include "bench/accuracy/edit_distance.h"

#include <algorithm>
#include <numeric>
#include <vector>

std::size_t EditDistance(std::u16string_view a, std::u16string_view b) {
  // One row of the dynamic-programming table at a time.
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's value at j - 1, since row[j - 1] is already overwritten when
    // substitute needs it.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t substitute = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitute});
      diagonal = above;
    }
  }
  return row[b.size()];
}
