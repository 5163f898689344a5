// Levenshtein distance and the character error rate built on it.
#ifndef QZ_BENCH_ACCURACY_EDIT_DISTANCE_H
#define QZ_BENCH_ACCURACY_EDIT_DISTANCE_H

#include <cstddef>
#include <string_view>

// Fewest insertions, deletions and substitutions that turn `a` into `b`.
std::size_t EditDistance(std::u16string_view a, std::u16string_view b);

#endif
