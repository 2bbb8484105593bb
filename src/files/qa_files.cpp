// The QA tables: unranked values, ranked values, top ranks, the two Method 2a files and the
// 98th percentile by receptor.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/value_columns.h"
#include "files/writers.h"
#include "format/fixed_fast.h"
#include "format/fixed_write.h"
#include "format/thousandths_row.h"

namespace dv98 {
namespace {

// "CALPOST species: ", A3 and the column heading shared by the top-ranks and Method 2a files.
void rank_table_heading(OutFile& f, const std::string& species) {
  write_record(f, [&](char* p) { return put_alpha(put_text(p, "CALPOST species: "), species, 3); });
  write_record(f, [](char* p) {
    p = put_blanks(p, 6);
    p = put_text(p, "n");
    p = put_blanks(p, 4);
    p = put_text(p, "recpt");
    p = put_blanks(p, 4);
    p = put_text(p, "x-coord");
    p = put_blanks(p, 4);
    p = put_text(p, "y_coord");
    p = put_blanks(p, 1);
    p = put_text(p, "year");
    p = put_blanks(p, 2);
    p = put_text(p, "day");
    p = put_blanks(p, 5);
    return put_text(p, "dv_hnh");
  });
}

// I4 year, 1X, I4 day, 1X: the date of a row, after its receptor's number and place. Inlined
// into the per-row writers, as the four writes it stands for are.
__attribute__((always_inline)) inline char* put_year_day(char* o, std::int32_t year,
                                                         std::int32_t day) {
  o = put_int_w<4>(o, year);
  o = put_blanks_w<1>(o);
  o = put_int_w<4>(o, day);
  return put_blanks_w<1>(o);
}

// What the rows of one receptor show first: its number (I8) and its place (F10.3, 1X, F10.3),
// formatted once. A receptor that moves has its place formatted row by row; the fixed place
// is held in three words, so that a row copies it from registers.
class ReceptorText {
 public:
  ReceptorText(const ReceptorCells& cells, FixedMemo<10, 3>& x_text, FixedMemo<10, 3>& y_text)
      : cells_(cells), x_text_(x_text), y_text_(y_text) {
    char recpt[8];
    put_int_w<8>(recpt, cells.number());
    std::memcpy(&recpt_, recpt, 8);
    moves_ = cells.moves();
    char place[21];
    x_text.put(place, cells.x(0));
    place[10] = ' ';
    y_text.put(place + 11, cells.y(0));
    std::memcpy(&place_[0], place, 8);
    std::memcpy(&place_[1], place + 8, 8);
    std::memcpy(&place_[2], place + 13, 8);
  }
  char* put_recpt(char* o) const {
    std::memcpy(o, &recpt_, 8);
    return o + 8;
  }
  // The place cell d shows.
  char* put_place(char* o, std::int32_t d) const {
    if (moves_) {
      o = x_text_.put(o, cells_.x(d));
      o = put_blanks_w<1>(o);
      return y_text_.put(o, cells_.y(d));
    }
    std::memcpy(o, &place_[0], 8);
    std::memcpy(o + 8, &place_[1], 8);
    std::memcpy(o + 13, &place_[2], 8);  // columns 14-21, overlapping
    return o + 21;
  }
  bool moves() const { return moves_; }

 private:
  const ReceptorCells& cells_;
  FixedMemo<10, 3>& x_text_;
  FixedMemo<10, 3>& y_text_;
  std::uint64_t recpt_ = 0;
  bool moves_ = false;
  std::uint64_t place_[3] = {};
};

// 5X, I2, 1X, I8, 1X, F10.3, 1X, F10.3, 1X, I4, 1X, I4, 1X, F10.3 for receptor position p and
// rank k (0-based); number and coordinates come from day position k of the receptor's cells
// (the first record's for an unfilled one).
template <class Emit>
void rank_table_row(Emit&& emit, const ReceptorText& head, const ReceptorCells& cells,
                    const Ranking& ranking, std::int32_t p, std::int32_t k) {
  const Date date = cells.date(static_cast<std::int32_t>(ranking.day_at(p, k)));
  const std::int32_t place = k;
  const std::int32_t year = date.year;
  const std::int32_t day = date.day;
  const double value = ranking.value(p, k);
  emit([&](char* o) {
    o = put_blanks_w<5>(o);
    o = put_int_w<2>(o, k + 1);
    o = put_blanks_w<1>(o);
    o = put_blanks_w<1>(head.put_recpt(o));
    o = put_blanks_w<1>(head.put_place(o, place));
    o = put_year_day(o, year, day);
    return put_fixed_w<10, 3>(o, value);
  });
}

// I8, 3X, F10.3, 1X, F10.3, 1X, I4, 1X, I4, 1X, then F10.3 for each value column, and CR LF.
constexpr std::size_t kUnrankedRecord = 45 + 10 * static_cast<std::size_t>(kValueColumns);

// The unranked rows of one receptor after another: every day position's cell with every
// value column.
class UnrankedUnits {
 public:
  explicit UnrankedUnits(const Tables& t) : t_(t), put_row_(thousandths_row_writer()) {}
  template <class Emit>
  void unit(std::size_t u, Emit&& emit) {
    const ReceptorCells cells = t_.receptor(static_cast<std::int32_t>(u));
    const ReceptorText head(cells, x_text_, y_text_);
    for (std::int32_t d = 0; d < t_.mdays; ++d) {
      // An unfilled cell shows zero values, day 0 and year 0, and the first record's place.
      // Everything a row shows is read into locals before any of it is written, so that the
      // stores into the text do not make the compiler read it again.
      ValueCode code[kValueColumns];
      cells.codes(d, code);
      const Date date = cells.date(d);
      const std::int32_t year = date.year;
      const std::int32_t day = date.day;
      const ThousandthsRowWriter put_row = put_row_;
      emit([&](char* o) {
        o = put_blanks_w<3>(head.put_recpt(o));
        o = put_blanks_w<1>(head.put_place(o, d));
        o = put_year_day(o, year, day);
        // The values at once where the row writer takes them, else one by one. An unfilled
        // cell's code 0 stands for its 0.0.
        return put_millionths_row(o, put_row, code,
                                  [&](int k) { return cells.decode(code[k], 6); });
      });
    }
  }

 private:
  const Tables& t_;
  ThousandthsRowWriter put_row_;
  // Coordinates repeat along a receptor's days: remember their text.
  FixedMemo<10, 3> x_text_;
  FixedMemo<10, 3> y_text_;
};

// I8, 1X, F10.3, 1X, F10.3, 1X, I4, 1X, I4, 1X, F7.3, 5X, F10.8 and CR LF.
constexpr std::size_t kRankedRecord = 65;

// The ranked rows of one receptor after another: its whole ranking with the rank fractions,
// formatted once (`fraction_text`, 10 characters a rank).
class RankedUnits {
 public:
  RankedUnits(const Tables& t, int column, const Ranking& ranking, const char* fraction_text)
      : t_(t),
        column_(column),
        ranking_(ranking),
        fraction_text_(fraction_text),
        dates_(static_cast<std::size_t>(ranking.mdays)),
        codes_(static_cast<std::size_t>(ranking.mdays)) {}
  template <class Emit>
  void unit(std::size_t u, Emit&& emit) {
    const auto p = static_cast<std::int32_t>(u);
    const auto mdays = static_cast<std::size_t>(ranking_.mdays);
    // The receptor's cells: number and coordinates at day position k, day and year of the
    // ranked value's own cell (unfilled cells show the first record's place, day 0, year 0).
    // The number, and the coordinates where all its records share them, are formatted
    // once; a row's fields are read into locals before any of its text is written.
    const ReceptorCells cells = t_.receptor(p);
    const ReceptorText head(cells, x_text_, y_text_);
    const std::uint32_t* day_of_rank =
        ranking_.day_of_rank.data() + static_cast<std::size_t>(p) * mdays;  // a full ranking
    // The receptor's dates and analysed codes by day position, read in storage order before
    // the rows visit them in rank order: unfilled cells show day 0, year 0 and 0.0.
    for (std::size_t d = 0; d < mdays; ++d) {
      dates_[d] = cells.date(static_cast<std::int32_t>(d));
      codes_[d] = cells.code(static_cast<std::int32_t>(d), column_);
    }
    for (std::size_t k = 0; k < mdays; ++k) {
      const auto place = static_cast<std::int32_t>(k);
      const std::uint32_t d = day_of_rank[k];
      const std::int32_t year = dates_[d].year;
      const std::int32_t day = dates_[d].day;
      const ValueCode code = codes_[d];
      const double value = ranking_.value(p, static_cast<std::int32_t>(k));
      const char* fraction = fraction_text_ + k * 10;
      emit([&](char* o) {
        o = put_blanks_w<1>(head.put_recpt(o));
        o = put_blanks_w<1>(head.put_place(o, place));
        o = put_year_day(o, year, day);
        o = put_millionths_f3_w<7>(o, code, value);
        o = put_blanks_w<5>(o);
        std::memcpy(o, fraction, 10);
        return o + 10;
      });
    }
  }

 private:
  const Tables& t_;
  int column_;
  const Ranking& ranking_;
  const char* fraction_text_;
  FixedMemo<10, 3> x_text_;
  FixedMemo<10, 3> y_text_;
  std::vector<Date> dates_;
  std::vector<ValueCode> codes_;
};

// 5X, I2, 1X, I8, 1X, F10.3, 1X, F10.3, 1X, I4, 1X, I4, 1X, F10.3 and CR LF.
constexpr std::size_t kRankRecord = 61;

// The rows of ranks first..first+count-1 (0-based) of one receptor after another.
class RankUnits {
 public:
  RankUnits(const Tables& t, const Ranking& ranking, std::int32_t first, std::int32_t count)
      : t_(t), ranking_(ranking), first_(first), count_(count) {}
  template <class Emit>
  void unit(std::size_t u, Emit&& emit) {
    const auto p = static_cast<std::int32_t>(u);
    const ReceptorCells cells = t_.receptor(p);
    const ReceptorText head(cells, x_text_, y_text_);
    for (std::int32_t k = first_; k < first_ + count_; ++k) {
      rank_table_row(emit, head, cells, ranking_, p, k);
    }
  }

 private:
  const Tables& t_;
  const Ranking& ranking_;
  std::int32_t first_;
  std::int32_t count_;
  FixedMemo<10, 3> x_text_;
  FixedMemo<10, 3> y_text_;
};

}  // namespace

void write_unranked(OutFile& f, const Tables& t, const WriteThreads& w) {
  write_record(f, [](char* p) {
    p = put_blanks(p, 3);
    p = put_text(p, "recpt");
    p = put_blanks(p, 6);
    p = put_text(p, "x-coord");
    p = put_blanks(p, 4);
    p = put_text(p, "y-coord");
    p = put_blanks(p, 1);
    p = put_text(p, "year");
    p = put_blanks(p, 1);
    p = put_text(p, " day");
    p = put_blanks(p, 1);
    // Each value column's heading, right-aligned over its field.
    for (const ValueColumn& c : kValueColumnTable) p = put_alpha(p, c.heading, 10);
    return p;
  });
  write_units(f, w, static_cast<std::size_t>(t.maxrecpt), static_cast<std::size_t>(t.mdays),
              kUnrankedRecord, [&] { return UnrankedUnits(t); });
}

void write_ranked(OutFile& f, const std::string& species, const Tables& t, int column,
                  const Ranking& ranking, const WriteThreads& w) {
  write_record(f, [](char* p) {
    return put_text(p, "delta-deciview values in decending order by receptor");
  });
  write_record(f, [&](char* p) { return put_alpha(put_text(p, "CALPOST speices: "), species, 3); });
  write_record(f, [](char* p) {
    p = put_blanks(p, 3);
    p = put_text(p, "recpt");
    p = put_blanks(p, 4);
    p = put_text(p, "x-coord");
    p = put_blanks(p, 4);
    p = put_text(p, "y_coord");
    p = put_blanks(p, 1);
    p = put_text(p, "year");
    p = put_blanks(p, 1);
    p = put_text(p, " day");
    p = put_blanks(p, 2);
    p = put_text(p, "dv_ranked");
    p = put_blanks(p, 2);
    return put_text(p, "rank/(n+1)");
  });
  // The rank fractions are the same for every receptor: format them once.
  const auto mdays = static_cast<std::size_t>(ranking.mdays);
  std::vector<char> fraction_text(mdays * 10);
  for (std::size_t k = 0; k < mdays; ++k) {
    put_fixed_w<10, 8>(fraction_text.data() + k * 10, ranking.fraction[k]);
  }
  write_units(f, w, static_cast<std::size_t>(ranking.maxrecpt), mdays, kRankedRecord,
              [&] { return RankedUnits(t, column, ranking, fraction_text.data()); });
}

void write_top_ranks(OutFile& f, const std::string& species, const Tables& t,
                     const Ranking& ranking, const WriteThreads& w) {
  rank_table_heading(f, species);
  const std::int32_t ranks = std::min<std::int32_t>(37, ranking.mdays);
  write_units(f, w, static_cast<std::size_t>(ranking.maxrecpt), static_cast<std::size_t>(ranks),
              kRankRecord, [&] { return RankUnits(t, ranking, 0, ranks); });
}

void write_method2a_file(OutFile& f, std::int32_t rank, double maximum, const std::string& species,
                         const Tables& t, const Ranking& ranking, const WriteThreads& w) {
  write_record(f, [&](char* p) {
    p = put_text(p, "The High ");
    p = put_int_w<2>(p, rank);
    p = put_text(p, " High is: ");
    return put_fixed_w<10, 3>(p, maximum);
  });
  write_record(f,
               [](char* p) { return put_text(p, "(Method 2a: 98th percentile delta-deciview"); });
  write_record(f, [&](char* p) {
    p = put_text(p, "value based on ");
    p = put_int_w<4>(p, ranking.mdays);
    return put_text(p, " days processed in CALPOST.)");
  });
  write_record(f, [](char* p) { return p; });
  rank_table_heading(f, species);
  write_units(f, w, static_cast<std::size_t>(ranking.maxrecpt), 1, kRankRecord,
              [&] { return RankUnits(t, ranking, rank - 1, 1); });
}

void write_percentile_file(OutFile& f, const std::string& species, const Method2b& m2b) {
  write_record(f, [&](char* p) {
    return put_fixed(put_text(p, "The maximum calculated 98th percentile is:"), m2b.dv98_m2b, 8, 4);
  });
  write_record(f, [](char* p) {
    return put_text(p, "(dv98wavg is a weighted average of dv98high and dv98low)");
  });
  write_record(f, [&](char* p) { return put_alpha(put_text(p, "CALPOST species: "), species, 3); });
  write_record(f, [](char* p) { return p; });
  write_record(f, [](char* p) {
    p = put_text(p, "   recpt ");
    p = put_blanks(p, 1);
    p = put_text(p, "year1");
    p = put_text(p, " day1");
    p = put_blanks(p, 1);
    p = put_text(p, "dv98high");
    p = put_blanks(p, 1);
    p = put_text(p, "year2");
    p = put_text(p, " day2");
    p = put_blanks(p, 1);
    p = put_text(p, "dv98low");
    p = put_blanks(p, 1);
    return put_text(p, "dv98wavg");
  });
  for (std::size_t i = 0; i < m2b.dv_max98_by_rec.size(); ++i) {
    // I8, 3X, I4, 1X, I4, 2X, F7.4, 2X, I4, 1X, I4, 1X, F7.4, 2X, F7.4
    write_record(f, [&](char* o) {
      o = put_int_w<8>(o, m2b.idv_max98_rec[i]);
      o = put_blanks_w<3>(o);
      o = put_int_w<4>(o, m2b.idv_max98_year1s[i]);
      o = put_blanks_w<1>(o);
      o = put_int_w<4>(o, m2b.idv_max98_day1s[i]);
      o = put_blanks_w<2>(o);
      o = put_fixed_w<7, 4>(o, m2b.dv_98high[i]);
      o = put_blanks_w<2>(o);
      o = put_int_w<4>(o, m2b.idv_max98_year2s[i]);
      o = put_blanks_w<1>(o);
      o = put_int_w<4>(o, m2b.idv_max98_day2s[i]);
      o = put_blanks_w<1>(o);
      o = put_fixed_w<7, 4>(o, m2b.dv_98low[i]);
      o = put_blanks_w<2>(o);
      return put_fixed_w<7, 4>(o, m2b.dv_max98_by_rec[i]);
    });
  }
}

}  // namespace dv98
