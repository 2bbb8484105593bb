#include "stats/methods.h"

#include <algorithm>
#include <span>

#include "base/big_array.h"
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

Method1 compute_method1(const CellView& cells, const std::vector<double>& sel,
                        const PercentileRank& rank, double threshold) {
  const std::int32_t maxrecpt = cells.tables->maxrecpt;
  const auto md = static_cast<std::size_t>(cells.tables->mdays);
  // The first-ranked receptor of each day, found receptor after receptor so that the values
  // are read in storage order.
  std::vector<FirstRanked<double>> state(md);
  for (std::int32_t p = 0; p < maxrecpt; ++p) {
    const double* row = sel.data() + static_cast<std::size_t>(p) * md;
    for (std::size_t d = 0; d < md; ++d) state[d].add(static_cast<std::size_t>(p), row[d]);
  }
  std::vector<DailyMax> daily(md);
  for (std::size_t d = 0; d < md; ++d) {
    const auto p = static_cast<std::int32_t>(state[d].first());
    daily[d] = {sel[static_cast<std::size_t>(p) * md + d], p};
  }
  return method1_from_daily(cells, std::move(daily), rank, threshold);
}

Method1 method1_from_daily(const CellView& cells, std::vector<DailyMax> daily,
                           const PercentileRank& rank, double threshold) {
  Method1 m;
  m.daily = std::move(daily);
  const std::size_t md = m.daily.size();
  std::vector<double> maxima(md);
  for (std::size_t d = 0; d < md; ++d) {
    const double v = m.daily[d].value;
    maxima[d] = v;
    if (v >= threshold) ++m.ndays_max_ge_thr;
    if (v >= 1.0) ++m.ndays_max_ge_1;
  }
  // Rank the days by their maxima and take rank jnth.
  const std::vector<std::uint32_t> order = rank_order(std::span<const double>(maxima));
  const std::uint32_t d = order[static_cast<std::size_t>(rank.jnth - 1)];
  const std::int32_t p = m.daily[d].recpt_pos;
  const auto di = static_cast<std::int32_t>(d);
  m.dv98_m1 = m.daily[d].value;
  m.irecpt98_m1 = cells.recpt(p);
  m.iday98_m1 = cells.day(p, di);
  m.iyear98_m1 = cells.year(p, di);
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
  const auto filled = static_cast<std::size_t>(std::min(t.count(p), t.mdays));
  const std::size_t first = t.start[static_cast<std::size_t>(p)];
  bool plain = true;
  for (std::size_t d = 0; d < filled; ++d) {
    codes[d] = t.code(first + d, column);
    plain = plain && is_plain(codes[d]);
  }
  std::fill(codes.begin() + static_cast<std::ptrdiff_t>(filled), codes.end(), 0);
  return plain;
}

// Every receptor's days ranked to `depth`. Given tables that hold the analysed column, a full
// ranking of a receptor whose codes are all counts of units runs on those integers.
Ranking rank_rows(const std::vector<double>& sel, std::int32_t maxrecpt, std::int32_t mdays,
                  std::int32_t depth, const Tables* tables, int column) {
  Ranking r;
  r.maxrecpt = maxrecpt;
  r.mdays = mdays;
  r.depth = std::clamp(depth, 0, mdays);
  const auto md = static_cast<std::size_t>(mdays);
  const auto dd = static_cast<std::size_t>(r.depth);
  resize_large(r.day_of_rank, static_cast<std::size_t>(maxrecpt) * dd);
  const bool on_codes = tables != nullptr && dd == md && tables->has_column(column);
  std::vector<RankItem<double>> scratch;
  std::vector<std::int32_t> codes(on_codes ? md : 0);
  std::vector<std::uint64_t> int_scratch;
  for (std::int32_t p = 0; p < maxrecpt; ++p) {
    const std::span<const double> keys(sel.data() + static_cast<std::size_t>(p) * md, md);
    const std::span<std::uint32_t> order(r.day_of_rank.data() + static_cast<std::size_t>(p) * dd,
                                         dd);
    if (dd < md) {
      rank_order_top(keys, order, scratch);
    } else if (on_codes && plain_codes(*tables, p, column, codes)) {
      rank_order_ints(std::span<const std::int32_t>(codes), order, int_scratch);
    } else {
      rank_order(keys, order, scratch);
    }
  }
  r.fraction = rank_fractions(mdays);
  return r;
}

}  // namespace

Ranking rank_receptors(const std::vector<double>& sel, std::int32_t maxrecpt, std::int32_t mdays) {
  return rank_rows(sel, maxrecpt, mdays, mdays, nullptr, 0);
}

Ranking rank_receptors(const std::vector<double>& sel, std::int32_t maxrecpt, std::int32_t mdays,
                       std::int32_t depth) {
  return rank_rows(sel, maxrecpt, mdays, depth, nullptr, 0);
}

Ranking rank_receptors(const std::vector<double>& sel, const CellView& cells, int column,
                       std::int32_t depth) {
  const Tables& t = *cells.tables;
  return rank_rows(sel, t.maxrecpt, t.mdays, depth, &t, column);
}

std::int32_t statistics_depth(const PercentileRank& rank) {
  const Bracket b = method2b_bracket(rank_fractions(rank.mdays), rank.mdays);
  return std::min(rank.mdays, std::max({rank.jnth, b.big_k + 1, 1}));
}

Method2b compute_method2b(const CellView& cells, const std::vector<double>& sel,
                          const Ranking& ranking) {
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
    if (top_only) {
      const double v = ranked_value(sel, ranking, i, 0);
      const auto d = static_cast<std::int32_t>(ranking.day_at(i, 0));
      m.dv_max98_by_rec[ii] = m.dv_98high[ii] = m.dv_98low[ii] = v;
      m.idv_max98_rec[ii] = cells.recpt(i);
      m.idv_max98_day1s[ii] = m.idv_max98_day2s[ii] = cells.day(i, d);
      m.idv_max98_year1s[ii] = m.idv_max98_year2s[ii] = cells.year(i, d);
      continue;
    }
    const double high = ranked_value(sel, ranking, i, big_k - 1);
    const double low = ranked_value(sel, ranking, i, big_k);
    // In this order: a - t; a - b; quotient; times L; t - b; a - b; quotient; times H; sum.
    const double q1 = (a - t) / (a - b);
    const double p1 = low * q1;
    const double q2 = (t - b) / (a - b);
    const double p2 = high * q2;
    m.dv_max98_by_rec[ii] = p1 + p2;
    m.dv_98high[ii] = high;
    m.dv_98low[ii] = low;
    m.idv_max98_rec[ii] = cells.recpt(i);
    const auto dh = static_cast<std::int32_t>(ranking.day_at(i, big_k - 1));
    const auto dl = static_cast<std::int32_t>(ranking.day_at(i, big_k));
    m.idv_max98_day1s[ii] = cells.day(i, dh);
    m.idv_max98_year1s[ii] = cells.year(i, dh);
    m.idv_max98_day2s[ii] = cells.day(i, dl);
    m.idv_max98_year2s[ii] = cells.year(i, dl);
  }
  if (n > 0) {
    m.dv98_m2b = *std::max_element(m.dv_max98_by_rec.begin(), m.dv_max98_by_rec.end());
    for (std::size_t i = 0; i < nn; ++i) {
      if (m.dv_max98_by_rec[i] == m.dv98_m2b) {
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

double max_at_rank(const std::vector<double>& sel, const Ranking& ranking, std::int32_t k) {
  double best = ranked_value(sel, ranking, 0, k);
  for (std::int32_t p = 1; p < ranking.maxrecpt; ++p) {
    best = std::max(best, ranked_value(sel, ranking, p, k));
  }
  return best;
}

namespace {

std::int32_t count_distinct_nonzero(std::vector<std::int64_t>& codes) {
  if (codes.empty()) return 0;
  const auto [lo, hi] = std::minmax_element(codes.begin(), codes.end());
  const std::int64_t min = *lo;
  const std::int64_t max = *hi;
  std::int64_t count = 0;
  // Day codes of one run span a few years: a bitmap over their range is linear.
  if (max - min < (std::int64_t{1} << 26)) {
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
  } else {
    std::sort(codes.begin(), codes.end());
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] != 0 && (i == 0 || codes[i] != codes[i - 1])) ++count;
    }
  }
  return static_cast<std::int32_t>(count);
}

}  // namespace

void count_method2a_days(const CellView& cells, const std::vector<double>& sel,
                         const Ranking& ranking, const PercentileRank& rank, double threshold,
                         Method2a& out) {
  std::vector<std::int64_t> ge_thr;
  std::vector<std::int64_t> ge_1;
  // Ranks jnth..mdays are every day but those of ranks 1..jnth-1, and the count does not
  // depend on the order the days are met in: the days are read in storage order, skipping
  // the top ranks, which is all the ranking needs to hold.
  const auto md = static_cast<std::size_t>(ranking.mdays);
  std::vector<std::int32_t> skipped_for(md, -1);  // receptor position whose top rank it is
  for (std::int32_t p = 0; p < ranking.maxrecpt; ++p) {
    for (std::int32_t k = 0; k < rank.jnth - 1; ++k) skipped_for[ranking.day_at(p, k)] = p;
    const double* row = sel.data() + static_cast<std::size_t>(p) * md;
    for (std::size_t di = 0; di < md; ++di) {
      const double v = row[di];
      const bool thr = v >= threshold;
      const bool one = v >= 1.0;
      if ((!thr && !one) || skipped_for[di] == p) continue;
      const auto d = static_cast<std::int32_t>(di);
      const std::int64_t code =
          static_cast<std::int64_t>(cells.year(p, d)) * 1000 + cells.day(p, d);
      if (thr) ge_thr.push_back(code);
      if (one) ge_1.push_back(code);
    }
  }
  out.ndays_ge_thr_m2a = count_distinct_nonzero(ge_thr);
  out.ndays_ge_1_m2a = count_distinct_nonzero(ge_1);
}

void count_method2a_days_by_day(const CellView& cells, const std::vector<double>& sel,
                                const Ranking& ranking, const PercentileRank& rank,
                                double threshold, std::vector<std::int32_t> at_threshold,
                                std::vector<std::int32_t> at_one, Method2a& out) {
  // The top ranks' cells leave the counts of their day positions.
  for (std::int32_t p = 0; p < ranking.maxrecpt; ++p) {
    for (std::int32_t k = 0; k < rank.jnth - 1; ++k) {
      const double v = ranked_value(sel, ranking, p, k);
      const std::uint32_t d = ranking.day_at(p, k);
      if (v >= threshold) --at_threshold[d];
      if (v >= 1.0) --at_one[d];
    }
  }
  std::vector<std::int64_t> ge_thr;
  std::vector<std::int64_t> ge_1;
  for (std::size_t di = 0; di < at_threshold.size(); ++di) {
    const auto d = static_cast<std::int32_t>(di);
    const std::int64_t code = static_cast<std::int64_t>(cells.year(0, d)) * 1000 + cells.day(0, d);
    if (at_threshold[di] > 0) ge_thr.push_back(code);
    if (at_one[di] > 0) ge_1.push_back(code);
  }
  out.ndays_ge_thr_m2a = count_distinct_nonzero(ge_thr);
  out.ndays_ge_1_m2a = count_distinct_nonzero(ge_1);
}

void locate_method2a(const CellView& cells, const std::vector<double>& sel, const Ranking& ranking,
                     const PercentileRank& rank, Method2a& out) {
  const std::int32_t k = rank.jnth - 1;
  for (std::int32_t p = 0; p < ranking.maxrecpt; ++p) {
    if (ranked_value(sel, ranking, p, k) == out.dv98_m2a) {
      const auto d = static_cast<std::int32_t>(ranking.day_at(p, k));
      out.irecpt98_m2a = cells.recpt(p);
      out.iday98_m2a = cells.day(p, d);
      out.iyear98_m2a = cells.year(p, d);
    }
  }
}

}  // namespace dv98
