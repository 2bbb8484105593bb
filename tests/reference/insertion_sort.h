// The descending insertion sort with five carried arrays, written out step by step as the slow
// model that the fast ranking (stats/sort.h) must agree with: strict comparisons, and the
// section i+1..j of all six arrays rotated one place toward the end when element j moves.
//
// Arrays are one-based: element 0 is never read or written, positions 1..n are sorted and
// everything after n is left alone.
#pragma once

#include <cstdint>
#include <vector>

namespace dv98::reference {

// Companion arrays: three of 64-bit integers, two of 64-bit reals.
using IntArray = std::vector<std::int64_t>;
using RealArray = std::vector<double>;

namespace detail {

// Moves a[j] to position i+1; a[i+1..j-1] each move one place up.
template <class T>
void rotate_right(std::vector<T>& a, int i, int j) {
  const T moving = a[static_cast<std::size_t>(j)];
  for (int m = j; m > i + 1; --m) {
    a[static_cast<std::size_t>(m)] = a[static_cast<std::size_t>(m - 1)];
  }
  a[static_cast<std::size_t>(i + 1)] = moving;
}

}  // namespace detail

// Sorts key(1..n) into non-increasing order, carrying the five companions; returns key(1)
// (keymax). n must be at least 1.
template <class Key>
Key insertion_sort(std::vector<Key>& key, int n, IntArray& icomp1, IntArray& icomp2,
                   IntArray& icomp3, RealArray& rcomp1, RealArray& rcomp2) {
  auto k = [&](int i) -> const Key& { return key[static_cast<std::size_t>(i)]; };
  for (int j = 2; j <= n; ++j) {
    // The element at j moves only when its left neighbour is strictly smaller.
    if (!(k(j - 1) < k(j))) continue;
    // Insertion point: the first i below j-1 whose key is strictly greater, else 0.
    int i = j - 2;
    while (i >= 1 && !(k(i) > k(j))) --i;
    detail::rotate_right(key, i, j);
    detail::rotate_right(icomp1, i, j);
    detail::rotate_right(icomp2, i, j);
    detail::rotate_right(icomp3, i, j);
    detail::rotate_right(rcomp1, i, j);
    detail::rotate_right(rcomp2, i, j);
  }
  return k(1);
}

}  // namespace dv98::reference
