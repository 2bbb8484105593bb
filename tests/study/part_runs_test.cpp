// The cut of a study's runs into N contiguous parts (`--part K/N`): part K of M runs takes
// runs floor((K - 1) * M / N) + 1 to floor(K * M / N), so the parts hold every run once, in
// order, and differ in size by one at most.
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "study/study.h"

namespace dv98 {
namespace {

TEST(PartRuns, ThePartsHoldEveryRunOnceInOrder) {
  for (const std::size_t m : {0U, 1U, 7U, 100U}) {
    for (const int n : {1, 3, 12}) {
      SCOPED_TRACE(std::to_string(m) + " runs, " + std::to_string(n) + " parts");
      std::vector<std::size_t> all;
      std::size_t smallest = m;
      std::size_t largest = 0;
      for (int k = 1; k <= n; ++k) {
        const auto [first, last] = part_runs(m, StudyPart{k, n});
        ASSERT_LE(first, last);
        for (std::size_t i = first; i < last; ++i) all.push_back(i);
        smallest = std::min(smallest, last - first);
        largest = std::max(largest, last - first);
      }
      std::vector<std::size_t> want(m);
      for (std::size_t i = 0; i < m; ++i) want[i] = i;
      EXPECT_EQ(all, want);
      EXPECT_LE(largest - smallest, 1U);
    }
  }
}

TEST(PartRuns, TheRunsOfEachPart) {
  using Range = std::pair<std::size_t, std::size_t>;
  struct Case {
    std::size_t m;
    int n;
    std::vector<Range> parts;  // 0-based, half open, for K = 1 .. N
  };
  const std::vector<Case> cases = {
      {7, 3, {{0, 2}, {2, 4}, {4, 7}}},
      {1, 3, {{0, 0}, {0, 0}, {0, 1}}},
      {100, 3, {{0, 33}, {33, 66}, {66, 100}}},
      {7,
       12,
       {{0, 0},
        {0, 1},
        {1, 1},
        {1, 2},
        {2, 2},
        {2, 3},
        {3, 4},
        {4, 4},
        {4, 5},
        {5, 5},
        {5, 6},
        {6, 7}}},
  };
  for (const Case& c : cases) {
    for (int k = 1; k <= c.n; ++k) {
      EXPECT_EQ(part_runs(c.m, StudyPart{k, c.n}), c.parts[static_cast<std::size_t>(k - 1)])
          << c.m << " runs, part " << k << "/" << c.n;
    }
  }
}

}  // namespace
}  // namespace dv98
