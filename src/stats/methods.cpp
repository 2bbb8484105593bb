// The percentile rank, the ranking of every receptor's days and the three methods. Each step
// gives the same results on any number of threads: receptors (or days) are split into blocks
// that are worked apart and joined in order.
#include "stats/methods.h"

#include <algorithm>
#include <span>

#include "base/big_array.h"
#include "base/parallel.h"
#include "input/record_layout.h"
#include "stats/sort.h"

namespace dv98 {

PercentileRank percentile_rank(std::int32_t mdays) {
  PercentileRank r;
  r.mdays = mdays;
  r.days = static_cast<float>(mdays);
  const float product = kPercentile * r.days;  // a 32-bit multiplication
  r.np = static_cast<std::int32_t>(product);
  r.jnth = mdays - r.np;
  return r;
}

RankedDays rank_days(std::span<const double> maxima, double threshold) {
  RankedDays r;
  for (const double v : maxima) {
    if (v >= threshold) ++r.ge_thr;
    if (v >= 1.0) ++r.ge_1;
  }
  r.order = rank_order(maxima);
  return r;
}

Method1 compute_method1(AnalysedValues& values, const PercentileRank& rank, double threshold,
                        unsigned threads) {
  const Tables& t = values.tables();
  Method1 m;
  m.daily = values.daily_maxima(threads);
  std::vector<double> maxima(m.daily.size());
  for (std::size_t d = 0; d < maxima.size(); ++d) maxima[d] = m.daily[d].value;
  // Rank the days by their maxima and take rank jnth.
  RankedDays ranked = rank_days(maxima, threshold);
  m.ndays_max_ge_thr = ranked.ge_thr;
  m.ndays_max_ge_1 = ranked.ge_1;
  m.day_order = std::move(ranked.order);
  const std::uint32_t d = m.day_order[static_cast<std::size_t>(rank.jnth - 1)];
  const std::int32_t p = m.daily[d].recpt_pos;
  const auto di = static_cast<std::int32_t>(d);
  const Date date = t.receptor(p).date(di);
  m.day98_m1 = di;
  m.dv98_m1 = m.daily[d].value;
  m.irecpt98_m1 = t.recpt(p);
  m.iday98_m1 = date.day;
  m.iyear98_m1 = date.year;
  return m;
}

std::vector<double> rank_fractions(std::int32_t mdays) {
  std::vector<double> f(static_cast<std::size_t>(mdays));
  for (std::int32_t k = 0; k < mdays; ++k) {
    // (mdays - (rank - 1)) / (mdays + 1): exact whole numbers, one rounded division.
    f[static_cast<std::size_t>(k)] =
        static_cast<double>(mdays - k) / static_cast<double>(mdays + 1);
  }
  return f;
}

namespace {

// Method 2b's bracketing ranks. The fractions are the same at every receptor, so the ranks
// are too: K is the first rank whose fraction lies below t (a fraction equal to t counts as
// above), and the value is interpolated between ranks K-1 and K (0-based). When even rank 0
// lies below t, rank 0 alone is used.
struct Bracket {
  bool top_only = false;
  std::int32_t big_k = 0;
};

Bracket method2b_bracket(const std::vector<double>& f, std::int32_t mdays) {
  const double t = static_cast<double>(kPercentile);
  Bracket b;
  b.top_only = f[0] < t;
  if (!b.top_only) {
    while (b.big_k < mdays && !(f[static_cast<std::size_t>(b.big_k)] < t)) ++b.big_k;
  }
  return b;
}

}  // namespace

namespace {

// The analysed column's codes of receptor position p's cells into `codes` (mdays of them; an
// unfilled cell's 0.0 is the code 0); whether all are counts of units. Such codes order like
// their values: the values of two codes are equal only when the codes are.
bool plain_codes(const Tables& t, std::int32_t p, int column, std::vector<std::int32_t>& codes) {
  const ReceptorCells cells = t.receptor(p);
  const std::int32_t filled = std::min(cells.records(), t.mdays);
  bool plain = true;
  for (std::int32_t d = 0; d < filled; ++d) {
    const ValueCode c = cells.code(d, column);
    codes[static_cast<std::size_t>(d)] = c;
    plain = plain && is_plain(c);
  }
  std::fill(codes.begin() + static_cast<std::ptrdiff_t>(filled), codes.end(), 0);
  return plain;
}

// Every receptor's days ranked to `depth`. Given tables that hold the analysed column, a full
// ranking of a receptor whose codes are all counts of units runs on those integers. Receptors
// are ranked apart from each other, in blocks on up to `threads` threads, each block with its
// own working storage.
Ranking rank_rows(std::span<const double> cell_values, std::int32_t maxrecpt, std::int32_t mdays,
                  std::int32_t depth, const Tables* tables, int column, unsigned threads) {
  Ranking r;
  r.maxrecpt = maxrecpt;
  r.mdays = mdays;
  r.depth = std::clamp(depth, 0, mdays);
  const auto md = static_cast<std::size_t>(mdays);
  const auto dd = static_cast<std::size_t>(r.depth);
  resize_large(r.day_of_rank, static_cast<std::size_t>(maxrecpt) * dd);
  const bool on_codes = tables != nullptr && dd == md && tables->has_column(column);
  parallel_blocks(threads, static_cast<std::size_t>(maxrecpt), 1,
                  [&](std::size_t, std::size_t first, std::size_t last) {
                    std::vector<RankItem<double>> scratch;
                    std::vector<std::int32_t> codes(on_codes ? md : 0);
                    std::vector<std::uint64_t> int_scratch;
                    for (std::size_t pp = first; pp < last; ++pp) {
                      const auto p = static_cast<std::int32_t>(pp);
                      const std::span<const double> keys(cell_values.data() + pp * md, md);
                      const std::span<std::uint32_t> order(r.day_of_rank.data() + pp * dd, dd);
                      if (dd < md) {
                        rank_order_top(keys, order, scratch);
                      } else if (on_codes && plain_codes(*tables, p, column, codes)) {
                        rank_order_ints(std::span<const std::int32_t>(codes), order, int_scratch);
                      } else {
                        rank_order(keys, order, scratch);
                      }
                    }
                  });
  r.fraction = rank_fractions(mdays);
  r.view_values(cell_values);
  return r;
}

}  // namespace

Ranking rank_receptors(std::span<const double> cell_values, const Tables& tables, int column,
                       std::int32_t depth, unsigned threads) {
  return rank_rows(cell_values, tables.maxrecpt, tables.mdays, depth, &tables, column, threads);
}

std::int32_t statistics_depth(const PercentileRank& rank) {
  const Bracket b = method2b_bracket(rank_fractions(rank.mdays), rank.mdays);
  return std::min(rank.mdays, std::max({rank.jnth, b.big_k + 1, 1}));
}

Method2b compute_method2b(const Tables& tables, const Ranking& ranking) {
  const std::int32_t n = ranking.maxrecpt;
  const auto nn = static_cast<std::size_t>(n);
  Method2b m;
  m.dv_max98_by_rec.resize(nn);
  m.dv_98high.resize(nn);
  m.dv_98low.resize(nn);
  m.idv_max98_rec.resize(nn);
  m.idv_max98_day1s.resize(nn);
  m.idv_max98_year1s.resize(nn);
  m.idv_max98_day2s.resize(nn);
  m.idv_max98_year2s.resize(nn);
  const double t = static_cast<double>(kPercentile);
  const std::vector<double>& f = ranking.fraction;
  const Bracket bracket = method2b_bracket(f, ranking.mdays);
  const bool top_only = bracket.top_only;
  const std::int32_t big_k = bracket.big_k;  // 0-based rank of the lower bracketing value
  double a = 0.0;
  double b = 0.0;
  if (!top_only) {
    a = static_cast<double>(static_cast<float>(f[static_cast<std::size_t>(big_k - 1)]));
    b = static_cast<double>(static_cast<float>(f[static_cast<std::size_t>(big_k)]));
  }
  for (std::int32_t i = 0; i < n; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    const ReceptorCells cells = tables.receptor(i);
    if (top_only) {
      const double v = ranking.value(i, 0);
      const Date date = cells.date(static_cast<std::int32_t>(ranking.day_at(i, 0)));
      m.dv_max98_by_rec[ii] = m.dv_98high[ii] = m.dv_98low[ii] = v;
      m.idv_max98_rec[ii] = cells.number();
      m.idv_max98_day1s[ii] = m.idv_max98_day2s[ii] = date.day;
      m.idv_max98_year1s[ii] = m.idv_max98_year2s[ii] = date.year;
      continue;
    }
    const double high = ranking.value(i, big_k - 1);
    const double low = ranking.value(i, big_k);
    // In this order: a - t; a - b; quotient; times L; t - b; a - b; quotient; times H; sum.
    const double q1 = (a - t) / (a - b);
    const double p1 = low * q1;
    const double q2 = (t - b) / (a - b);
    const double p2 = high * q2;
    m.dv_max98_by_rec[ii] = p1 + p2;
    m.dv_98high[ii] = high;
    m.dv_98low[ii] = low;
    m.idv_max98_rec[ii] = cells.number();
    const Date high_date = cells.date(static_cast<std::int32_t>(ranking.day_at(i, big_k - 1)));
    const Date low_date = cells.date(static_cast<std::int32_t>(ranking.day_at(i, big_k)));
    m.idv_max98_day1s[ii] = high_date.day;
    m.idv_max98_year1s[ii] = high_date.year;
    m.idv_max98_day2s[ii] = low_date.day;
    m.idv_max98_year2s[ii] = low_date.year;
  }
  if (n > 0) {
    m.dv98_m2b = *std::max_element(m.dv_max98_by_rec.begin(), m.dv_max98_by_rec.end());
    for (std::size_t i = 0; i < nn; ++i) {
      if (m.dv_max98_by_rec[i] == m.dv98_m2b) {
        m.pos98_m2b = static_cast<std::int32_t>(i);
        m.irecpt98_m2b = m.idv_max98_rec[i];
        m.iday98hi_m2b = m.idv_max98_day1s[i];
        m.iday98lo_m2b = m.idv_max98_day2s[i];
        m.iyear98hi_m2b = m.idv_max98_year1s[i];
        m.iyear98lo_m2b = m.idv_max98_year2s[i];
      }
    }
  }
  return m;
}

double max_at_rank(const Ranking& ranking, std::int32_t k) {
  double best = ranking.value(0, k);
  for (std::int32_t p = 1; p < ranking.maxrecpt; ++p) best = std::max(best, ranking.value(p, k));
  return best;
}

// The day codes, year * 1000 + day, come from the year and day fields of the records, whose
// few columns bound them: they span fewer than 2^24 values, so a bitmap over their range
// holds at most 2^18 words.
namespace {
constexpr std::int64_t field_max(const FieldLayout& f) {
  std::int64_t m = 1;
  for (int i = 0; i < f.width; ++i) m *= 10;
  return m - 1;
}
constexpr std::int64_t field_min(const FieldLayout& f) { return -(field_max(f) / 10); }
static_assert((field_max(kRecordLayout[kYear]) - field_min(kRecordLayout[kYear])) * 1000 +
                  field_max(kRecordLayout[kDay]) - field_min(kRecordLayout[kDay]) <
              (std::int64_t{1} << 24));
static_assert(field_max(kRecordLayout[kDay]) < 1000000);
}  // namespace

std::int32_t count_distinct_nonzero(const std::vector<std::int64_t>& codes) {
  if (codes.empty()) return 0;
  const auto [lo, hi] = std::minmax_element(codes.begin(), codes.end());
  const std::int64_t min = *lo;
  const std::int64_t max = *hi;
  std::int64_t count = 0;
  std::vector<std::uint64_t> bits(static_cast<std::size_t>((max - min) / 64 + 1), 0);
  for (const std::int64_t c : codes) {
    if (c == 0) continue;
    const auto off = static_cast<std::uint64_t>(c - min);
    std::uint64_t& word = bits[off / 64];
    const std::uint64_t bit = std::uint64_t{1} << (off % 64);
    if ((word & bit) == 0) {
      word |= bit;
      ++count;
    }
  }
  return static_cast<std::int32_t>(count);
}

Method2a compute_method2a(AnalysedValues& values, const Ranking& ranking,
                          const PercentileRank& rank, double threshold, unsigned threads) {
  Method2a out;
  const std::int32_t k = rank.jnth - 1;
  out.dv98_m2a = max_at_rank(ranking, k);
  DayCodes days = values.days_at(ranking, k, threshold, threads);
  out.ndays_ge_thr_m2a = count_distinct_nonzero(days.at_threshold);
  out.ndays_ge_1_m2a = count_distinct_nonzero(days.at_one);
  out.dvmax = max_at_rank(ranking, 0);
  const Tables& t = values.tables();
  for (std::int32_t p = 0; p < ranking.maxrecpt; ++p) {
    if (ranking.value(p, k) == out.dv98_m2a) {
      const Date date = t.receptor(p).date(static_cast<std::int32_t>(ranking.day_at(p, k)));
      out.pos98_m2a = p;
      out.irecpt98_m2a = t.recpt(p);
      out.iday98_m2a = date.day;
      out.iyear98_m2a = date.year;
    }
  }
  return out;
}

}  // namespace dv98
