// Large arrays of the run: reserved once and backed by huge pages where the system allows
// it, which saves most page faults and TLB misses on the table-sized arrays.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <vector>

namespace dv98 {

template <class T>
void resize_large(std::vector<T>& v, std::size_t n) {
  v.reserve(n);
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21U;
  const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
  const std::uintptr_t end = begin + n * sizeof(T);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  if (end > first + kHuge) {
    // Advice only: where it is refused the array works the same.
    ::madvise(reinterpret_cast<void*>(first), (end - first) & ~(kHuge - 1), MADV_HUGEPAGE);
  }
  v.resize(n);
}

}  // namespace dv98
