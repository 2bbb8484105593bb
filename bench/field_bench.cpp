// Field reading and writing: the reader of the input's numeric fields and the Fw.d writer
// of the output tables, one call per field as the run makes them.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "format/fixed_fast.h"
#include "format/fixed_write.h"
#include "format/plain_fields.h"
#include "format/text_read.h"
#include "format/thousandths_row.h"

namespace {

using dv98::put_fixed;
using dv98::read_int_text;
using dv98::read_real_text;

// Texts as an F10.6 value column of a real input file holds them.
constexpr std::array<std::string_view, 8> kF106Texts = {
    "  0.123456", "  12.34567", " -0.000012", "  0.000000",
    "  1.000000", "  0.004210", "  3.141593", " 98.765432",
};

// Texts of an I8 receptor column and of the I4 / I6 year and day columns.
constexpr std::array<std::string_view, 8> kIntTexts = {
    "       1", "     137", "    2000", "   19999", "    2016", "   365", "     1", "   12345",
};

void BM_ReadRealF106(benchmark::State& state) {
  const std::string_view text = kF106Texts[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(text));
  std::size_t invalid = 0;
  auto on_invalid = [&](std::size_t, unsigned char) { ++invalid; };
  for (auto _ : state) {
    std::string_view t = text;
    benchmark::DoNotOptimize(t);
    benchmark::DoNotOptimize(read_real_text(t, 6, on_invalid));
  }
  benchmark::DoNotOptimize(invalid);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRealF106)->DenseRange(0, 2);

// The mix of all eight texts in turn, so branch prediction sees a varied column.
void BM_ReadRealF106Mix(benchmark::State& state) {
  std::size_t i = 0;
  auto on_invalid = [](std::size_t, unsigned char) {};
  for (auto _ : state) {
    std::string_view t = kF106Texts[i];
    i = (i + 1) & 7U;
    benchmark::DoNotOptimize(t);
    benchmark::DoNotOptimize(read_real_text(t, 6, on_invalid));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRealF106Mix);

void BM_ReadIntI8(benchmark::State& state) {
  std::size_t i = 0;
  auto on_invalid = [](std::size_t, unsigned char) {};
  for (auto _ : state) {
    std::string_view t = kIntTexts[i];
    i = (i + 1) & 7U;
    benchmark::DoNotOptimize(t);
    benchmark::DoNotOptimize(read_int_text(t, on_invalid));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadIntI8);

// The plain-field fast path the input reader tries first on every field (the general
// reader above is its fallback), on the same texts.
void BM_PlainRealF106Mix(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    std::string_view t = kF106Texts[i];
    i = (i + 1) & 7U;
    benchmark::DoNotOptimize(t);
    double v = 0.0;
    benchmark::DoNotOptimize(dv98::plain_real_field(t.data(), t.size(), 6, v));
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainRealF106Mix);

void BM_PlainIntI8(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    std::string_view t = kIntTexts[i];
    i = (i + 1) & 7U;
    benchmark::DoNotOptimize(t);
    std::int64_t v = 0;
    benchmark::DoNotOptimize(dv98::plain_int_field(t.data(), t.size(), v));
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainIntI8);

// Values as the tables print them: delta-deciviews (mostly small, a heavy tail), rank
// fractions in (0, 1), and coordinates in kilometres.
std::vector<double> realistic_values(int w, int d) {
  std::mt19937_64 rng(20240601U + static_cast<unsigned>(w * 100 + d));
  std::vector<double> v(4096);
  if (w == 10 && d == 3) {  // coordinates, km
    std::uniform_real_distribution<double> km(-2500.0, 4500.0);
    for (double& x : v) x = km(rng);
  } else if (d == 8) {  // rank fractions (days - rank + 1) / (days + 1)
    std::uniform_int_distribution<int> rank(1, 365);
    for (double& x : v) x = static_cast<double>(365 - rank(rng) + 1) / 366.0;
  } else {  // delta-deciviews: exponential with a few large values
    std::exponential_distribution<double> dv(8.0);
    for (double& x : v) x = dv(rng);
  }
  return v;
}

void BM_PutFixed(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int d = static_cast<int>(state.range(1));
  const std::vector<double> values = realistic_values(w, d);
  char buf[64];
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = put_fixed(buf, values[i], w, d);
    i = (i + 1) & 4095U;
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  char label[16];
  std::snprintf(label, sizeof label, "F%d.%d", w, d);
  state.SetLabel(label);
}
BENCHMARK(BM_PutFixed)->Args({10, 3})->Args({10, 6})->Args({7, 3})->Args({10, 8});

// The compile-time-width writer the per-record output paths use, on the same values.
template <int W, int D>
void BM_PutFixedW(benchmark::State& state) {
  const std::vector<double> values = realistic_values(W, D);
  char buf[64];
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = dv98::put_fixed_w<W, D>(buf, values[i]);
    i = (i + 1) & 4095U;
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
// F10.3 of a value held as its count of millionths, as the QA files write the values.
void BM_PutMicroF103(benchmark::State& state) {
  const std::vector<double> values = realistic_values(10, 6);
  std::vector<std::int32_t> micro(values.size());
  std::vector<double> exact(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    micro[k] = static_cast<std::int32_t>(values[k] * 1e6);
    exact[k] = static_cast<double>(micro[k]) / 1e6;
  }
  char buf[64];
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = dv98::put_millionths_f3_w<10>(buf, micro[i], exact[i]);
    i = (i + 1) & 4095U;
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutMicroF103);

// The seven F10.3 fields of an unranked row at once, on rows of the same values.
void BM_ThousandthsRow(benchmark::State& state) {
  const bool vector = state.range(0) != 0;
  const dv98::VectorLevel level = vector ? dv98::VectorLevel::kSse41 : dv98::VectorLevel::kPortable;
  const dv98::ThousandthsRowWriter put = dv98::thousandths_row_forms().at(level);
  if (put == nullptr || !dv98::runs_here(level)) {
    state.SkipWithError("no SSE4.1 here");
    return;
  }
  const std::vector<double> values = realistic_values(10, 6);
  std::vector<std::int32_t> micro(values.size() + 8);
  for (std::size_t k = 0; k < values.size(); ++k) {
    micro[k] = static_cast<std::int32_t>(values[k] * 1e6);
    if (micro[k] % 1000 == 500) ++micro[k];
  }
  char buf[80];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(put(buf, micro.data() + i));
    i = (i + 7) & 4095U;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 7);
  state.SetLabel(vector ? "SSE4.1, per field" : "portable, per field");
}
BENCHMARK(BM_ThousandthsRow)->Arg(0)->Arg(1);

BENCHMARK(BM_PutFixedW<10, 3>);
BENCHMARK(BM_PutFixedW<10, 6>);
BENCHMARK(BM_PutFixedW<7, 3>);
BENCHMARK(BM_PutFixedW<10, 8>);

}  // namespace
