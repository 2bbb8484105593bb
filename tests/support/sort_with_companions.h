// The ranking applied in place to arrays that travel with the keys: the form of the
// step-by-step sort that the tests hold the ranking to, and that the benchmarks time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stats/sort.h"

namespace dv98 {

// The ranking applied in place to a key array and five companion arrays; returns the first
// key after ranking (the largest). n must be at least 1.
template <class Key, class C1, class C2, class C3, class C4, class C5>
Key sort_with_companions(std::span<Key> key, std::span<C1> c1, std::span<C2> c2, std::span<C3> c3,
                         std::span<C4> c4, std::span<C5> c5) {
  const std::vector<std::uint32_t> order = rank_order(std::span<const Key>(key));
  auto permute = [&](auto span) {
    using T = typename decltype(span)::value_type;
    std::vector<T> copy(span.begin(), span.end());
    for (std::size_t k = 0; k < order.size(); ++k) span[k] = copy[order[k]];
  };
  permute(key);
  permute(c1);
  permute(c2);
  permute(c3);
  permute(c4);
  permute(c5);
  return key[0];
}

}  // namespace dv98
