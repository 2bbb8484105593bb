// The fast ranking (rank_order, sort_with_companions, rank_first) against the step-by-step
// descending insertion sort: same final arrangement of keys and companions, tie order
// included, for hand examples and for many arrays full of ties.
#include "stats/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "reference/insertion_sort.h"
#include "support/sort_with_companions.h"

namespace dv98 {
namespace {

using reference::insertion_sort;
using reference::IntArray;
using reference::RealArray;

// What the insertion sort leaves: keys and the input position (1-based) of every element,
// and keymax.
template <class Key>
struct Slow {
  std::vector<Key> keys;
  std::vector<std::uint32_t> from;  // 0-based input index of the element at each rank
  Key keymax;
};

template <class Key>
Slow<Key> slow_sort(const std::vector<Key>& in) {
  const int n = static_cast<int>(in.size());
  std::vector<Key> key(in.size() + 1);
  IntArray c1(in.size() + 1), c2(in.size() + 1), c3(in.size() + 1);
  RealArray c4(in.size() + 1), c5(in.size() + 1);
  for (int i = 1; i <= n; ++i) {
    key[static_cast<std::size_t>(i)] = in[static_cast<std::size_t>(i - 1)];
    c1[static_cast<std::size_t>(i)] = i;
  }
  Slow<Key> s;
  s.keymax = insertion_sort(key, n, c1, c2, c3, c4, c5);
  for (int i = 1; i <= n; ++i) {
    s.keys.push_back(key[static_cast<std::size_t>(i)]);
    s.from.push_back(static_cast<std::uint32_t>(c1[static_cast<std::size_t>(i)] - 1));
  }
  return s;
}

// Bit patterns, so that 0.0 and -0.0 are told apart.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
std::uint64_t bits(std::int64_t x) { return static_cast<std::uint64_t>(x); }

// Checks the fast entry points against the slow sort for one key array.
template <class Key>
void expect_same_as_slow(const std::vector<Key>& in, const std::string& what) {
  SCOPED_TRACE(what + " n=" + std::to_string(in.size()));
  const Slow<Key> slow = slow_sort(in);

  const std::vector<std::uint32_t> order = rank_order(std::span<const Key>(in));
  ASSERT_EQ(order, slow.from);

  EXPECT_EQ(rank_first(std::span<const Key>(in)), slow.from[0]);

  // The top ranks alone, at depths from one rank to all of them.
  std::vector<RankItem<Key>> scratch;
  for (const std::size_t depth :
       {std::size_t{1}, std::size_t{2}, in.size() / 50 + 2, in.size() / 2, in.size()}) {
    std::vector<std::uint32_t> top(std::min(depth, in.size()));
    rank_order_top(std::span<const Key>(in), std::span<std::uint32_t>(top), scratch);
    ASSERT_TRUE(std::equal(top.begin(), top.end(), slow.from.begin())) << "depth " << depth;
  }

  // The same ranks from a ranker fed one key at a time, as the day rows feed theirs (keys
  // below the floor through skip()), at depths on both sides of the few ranks that are kept
  // sorted as they come: the ranks and their keys.
  for (const std::size_t depth : {std::size_t{1}, std::size_t{22}, std::size_t{47}, std::size_t{48},
                                  std::size_t{49}, std::size_t{80}, in.size()}) {
    const auto n = static_cast<std::uint32_t>(in.size());
    TopRanker<Key> ranker(n, depth);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (i > 0 && in[i] < ranker.floor() && (i % 2) == 0) {
        ranker.skip(in[i]);
      } else {
        ranker.add(i, in[i]);
      }
    }
    const std::span<const RankItem<Key>> ranked = ranker.finish();
    ASSERT_EQ(ranked.size(), std::min(depth, in.size())) << "depth " << depth;
    for (std::size_t r = 0; r < ranked.size(); ++r) {
      ASSERT_EQ(rank_key_index(ranked[r], n), slow.from[r]) << "depth " << depth << " rank " << r;
      ASSERT_EQ(rank_key_value<Key>(ranked[r]), in[slow.from[r]]) << "depth " << depth;
    }
  }

  // Five companions that all identify the input element, each in its own way.
  std::vector<Key> key = in;
  std::vector<std::int64_t> c1, c2, c3;
  std::vector<double> c4, c5;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto p = static_cast<std::int64_t>(i);
    c1.push_back(p);
    c2.push_back(1000 + 7 * p);
    c3.push_back(-p);
    c4.push_back(static_cast<double>(p) + 0.5);
    c5.push_back(-0.25 * static_cast<double>(p));
  }
  const Key keymax = sort_with_companions(std::span<Key>(key), std::span<std::int64_t>(c1),
                                          std::span<std::int64_t>(c2), std::span<std::int64_t>(c3),
                                          std::span<double>(c4), std::span<double>(c5));
  EXPECT_EQ(bits(keymax), bits(slow.keymax));
  for (std::size_t r = 0; r < in.size(); ++r) {
    const std::uint32_t src = slow.from[r];
    const auto p = static_cast<std::int64_t>(src);
    ASSERT_EQ(bits(key[r]), bits(slow.keys[r])) << "rank " << r;
    ASSERT_EQ(c1[r], p) << "rank " << r;
    ASSERT_EQ(c2[r], 1000 + 7 * p) << "rank " << r;
    ASSERT_EQ(c3[r], -p) << "rank " << r;
    ASSERT_EQ(c4[r], static_cast<double>(p) + 0.5) << "rank " << r;
    ASSERT_EQ(c5[r], -0.25 * static_cast<double>(p)) << "rank " << r;
  }
}

TEST(SortTieOrder, HandExamplesWithCompanions) {
  // key(input position) -> result, as the ranking rules state them; the last rows are worked
  // through the insertion steps by hand:
  //   0, -0, 1, -0, 0: only 1 moves (to the front); no zero has a smaller key before it, so
  //     the zeros keep their input order: 1(3), 0(1), -0(2), -0(4), 0(5).
  //   -0, -1, 0, -0: 0(3) moves to the front, then -0(4) passes every equal zero:
  //     -0(4), 0(3), -0(1), -1(2), and keymax is the -0 of position 4.
  struct Case {
    std::vector<double> keys;
    std::vector<std::uint32_t> expected;  // 1-based input positions by rank
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {1, 2, 3}},
      {{5, 5, 3}, {1, 2, 3}},
      {{2, 0, 2}, {3, 1, 2}},
      {{0, 2, 0, 2}, {4, 2, 1, 3}},
      {{1, 3, 2, 3, 1}, {4, 2, 3, 1, 5}},
      {{7.5}, {1}},
      {{1, 2, 3, 4}, {4, 3, 2, 1}},
      {{4, 3, 3, 1}, {1, 2, 3, 4}},
      {{0.0, -0.0, 1.0, -0.0, 0.0}, {3, 1, 2, 4, 5}},
      {{-0.0, -1.0, 0.0, -0.0}, {4, 3, 1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> expected;
    for (const std::uint32_t p : c.expected) expected.push_back(p - 1);
    const Slow<double> slow = slow_sort(c.keys);
    EXPECT_EQ(slow.from, expected);
    expect_same_as_slow(c.keys, "hand example");
  }
  // keymax is the key that ends first, with its sign.
  const Slow<double> s = slow_sort(std::vector<double>{-0.0, -1.0, 0.0, -0.0});
  EXPECT_TRUE(std::signbit(s.keymax));
  std::vector<double> k = {-0.0, -1.0, 0.0, -0.0};
  std::vector<std::int64_t> i1(4), i2(4), i3(4);
  std::vector<double> r1(4), r2(4);
  const double keymax = sort_with_companions(
      std::span<double>(k), std::span<std::int64_t>(i1), std::span<std::int64_t>(i2),
      std::span<std::int64_t>(i3), std::span<double>(r1), std::span<double>(r2));
  EXPECT_TRUE(keymax == 0.0 && std::signbit(keymax));
}

TEST(SortTieOrder, ElementsBeyondTheCountStayUntouched) {
  std::vector<double> key = {1, 3, 2, 9, 8};
  std::vector<std::int64_t> c1 = {1, 2, 3, 4, 5}, c2 = c1, c3 = c1;
  std::vector<double> c4 = {1, 2, 3, 4, 5}, c5 = c4;
  const double keymax = sort_with_companions(
      std::span<double>(key).first(3), std::span<std::int64_t>(c1).first(3),
      std::span<std::int64_t>(c2).first(3), std::span<std::int64_t>(c3).first(3),
      std::span<double>(c4).first(3), std::span<double>(c5).first(3));
  EXPECT_EQ(keymax, 3.0);
  EXPECT_EQ(key, (std::vector<double>{3, 2, 1, 9, 8}));
  EXPECT_EQ(c1, (std::vector<std::int64_t>{2, 3, 1, 4, 5}));
  EXPECT_EQ(c5, (std::vector<double>{2, 3, 1, 4, 5}));
}

// Key patterns that exercise the tie order: few distinct values, runs, signed zeros.
enum class Pattern {
  kFewDistinct,
  kTwoValues,
  kAllEqual,
  kAscending,
  kDescending,
  kAscendingSteps,
  kDescendingSteps,
  kSignedZeros,
  kSawtooth,
  kDistinct,
};

const char* name(Pattern p) {
  switch (p) {
    case Pattern::kFewDistinct:
      return "few distinct";
    case Pattern::kTwoValues:
      return "two values";
    case Pattern::kAllEqual:
      return "all equal";
    case Pattern::kAscending:
      return "ascending";
    case Pattern::kDescending:
      return "descending";
    case Pattern::kAscendingSteps:
      return "ascending steps";
    case Pattern::kDescendingSteps:
      return "descending steps";
    case Pattern::kSignedZeros:
      return "signed zeros";
    case Pattern::kSawtooth:
      return "sawtooth";
    case Pattern::kDistinct:
      return "distinct";
  }
  return "?";
}

constexpr Pattern kPatterns[] = {
    Pattern::kFewDistinct,     Pattern::kTwoValues,   Pattern::kAllEqual,
    Pattern::kAscending,       Pattern::kDescending,  Pattern::kAscendingSteps,
    Pattern::kDescendingSteps, Pattern::kSignedZeros, Pattern::kSawtooth,
    Pattern::kDistinct,
};

std::vector<double> make_keys(Pattern p, std::size_t n, std::mt19937_64& rng) {
  std::vector<double> k(n);
  std::uniform_int_distribution<int> small(0, 3);
  std::uniform_int_distribution<int> coin(0, 1);
  std::uniform_real_distribution<double> real(-2.0, 2.0);
  const int step = 1 + static_cast<int>(rng() % 7);
  for (std::size_t i = 0; i < n; ++i) {
    const auto ii = static_cast<int>(i);
    switch (p) {
      case Pattern::kFewDistinct:
        k[i] = 0.5 * small(rng);
        break;
      case Pattern::kTwoValues:
        k[i] = coin(rng) != 0 ? 1.0 : 0.0;
        break;
      case Pattern::kAllEqual:
        k[i] = 0.25;
        break;
      case Pattern::kAscending:
        k[i] = ii;
        break;
      case Pattern::kDescending:
        k[i] = -ii;
        break;
      case Pattern::kAscendingSteps:
        k[i] = ii / step;
        break;
      case Pattern::kDescendingSteps:
        k[i] = -(ii / step);
        break;
      case Pattern::kSignedZeros: {
        // Mostly zeros of both signs, with a few values on either side.
        const int r = small(rng);
        k[i] = r == 0   ? 0.0
               : r == 1 ? -0.0
               : r == 2 ? (coin(rng) != 0 ? 0.0 : -0.0)
                        : (coin(rng) != 0 ? 1.0 : -1.0);
        break;
      }
      case Pattern::kSawtooth:
        k[i] = ii % step;
        break;
      case Pattern::kDistinct:
        k[i] = real(rng);
        break;
    }
  }
  return k;
}

#ifdef DV98_SANITIZED
constexpr int kRounds = 1;
#else
constexpr int kRounds = 3;
#endif

TEST(SortTieOrder, MatchesInsertionSortOnEverySizeUpTo300) {
  std::mt19937_64 rng(20240501);
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t n = 1; n <= 300; ++n) {
      for (const Pattern p : kPatterns) {
        expect_same_as_slow(make_keys(p, n, rng), name(p));
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(SortTieOrder, MatchesInsertionSortOnLargeArrays) {
  std::mt19937_64 rng(77);
  for (const std::size_t n : {1024U, 5000U}) {
    for (const Pattern p : {Pattern::kFewDistinct, Pattern::kSignedZeros, Pattern::kAscendingSteps,
                            Pattern::kDistinct}) {
      expect_same_as_slow(make_keys(p, n, rng), name(p));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Day codes (year * 1000 + day): lists with many repeats and zero entries, as the Method 2a
// day counts sort them.
TEST(SortTieOrder, MatchesInsertionSortOnDayCodes) {
  std::mt19937_64 rng(5);
  const std::vector<std::int64_t> days = {2016001, 2016002, 2016366, 2017001, 2017100, 0};
  for (int round = 0; round < 4 * kRounds; ++round) {
    for (std::size_t n = 1; n <= 200; n += 1 + static_cast<std::size_t>(round)) {
      std::vector<std::int64_t> codes(n, 0);
      // The collected entries come first, the rest of the list stays zero.
      const std::size_t filled = rng() % (n + 1);
      for (std::size_t i = 0; i < filled; ++i) codes[i] = days[rng() % days.size()];
      expect_same_as_slow(codes, "day codes");
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  expect_same_as_slow(std::vector<std::int64_t>{0, 2016005, 0, 2016005, 2016004}, "hand day codes");
  const Slow<std::int64_t> s = slow_sort(std::vector<std::int64_t>{0, 2016005, 0, 2016005});
  // The later 2016005 passes the earlier one; the zeros keep their order at the end.
  EXPECT_EQ(s.from, (std::vector<std::uint32_t>{3, 1, 0, 2}));
  EXPECT_EQ(s.keymax, 2016005);
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// The integer ranking gives the insertion sort's order too: ties, both signs, the widest
// range of 32-bit keys, and ranges that need one to four counting passes.
TEST(SortTieOrder, IntegerRankingMatchesInsertionSort) {
  std::mt19937_64 rng(99);
  std::vector<std::uint64_t> scratch;
  auto check = [&](const std::vector<std::int32_t>& keys, const std::string& what) {
    SCOPED_TRACE(what + " n=" + std::to_string(keys.size()));
    const Slow<std::int64_t> slow = slow_sort(std::vector<std::int64_t>(keys.begin(), keys.end()));
    std::vector<std::uint32_t> order(keys.size());
    rank_order_ints(std::span<const std::int32_t>(keys), std::span<std::uint32_t>(order), scratch);
    ASSERT_EQ(order, slow.from);
  };
  const std::int64_t spans[] = {1, 3, 255, 256, 70000, 1 << 24, 2000000000, 4294967295LL};
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t n = 1; n <= 300; n += 1 + n / 8) {
      for (const std::int64_t span : spans) {
        std::vector<std::int32_t> keys(n);
        for (std::int32_t& k : keys) {
          k = static_cast<std::int32_t>(
              INT32_MIN + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(span + 1)) +
              (span < 4294967295LL ? 1 << 30 : 0));
        }
        check(keys, "span " + std::to_string(span));
        if (::testing::Test::HasFatalFailure()) return;
      }
      std::vector<std::int32_t> steps(n);
      for (std::size_t i = 0; i < n; ++i)
        steps[i] = static_cast<std::int32_t>(i / 3) * ((round & 1) != 0 ? 1 : -1);
      check(steps, "steps");
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  check({INT32_MIN, INT32_MAX, 0, INT32_MAX, INT32_MIN, -1}, "extremes");
  std::vector<std::int32_t> big(5000);
  for (std::int32_t& k : big) k = static_cast<std::int32_t>(rng() % 1000) - 500;
  check(big, "large");
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// The rankers fed a row at a time give each element's ranks as the insertion sort of that
// element's keys does: rankers in ranges taken apart (as the gathering threads take them),
// counts on both sides of the vector blocks, depths on both sides of the sorted ranks, ties,
// runs that climb (every key may rank), the widest range of 32-bit keys, and keys that dip
// below the floor between keys equal to it (a key that cannot rank still puts the next equal
// one in front).
TEST(SortTieOrder, RankersTakingRowsMatchInsertionSort) {
  std::mt19937_64 rng(424242);
  struct Shape {
    std::size_t rankers;
    std::uint32_t rows;
    std::size_t depth;
    std::int64_t span;  // keys from lowest to lowest + span
    std::int32_t lowest;
    bool climbing;      // each row's keys at least the row before's
    bool dips = false;  // lowest + span on every row but each third, lowest there
  };
  const Shape shapes[] = {{1, 1, 1, 10, 0, false},
                          {5, 40, 3, 4, -2, false},
                          {16, 60, 9, 3, 0, false},
                          {17, 100, 22, 50, -25, false},
                          {33, 200, 48, 1000, 0, false},
                          {40, 150, 49, 7, 0, false},
                          {31, 120, 80, 100000, -500, false},
                          {20, 90, 9, 5, 0, true},
                          {18, 70, 10, 4294967295LL, INT32_MIN, false},
                          {3, 30, 50, 2, 0, false},
                          {20, 9, 1, 2, 3, false, true},
                          {70, 30, 2, 1, -1, false, true},
                          {100, 120, 8, 1000, 0, false},
                          {64, 80, 22, 50, -25, false}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE("rankers " + std::to_string(s.rankers) + " rows " + std::to_string(s.rows) +
                 " depth " + std::to_string(s.depth));
    std::vector<std::vector<std::int32_t>> rows(s.rows, std::vector<std::int32_t>(s.rankers));
    for (std::uint32_t i = 0; i < s.rows; ++i) {
      for (std::size_t p = 0; p < s.rankers; ++p) {
        const auto draw = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(s.span + 1));
        std::int64_t key = s.lowest + draw;
        if (s.climbing) key = std::min<std::int64_t>(s.lowest + i / 4 + draw, INT32_MAX);
        if (s.dips) key = i % 3 == 2 ? s.lowest : s.lowest + s.span;
        rows[i][p] = static_cast<std::int32_t>(key);
      }
    }
    // Every other shape starts with no room and gets it row by row, as a year's rankers do.
    const bool growing = (&s - shapes) % 2 == 1;
    TopRankers rankers(s.rankers, s.rows, s.depth,
                       growing ? std::optional<std::uint32_t>(0U) : std::nullopt);
    // The rankers in three ranges, each range's rows in order.
    const std::size_t cut1 = s.rankers / 3;
    const std::size_t cut2 = 2 * s.rankers / 3 + 1;
    for (const auto& [first, last] :
         {std::pair{std::size_t{0}, cut1}, std::pair{cut1, cut2}, std::pair{cut2, s.rankers}}) {
      if (first >= last || last > s.rankers) continue;
      for (std::uint32_t i = 0; i < s.rows; ++i) {
        if (growing) rankers.reserve(i + 1);
        rankers.add(i, first, std::span<const std::int32_t>(rows[i].data() + first, last - first));
      }
    }
    for (std::size_t p = 0; p < s.rankers; ++p) {
      std::vector<std::int64_t> keys;
      for (std::uint32_t i = 0; i < s.rows; ++i) keys.push_back(rows[i][p]);
      const Slow<std::int64_t> slow = slow_sort(keys);
      ASSERT_EQ(rankers.ranks(p), std::min<std::size_t>(s.depth, s.rows)) << "ranker " << p;
      for (std::size_t r = 0; r < rankers.ranks(p); ++r) {
        ASSERT_EQ(rankers.index(p, r), slow.from[r]) << "ranker " << p << " rank " << r;
        ASSERT_EQ(rankers.key(p, r), keys[slow.from[r]]) << "ranker " << p;
      }
    }
  }
}

}  // namespace
}  // namespace dv98
