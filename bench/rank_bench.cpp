// The ranking (descending, with the insertion-sort tie order) on the shapes a run gives it:
// one receptor's days (1095 = three years) with few distinct keys or random keys, and one
// long list (the daily maxima of a long run, or many receptors at once).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "stats/sort.h"
#include "support/sort_with_companions.h"

namespace {

enum Shape : int { kFewKeys = 0, kRandom = 1, kAllEqual = 2, kAscending = 3 };

std::vector<double> make_keys(std::size_t n, int shape) {
  std::mt19937_64 rng(12345U + n);
  std::vector<double> keys(n);
  switch (shape) {
    case kFewKeys: {  // values printed with 6 decimals, most days at one of a few levels
      std::uniform_int_distribution<int> level(0, 7);
      for (double& k : keys) k = level(rng) * 0.001;
      break;
    }
    case kRandom: {
      std::exponential_distribution<double> dv(8.0);
      for (double& k : keys) k = dv(rng);
      break;
    }
    case kAllEqual:
      for (double& k : keys) k = 0.25;
      break;
    default:
      for (std::size_t i = 0; i < n; ++i) keys[i] = static_cast<double>(i) * 1e-3;
      break;
  }
  return keys;
}

const char* shape_name(int shape) {
  switch (shape) {
    case kFewKeys:
      return "few distinct keys";
    case kRandom:
      return "random keys";
    case kAllEqual:
      return "all equal";
    default:
      return "ascending";
  }
}

void BM_RankOrder(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const int shape = static_cast<int>(state.range(1));
  const std::vector<double> keys = make_keys(n, shape);
  std::vector<std::uint32_t> order(n);
  std::vector<dv98::RankItem<double>> scratch;
  for (auto _ : state) {
    dv98::rank_order(std::span<const double>(keys), std::span<std::uint32_t>(order), scratch);
    benchmark::DoNotOptimize(order.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
  state.SetLabel(shape_name(shape));
}
BENCHMARK(BM_RankOrder)
    ->ArgsProduct({{1095}, {kFewKeys, kRandom, kAllEqual, kAscending}})
    ->ArgsProduct({{200000}, {kFewKeys, kRandom, kAllEqual, kAscending}})
    ->Unit(benchmark::kMicrosecond);

// The top ranks alone, as a run without QA tables ranks one receptor's days: 22 of 1095 are
// the ranks the statistics read.
void BM_RankOrderTop(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const int shape = static_cast<int>(state.range(1));
  const std::vector<double> keys = make_keys(n, shape);
  std::vector<std::uint32_t> order(22);
  std::vector<dv98::RankItem<double>> scratch;
  for (auto _ : state) {
    dv98::rank_order_top(std::span<const double>(keys), std::span<std::uint32_t>(order), scratch);
    benchmark::DoNotOptimize(order.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
  state.SetLabel(shape_name(shape));
}
BENCHMARK(BM_RankOrderTop)
    ->ArgsProduct({{1095}, {kFewKeys, kRandom, kAllEqual, kAscending}})
    ->Unit(benchmark::kMicrosecond);

// The linear ranking of keys held as counts of millionths, which a receptor's days get when
// all its values are plain: the same shapes as integers.
void BM_RankOrderInts(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const int shape = static_cast<int>(state.range(1));
  const std::vector<double> keys = make_keys(n, shape);
  std::vector<std::int32_t> codes(n);
  for (std::size_t i = 0; i < n; ++i) {
    codes[i] = static_cast<std::int32_t>(std::min(keys[i], 999.0) * 1e6);
  }
  std::vector<std::uint32_t> order(n);
  std::vector<std::uint64_t> scratch;
  for (auto _ : state) {
    dv98::rank_order_ints(std::span<const std::int32_t>(codes), std::span<std::uint32_t>(order),
                          scratch);
    benchmark::DoNotOptimize(order.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
  state.SetLabel(shape_name(shape));
}
BENCHMARK(BM_RankOrderInts)
    ->ArgsProduct({{1095}, {kFewKeys, kRandom, kAllEqual, kAscending}})
    ->Unit(benchmark::kMicrosecond);

// The in-place form the methods use: keys plus five companion arrays.
void BM_SortWithCompanions(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const int shape = static_cast<int>(state.range(1));
  const std::vector<double> keys = make_keys(n, shape);
  std::vector<double> k(n);
  std::vector<std::int64_t> c1(n), c2(n), c3(n);
  std::vector<double> c4(n), c5(n);
  for (auto _ : state) {
    std::copy(keys.begin(), keys.end(), k.begin());  // timed too: small beside the sort
    benchmark::DoNotOptimize(dv98::sort_with_companions(
        std::span<double>(k), std::span<std::int64_t>(c1), std::span<std::int64_t>(c2),
        std::span<std::int64_t>(c3), std::span<double>(c4), std::span<double>(c5)));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
  state.SetLabel(shape_name(shape));
}
BENCHMARK(BM_SortWithCompanions)
    ->ArgsProduct({{1095}, {kFewKeys, kRandom}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
