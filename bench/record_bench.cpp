// The whole input reader on a file held in memory: header, counting pass and loading pass
// of every record into its table slot. Figures are per record.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "format/fixed_write.h"
#include "input/input_file.h"
#include "input/record_line.h"
#include "support/input_text.h"

namespace {

// An input file of `receptors` x `days` records in the layout of the daily file:
// I4, I6, 3X, I8, 1X, F10.3, F10.3, 5X, 7F10.6, CR LF.
std::string make_input(int receptors, int days) {
  std::string text;
  text += "RUN1.DAT\r\nbenchmark input\r\nin memory\r\n \r\n";
  char line[160];
  char* p = dv98::put_int(line, receptors, 6);
  text.append(line, p);
  text += "\r\n";
  std::mt19937_64 rng(7);
  std::exponential_distribution<double> dv(8.0);
  text.reserve(text.size() + static_cast<std::size_t>(receptors) * days * 119);
  for (int d = 0; d < days; ++d) {
    for (int r = 1; r <= receptors; ++r) {
      p = dv98::put_int(line, 2016, 4);
      p = dv98::put_int(p, 1 + d % 365, 6);
      p = dv98::put_blanks(p, 3);
      p = dv98::put_int(p, r, 8);
      p = dv98::put_blanks(p, 1);
      p = dv98::put_fixed(p, 300.0 + 1.5 * (r % 40), 10, 3);
      p = dv98::put_fixed(p, 4000.0 + 1.5 * (r / 40), 10, 3);
      p = dv98::put_blanks(p, 5);
      double parts[6];
      double total = 0.0;
      for (double& v : parts) {
        v = dv(rng) / 6.0;
        total += v;
      }
      p = dv98::put_fixed(p, total, 10, 6);
      for (double v : parts) p = dv98::put_fixed(p, v, 10, 6);
      *p++ = '\r';
      *p++ = '\n';
      text.append(line, p);
    }
  }
  return text;
}

void BM_ReadInputText(benchmark::State& state) {
  const int receptors = static_cast<int>(state.range(0));
  const int days = static_cast<int>(state.range(1));
  const std::string text = make_input(receptors, days);
  const auto records = static_cast<std::int64_t>(receptors) * days;
  for (auto _ : state) {
    dv98::InputFile f = dv98::test::read_input_text(text, "deciview24.dat");
    if (f.maxrec != records) {
      state.SkipWithError("record count differs");
      break;
    }
    benchmark::DoNotOptimize(f);
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  // Seconds per record, printed with an SI prefix (n = nanoseconds).
  state.counters["per_record"] = benchmark::Counter(
      static_cast<double>(records),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadInputText)->Args({200, 365})->Args({1000, 365})->Unit(benchmark::kMillisecond);

// The whole-line reader of plain record lines, on the lines of the same file: the portable
// form (0) and, where the processor has them, the SSE4.1 (1) and AVX2 (2) forms; all seven
// values and the coordinates converted, or (second argument 0) only the first value, as a
// run without QA tables does.
void BM_ReadPlainLine(benchmark::State& state) {
  const auto form = state.range(0);
  const dv98::VectorLevel levels[] = {dv98::VectorLevel::kPortable, dv98::VectorLevel::kSse41,
                                      dv98::VectorLevel::kAvx2};
  const dv98::PlainLineReader read = dv98::plain_line_forms().at(levels[form]);
  if (read == nullptr || !dv98::runs_here(levels[form])) {
    state.SkipWithError("not on this processor");
    return;
  }
  const std::string text = make_input(200, 30);
  std::vector<const char*> lines;
  for (std::size_t at = 0, n = 0; at < text.size(); ++n) {
    const std::size_t end = text.find('\n', at);
    if (n >= 5) lines.push_back(text.data() + at);
    at = end + 1;
  }
  const char* const names[] = {"portable", "SSE4.1", "AVX2"};
  const unsigned columns = state.range(1) != 0 ? dv98::kAllFields : 1U;
  dv98::PlainLine out;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(read(lines[i], columns, out));
    benchmark::DoNotOptimize(out);
    i = i + 1 == lines.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(names[form]);
}
BENCHMARK(BM_ReadPlainLine)->ArgsProduct({{0, 1, 2}, {1, 0}});

}  // namespace
