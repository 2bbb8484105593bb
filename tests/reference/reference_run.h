// A slow, plain model of everything a run does after the input is loaded: the nested-scan
// table building, the insertion sort at every place that ranks something, Method 1 with a
// full sort of every day, Method 2a and 2b, the two day counts, and every output file with its
// record layouts written out field by field. It exists only to be compared with dv98, so it
// follows the described steps literally (one-based arrays, program-wide scratch arrays reused
// from step to step) and makes no attempt to be fast.
//
// The fixed-column fields themselves are rendered by the program's field functions
// (format/fixed_write.h); the layouts, the order of the records and every value are this
// file's own.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "format/fixed_write.h"
#include "reference/insertion_sort.h"

namespace dv98::reference {

// ---------------------------------------------------------------------------------------------
// Input and options.

// One input record as read: year, day and receptor number, coordinates, seven values (total,
// SO4, NO3, OC, EC, PMC, PMF).
struct Record {
  std::int64_t year = 0;
  std::int64_t day = 0;
  std::int64_t recpt = 0;
  double x = 0.0;
  double y = 0.0;
  std::array<double, 7> value{};
};

struct Input {
  std::string title1, title2, title3;  // 80 characters each
  std::int32_t nrecpt = 0;
  std::int32_t maxrec = 0;      // record lines counted
  std::vector<Record> records;  // file order
};

struct Options {
  std::string species;  // three characters as read
  double threshold = 0.5;
  std::string answer;  // "y" or "n"
};

// The value column of a species code.
inline int species_column(const std::string& s) {
  static const std::map<std::string, int> kColumns = {
      {"ALL", 1}, {"All", 1}, {"SO4", 2}, {"so4", 2}, {"NO3", 3}, {"no3", 3}, {"OC ", 4},
      {"oc ", 4}, {"EC ", 5}, {"ec ", 5}, {"PMC", 6}, {"pmc", 6}, {"PMF", 7}, {"pmf", 7}};
  const auto it = kColumns.find(s);
  if (it == kColumns.end()) throw std::invalid_argument("species code '" + s + "'");
  return it->second;
}

// The output files by suffix ("_dv_report_", ...) and the console lines from "maxrec= "
// through "mdays,days,np,jnth= " (or through "***Error. maxrecpt=0 ***").
struct Result {
  std::map<std::string, std::string> files;
  std::vector<std::string> console;
};

inline constexpr const char* kUnranked = "_dv_unranked_";
inline constexpr const char* kRanked = "_dv_ranked_";
inline constexpr const char* kTop37 = "_dv_top37_";
inline constexpr const char* kNthHigh = "_Method2a_nth-High_";
inline constexpr const char* k98th = "_dv_98th_";
inline constexpr const char* kFirstHigh = "_Method2a_1st-High_";
inline constexpr const char* kReport = "_dv_report_";
inline constexpr const char* kMethod1 = "_Method1_1st-High_";

// ---------------------------------------------------------------------------------------------
// Layouts: Iw, Fw.d, Aw, nX, quoted text and new line, interpreted one item at a time.

struct Item {
  enum class Kind { kInt, kReal, kAlpha, kSkip, kText, kNewLine };
  Kind kind;
  int w = 0;
  int d = 0;
  std::int64_t i = 0;
  double r = 0.0;
  std::string s;
};

inline Item I(int w, std::int64_t v) { return {Item::Kind::kInt, w, 0, v, 0.0, {}}; }
inline Item F(int w, int d, double v) { return {Item::Kind::kReal, w, d, 0, v, {}}; }
inline Item A(int w, std::string_view v) {
  return {Item::Kind::kAlpha, w, 0, 0, 0.0, std::string(v)};
}
inline Item X(int n) { return {Item::Kind::kSkip, n, 0, 0, 0.0, {}}; }
inline Item Q(std::string_view text) {
  return {Item::Kind::kText, 0, 0, 0, 0.0, std::string(text)};
}
inline Item NL() { return {Item::Kind::kNewLine, 0, 0, 0, 0.0, {}}; }

// Writes one record set: one record per new line, plus the one the layout ends in. A record
// runs from column 1 to the last column written and ends with CR LF.
inline void write_set(std::string& file, const std::vector<Item>& layout) {
  std::string record;
  std::size_t column = 0;  // 0-based position of the next column
  char buf[512];
  auto place = [&](const char* begin, const char* end) {
    if (record.size() < column) record.resize(column, ' ');
    record.append(begin, end);
    column = record.size();
  };
  for (const Item& it : layout) {
    switch (it.kind) {
      case Item::Kind::kInt:
        place(buf, put_int(buf, it.i, it.w));
        break;
      case Item::Kind::kReal:
        place(buf, put_fixed(buf, it.r, it.w, it.d));
        break;
      case Item::Kind::kAlpha:
        place(buf, put_alpha(buf, it.s, it.w));
        break;
      case Item::Kind::kText:
        place(buf, put_text(buf, it.s));
        break;
      case Item::Kind::kSkip:
        column += static_cast<std::size_t>(it.w);
        break;
      case Item::Kind::kNewLine:
        file += record;
        file += "\r\n";
        record.clear();
        column = 0;
        break;
    }
  }
  file += record;
  file += "\r\n";
}

// ---------------------------------------------------------------------------------------------
// Console lines: a blank in column 1, then the items; one blank before a number that follows
// text and one between numbers.

inline std::string console_text_line(std::string_view text) { return " " + std::string(text); }

inline std::string console_int_line(std::string_view text, std::int64_t v) {
  return " " + std::string(text) + " " + std::to_string(v);
}

// The 32-bit real text of a whole number from 1 to 999999999: nine significant digits in
// fixed notation (365 -> 365.000000).
inline std::string real32_whole_text(std::int64_t v) {
  if (v < 1 || v > 999999999) throw std::invalid_argument("day count out of range");
  std::string s = std::to_string(v);
  const std::size_t digits = s.size();
  s += '.';
  s.append(9 - digits, '0');
  return s;
}

// ---------------------------------------------------------------------------------------------
// Tables with the first index varying fastest, indexed from 1.

template <class T>
class Table2 {
 public:
  Table2(std::size_t n1, std::size_t n2) : n1_(n1), v_(n1 * n2) {}
  T& operator()(std::size_t i, std::size_t j) { return v_[(i - 1) + (j - 1) * n1_]; }
  const T& operator()(std::size_t i, std::size_t j) const { return v_[(i - 1) + (j - 1) * n1_]; }

 private:
  std::size_t n1_;
  std::vector<T> v_;
};

// A one-based array of n elements, all zero (element 0 unused).
template <class T>
std::vector<T> array1(std::size_t n) {
  return std::vector<T>(n + 1, T{});
}

// ---------------------------------------------------------------------------------------------
// The run.

inline Result run(const Input& in, const Options& opt) {
  Result res;
  const bool qa = opt.answer == "y";
  const int ispec = species_column(opt.species);
  const std::string& species = opt.species;
  const double threshold = opt.threshold;

  // The files of the run, created before anything is written to them.
  if (qa) {
    for (const char* s : {kUnranked, kRanked, kTop37, kNthHigh, k98th, kFirstHigh}) res.files[s];
  }
  std::string& report = res.files[kReport];
  std::string& method1 = res.files[kMethod1];

  // File headings, before any statistics.
  write_set(report, {Q("Title from CALPOST:"), NL(), A(80, in.title1), NL(), A(80, in.title2), NL(),
                     A(80, in.title3), NL()});
  write_set(method1, {Q("year"), X(3), Q("day"), X(1), Q("receptor"), X(4), Q("x-coord"), X(4),
                      Q("y_coord"), X(1), I(2, 1), Q("stHigh_d-dv")});

  // --- Receptor-by-day tables: nested scan over receptor numbers and records. -------------
  const std::int32_t maxrec = in.maxrec;
  const std::int32_t nrecpt = in.nrecpt;
  const auto nrecords = static_cast<std::int64_t>(in.records.size());
  std::int32_t maxrecpt = 0;
  std::int64_t last_met = 0;
  std::vector<std::vector<std::int64_t>> placed;  // by position: record indexes by day position
  std::int64_t in_range = 0;
  for (std::int64_t r = 1; r <= nrecpt; ++r) {
    for (std::int64_t i = 1; i <= nrecords; ++i) {
      if (in.records[static_cast<std::size_t>(i - 1)].recpt != r) continue;
      if (r != last_met) {
        ++maxrecpt;
        placed.emplace_back();
      }
      last_met = r;
      // The d-th record of receptor r in file order goes to day position d.
      placed[static_cast<std::size_t>(maxrecpt - 1)].push_back(i);
      ++in_range;
    }
  }
  res.console.push_back(console_int_line("maxrec= ", maxrec));
  res.console.push_back(console_int_line("maxrecpt= ", maxrecpt));
  if (maxrecpt == 0) {
    res.console.push_back(console_text_line("***Error. maxrecpt=0 ***"));
    return res;
  }
  // Only the records that entered the tables count as days.
  const auto mdays = static_cast<std::int32_t>(in_range / maxrecpt);
  res.console.push_back(console_int_line("mdays= ", mdays));

  const auto R = static_cast<std::size_t>(maxrecpt);
  const auto D = static_cast<std::size_t>(mdays);
  // Cells (p, d) for d = 1..mdays. A receptor with fewer records leaves its last cells
  // unfilled: zero values, day 0, year 0, its own number and its first record's coordinates.
  std::vector<Table2<double>> dv(8, Table2<double>(R, D));  // dv[k](p, d), k = 1..7
  Table2<std::int64_t> idv_recpt(R, D), idv_day(R, D), idv_year(R, D);
  Table2<double> dv_x_recpt(R, D), dv_y_recpt(R, D);
  for (std::size_t p = 1; p <= R; ++p) {
    const std::vector<std::int64_t>& recs = placed[p - 1];
    const Record& first = in.records[static_cast<std::size_t>(recs[0] - 1)];
    for (std::size_t d = 1; d <= D; ++d) {
      if (d <= recs.size()) {
        const Record& rec = in.records[static_cast<std::size_t>(recs[d - 1] - 1)];
        for (int k = 1; k <= 7; ++k)
          dv[static_cast<std::size_t>(k)](p, d) = rec.value[static_cast<std::size_t>(k - 1)];
        idv_recpt(p, d) = rec.recpt;
        dv_x_recpt(p, d) = rec.x;
        dv_y_recpt(p, d) = rec.y;
        idv_day(p, d) = rec.day;
        idv_year(p, d) = rec.year;
      } else {
        for (int k = 1; k <= 7; ++k) dv[static_cast<std::size_t>(k)](p, d) = 0.0;
        idv_recpt(p, d) = first.recpt;
        dv_x_recpt(p, d) = first.x;
        dv_y_recpt(p, d) = first.y;
        idv_day(p, d) = 0;
        idv_year(p, d) = 0;
      }
    }
  }
  const Table2<double>& sel = dv[static_cast<std::size_t>(ispec)];

  // Second group: scratch arrays, all zero.
  std::vector<double> temp = array1<double>(D), y4 = array1<double>(D), y5 = array1<double>(D);
  IntArray iy = array1<std::int64_t>(D), iy2 = array1<std::int64_t>(D),
           iy3 = array1<std::int64_t>(D);
  std::vector<double> temp_rec = array1<double>(R), y4_rec = array1<double>(R),
                      y5_rec = array1<double>(R);
  IntArray iy_rec = array1<std::int64_t>(R), iy2_rec = array1<std::int64_t>(R),
           iy3_rec = array1<std::int64_t>(R);
  const std::size_t RD = R * D;
  IntArray idays_ge_05 = array1<std::int64_t>(RD), idays_ge_10 = array1<std::int64_t>(RD);
  IntArray iy_mj = array1<std::int64_t>(RD), iy2_mj = array1<std::int64_t>(RD),
           iy3_mj = array1<std::int64_t>(RD);
  std::vector<double> y4_mj = array1<double>(RD), y5_mj = array1<double>(RD);

  // --- Unranked values file. ----------------------------------------------------------------
  if (qa) {
    std::string& f = res.files[kUnranked];
    write_set(f, {X(3), Q("recpt"), X(6), Q("x-coord"), X(4), Q("y-coord"), X(1), Q("year"), X(1),
                  Q(" day"), X(4), Q("deltadv"), X(4),
                  Q("dv_so4    dv_no3     dv_oc     dv_ec    dv_pmc    dv_pmf")});
    for (std::size_t p = 1; p <= R; ++p) {
      for (std::size_t d = 1; d <= D; ++d) {
        std::vector<Item> line = {
            I(8, idv_recpt(p, d)),      X(3), F(10, 3, dv_x_recpt(p, d)), X(1),
            F(10, 3, dv_y_recpt(p, d)), X(1), I(4, idv_year(p, d)),       X(1),
            I(4, idv_day(p, d)),        X(1)};
        for (int k = 1; k <= 7; ++k)
          line.push_back(F(10, 3, dv[static_cast<std::size_t>(k)](p, d)));
        write_set(f, line);
      }
    }
  }

  // --- Percentile rank. ---------------------------------------------------------------------
  const float days = static_cast<float>(mdays);
  const float product = 0.98F * days;  // 32-bit multiplication
  const auto np = static_cast<std::int32_t>(product);
  const std::int32_t jnth = mdays - np;
  res.console.push_back(" mdays,days,np,jnth=  " + std::to_string(mdays) + " " +
                        real32_whole_text(mdays) + " " + std::to_string(np) + " " +
                        std::to_string(jnth));
  const auto J = static_cast<std::size_t>(jnth);

  // --- Method 1. ----------------------------------------------------------------------------
  std::int32_t ndays_max_ge_thr = 0;
  std::int32_t ndays_max_ge_1 = 0;
  Table2<double> dv_ranked2(R, D), dv_ranked_x_recpt2(R, D), dv_ranked_y_recpt2(R, D);
  Table2<std::int64_t> idv_rankedday2(R, D), idv_rankedyear2(R, D), idv_rankedrecpt2(R, D);
  for (std::size_t d = 1; d <= D; ++d) {
    bool thr_mark = false;
    bool one_mark = false;
    for (std::size_t p = 1; p <= R; ++p) {
      temp_rec[p] = sel(p, d);
      iy_rec[p] = idv_day(p, d);
      iy2_rec[p] = idv_year(p, d);
      iy3_rec[p] = idv_recpt(p, d);
      y4_rec[p] = dv_x_recpt(p, d);
      y5_rec[p] = dv_y_recpt(p, d);
    }
    insertion_sort(temp_rec, maxrecpt, iy_rec, iy2_rec, iy3_rec, y4_rec, y5_rec);
    for (std::size_t r = 1; r <= R; ++r) {
      dv_ranked2(r, d) = temp_rec[r];
      idv_rankedday2(r, d) = iy_rec[r];
      idv_rankedyear2(r, d) = iy2_rec[r];
      idv_rankedrecpt2(r, d) = iy3_rec[r];
      dv_ranked_x_recpt2(r, d) = y4_rec[r];
      dv_ranked_y_recpt2(r, d) = y5_rec[r];
      if (dv_ranked2(r, d) >= threshold && !thr_mark) {
        ++ndays_max_ge_thr;
        thr_mark = true;
      }
      if (dv_ranked2(r, d) >= 1.0 && !one_mark) {
        ++ndays_max_ge_1;
        one_mark = true;
      }
    }
    write_set(method1,
              {I(4, idv_rankedyear2(1, d)), X(1), I(5, idv_rankedday2(1, d)), X(1),
               I(8, idv_rankedrecpt2(1, d)), X(1), F(10, 3, dv_ranked_x_recpt2(1, d)), X(1),
               F(10, 3, dv_ranked_y_recpt2(1, d)), X(4), F(10, 6, dv_ranked2(1, d))});
    temp[d] = dv_ranked2(1, d);
    iy[d] = idv_rankedday2(1, d);
    iy2[d] = idv_rankedyear2(1, d);
    iy3[d] = idv_rankedrecpt2(1, d);
    y4[d] = dv_ranked_x_recpt2(1, d);
    y5[d] = dv_ranked_y_recpt2(1, d);
  }
  insertion_sort(temp, mdays, iy, iy2, iy3, y4, y5);
  const double dv98_m1 = temp[J];
  const auto iday98_m1 = static_cast<std::int32_t>(iy[J]);
  const auto iyear98_m1 = static_cast<std::int32_t>(iy2[J]);
  const auto irecpt98_m1 = static_cast<std::int32_t>(iy3[J]);

  // --- Method 2a ranking. -------------------------------------------------------------------
  // iy3, y4 and y5 are carried along with whatever they hold; nothing reads them.
  Table2<double> dv_ranked(R, D), dv_percentiles(R, D);
  Table2<std::int64_t> idv_rankedday(R, D), idv_rankedyear(R, D);
  for (std::size_t i = 1; i <= R; ++i) {
    for (std::size_t j = 1; j <= D; ++j) {
      temp[j] = sel(i, j);
      iy[j] = idv_day(i, j);
      iy2[j] = idv_year(i, j);
    }
    insertion_sort(temp, mdays, iy, iy2, iy3, y4, y5);
    for (std::size_t j = 1; j <= D; ++j) {
      dv_ranked(i, j) = temp[j];
      idv_rankedday(i, j) = iy[j];
      idv_rankedyear(i, j) = iy2[j];
    }
  }
  for (std::size_t i = 1; i <= R; ++i) {
    for (std::size_t k = 1; k <= D; ++k) {
      const float k_minus_1 = static_cast<float>(k - 1);
      const double numerator = static_cast<double>(mdays) - static_cast<double>(k_minus_1);
      const double denominator = static_cast<double>(mdays) + 1.0;
      dv_percentiles(i, k) = numerator / denominator;
    }
  }

  // Top-ranks, first-high and nth-high rows: 5X, I2, 1X, I8, 1X, F10.3, 1X, F10.3, 1X, I4, 1X,
  // I4, 1X, F10.3 for receptor position p and rank k; number and coordinates from the cell at
  // day position k.
  auto rank_row = [&](std::string& f, std::size_t p, std::size_t k) {
    write_set(f, {X(5), I(2, static_cast<std::int64_t>(k)), X(1), I(8, idv_recpt(p, k)), X(1),
                  F(10, 3, dv_x_recpt(p, k)), X(1), F(10, 3, dv_y_recpt(p, k)), X(1),
                  I(4, idv_rankedyear(p, k)), X(1), I(4, idv_rankedday(p, k)), X(1),
                  F(10, 3, dv_ranked(p, k))});
  };
  auto rank_heading = [&](std::string& f) {
    write_set(
        f, {Q("CALPOST species: "), A(3, species), NL(), X(6), Q("n"), X(4), Q("recpt"), X(4),
            Q("x-coord"), X(4), Q("y_coord"), X(1), Q("year"), X(2), Q("day"), X(5), Q("dv_hnh")});
  };

  // --- Ranked values and top-ranks files. ---------------------------------------------------
  if (qa) {
    std::string& f = res.files[kRanked];
    write_set(
        f, {Q("delta-deciview values in decending order by receptor"), NL(), Q("CALPOST speices: "),
            A(3, species), NL(), X(3), Q("recpt"), X(4), Q("x-coord"), X(4), Q("y_coord"), X(1),
            Q("year"), X(1), Q(" day"), X(2), Q("dv_ranked"), X(2), Q("rank/(n+1)")});
    for (std::size_t p = 1; p <= R; ++p) {
      for (std::size_t k = 1; k <= D; ++k) {
        write_set(f, {I(8, idv_recpt(p, k)), X(1), F(10, 3, dv_x_recpt(p, k)), X(1),
                      F(10, 3, dv_y_recpt(p, k)), X(1), I(4, idv_rankedyear(p, k)), X(1),
                      I(4, idv_rankedday(p, k)), X(1), F(7, 3, dv_ranked(p, k)), X(5),
                      F(10, 8, dv_percentiles(p, k))});
      }
    }
    std::string& t = res.files[kTop37];
    rank_heading(t);
    // With fewer than 37 days, ranks 1..mdays.
    const std::size_t ranks = D < 37 ? D : 37;
    for (std::size_t p = 1; p <= R; ++p) {
      for (std::size_t k = 1; k <= ranks; ++k) rank_row(t, p, k);
    }
  }

  // --- Method 2b. ---------------------------------------------------------------------------
  const double t = static_cast<double>(0.98F);
  std::vector<double> dv_max98_by_rec = array1<double>(R), dv_98high = array1<double>(R),
                      dv_98low = array1<double>(R);
  IntArray idv_max98_rec = array1<std::int64_t>(R), idv_max98_day1s = array1<std::int64_t>(R),
           idv_max98_day2s = array1<std::int64_t>(R), idv_max98_year1s = array1<std::int64_t>(R),
           idv_max98_year2s = array1<std::int64_t>(R);
  for (std::size_t i = 1; i <= R; ++i) {
    if (dv_percentiles(i, 1) < t) {
      dv_max98_by_rec[i] = dv_ranked(i, 1);
      dv_98high[i] = dv_ranked(i, 1);
      dv_98low[i] = dv_ranked(i, 1);
      idv_max98_rec[i] = idv_recpt(i, 1);
      idv_max98_day1s[i] = idv_rankedday(i, 1);
      idv_max98_day2s[i] = idv_rankedday(i, 1);
      idv_max98_year1s[i] = idv_rankedyear(i, 1);
      idv_max98_year2s[i] = idv_rankedyear(i, 1);
      continue;
    }
    // Scan the ranks: a fraction at or above t makes the upper value, the first one below t
    // stops the scan at rank K.
    double H = 0.0;
    std::size_t K = 0;
    for (std::size_t k = 1; k <= D; ++k) {
      if (dv_percentiles(i, k) < t) {
        K = k;
        break;
      }
      H = dv_ranked(i, k);
    }
    if (K < 2) throw std::logic_error("rank scan found no lower bracketing rank");
    const double L = dv_ranked(i, K);
    const double a = static_cast<double>(static_cast<float>(dv_percentiles(i, K - 1)));
    const double b = static_cast<double>(static_cast<float>(dv_percentiles(i, K)));
    const double a_minus_t = a - t;
    const double a_minus_b = a - b;
    const double w_low = a_minus_t / a_minus_b;
    const double low_part = L * w_low;
    const double t_minus_b = t - b;
    const double a_minus_b_again = a - b;
    const double w_high = t_minus_b / a_minus_b_again;
    const double high_part = H * w_high;
    dv_max98_by_rec[i] = low_part + high_part;
    dv_98high[i] = H;
    dv_98low[i] = L;
    idv_max98_rec[i] = idv_recpt(i, K);
    idv_max98_day1s[i] = idv_rankedday(i, K - 1);
    idv_max98_year1s[i] = idv_rankedyear(i, K - 1);
    idv_max98_day2s[i] = idv_rankedday(i, K);
    idv_max98_year2s[i] = idv_rankedyear(i, K);
  }
  for (std::size_t i = 1; i <= R; ++i) temp_rec[i] = dv_max98_by_rec[i];
  const double dv98_m2b =
      insertion_sort(temp_rec, maxrecpt, iy_rec, iy2_rec, iy3_rec, y4_rec, y5_rec);
  std::int32_t irecpt98_m2b = 0, iday98hi_m2b = 0, iday98lo_m2b = 0, iyear98hi_m2b = 0,
               iyear98lo_m2b = 0;
  for (std::size_t i = 1; i <= R; ++i) {
    if (dv_max98_by_rec[i] == dv98_m2b) {
      irecpt98_m2b = static_cast<std::int32_t>(idv_max98_rec[i]);
      iday98hi_m2b = static_cast<std::int32_t>(idv_max98_day1s[i]);
      iday98lo_m2b = static_cast<std::int32_t>(idv_max98_day2s[i]);
      iyear98hi_m2b = static_cast<std::int32_t>(idv_max98_year1s[i]);
      iyear98lo_m2b = static_cast<std::int32_t>(idv_max98_year2s[i]);
    }
  }

  // --- Method 2a maximum. -------------------------------------------------------------------
  for (std::size_t j = 1; j <= R; ++j) temp_rec[j] = dv_ranked(j, J);
  const double dv98_m2a =
      insertion_sort(temp_rec, maxrecpt, iy_rec, iy2_rec, iy3_rec, y4_rec, y5_rec);

  // --- Method 2a day counts. ----------------------------------------------------------------
  // Each ranked value of ranks jnth..mdays at or above the threshold or at or above 1.0 takes
  // one list position: its day code goes to the threshold list if it reaches the threshold
  // and to the 1.0 list if it reaches 1.0 (the 1.0 test does not depend on the threshold);
  // the other list gets 0 there.
  std::int32_t ncodes = 0;
  for (std::size_t i = 1; i <= R; ++i) {
    for (std::size_t k = J; k <= D; ++k) {
      const double v = dv_ranked(i, k);
      const bool ge_thr = v >= threshold;
      const bool ge_1 = v >= 1.0;
      if (!ge_thr && !ge_1) continue;
      ++ncodes;
      const std::int64_t code = idv_rankedyear(i, k) * 1000 + idv_rankedday(i, k);
      idays_ge_05[static_cast<std::size_t>(ncodes)] = ge_thr ? code : 0;
      idays_ge_10[static_cast<std::size_t>(ncodes)] = ge_1 ? code : 0;
    }
  }
  auto count_codes = [&](IntArray& list) -> std::int32_t {
    // The whole list: the collected codes, then zeros. The sort costs up to the square of the
    // number of collected codes, so inputs where nearly every ranked value qualifies must
    // stay small.
    const auto n = static_cast<int>(RD);
    insertion_sort(list, n, iy_mj, iy2_mj, iy3_mj, y4_mj, y5_mj);
    std::int32_t count = 0;
    for (int i = 1; i <= n; ++i) {
      const std::int64_t c = list[static_cast<std::size_t>(i)];
      if (c != 0 && (i == 1 || c != list[static_cast<std::size_t>(i - 1)])) ++count;
    }
    return count;
  };
  const std::int32_t ndays_ge_thr_m2a = count_codes(idays_ge_05);
  const std::int32_t ndays_ge_1_m2a = count_codes(idays_ge_10);

  // --- First-high maximum. ------------------------------------------------------------------
  for (std::size_t j = 1; j <= R; ++j) temp_rec[j] = dv_ranked(j, 1);
  const double dvmax = insertion_sort(temp_rec, maxrecpt, iy_rec, iy2_rec, iy3_rec, y4_rec, y5_rec);

  // --- Method 2a high-value files and the Method 2a location. -------------------------------
  auto m2a_heading = [&](std::string& f, std::int64_t rank, double maximum) {
    write_set(f, {Q("The High "), I(2, rank), Q(" High is: "), F(10, 3, maximum), NL(),
                  Q("(Method 2a: 98th percentile delta-deciview"), NL(), Q("value based on "),
                  I(4, mdays), Q(" days processed in CALPOST.)"), NL()});
    rank_heading(f);
  };
  if (qa) {
    std::string& f = res.files[kFirstHigh];
    m2a_heading(f, 1, dvmax);
    for (std::size_t p = 1; p <= R; ++p) rank_row(f, p, 1);
  }
  std::int32_t irecpt98_m2a = 0, iday98_m2a = 0, iyear98_m2a = 0;
  if (qa) m2a_heading(res.files[kNthHigh], jnth, dv98_m2a);
  for (std::size_t p = 1; p <= R; ++p) {
    if (qa) rank_row(res.files[kNthHigh], p, J);
    if (dv_ranked(p, J) == dv98_m2a) {
      irecpt98_m2a = static_cast<std::int32_t>(idv_recpt(p, J));
      iday98_m2a = static_cast<std::int32_t>(idv_rankedday(p, J));
      iyear98_m2a = static_cast<std::int32_t>(idv_rankedyear(p, J));
    }
  }

  // --- 98th percentile by receptor file. ----------------------------------------------------
  if (qa) {
    std::string& f = res.files[k98th];
    write_set(f, {Q("The maximum calculated 98th percentile is:"), F(8, 4, dv98_m2b), NL(),
                  Q("(dv98wavg is a weighted average of dv98high and dv98low)"), NL(),
                  Q("CALPOST species: "), A(3, species), NL()});
    write_set(f, {Q("   recpt "), X(1), Q("year1"), Q(" day1"), X(1), Q("dv98high"), X(1),
                  Q("year2"), Q(" day2"), X(1), Q("dv98low"), X(1), Q("dv98wavg")});
    for (std::size_t i = 1; i <= R; ++i) {
      write_set(f, {I(8, idv_max98_rec[i]), X(3), I(4, idv_max98_year1s[i]), X(1),
                    I(4, idv_max98_day1s[i]), X(2), F(7, 4, dv_98high[i]), X(2),
                    I(4, idv_max98_year2s[i]), X(1), I(4, idv_max98_day2s[i]), X(1),
                    F(7, 4, dv_98low[i]), X(2), F(7, 4, dv_max98_by_rec[i])});
    }
  }

  // --- Summary report body. -----------------------------------------------------------------
  write_set(report,
            {Q("Days processed: "), I(4, mdays), NL(), Q("Receptors processed: "), I(8, maxrecpt)});
  write_set(report, {Q("CALPOST species: "),
                     A(3, species),
                     NL(),
                     Q("Contribution threshold (or user-specified threshold): "),
                     F(3, 1, threshold),
                     NL(),
                     NL(),
                     Q("Summary of delta-deciview results:"),
                     NL(),
                     NL(),
                     Q("The largest delta-deciview change is:   "),
                     F(7, 3, dvmax),
                     Q(" dv"),
                     NL(),
                     Q("    Number of days with delta-deciview => "),
                     F(3, 1, threshold),
                     Q(": "),
                     I(4, ndays_max_ge_thr),
                     NL(),
                     Q("    Number of days with delta-deciview => 1.00:"),
                     I(4, ndays_max_ge_1),
                     NL(),
                     NL(),
                     NL(),
                     Q("98th Percentile Results:"),
                     NL(),
                     Q("-------------------------------------------------------------"),
                     NL(),
                     Q("Method 1. DAY-SPECIFIC - closest modeled value:"),
                     NL(),
                     Q("    The '"),
                     I(2, jnth),
                     Q(" High' value from the model is:"),
                     F(7, 3, dv98_m1),
                     Q(" dv"),
                     NL(),
                     Q("       at receptor"),
                     I(8, irecpt98_m1),
                     Q(" on day "),
                     I(4, iday98_m1),
                     Q("("),
                     I(4, iyear98_m1),
                     Q(")"),
                     NL(),
                     NL(),
                     Q("Method 2a. RECEPTOR-SPECIFIC - closest modeled value:"),
                     NL(),
                     Q("    The 'High "),
                     I(2, jnth),
                     Q(" High' value from the model is:"),
                     F(7, 3, dv98_m2a),
                     Q(" dv"),
                     NL(),
                     Q("       at receptor"),
                     I(8, irecpt98_m2a),
                     Q(" on day "),
                     I(4, iday98_m2a),
                     Q("("),
                     I(4, iyear98_m2a),
                     Q(")"),
                     NL(),
                     Q("    Number of days with delta-deciview => "),
                     F(3, 1, threshold),
                     Q(": "),
                     I(4, ndays_ge_thr_m2a),
                     NL(),
                     Q("    Number of days with delta-deciview => 1.00:"),
                     I(4, ndays_ge_1_m2a),
                     NL()});
  write_set(report,
            {Q("Method 2b. RECEPTOR-SPECIFIC - Weighted Average at X[(n+1)p]:"), NL(),
             Q("    The calculated 98th percentile value"), NL(),
             Q("    using a weighted averaging method is:  "), F(7, 3, dv98_m2b), Q(" dv")});
  write_set(report, {Q("       at receptor"), I(8, irecpt98_m2b), NL(), Q("       using days "),
                     I(4, iday98hi_m2b), Q("("), I(4, iyear98hi_m2b), Q(")"), Q(" and"),
                     I(4, iday98lo_m2b), Q("("), I(4, iyear98lo_m2b), Q(")"), NL(),
                     Q("-------------------------------------------------------------")});
  return res;
}

}  // namespace dv98::reference
