// Descending ranking with the tie order of a descending insertion sort.
//
// The insertion sort moves an arriving element only when its left neighbour is strictly
// smaller, and then in front of every element equal to it. So an element goes to the front
// of its group of equal keys exactly when some earlier element is strictly smaller, and to the
// back otherwise: within a group, the "front" elements come first in reverse input order, then
// the others in input order. This ranks by that rule in O(n log n).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace dv98 {

// Scratch of rank_order: one 128-bit sort key per element.
template <class Key>
using RankItem = unsigned __int128;

namespace sort_detail {

// An unsigned image of the key that orders like the key; 0.0 and -0.0 map alike.
inline std::uint64_t ordered_bits(double k) {
  if (k == 0.0) k = 0.0;
  const auto u = std::bit_cast<std::uint64_t>(k);
  return (u >> 63U) != 0 ? ~u : u | (std::uint64_t{1} << 63U);
}
inline std::uint64_t ordered_bits(std::int64_t k) {
  return static_cast<std::uint64_t>(k) ^ (std::uint64_t{1} << 63U);
}
// The key of an image (0.0 for the image of either zero).
template <class Key>
Key from_ordered_bits(std::uint64_t b);
template <>
inline double from_ordered_bits<double>(std::uint64_t b) {
  const std::uint64_t sign = std::uint64_t{1} << 63U;
  return std::bit_cast<double>((b & sign) != 0 ? b & ~sign : ~b);
}
template <>
inline std::int64_t from_ordered_bits<std::int64_t>(std::uint64_t b) {
  return static_cast<std::int64_t>(b ^ (std::uint64_t{1} << 63U));
}

}  // namespace sort_detail

// The sort keys of n elements, made in input order: the complemented key image (so ascending
// order is descending keys), then the tie order: front elements by descending index (n-1-i),
// then the others by index (n+i). All sort keys differ, so any correct sort puts them in the
// one ranking order.
template <class Key>
class SortKeys {
 public:
  explicit SortKeys(std::uint32_t n) : n_(n) {}
  // The sort key of element i, given after those of elements 0..i-1.
  RankItem<Key> next(std::uint32_t i, Key k) {
    const bool front = i > 0 && prefix_min_ < k;
    if (i == 0 || k < prefix_min_) prefix_min_ = k;
    const std::uint64_t tie = front ? n_ - 1 - i : std::uint64_t{n_} + i;
    return (static_cast<unsigned __int128>(~sort_detail::ordered_bits(k)) << 64U) | tie;
  }
  // Element i (not the first) given without making its sort key.
  void skip(Key k) { prefix_min_ = k < prefix_min_ ? k : prefix_min_; }

 private:
  std::uint32_t n_;
  Key prefix_min_{};
};

template <class Key>
void rank_keys(std::span<const Key> keys, std::vector<RankItem<Key>>& scratch) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  scratch.resize(n);
  SortKeys<Key> make(n);
  for (std::uint32_t i = 0; i < n; ++i) scratch[i] = make.next(i, keys[i]);
}

// The input index a sort key stands for, among n elements.
inline std::uint32_t rank_key_index(unsigned __int128 item, std::uint32_t n) {
  const auto tie = static_cast<std::uint64_t>(item);
  return static_cast<std::uint32_t>(tie < n ? n - 1 - tie : tie - n);
}

// order[k] = input index of the element at rank k (0-based).
template <class Key>
void rank_order(std::span<const Key> keys, std::span<std::uint32_t> order,
                std::vector<RankItem<Key>>& scratch) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  rank_keys(keys, scratch);
  std::sort(scratch.begin(), scratch.end());
  for (std::uint32_t i = 0; i < n; ++i) order[i] = rank_key_index(scratch[i], n);
}

// The key a sort key was made from (0.0 for either zero).
template <class Key>
Key rank_key_value(RankItem<Key> item) {
  return sort_detail::from_ordered_bits<Key>(~static_cast<std::uint64_t>(item >> 64U));
}

// The first `top` ranks of rank_order, for a few ranks, of keys given one at a time in input
// order. It keeps the sort keys that may be among the `top` smallest (a key strictly below
// the key of the worst kept one cannot be). For a few ranks (at most kSortedTop) they are kept
// sorted, at most `top` of them, each new one put in its place: a key that cannot rank costs
// one comparison, and the end has nothing left to sort. For more ranks they are gathered, and
// whenever twice `top` are, a selection keeps the `top` smallest; the end sorts only those.
// Either way linear in the keys, whatever their order, and the same ranks.
template <class Key>
class TopRanker {
 public:
  // n keys will come (at most: the sort keys are made for n), and the first `top` ranks (at
  // least 1) are wanted; `store` is room to reuse.
  TopRanker(std::uint32_t n, std::size_t top, std::vector<RankItem<Key>> store = {})
      : make_(n),
        top_(std::min<std::size_t>(top, n)),
        sorted_(top_ <= kSortedTop),
        items_(std::move(store)) {
    items_.clear();
    items_.reserve(std::min<std::size_t>(gathered(), n));
  }
  // Key i; a key below floor() may come through skip() instead (not the first key), which
  // costs less.
  void add(std::uint32_t i, Key k) {
    if (k < floor_) {
      make_.skip(k);
      return;
    }
    const RankItem<Key> item = make_.next(i, k);
    if (item > worst_) return;
    if (sorted_) {
      place(item);
      return;
    }
    items_.push_back(item);
    if (items_.size() == gathered()) keep_smallest();
  }
  void skip(Key k) { make_.skip(k); }
  // No key below this one can rank among the top ones.
  Key floor() const { return floor_; }
  // Once all keys are in: the top ranks' sort keys, smallest (rank 1) first; rank_key_index
  // gives their input indexes and rank_key_value their keys.
  std::span<const RankItem<Key>> finish() {
    if (sorted_) return items_;
    if (items_.size() > top_) keep_smallest();
    std::sort(items_.begin(), items_.end());
    return items_;
  }
  std::vector<RankItem<Key>> release() { return std::move(items_); }

 private:
  // Up to this many ranks, the kept sort keys are kept sorted.
  static constexpr std::size_t kSortedTop = 48;
  std::size_t gathered() const { return sorted_ ? top_ : 2 * top_ + 16; }
  // A sort key below the worst kept one (or any, while fewer than `top` are kept) put in its
  // place among the kept ones, ascending; the worst one drops out once `top` are kept.
  void place(RankItem<Key> item) {
    std::size_t j = items_.size();
    if (j < top_) {
      items_.push_back(item);
    } else {
      --j;  // the worst kept one gives its place
    }
    for (; j > 0 && items_[j - 1] > item; --j) items_[j] = items_[j - 1];
    items_[j] = item;
    if (items_.size() == top_) {
      worst_ = items_.back();
      floor_ = rank_key_value<Key>(worst_);
    }
  }
  void keep_smallest() {
    const auto last = items_.begin() + static_cast<std::ptrdiff_t>(top_ - 1);
    std::nth_element(items_.begin(), last, items_.end());
    items_.resize(top_);
    worst_ = items_.back();
    floor_ = rank_key_value<Key>(worst_);
  }
  static constexpr Key lowest() {
    if constexpr (std::numeric_limits<Key>::has_infinity) {
      return -std::numeric_limits<Key>::infinity();
    } else {
      return std::numeric_limits<Key>::lowest();
    }
  }

  SortKeys<Key> make_;
  std::size_t top_;
  bool sorted_;
  std::vector<RankItem<Key>> items_;
  // Until `top` keys are kept, every key may rank.
  RankItem<Key> worst_ = ~RankItem<Key>{0};
  Key floor_ = lowest();
};

// Rankers of many elements' 32-bit keys, each giving the ranks a TopRanker fed that element's
// keys would, taken a row at a time: a row holds one key for each ranker, and every ranker
// takes key i of its own keys from row i.
//
// Most keys lie below their ranker's floor and change only its running minimum, so each
// ranker's floor and running minimum are kept apart, side by side in arrays: a block of keys
// all below their floors costs a few vector instructions. A key that may rank becomes a 64-bit
// sort key (the key's complemented image above the tie order, as SortKeys makes them, which a
// 32-bit key and fewer than 2^31 elements leave room for) and is put in its place among its
// ranker's kept ones, at most `top` of them, ascending, in one flat array.
//
// Rankers apart from each other: threads may add the keys of disjoint ranges of rankers at once.
class TopRankers {
 public:
  TopRankers() = default;
  // `count` rankers of n keys each (at most) and their first `top` ranks (at least 1). Room is
  // made for the ranks of `reserve_for` keys (n where not given); reserve() makes more.
  TopRankers(std::size_t count, std::uint32_t n, std::size_t top,
             std::optional<std::uint32_t> reserve_for = std::nullopt)
      : n_(n),
        top_(static_cast<std::uint32_t>(std::min<std::size_t>(std::max<std::size_t>(top, 1), n))),
        room_(std::min(top_, reserve_for.value_or(n))),
        floors_(count, std::numeric_limits<std::int32_t>::min()),
        lows_(count, std::numeric_limits<std::int32_t>::max()),
        kept_(count, 0),
        items_(count * room_) {}

  std::size_t size() const { return kept_.size(); }

  // Key i of rankers first .. first + keys.size() - 1: keys[j] goes to ranker first + j. Room
  // must have been made for the ranks of i + 1 keys.
  void add(std::uint32_t i, std::size_t first, std::span<const std::int32_t> keys) {
    const std::int32_t* key = keys.data();
    std::int32_t* floor = floors_.data() + first;
    std::int32_t* low = lows_.data() + first;
    const std::size_t n = keys.size();
    constexpr std::size_t kBlock = 16;
    std::size_t j = 0;
    for (; j + kBlock <= n; j += kBlock) {
      // Four lanes at a time: whether every key lies below its floor, and the new minima.
      Lanes k[kBlock / 4];
      Lanes f[kBlock / 4];
      std::memcpy(k, key + j, sizeof k);
      std::memcpy(f, floor + j, sizeof f);
      const Lanes below = (k[0] < f[0]) & (k[1] < f[1]) & (k[2] < f[2]) & (k[3] < f[3]);
      if ((below[0] & below[1] & below[2] & below[3]) != -1) {
        for (std::size_t b = 0; b < kBlock; ++b) {
          if (key[j + b] >= floor[j + b]) offer(first + j + b, i, key[j + b]);
        }
      }
      Lanes l[kBlock / 4];
      std::memcpy(l, low + j, sizeof l);
      for (std::size_t q = 0; q < kBlock / 4; ++q) {
        const Lanes lower = k[q] < l[q];
        l[q] = (k[q] & lower) | (l[q] & ~lower);
      }
      std::memcpy(low + j, l, sizeof l);
    }
    for (; j < n; ++j) {
      if (key[j] >= floor[j]) offer(first + j, i, key[j]);
      low[j] = std::min(low[j], key[j]);
    }
  }
  // Room for the ranks of `keys` keys in all, in every ranker; not while keys are added.
  void reserve(std::size_t keys) {
    const auto room = static_cast<std::uint32_t>(std::min<std::size_t>(top_, keys));
    if (room <= room_) return;
    std::vector<std::uint64_t> items(kept_.size() * room);
    for (std::size_t p = 0; p < kept_.size(); ++p) {
      std::copy_n(items_.begin() + static_cast<std::ptrdiff_t>(p * room_), kept_[p],
                  items.begin() + static_cast<std::ptrdiff_t>(p * room));
    }
    items_ = std::move(items);
    room_ = room;
  }

  // Once all keys are in: the ranks ranker p has (`top`, or its keys where fewer came), and
  // the input index and the key of its rank k (0 is the first).
  std::size_t ranks(std::size_t p) const { return kept_[p]; }
  std::uint32_t index(std::size_t p, std::size_t k) const {
    const auto tie = static_cast<std::uint32_t>(items_[p * room_ + k]);
    return tie < n_ ? n_ - 1 - tie : tie - n_;
  }
  std::int32_t key(std::size_t p, std::size_t k) const {
    const auto image = ~static_cast<std::uint32_t>(items_[p * room_ + k] >> 32U);
    return static_cast<std::int32_t>(image ^ 0x80000000U);
  }

 private:
  // Key i of ranker p, at or above its floor: its sort key, put in its place among the kept
  // ones unless `top` better ones are kept. The running minimum is that of the keys before i.
  void offer(std::size_t p, std::uint32_t i, std::int32_t k) {
    const bool front = i > 0 && lows_[p] < k;
    const std::uint32_t tie = front ? n_ - 1 - i : n_ + i;
    const std::uint64_t image = static_cast<std::uint32_t>(k) ^ 0x80000000U;
    const std::uint64_t item = (~image << 32U) | tie;
    std::uint64_t* kept = items_.data() + p * room_;
    std::uint32_t& count = kept_[p];
    std::uint32_t j = count;
    if (count == top_) {
      if (item > kept[top_ - 1]) return;
      --j;  // the worst kept one gives its place
    } else {
      ++count;
    }
    if (top_ <= kLinearTop) {
      for (; j > 0 && kept[j - 1] > item; --j) kept[j] = kept[j - 1];
      kept[j] = item;
    } else {
      std::uint64_t* at = std::upper_bound(kept, kept + j, item);
      std::copy_backward(at, kept + j, kept + j + 1);
      *at = item;
    }
    if (count == top_) floors_[p] = key(p, top_ - 1);
  }

  // Four keys side by side, compared and chosen lane by lane (-1 where a comparison holds).
  using Lanes = std::int32_t __attribute__((vector_size(16)));

  // Up to this many ranks a new sort key finds its place by stepping down from the worst.
  static constexpr std::uint32_t kLinearTop = 32;

  std::uint32_t n_ = 0;
  std::uint32_t top_ = 1;
  std::uint32_t room_ = 0;  // kept sort keys each ranker has room for (at most top_)
  // By ranker: no key below floors_[p] can rank; lows_[p] is the least of ranker p's keys so
  // far (the greatest key before the first); kept_[p] is how many sort keys it keeps, in
  // items_[p * room_ ..], ascending.
  std::vector<std::int32_t> floors_;
  std::vector<std::int32_t> lows_;
  std::vector<std::uint32_t> kept_;
  std::vector<std::uint64_t> items_;
};

// The first order.size() ranks of rank_order, for a few ranks (see TopRanker).
template <class Key>
void rank_order_top(std::span<const Key> keys, std::span<std::uint32_t> order,
                    std::vector<RankItem<Key>>& scratch) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  const std::size_t top = std::min<std::size_t>(order.size(), n);
  if (top == 0) return;
  TopRanker<Key> ranker(n, top, std::move(scratch));
  // Most keys lie below the floor: a block of them all below it changes only the tie order's
  // running minimum, by the block's minimum (the keys are ordered, so any order of taking the
  // minimum gives an equal one).
  constexpr std::uint32_t kBlock = 8;
  auto lesser = [](Key a, Key b) { return b < a ? b : a; };
  std::uint32_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    const Key* b = keys.data() + i;
    const Key floor = ranker.floor();
    bool all_below = true;
    for (std::uint32_t j = 0; j < kBlock; ++j) all_below &= b[j] < floor;
    if (all_below) {
      ranker.skip(lesser(lesser(lesser(b[0], b[1]), lesser(b[2], b[3])),
                         lesser(lesser(b[4], b[5]), lesser(b[6], b[7]))));
    } else {
      for (std::uint32_t j = 0; j < kBlock; ++j) ranker.add(i + j, b[j]);
    }
  }
  for (; i < n; ++i) ranker.add(i, keys[i]);
  const std::span<const RankItem<Key>> ranked = ranker.finish();
  for (std::size_t k = 0; k < top; ++k) order[k] = rank_key_index(ranked[k], n);
  scratch = ranker.release();
}

// rank_order for keys that are 32-bit integers, in linear time: the elements are laid out in
// tie order first (front elements by descending index, then the others by index), then
// sorted by key, descending, with stable counting passes over the digits of the key's
// distance from the largest key. A pass whose digit is the same for every element is
// skipped. `order` receives the ranking; `scratch` is working storage.
inline void rank_order_ints(std::span<const std::int32_t> keys, std::span<std::uint32_t> order,
                            std::vector<std::uint64_t>& scratch) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  if (n == 0) return;
  const std::int32_t hi = *std::max_element(keys.begin(), keys.end());
  // Items: the distance from the largest key above the input index.
  scratch.resize(2 * static_cast<std::size_t>(n));
  std::uint64_t* items = scratch.data();
  std::uint64_t* spare = scratch.data() + n;
  auto item = [&](std::uint32_t i) {
    const auto distance = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - keys[i]);
    return static_cast<std::uint64_t>(distance) << 32U | i;
  };
  // Tie order: an element is a front one when an earlier key is strictly smaller.
  std::uint32_t fronts = 0;
  {
    std::int32_t prefix_min = keys[0];
    for (std::uint32_t i = 1; i < n; ++i) {
      if (prefix_min < keys[i]) ++fronts;
      prefix_min = std::min(prefix_min, keys[i]);
    }
    prefix_min = keys[0];
    std::uint32_t front_at = fronts;  // fronts fill [0, fronts) from the back
    std::uint32_t back_at = fronts;
    items[back_at++] = item(0);
    for (std::uint32_t i = 1; i < n; ++i) {
      if (prefix_min < keys[i]) {
        items[--front_at] = item(i);
      } else {
        items[back_at++] = item(i);
      }
      prefix_min = std::min(prefix_min, keys[i]);
    }
  }
  // Digits of at most 11 bits, as few as cover the range of the distances; their histograms
  // in one pass, then one stable pass per digit that varies.
  const std::int32_t lo = *std::min_element(keys.begin(), keys.end());
  const auto range = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo);
  const int bits = std::bit_width(range);
  const int passes = (bits + 10) / 11;
  const int width = passes == 0 ? 0 : (bits + passes - 1) / passes;
  const std::uint32_t mask = (std::uint32_t{1} << width) - 1;
  std::uint32_t count[3][2048];
  for (int d = 0; d < passes; ++d) std::fill(count[d], count[d] + mask + 1, 0U);
  for (std::uint32_t k = 0; k < n; ++k) {
    const auto distance = static_cast<std::uint32_t>(items[k] >> 32U);
    for (int d = 0; d < passes; ++d) ++count[d][(distance >> (width * d)) & mask];
  }
  for (int d = 0; d < passes; ++d) {
    const unsigned shift = 32U + static_cast<unsigned>(width * d);
    if (count[d][(items[0] >> shift) & mask] == n) continue;  // the same digit everywhere
    std::uint32_t sum = 0;
    for (std::uint32_t b = 0; b <= mask; ++b) {
      const std::uint32_t c = count[d][b];
      count[d][b] = sum;
      sum += c;
    }
    for (std::uint32_t k = 0; k < n; ++k) spare[count[d][(items[k] >> shift) & mask]++] = items[k];
    std::swap(items, spare);
  }
  for (std::uint32_t k = 0; k < n; ++k) order[k] = static_cast<std::uint32_t>(items[k]);
}

template <class Key>
std::vector<std::uint32_t> rank_order(std::span<const Key> keys) {
  std::vector<std::uint32_t> order(keys.size());
  std::vector<RankItem<Key>> scratch;
  rank_order(keys, std::span<std::uint32_t>(order), scratch);
  return order;
}

// The element the ranking puts first, found in one pass over the keys in input order: the
// first maximum, unless a maximum stands after an element smaller than it, in which case the
// last maximum. Feed the keys with their indexes through add(); first() gives the index.
template <class Key>
class FirstRanked {
 public:
  void add(std::size_t i, Key k) {
    if (i == 0) {
      top_ = k;
      first_ = last_ = 0;
    } else if (top_ < k) {
      top_ = k;
      first_ = last_ = i;
      seen_smaller_ = true;  // everything before i is smaller
      max_after_smaller_ = true;
    } else if (!(k < top_)) {
      last_ = i;
      if (seen_smaller_) max_after_smaller_ = true;
    } else {
      seen_smaller_ = true;
    }
  }
  std::size_t first() const { return max_after_smaller_ ? last_ : first_; }

 private:
  Key top_{};
  std::size_t first_ = 0;
  std::size_t last_ = 0;
  bool seen_smaller_ = false;
  bool max_after_smaller_ = false;
};

// The same for a whole key array. Integer keys, which are totally ordered, take the rule's
// terms one at a time in passes the compiler can vectorize: the maximum, its first and last
// places, and the first element that differs from it.
template <class Key>
std::size_t rank_first(std::span<const Key> keys) {
  if constexpr (std::is_integral_v<Key>) {
    if (keys.empty()) return 0;
    const Key top = *std::max_element(keys.begin(), keys.end());
    const auto first =
        static_cast<std::size_t>(std::find(keys.begin(), keys.end(), top) - keys.begin());
    const auto last =
        static_cast<std::size_t>(keys.rend() - std::find(keys.rbegin(), keys.rend(), top)) - 1;
    if (first > 0) return last;  // the elements before the first maximum are smaller
    const auto other = static_cast<std::size_t>(
        std::find_if(keys.begin(), keys.end(), [top](Key k) { return k != top; }) - keys.begin());
    return other < last ? last : first;
  } else {
    FirstRanked<Key> r;
    for (std::size_t i = 0; i < keys.size(); ++i) r.add(i, keys[i]);
    return r.first();
  }
}

}  // namespace dv98
