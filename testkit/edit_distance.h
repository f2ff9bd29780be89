#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace testkit {

// The last row of the table of edit distances of the starts of `a` against
// the starts of `b`; with `anywhere` the table's first row is free, so that
// `a` may begin at any place in `b`.
template <class String>
std::vector<size_t> LastEditRow(const String& a, const String& b, bool anywhere) {
    std::vector<size_t> row(b.size() + 1, 0);
    if (!anywhere)
        for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1u : 0u)});
            diagonal = up;
        }
    }
    return row;
}

// Levenshtein distance between two strings of any character type: the
// fewest insertions, deletions and substitutions that turn `a` into `b`.
template <class String>
size_t EditDistance(const String& a, const String& b) {
    return LastEditRow(a, b, false).back();
}

// The fewest insertions, deletions and substitutions that turn `a` into some
// stretch of `b` (the text of `b` before and after the stretch is free): how
// well `a` is found anywhere in `b`.
template <class String>
size_t StretchEditDistance(const String& a, const String& b) {
    const std::vector<size_t> row = LastEditRow(a, b, true);
    return *std::min_element(row.begin(), row.end());
}

}  // namespace testkit
