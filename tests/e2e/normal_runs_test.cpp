// Whole runs of the built dv98 on small inputs that end normally. Every expected byte below
// was worked out by hand from the program's rules; the comments next to each case show the
// derivation of the numbers that matter (the percentile rank, the tie order of the
// descending insertion sort, the day counts, the roundings of the fixed-point fields).
//
// Reminders used throughout:
// - jnth = mdays - trunc(0.98f * mdays), i.e. ceil(mdays / 50): 1 for every run of up to
//   50 days.
// - The sort moves an element only when its left neighbour is strictly smaller, and then
//   past every element equal to it. So among equal keys, those that come after a strictly
//   smaller key end up first (in reverse order); with no smaller key before them equal keys
//   keep their order.
// - Rank fractions are (mdays - k + 1) / (mdays + 1). Method 2b takes each receptor's rank-1
//   value when mdays <= 49.
// - Fixed-point fields round the exact binary value to nearest, halves away from zero;
//   a negative value that rounds to zero shows no sign; a value too wide fills the field
//   with asterisks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/expected_text.h"
#include "support/record_text.h"
#include "support/run_dir.h"

namespace {

using dv98::test::expect_files;
using dv98::test::Files;
using dv98::test::RunDir;
using dv98::test::RunResult;
using namespace dv98::test;  // the expected-text helpers

// ---------------------------------------------------------------------------------------
// Building inputs and expected bytes.

// One input record: year I4, day I6, 3X, receptor I8, 1X, x and y in F10.3 fields, 5X, then
// the given value texts right-justified in 10-column fields (total, SO4, NO3, OC, EC, PMC,
// PMF). Fields left out are simply missing at the end of the line and read as blanks.
std::string record(int year, int day, int recpt, const std::string& x, const std::string& y,
                   const Lines& values) {
  return record_text(year, day, recpt, x, y, values);
}

struct Input {
  std::string name, title1, title2, title3;
  int nrecpt = 0;
  Lines records;
  std::string count_tail = "";  // text after the six columns of the receptor count
  std::string text(const std::string& eol = "\n") const {
    std::string s =
        name + eol + title1 + eol + title2 + eol + title3 + eol + rj(nrecpt, 6) + count_tail + eol;
    for (const auto& r : records) s += r + eol;
    return s;
  }
};

// The rest of the console of a run that ends normally. Numbers follow a text item after one
// blank; the 32-bit real `days` has 9 significant digits.
struct RunConsole {
  std::string t1, t2, t3;
  int maxrec, nrecpt;
  std::string species;
  int first_day, first_recpt, maxrecpt, mdays;
  std::string days;
  int np, jnth;
  Lines lines() const {
    const auto n = [](long long v) { return std::to_string(v); };
    return {"  ",
            " " + pad80(t1),
            " " + pad80(t2),
            " " + pad80(t3),
            "  ",
            " number of records read=  " + n(maxrec),
            " number of receptors from CALPUFF header=  " + n(nrecpt),
            " CALPOST species processed= " + species,
            " first day=  " + n(first_day),
            " first receptor number=  " + n(first_recpt),
            "  ",
            " maxrec=  " + n(maxrec),
            " maxrecpt=  " + n(maxrecpt),
            " mdays=  " + n(mdays),
            " mdays,days,np,jnth=  " + n(mdays) + " " + days + " " + n(np) + " " + n(jnth),
            "  ",
            " processing complete",
            "  "};
  }
};

// The summary report. Integer fields are given as numbers, real fields as the text their
// field shows (worked out by hand at each use).
// A result value (F7.3 text) with the receptor, day and year the report names for it.
struct Located {
  std::string value;
  int recpt = 0, day = 0, year = 0;
};
struct Report {
  std::string t1 = "", t2 = "", t3 = "";
  int mdays = 0, maxrecpt = 0;
  std::string species, thr;    // A3, F3.1
  std::string dvmax;           // F7.3
  int m1_thr = 0, m1_one = 0;  // Method 1 days at or above the threshold and 1.0
  int jnth = 0;
  Located m1, m2a;
  int m2a_thr = 0, m2a_one = 0;  // Method 2a days at or above the threshold and 1.0
  Located m2b;                   // with the day and year of the upper bracketing value
  int lo_day = 0, lo_year = 0;   // day and year of the lower bracketing value

  std::string text() const {
    const std::string hyphens(61, '-');
    return crlf(
        {"Title from CALPOST:",
         pad80(t1),
         pad80(t2),
         pad80(t3),
         "",
         "Days processed: " + rj(mdays, 4),
         "Receptors processed: " + rj(maxrecpt, 8),
         "CALPOST species: " + species,
         "Contribution threshold (or user-specified threshold): " + thr,
         "",
         "Summary of delta-deciview results:",
         "",
         "The largest delta-deciview change is:   " + dvmax + " dv",
         "    Number of days with delta-deciview => " + thr + ": " + rj(m1_thr, 4),
         "    Number of days with delta-deciview => 1.00:" + rj(m1_one, 4),
         "",
         "",
         "98th Percentile Results:",
         hyphens,
         "Method 1. DAY-SPECIFIC - closest modeled value:",
         "    The '" + rj(jnth, 2) + " High' value from the model is:" + m1.value + " dv",
         "       at receptor" + rj(m1.recpt, 8) + " on day " + rj(m1.day, 4) + "(" +
             rj(m1.year, 4) + ")",
         "",
         "Method 2a. RECEPTOR-SPECIFIC - closest modeled value:",
         "    The 'High " + rj(jnth, 2) + " High' value from the model is:" + m2a.value + " dv",
         "       at receptor" + rj(m2a.recpt, 8) + " on day " + rj(m2a.day, 4) + "(" +
             rj(m2a.year, 4) + ")",
         "    Number of days with delta-deciview => " + thr + ": " + rj(m2a_thr, 4),
         "    Number of days with delta-deciview => 1.00:" + rj(m2a_one, 4),
         "",
         "Method 2b. RECEPTOR-SPECIFIC - Weighted Average at X[(n+1)p]:",
         "    The calculated 98th percentile value",
         "    using a weighted averaging method is:  " + m2b.value + " dv",
         "       at receptor" + rj(m2b.recpt, 8),
         "       using days " + rj(m2b.day, 4) + "(" + rj(m2b.year, 4) + ")" + " and" +
             rj(lo_day, 4) + "(" + rj(lo_year, 4) + ")",
         hyphens});
  }
};

// Headings of the other files, with their data lines as given.
std::string method1_file(const Lines& rows) {
  return crlf(Lines{"year   day receptor    x-coord    y_coord  1stHigh_d-dv"} + rows);
}
std::string unranked_file(const Lines& rows) {
  return crlf(Lines{"   recpt      x-coord    y-coord year  day    deltadv    dv_so4    dv_no3"
                    "     dv_oc     dv_ec    dv_pmc    dv_pmf"} +
              rows);
}
std::string ranked_file(const std::string& species, const Lines& rows) {
  return crlf(Lines{"delta-deciview values in decending order by receptor",
                    "CALPOST speices: " + species,
                    "   recpt    x-coord    y_coord year  day  dv_ranked  rank/(n+1)"} +
              rows);
}
const char* const kHnhHeading = "      n    recpt    x-coord    y_coord year  day     dv_hnh";
std::string top37_file(const std::string& species, const Lines& rows) {
  return crlf(Lines{"CALPOST species: " + species, kHnhHeading} + rows);
}
// Method 2a first-high (rank 1) and nth-high (rank jnth) files; `max` is the F10.3 text.
std::string method2a_file(int rank, const std::string& max, int mdays, const std::string& species,
                          const Lines& rows) {
  return crlf(Lines{"The High " + rj(rank, 2) + " High is: " + max,
                    "(Method 2a: 98th percentile delta-deciview",
                    "value based on " + rj(mdays, 4) + " days processed in CALPOST.)", "",
                    "CALPOST species: " + species, kHnhHeading} +
              rows);
}
// 98th percentile file; `max` is the F8.4 text.
std::string p98_file(const std::string& max, const std::string& species, const Lines& rows) {
  return crlf(Lines{"The maximum calculated 98th percentile is:" + max,
                    "(dv98wavg is a weighted average of dv98high and dv98low)",
                    "CALPOST species: " + species, "",
                    "   recpt  year1 day1 dv98high year2 day2 dv98low dv98wavg"} +
              rows);
}

// Output file names: prefix, suffix, species part (two letters for the two-letter codes).
std::string out_name(const std::string& prefix, const std::string& suffix,
                     const std::string& species) {
  const std::string part =
      species.size() == 3 && species[2] == ' ' ? species.substr(0, 2) : species;
  return prefix + suffix + part + ".txt";
}

struct QaFiles {
  std::string unranked, ranked, top37, first_high, nth_high, p98;
};

// The file set of a run: the two inputs, the two files every run writes and, when `qa` is
// given, the six QA files.
Files file_set(const std::string& options, const std::string& input, const std::string& prefix,
               const std::string& species, const std::string& report, const std::string& method1,
               const QaFiles* qa) {
  Files f{{"nephel_options.txt", options}, {"deciview24.dat", input}};
  f[out_name(prefix, "_dv_report_", species)] = report;
  f[out_name(prefix, "_Method1_1st-High_", species)] = method1;
  if (qa != nullptr) {
    f[out_name(prefix, "_dv_unranked_", species)] = qa->unranked;
    f[out_name(prefix, "_dv_ranked_", species)] = qa->ranked;
    f[out_name(prefix, "_dv_top37_", species)] = qa->top37;
    f[out_name(prefix, "_Method2a_1st-High_", species)] = qa->first_high;
    f[out_name(prefix, "_Method2a_nth-High_", species)] = qa->nth_high;
    f[out_name(prefix, "_dv_98th_", species)] = qa->p98;
  }
  return f;
}

// The run at every thread count of thread_counts(), each in a fresh directory: every one
// must end as the first does, which is returned.
RunResult run_with(const std::string& options, const std::string& input) {
  std::optional<RunResult> first;
  for (const ThreadCount& t : thread_counts()) {
    SCOPED_TRACE(t.label);
    RunDir dir;
    dir.write("nephel_options.txt", options);
    dir.write("deciview24.dat", input);
    RunResult r = dir.run(t.args);
    if (first) {
      expect_same_run(r, *first);
    } else {
      first = std::move(r);
    }
  }
  return *first;
}

Lines split_crlf(const std::string& s) {
  Lines out;
  std::size_t start = 0;
  while (start < s.size()) {
    const std::size_t end = s.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(s.substr(start) + "<no CR LF>");
      break;
    }
    out.push_back(s.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// The base input: three receptors, five days (2001 days 32..36), listed day by day.
//
// Coordinates: receptor 1 (501.25, 4100.5), 2 (502.0, 4101.125), 3 (-75.5, 0.0); all exact
// binary values, so F10.3 shows them as written.
//
// Total column (species ALL / All):
//            day 32  day 33  day 34  day 35   day 36
//   recpt 1  3.0     1.0     3.0     0.25     0.125
//   recpt 2  0.25    0.5     3.0     0.5      0.0
//   recpt 3  3.0     0.0625  1.0     -0.0004  0.375
// EC column: zero except recpt 2 day 33 = 0.0625 and recpt 3 day 35 = 1.5.
// SO4 column:
//   recpt 1  0.2     0.7     0.05    0.0      -0.5
//   recpt 2  0.1     0.7     1.25    0.0      -0.25
//   recpt 3  0.3     0.7     0.0     0.0      -2.0
// NO3, OC, PMC, PMF are constant per receptor and only show in the unranked file:
//   recpt 1  0.011 0.021 1.0005 0.9995     (1.0005 is 1.000499999.. in binary -> 1.000;
//   recpt 2  0.012 0.022 0.0625 -0.0005     0.9995 is 0.999500000..055 -> 1.000;
//   recpt 3  0.013 0.023 -0.0004 12.3456    0.0625 is an exact half -> 0.063 (away from 0);
//                                           -0.0005 lies just beyond the half -> -0.001;
//                                           -0.0004 -> 0.000 without a sign;
//                                           12.3456 -> 12.346)
//
// mdays = 15 / 3 = 5; np = trunc(0.98f * 5) = trunc(4.9000001) = 4; jnth = 1.

Input base_input() {
  Input in{"RUN1.DAT", "Base run: three receptors, five days", "  second title, indented", "", 3,
           {}};
  const Lines x{"", "501.25", "502.0", "-75.5"};
  const Lines y{"", "4100.5", "4101.125", "0.0"};
  const std::vector<Lines> total{{},
                                 {"3.0", "1.0", "3.0", "0.25", "0.125"},
                                 {"0.25", "0.5", "3.0", "0.5", "0.0"},
                                 {"3.0", "0.0625", "1.0", "-0.0004", "0.375"}};
  const std::vector<Lines> so4{{},
                               {"0.2", "0.7", "0.05", "0.0", "-0.5"},
                               {"0.1", "0.7", "1.25", "0.0", "-0.25"},
                               {"0.3", "0.7", "0.0", "0.0", "-2.0"}};
  const std::vector<Lines> ec{
      {}, {"0", "0", "0", "0", "0"}, {"0", "0.0625", "0", "0", "0"}, {"0", "0", "0", "1.5", "0"}};
  const std::vector<Lines> rest{{},
                                {"0.011", "0.021", "1.0005", "0.9995"},
                                {"0.012", "0.022", "0.0625", "-0.0005"},
                                {"0.013", "0.023", "-0.0004", "12.3456"}};
  for (int d = 0; d < 5; ++d) {
    for (int p = 1; p <= 3; ++p) {
      const auto& o = rest[p];
      in.records.push_back(record(2001, 32 + d, p, x[p], y[p],
                                  {total[p][d], so4[p][d], o[0], o[1], ec[p][d], o[2], o[3]}));
    }
  }
  return in;
}

// The unranked file does not depend on the species: receptor by receptor, day by day, all
// seven values in F10.3 (roundings as listed above).
// clang-format off
const Lines kBaseUnranked{
    "       1      501.250   4100.500 2001   32      3.000     0.200     0.011     0.021     0.000     1.000     1.000",
    "       1      501.250   4100.500 2001   33      1.000     0.700     0.011     0.021     0.000     1.000     1.000",
    "       1      501.250   4100.500 2001   34      3.000     0.050     0.011     0.021     0.000     1.000     1.000",
    "       1      501.250   4100.500 2001   35      0.250     0.000     0.011     0.021     0.000     1.000     1.000",
    "       1      501.250   4100.500 2001   36      0.125    -0.500     0.011     0.021     0.000     1.000     1.000",
    "       2      502.000   4101.125 2001   32      0.250     0.100     0.012     0.022     0.000     0.063    -0.001",
    "       2      502.000   4101.125 2001   33      0.500     0.700     0.012     0.022     0.063     0.063    -0.001",
    "       2      502.000   4101.125 2001   34      3.000     1.250     0.012     0.022     0.000     0.063    -0.001",
    "       2      502.000   4101.125 2001   35      0.500     0.000     0.012     0.022     0.000     0.063    -0.001",
    "       2      502.000   4101.125 2001   36      0.000    -0.250     0.012     0.022     0.000     0.063    -0.001",
    "       3      -75.500      0.000 2001   32      3.000     0.300     0.013     0.023     0.000     0.000    12.346",
    "       3      -75.500      0.000 2001   33      0.063     0.700     0.013     0.023     0.000     0.000    12.346",
    "       3      -75.500      0.000 2001   34      1.000     0.000     0.013     0.023     0.000     0.000    12.346",
    "       3      -75.500      0.000 2001   35      0.000     0.000     0.013     0.023     1.500     0.000    12.346",
    "       3      -75.500      0.000 2001   36      0.375    -2.000     0.013     0.023     0.000     0.000    12.346",
};
// clang-format on

// Expected results of the total column.
//
// Method 1, daily maxima (sort of the three receptors of each day):
//   day 32: 3.0, 0.25, 3.0 -> the third element passes the 0.25 and the equal 3.0 of
//           receptor 1: receptor 3 first (a later receptor tying the max after a smaller one).
//   day 33: receptor 1, 1.0.   day 34: 3.0, 3.0, 1.0 -> nothing moves: receptor 1.
//   day 35: receptor 2, 0.5.   day 36: receptor 3, 0.375.
// Ranking the maxima 3.0(32), 1.0(33), 3.0(34), 0.5(35), 0.375(36): day 34's 3.0 passes the
// 1.0 and the equal 3.0 of day 32, so rank 1 (= jnth) is day 34, receptor 1.
// Days at or above 0.5: 32, 33, 34, 35 (0.5 counts) = 4; at or above 1.0: 32, 33 (1.0
// counts), 34 = 3.
//
// Method 2a ranking per receptor:
//   recpt 1: 3.0(34) 3.0(32) 1.0(33) 0.25(35) 0.125(36)     (day 34 passes day 32)
//   recpt 2: 3.0(34) 0.5(35) 0.5(33) 0.25(32) 0.0(36)       (day 35's 0.5 passes day 33's)
//   recpt 3: 3.0(32) 1.0(34) 0.375(36) 0.0625(33) -0.0004(35)
// All three rank-1 values are 3.0: dvmax = dv98_m2a = 3.0, and the location search keeps the
// last matching receptor: receptor 3, day 32. Method 2b (5 days <= 49) takes rank 1 of
// every receptor; the largest, 3.0, again names the last receptor, 3, with day 32 twice.
// Method 2a day counts over ranks 1..5: >= 0.5 on days 32, 33, 34, 35 -> 4; >= 1.0 on days
// 32, 33, 34 -> 3.
Report total_report(const std::string& species) {
  return {.t1 = "Base run: three receptors, five days",
          .t2 = "  second title, indented",
          .mdays = 5,
          .maxrecpt = 3,
          .species = species,
          .thr = "0.5",
          .dvmax = "  3.000",
          .m1_thr = 4,
          .m1_one = 3,
          .jnth = 1,
          .m1 = {"  3.000", 1, 34, 2001},
          .m2a = {"  3.000", 3, 32, 2001},
          .m2a_thr = 4,
          .m2a_one = 3,
          .m2b = {"  3.000", 3, 32, 2001},
          .lo_day = 32,
          .lo_year = 2001};
}
const Lines kTotalMethod1{
    "2001    32        3    -75.500      0.000      3.000000",
    "2001    33        1    501.250   4100.500      1.000000",
    "2001    34        1    501.250   4100.500      3.000000",
    "2001    35        2    502.000   4101.125      0.500000",
    "2001    36        3    -75.500      0.000      0.375000",
};
// Rank fractions for 5 days: 5/6, 4/6, 3/6, 2/6, 1/6 in F10.8. 0.0625 shows as 0.063 (exact
// half, away from zero), -0.0004 as 0.000 with no sign.
QaFiles total_qa(const std::string& species) {
  const Lines first{
      "      1        1    501.250   4100.500 2001   34      3.000",
      "      1        2    502.000   4101.125 2001   34      3.000",
      "      1        3    -75.500      0.000 2001   32      3.000",
  };
  return {unranked_file(kBaseUnranked),
          ranked_file(species,
                      {
                          "       1    501.250   4100.500 2001   34   3.000     0.83333333",
                          "       1    501.250   4100.500 2001   32   3.000     0.66666667",
                          "       1    501.250   4100.500 2001   33   1.000     0.50000000",
                          "       1    501.250   4100.500 2001   35   0.250     0.33333333",
                          "       1    501.250   4100.500 2001   36   0.125     0.16666667",
                          "       2    502.000   4101.125 2001   34   3.000     0.83333333",
                          "       2    502.000   4101.125 2001   35   0.500     0.66666667",
                          "       2    502.000   4101.125 2001   33   0.500     0.50000000",
                          "       2    502.000   4101.125 2001   32   0.250     0.33333333",
                          "       2    502.000   4101.125 2001   36   0.000     0.16666667",
                          "       3    -75.500      0.000 2001   32   3.000     0.83333333",
                          "       3    -75.500      0.000 2001   34   1.000     0.66666667",
                          "       3    -75.500      0.000 2001   36   0.375     0.50000000",
                          "       3    -75.500      0.000 2001   33   0.063     0.33333333",
                          "       3    -75.500      0.000 2001   35   0.000     0.16666667",
                      }),
          // Fewer than 37 days: every receptor's block holds ranks 1..5 only.
          top37_file(species,
                     {
                         "      1        1    501.250   4100.500 2001   34      3.000",
                         "      2        1    501.250   4100.500 2001   32      3.000",
                         "      3        1    501.250   4100.500 2001   33      1.000",
                         "      4        1    501.250   4100.500 2001   35      0.250",
                         "      5        1    501.250   4100.500 2001   36      0.125",
                         "      1        2    502.000   4101.125 2001   34      3.000",
                         "      2        2    502.000   4101.125 2001   35      0.500",
                         "      3        2    502.000   4101.125 2001   33      0.500",
                         "      4        2    502.000   4101.125 2001   32      0.250",
                         "      5        2    502.000   4101.125 2001   36      0.000",
                         "      1        3    -75.500      0.000 2001   32      3.000",
                         "      2        3    -75.500      0.000 2001   34      1.000",
                         "      3        3    -75.500      0.000 2001   36      0.375",
                         "      4        3    -75.500      0.000 2001   33      0.063",
                         "      5        3    -75.500      0.000 2001   35      0.000",
                     }),
          // jnth = 1: both Method 2a files show rank 1 with the maximum 3.0.
          method2a_file(1, "     3.000", 5, species, first),
          method2a_file(1, "     3.000", 5, species, first),
          p98_file("  3.0000", species,
                   {
                       "       1   2001   34   3.0000  2001   34  3.0000   3.0000",
                       "       2   2001   34   3.0000  2001   34  3.0000   3.0000",
                       "       3   2001   32   3.0000  2001   32  3.0000   3.0000",
                   })};
}

// Expected results of the EC column (species "ec").
// Daily maxima: days 32, 34, 36 are zero everywhere -> receptor 1 (the lowest) with 0;
// day 33: receptor 2, 0.0625 (F10.6 0.062500); day 35: receptor 3, 1.5.
// Ranking the maxima 0, 0.0625, 0, 1.5, 0: 0.0625 moves before day 32, 1.5 moves to the
// front: rank 1 is day 35, receptor 3, 1.500. Days >= 0.5: 1; >= 1.0: 1.
// Method 2a: receptor 1 all zero keeps the file order 32..36; receptor 2: 0.0625(33) first,
// then 32, 34, 35, 36; receptor 3: 1.5(35), then 32, 33, 34, 36. dvmax = dv98_m2a = 1.5 at
// receptor 3 day 35; Method 2b also 1.5 at receptor 3, day 35 twice. Counts 1 and 1.
Report ec_report() {
  return {.t1 = "Base run: three receptors, five days",
          .t2 = "  second title, indented",
          .mdays = 5,
          .maxrecpt = 3,
          .species = "ec ",
          .thr = "0.5",
          .dvmax = "  1.500",
          .m1_thr = 1,
          .m1_one = 1,
          .jnth = 1,
          .m1 = {"  1.500", 3, 35, 2001},
          .m2a = {"  1.500", 3, 35, 2001},
          .m2a_thr = 1,
          .m2a_one = 1,
          .m2b = {"  1.500", 3, 35, 2001},
          .lo_day = 35,
          .lo_year = 2001};
}
const Lines kEcMethod1{
    "2001    32        1    501.250   4100.500      0.000000",
    "2001    33        2    502.000   4101.125      0.062500",
    "2001    34        1    501.250   4100.500      0.000000",
    "2001    35        3    -75.500      0.000      1.500000",
    "2001    36        1    501.250   4100.500      0.000000",
};
QaFiles ec_qa() {
  const std::string sp = "ec ";
  const Lines first{
      "      1        1    501.250   4100.500 2001   32      0.000",
      "      1        2    502.000   4101.125 2001   33      0.063",
      "      1        3    -75.500      0.000 2001   35      1.500",
  };
  return {unranked_file(kBaseUnranked),
          ranked_file(sp,
                      {
                          "       1    501.250   4100.500 2001   32   0.000     0.83333333",
                          "       1    501.250   4100.500 2001   33   0.000     0.66666667",
                          "       1    501.250   4100.500 2001   34   0.000     0.50000000",
                          "       1    501.250   4100.500 2001   35   0.000     0.33333333",
                          "       1    501.250   4100.500 2001   36   0.000     0.16666667",
                          "       2    502.000   4101.125 2001   33   0.063     0.83333333",
                          "       2    502.000   4101.125 2001   32   0.000     0.66666667",
                          "       2    502.000   4101.125 2001   34   0.000     0.50000000",
                          "       2    502.000   4101.125 2001   35   0.000     0.33333333",
                          "       2    502.000   4101.125 2001   36   0.000     0.16666667",
                          "       3    -75.500      0.000 2001   35   1.500     0.83333333",
                          "       3    -75.500      0.000 2001   32   0.000     0.66666667",
                          "       3    -75.500      0.000 2001   33   0.000     0.50000000",
                          "       3    -75.500      0.000 2001   34   0.000     0.33333333",
                          "       3    -75.500      0.000 2001   36   0.000     0.16666667",
                      }),
          top37_file(sp,
                     {
                         "      1        1    501.250   4100.500 2001   32      0.000",
                         "      2        1    501.250   4100.500 2001   33      0.000",
                         "      3        1    501.250   4100.500 2001   34      0.000",
                         "      4        1    501.250   4100.500 2001   35      0.000",
                         "      5        1    501.250   4100.500 2001   36      0.000",
                         "      1        2    502.000   4101.125 2001   33      0.063",
                         "      2        2    502.000   4101.125 2001   32      0.000",
                         "      3        2    502.000   4101.125 2001   34      0.000",
                         "      4        2    502.000   4101.125 2001   35      0.000",
                         "      5        2    502.000   4101.125 2001   36      0.000",
                         "      1        3    -75.500      0.000 2001   35      1.500",
                         "      2        3    -75.500      0.000 2001   32      0.000",
                         "      3        3    -75.500      0.000 2001   33      0.000",
                         "      4        3    -75.500      0.000 2001   34      0.000",
                         "      5        3    -75.500      0.000 2001   36      0.000",
                     }),
          method2a_file(1, "     1.500", 5, sp, first),
          method2a_file(1, "     1.500", 5, sp, first),
          // 0.0625 in F7.4 is exact: 0.0625.
          p98_file("  1.5000", sp,
                   {
                       "       1   2001   32   0.0000  2001   32  0.0000   0.0000",
                       "       2   2001   33   0.0625  2001   33  0.0625   0.0625",
                       "       3   2001   35   1.5000  2001   35  1.5000   1.5000",
                   })};
}

// Expected results of the SO4 column (species "so4", answer n).
// Daily maxima: day 32: 0.2, 0.1, 0.3 -> receptor 3; day 33: all 0.7 -> receptor 1 (input
// order kept); day 34: receptor 2, 1.25; day 35: all zero -> receptor 1; day 36: -0.5,
// -0.25, -2.0 -> receptor 2, -0.25 (F10.6 -0.250000).
// Ranking 0.3, 0.7, 1.25, 0, -0.25: rank 1 is day 34, receptor 2. Days >= 0.5: 33, 34 -> 2;
// >= 1.0: 34 -> 1.
// Method 2a rank 1: receptor 1 0.7(33), receptor 2 1.25(34), receptor 3 0.7(33): dvmax =
// dv98_m2a = 1.25 at receptor 2 day 34; Method 2b the same. Counts: >= 0.5 on days 33 (all
// three receptors) and 34 -> 2; >= 1.0 on day 34 -> 1.
Report so4_report() {
  return {.t1 = "Base run: three receptors, five days",
          .t2 = "  second title, indented",
          .mdays = 5,
          .maxrecpt = 3,
          .species = "so4",
          .thr = "0.5",
          .dvmax = "  1.250",
          .m1_thr = 2,
          .m1_one = 1,
          .jnth = 1,
          .m1 = {"  1.250", 2, 34, 2001},
          .m2a = {"  1.250", 2, 34, 2001},
          .m2a_thr = 2,
          .m2a_one = 1,
          .m2b = {"  1.250", 2, 34, 2001},
          .lo_day = 34,
          .lo_year = 2001};
}
const Lines kSo4Method1{
    "2001    32        3    -75.500      0.000      0.300000",
    "2001    33        1    501.250   4100.500      0.700000",
    "2001    34        2    502.000   4101.125      1.250000",
    "2001    35        1    501.250   4100.500      0.000000",
    "2001    36        2    502.000   4101.125     -0.250000",
};

TEST(E2eBaseRun, SpeciesAndAnswerChooseColumnNamesAndFileSet) {
  struct Case {
    const char* label;
    std::string options;
    std::string species;  // as read: three characters
    std::string answer;
    Report report;
    Lines method1;
    bool qa;
    QaFiles qa_files;
  };
  const std::vector<Case> cases{
      {"ALL n", "ALL\n0.5\nn\n", "ALL", "n", total_report("ALL"), kTotalMethod1, false, {}},
      {"ALL y", "ALL\n0.5\ny\n", "ALL", "y", total_report("ALL"), kTotalMethod1, true,
       total_qa("ALL")},
      {"All y", "All\n0.5\ny\n", "All", "y", total_report("All"), kTotalMethod1, true,
       total_qa("All")},
      {"ec y", "ec\n0.5\ny\n", "ec ", "y", ec_report(), kEcMethod1, true, ec_qa()},
      {"so4 n", "so4\n0.5\nn\n", "so4", "n", so4_report(), kSo4Method1, false, {}},
  };
  const Input in = base_input();
  const std::string input = in.text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult r = run_with(c.options, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const RunConsole console{in.title1, in.title2, in.title3, 15,           3, c.species, 32,
                             1,         3,         5,         "5.00000000", 4, 1};
    EXPECT_EQ(r.out, lf(dialogue(c.species, "0.5000000000000000", c.answer) + console.lines()));
    expect_files(r, file_set(c.options, input, "RUN1", c.species, c.report.text(),
                             method1_file(c.method1), c.qa ? &c.qa_files : nullptr));
  }
}

// The same input with answers n and y: identical report and Method 1 file, identical console
// except the "Answer= " line; only the file set differs.
TEST(E2eBaseRun, AnswerChangesOnlyTheFileSetAndItsEcho) {
  const std::string input = base_input().text();
  const RunResult n = run_with("ALL\n0.5\nn\n", input);
  const RunResult y = run_with("ALL\n0.5\ny\n", input);
  ASSERT_EQ(n.status, 0);
  ASSERT_EQ(y.status, 0);
  std::string out_n = n.out, out_y = y.out;
  const auto pos_n = out_n.find(" Answer= n\n");
  const auto pos_y = out_y.find(" Answer= y\n");
  ASSERT_NE(pos_n, std::string::npos);
  ASSERT_NE(pos_y, std::string::npos);
  out_n.replace(pos_n, 11, "");
  out_y.replace(pos_y, 11, "");
  EXPECT_EQ(out_n, out_y);
  EXPECT_EQ(n.files.at("RUN1_dv_report_ALL.txt"), y.files.at("RUN1_dv_report_ALL.txt"));
  EXPECT_EQ(n.files.at("RUN1_Method1_1st-High_ALL.txt"),
            y.files.at("RUN1_Method1_1st-High_ALL.txt"));
  EXPECT_EQ(n.files.size(), 4u);
  EXPECT_EQ(y.files.size(), 10u);
}

// A threshold above 1.0 keeps the two Method 2a day counts independent: the 1.0 count is
// made for every value of ranks jnth..mdays, not only for those at or above the threshold.
// Base input, total column, threshold 2.0:
//   Method 1: daily maxima 3, 1, 3, 0.5, 0.375 -> >= 2.0 on days 32 and 34 (2), >= 1.0 on
//   32, 33, 34 (3).
//   Method 2a over all ranks: >= 2.0: receptor 1 days 34, 32; receptor 2 day 34; receptor 3
//   day 32 -> 2 days; >= 1.0: receptor 1 days 34, 32, 33, receptor 3 day 34 -> 3 days (33
//   is counted although 1.0 is below the threshold).
// The threshold shows as 2.0 in its F3.1 fields; nothing else changes.
TEST(E2eBaseRun, ThresholdAboveOneCountsOneDeciviewDaysIndependently) {
  const std::string input = base_input().text();
  const RunResult r = run_with("ALL 2.0 n\n", input);
  EXPECT_EQ(r.status, 0);
  Report rep = total_report("ALL");
  rep.thr = "2.0";
  rep.m1_thr = 2;
  rep.m1_one = 3;
  rep.m2a_thr = 2;
  rep.m2a_one = 3;
  expect_files(r, file_set("ALL 2.0 n\n", input, "RUN1", "ALL", rep.text(),
                           method1_file(kTotalMethod1), nullptr));
}

// ---------------------------------------------------------------------------------------
// Receptor gaps, record order and records outside the receptor range.
//
// Header count 5; receptors 1, 2, 4 and 5 occur (3 is absent), three days (1999 days
// 101..103). Only the total column is given (the rest of each line is missing and reads as
// zero). Coordinates: 1 (100.5, -1.25), 2 (201.0, -2.5), 4 (402.0, -5.0), 5 (502.5, -6.25).
//            101  102  103
//   recpt 1  0.1  0.2  0.3
//   recpt 2  0.4  0.1  0.2
//   recpt 4  0.9  0.8  0.1
//   recpt 5  0.2  0.9  0.5
// Positions 1..4 hold receptors 1, 2, 4, 5 in every table, whatever the file order.
// Daily maxima: 0.9 (101, recpt 4), 0.9 (102, recpt 5), 0.5 (103, recpt 5); the ranking
// moves nothing (equal keys keep their order), so Method 1 is day 101 at receptor 4.
// Days >= 0.5: 3; >= 1.0: 0.
// Rankings: 1: 0.3(103) 0.2(102) 0.1(101); 2: 0.4(101) 0.2(103) 0.1(102);
//           4: 0.9(101) 0.8(102) 0.1(103); 5: 0.9(102) 0.5(103) 0.2(101).
// dvmax = dv98_m2a = 0.9; the last receptor holding it is 5 (day 102); Method 2b likewise.
// Method 2a counts: >= 0.5 on 101, 102 (recpt 4) and 102, 103 (recpt 5) -> 3; >= 1.0: 0.
// mdays = 3, np = trunc(2.94) = 2, jnth = 1; fractions 0.75, 0.50, 0.25.

struct GapRec {
  int recpt, day;
  const char* total;
};
std::string gap_record(const GapRec& g) {
  static const std::map<int, std::pair<const char*, const char*>> xy{
      {1, {"100.5", "-1.25"}}, {2, {"201.0", "-2.5"}}, {4, {"402.0", "-5.0"}},
      {5, {"502.5", "-6.25"}}, {6, {"9.0", "9.0"}},    {7, {"7.0", "7.0"}},
      {0, {"0.0", "0.0"}}};
  return record(1999, g.day, g.recpt, xy.at(g.recpt).first, xy.at(g.recpt).second, {g.total});
}
const char* gap_value(int recpt, int day) {
  static const std::map<int, std::vector<const char*>> v{{1, {"0.1", "0.2", "0.3"}},
                                                         {2, {"0.4", "0.1", "0.2"}},
                                                         {4, {"0.9", "0.8", "0.1"}},
                                                         {5, {"0.2", "0.9", "0.5"}}};
  return v.at(recpt)[static_cast<std::size_t>(day - 101)];
}

TEST(E2eRecordOrder, GapsOrderAndOutOfRangeRecordsGiveIdenticalFiles) {
  Lines by_day, by_receptor;
  for (int d = 101; d <= 103; ++d)
    for (int p : {1, 2, 4, 5}) by_day.push_back(gap_record({p, d, gap_value(p, d)}));
  // Receptor by receptor, the receptors in the order 4, 1, 5, 2.
  for (int p : {4, 1, 5, 2})
    for (int d = 101; d <= 103; ++d) by_receptor.push_back(gap_record({p, d, gap_value(p, d)}));
  // Four records outside 1..5: receptor 6 as the very first line, a blank line (receptor 0)
  // in the middle, receptor 7 and a zero-receptor record at the end. Their large values must
  // not reach any result, and they must not add days: mdays = 12 in-range records / 4 = 3
  // (16 / 4 would give 4).
  Lines mixed{gap_record({6, 555, "9.999"})};
  for (std::size_t i = 0; i < by_receptor.size(); ++i) {
    if (i == 6) mixed.push_back("");
    mixed.push_back(by_receptor[i]);
  }
  mixed.push_back(gap_record({7, 101, "5.0"}));
  mixed.push_back(gap_record({0, 102, "8.0"}));
  // The day-by-day records with blank lines among them: one after the sixth record, and
  // one after the fourth and the eighth.
  Lines one_inside = by_day;
  one_inside.insert(one_inside.begin() + 6, "");
  Lines two_inside = by_day;
  two_inside.insert(two_inside.begin() + 8, "");
  two_inside.insert(two_inside.begin() + 4, "");
  // The day-by-day records in other forms that read the same: coordinates without a point
  // (3 implied decimals: 100500 -> 100.5, -1250 -> -1.25), values without a point (6
  // implied decimals: 900000 -> 0.9), with exponents after a point (0.9E0, 9.0D-1, 90.e-2,
  // and 9.-1 whose sign starts the exponent), a plus sign, a blank inside; every line
  // padded past column 117 and followed by text that is never read.
  Lines styled;
  for (int d = 101; d <= 103; ++d) {
    for (int p : {1, 2, 4, 5}) {
      static const std::map<int, std::pair<const char*, const char*>> xy{{1, {"100500", "-1250"}},
                                                                         {2, {"201000", "-2500"}},
                                                                         {4, {"402000", "-5000"}},
                                                                         {5, {"502500", "-6250"}}};
      const std::string n(1, gap_value(p, d)[2]);  // the digit of 0.n
      const Lines forms{n + "00000", "0." + n + "E0", n + ".0D-1", n + "0.e-2",
                        n + ".-1",   "." + n,         "+0." + n,   "0 ." + n};
      std::string line = record(1999, d, p, xy.at(p).first, xy.at(p).second,
                                {forms[static_cast<std::size_t>(p + d) % forms.size()]});
      line.resize(117, ' ');
      styled.push_back(line + "  9.999 past column 117");
    }
  }

  struct Case {
    const char* label;
    Lines records;
    std::string tail;  // bytes after the last record line
    int maxrec, first_day, first_recpt;
    std::string err;  // standard error, exactly
    bool drop_last_line_end = false;
    bool long_header = false;  // title 1 runs past column 80, the count line past column 6
  };
  const std::string w = "dv98: warning: deciview24.dat: ";
  const std::vector<Case> cases{
      {"day by day", by_day, "", 12, 101, 1, ""},
      {"receptor by receptor", by_receptor, "", 12, 101, 4, ""},
      // The last record (line 5 + 12 = 17) has no line end and only the columns up to its
      // total (57 of 117): the file may be cut short. It reads as it stands.
      {"no line end after the last record", by_day, "", 12, 101, 1,
       w + "the last line (line 17) has no line end and only 57 of the 117 columns of a "
           "record: the file may be cut short (the missing columns read as blanks)\n",
       true},
      // A CR after the last line end is no line of its own: the last line is ended, no warning.
      {"a CR after the last line end", by_day, "\r", 12, 101, 1, ""},
      // A trailing blank line (line 18) reads as a record of receptor 0: counted in maxrec
      // (13), not in mdays (still 3), and named as a blank line.
      {"trailing blank line", by_day, "\n", 13, 101, 1,
       w + "line 18 is a blank line at the end of the file: it counts as a record line (maxrec) "
           "but enters no table\n"},
      {"three trailing blank lines", by_day, "\n  \n\n", 15, 101, 1,
       w + "3 blank lines at the end of the file (lines 18 to 20): they count as record lines "
           "(maxrec) but enter no table\n"},
      // The blank line is line 13 (header 5, receptor 6's record, six records); the other
      // three outside records are receptors 6, 7 and 0.
      {"outside records mixed in", mixed, "", 16, 555, 6,
       w +
           "line 13 is a blank line among the records: it counts as a record line (maxrec) but "
           "enters no table\n" +
           w +
           "3 records have a receptor number outside 1..5 (0 to 7) and are left out of the "
           "tables\n"},
      // The same with a blank line after the last record (line 22): named apart.
      {"blank lines among and after the records", mixed, "\n", 17, 555, 6,
       w +
           "line 13 is a blank line among the records: it counts as a record line (maxrec) but "
           "enters no table\n" +
           w +
           "line 22 is a blank line at the end of the file: it counts as a record line "
           "(maxrec) but enters no table\n" +
           w +
           "3 records have a receptor number outside 1..5 (0 to 7) and are left out of the "
           "tables\n"},
      // Several blank lines: line 12 (after six records) among the records and line 19 after
      // the last one, each named as such; maxrec 14, mdays still 3.
      {"two blank lines", one_inside, "\n", 14, 101, 1,
       w +
           "line 12 is a blank line among the records: it counts as a record line (maxrec) but "
           "enters no table\n" +
           w +
           "line 19 is a blank line at the end of the file: it counts as a record line "
           "(maxrec) but enters no table\n"},
      // Seven blank lines: lines 10 and 15 among the records and 20-24 after them, named
      // apart. maxrec 19, mdays still 3.
      {"seven blank lines", two_inside, "\n\n\n\n\n", 19, 101, 1,
       w +
           "2 blank lines among the records (lines 10, 15): they count as record lines (maxrec) "
           "but enter no table\n" +
           w +
           "5 blank lines at the end of the file (lines 20 to 24): they count as record lines "
           "(maxrec) but enter no table\n"},
      // A 0x1A byte ends the file; the 10 bytes after it (behind line 17) are reported.
      {"end-of-file byte", by_day,
       "\x1A"
       "junk line\n",
       12, 101, 1, w + "10 bytes after the end-of-file byte 0x1A (after line 17) were ignored\n"},
      {"other field forms, long lines", styled, "", 12, 101, 1, "", false, true},
  };

  const std::string sp = "ALL";
  const Lines first{
      "      1        1    100.500     -1.250 1999  103      0.300",
      "      1        2    201.000     -2.500 1999  101      0.400",
      "      1        4    402.000     -5.000 1999  101      0.900",
      "      1        5    502.500     -6.250 1999  102      0.900",
  };
  const QaFiles qa{
      // clang-format off
      unranked_file({
          "       1      100.500     -1.250 1999  101      0.100     0.000     0.000     0.000     0.000     0.000     0.000",
          "       1      100.500     -1.250 1999  102      0.200     0.000     0.000     0.000     0.000     0.000     0.000",
          "       1      100.500     -1.250 1999  103      0.300     0.000     0.000     0.000     0.000     0.000     0.000",
          "       2      201.000     -2.500 1999  101      0.400     0.000     0.000     0.000     0.000     0.000     0.000",
          "       2      201.000     -2.500 1999  102      0.100     0.000     0.000     0.000     0.000     0.000     0.000",
          "       2      201.000     -2.500 1999  103      0.200     0.000     0.000     0.000     0.000     0.000     0.000",
          "       4      402.000     -5.000 1999  101      0.900     0.000     0.000     0.000     0.000     0.000     0.000",
          "       4      402.000     -5.000 1999  102      0.800     0.000     0.000     0.000     0.000     0.000     0.000",
          "       4      402.000     -5.000 1999  103      0.100     0.000     0.000     0.000     0.000     0.000     0.000",
          "       5      502.500     -6.250 1999  101      0.200     0.000     0.000     0.000     0.000     0.000     0.000",
          "       5      502.500     -6.250 1999  102      0.900     0.000     0.000     0.000     0.000     0.000     0.000",
          "       5      502.500     -6.250 1999  103      0.500     0.000     0.000     0.000     0.000     0.000     0.000",
      }),
      // clang-format on
      ranked_file(sp,
                  {
                      "       1    100.500     -1.250 1999  103   0.300     0.75000000",
                      "       1    100.500     -1.250 1999  102   0.200     0.50000000",
                      "       1    100.500     -1.250 1999  101   0.100     0.25000000",
                      "       2    201.000     -2.500 1999  101   0.400     0.75000000",
                      "       2    201.000     -2.500 1999  103   0.200     0.50000000",
                      "       2    201.000     -2.500 1999  102   0.100     0.25000000",
                      "       4    402.000     -5.000 1999  101   0.900     0.75000000",
                      "       4    402.000     -5.000 1999  102   0.800     0.50000000",
                      "       4    402.000     -5.000 1999  103   0.100     0.25000000",
                      "       5    502.500     -6.250 1999  102   0.900     0.75000000",
                      "       5    502.500     -6.250 1999  103   0.500     0.50000000",
                      "       5    502.500     -6.250 1999  101   0.200     0.25000000",
                  }),
      top37_file(sp,
                 {
                     "      1        1    100.500     -1.250 1999  103      0.300",
                     "      2        1    100.500     -1.250 1999  102      0.200",
                     "      3        1    100.500     -1.250 1999  101      0.100",
                     "      1        2    201.000     -2.500 1999  101      0.400",
                     "      2        2    201.000     -2.500 1999  103      0.200",
                     "      3        2    201.000     -2.500 1999  102      0.100",
                     "      1        4    402.000     -5.000 1999  101      0.900",
                     "      2        4    402.000     -5.000 1999  102      0.800",
                     "      3        4    402.000     -5.000 1999  103      0.100",
                     "      1        5    502.500     -6.250 1999  102      0.900",
                     "      2        5    502.500     -6.250 1999  103      0.500",
                     "      3        5    502.500     -6.250 1999  101      0.200",
                 }),
      method2a_file(1, "     0.900", 3, sp, first), method2a_file(1, "     0.900", 3, sp, first),
      p98_file("  0.9000", sp,
               {
                   "       1   1999  103   0.3000  1999  103  0.3000   0.3000",
                   "       2   1999  101   0.4000  1999  101  0.4000   0.4000",
                   "       4   1999  101   0.9000  1999  101  0.9000   0.9000",
                   "       5   1999  102   0.9000  1999  102  0.9000   0.9000",
               })};
  const Report report{.t1 = "gaps",
                      .mdays = 3,
                      .maxrecpt = 4,
                      .species = sp,
                      .thr = "0.5",
                      .dvmax = "  0.900",
                      .m1_thr = 3,
                      .m1_one = 0,
                      .jnth = 1,
                      .m1 = {"  0.900", 4, 101, 1999},
                      .m2a = {"  0.900", 5, 102, 1999},
                      .m2a_thr = 3,
                      .m2a_one = 0,
                      .m2b = {"  0.900", 5, 102, 1999},
                      .lo_day = 102,
                      .lo_year = 1999};
  const std::string method1 = method1_file({
      "1999   101        4    402.000     -5.000      0.900000",
      "1999   102        5    502.500     -6.250      0.900000",
      "1999   103        5    502.500     -6.250      0.500000",
  });

  const std::string options = "ALL\n0.5\ny\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Input in{"GAPS.DAT", "gaps", "", "", 5, c.records};
    if (c.long_header) {
      in.title1 = pad80("gaps") + "cut at column 80";
      in.count_tail = "  99 not read";
    }
    std::string input = in.text() + c.tail;
    if (c.drop_last_line_end) input.pop_back();
    const RunResult r = run_with(options, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    const RunConsole console{"gaps",        "", "", c.maxrec,     5, sp, c.first_day,
                             c.first_recpt, 4,  3,  "3.00000000", 2, 1};
    EXPECT_EQ(r.out, lf(dialogue(sp, "0.5000000000000000", "y") + console.lines()));
    expect_files(r, file_set(options, input, "GAPS", sp, report.text(), method1, &qa));
  }
}

// ---------------------------------------------------------------------------------------
// Invalid characters in value fields, CR LF line ends.
//
// Two receptors, 2003 days 200 and 201; receptor 1 at (10, 20), receptor 2 at (30, 40).
// Totals: day 200: receptor 1 "0.?5" (read as 0.05), receptor 2 0.75;
//         day 201: receptor 1 0.5, receptor 2 "1.2x5" (read as 1.205).
// Lines 1..5 are the header, so the two bad characters stand on lines 6 and 9, both in
// column 56 of the total field (columns 48-57).
// Daily maxima: 0.75 (200, recpt 2), 1.205 (201, recpt 2); ranking -> 1.205 first: Method 1
// = 1.205 at receptor 2 day 201 (1.205 is 1.2050000000000000711 in binary: F7.3 1.205).
// Days >= 0.5: 2, >= 1.0: 1. Rankings: 1: 0.5(201) 0.05(200); 2: 1.205(201) 0.75(200).
// dvmax = dv98_m2a = Method 2b = 1.205 at receptor 2 day 201. Method 2a counts: >= 0.5 on
// 201 and 200 -> 2; >= 1.0 on 201 -> 1. mdays 2, np = trunc(1.96) = 1, jnth 1.
TEST(E2eInvalidCharacters, ReadAsZeroWarnedOnStandardErrorAndCounted) {
  const auto make = [](const Lines& pmf) {
    return Input{"BAD.DAT",
                 "crlf title 1",
                 "crlf title 2",
                 "crlf title 3",
                 2,
                 {record(2003, 200, 1, "10.0", "20.0", {"0.?5", "", "", "", "", "", pmf[0]}),
                  record(2003, 200, 2, "30.0", "40.0", {"0.75", "", "", "", "", "", pmf[1]}),
                  record(2003, 201, 1, "10.0", "20.0", {"0.5", "", "", "", "", "", pmf[2]}),
                  record(2003, 201, 2, "30.0", "40.0", {"1.2x5", "", "", "", "", "", pmf[3]})}};
  };
  struct Case {
    const char* label;
    std::string input;
    Lines warnings;  // what each printed warning must mention
    std::string total_line;
  };
  const std::vector<Case> cases{
      // CR LF everywhere: the CRs vanish from titles and fields alike.
      {"CR LF, two bad characters",
       make({"0", "0", "0", "0"}).text("\r\n"),
       {"line 6, column 56|'?'", "line 9, column 56|'x'"},
       "2 invalid characters"},
      // LF ends and four more bad characters in the PMF column (columns 108-117), which the
      // run on the total column does not otherwise show: six in all, the first five printed.
      {"LF, six bad characters",
       make({"1#", "2#", "3#", "4#"}).text(),
       {"line 6, column 56|'?'", "line 6, column 117|'#'", "line 7, column 117|'#'",
        "line 8, column 117|'#'", "line 9, column 56|'x'"},
       "6 invalid characters"},
  };
  const std::string options = "ALL\n0.5\nn\n";
  const Report report{.t1 = "crlf title 1",
                      .t2 = "crlf title 2",
                      .t3 = "crlf title 3",
                      .mdays = 2,
                      .maxrecpt = 2,
                      .species = "ALL",
                      .thr = "0.5",
                      .dvmax = "  1.205",
                      .m1_thr = 2,
                      .m1_one = 1,
                      .jnth = 1,
                      .m1 = {"  1.205", 2, 201, 2003},
                      .m2a = {"  1.205", 2, 201, 2003},
                      .m2a_thr = 2,
                      .m2a_one = 1,
                      .m2b = {"  1.205", 2, 201, 2003},
                      .lo_day = 201,
                      .lo_year = 2003};
  const std::string method1 = method1_file({
      "2003   200        2     30.000     40.000      0.750000",
      "2003   201        2     30.000     40.000      1.205000",
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult r = run_with(options, c.input);
    EXPECT_EQ(r.status, 0);
    const RunConsole console{"crlf title 1",
                             "crlf title 2",
                             "crlf title 3",
                             4,
                             2,
                             "ALL",
                             200,
                             1,
                             2,
                             2,
                             "2.00000000",
                             1,
                             1};
    EXPECT_EQ(r.out, lf(dialogue("ALL", "0.5000000000000000", "n") + console.lines()));
    expect_files(r, file_set(options, c.input, "BAD", "ALL", report.text(), method1, nullptr));

    // Standard error: one line per printed warning, naming the file, the line and the
    // column of the character, then the count of all of them.
    std::vector<std::string> err;
    std::istringstream is(r.err);
    for (std::string l; std::getline(is, l);) err.push_back(l);
    ASSERT_EQ(err.size(), c.warnings.size() + 1) << r.err;
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
      const std::string& want = c.warnings[i];
      const std::string where = want.substr(0, want.find('|'));
      const std::string what = want.substr(want.find('|') + 1);
      EXPECT_NE(err[i].find("deciview24.dat"), std::string::npos) << err[i];
      EXPECT_NE(err[i].find(where), std::string::npos) << err[i];
      EXPECT_NE(err[i].find(what), std::string::npos) << err[i];
    }
    EXPECT_NE(err.back().find(c.total_line), std::string::npos) << err.back();
  }
}

// ---------------------------------------------------------------------------------------
// Values too wide for their fields.
TEST(E2eOverflow, FieldsTooNarrowFillWithAsterisks) {
  struct Case {
    const char* label;
    Input in;
    Report report;
    std::string method1;
    QaFiles qa;
  };
  const std::string sp = "ALL";
  std::vector<Case> cases;

  // Two receptors, 2020 days 1 and 2.
  //   receptor 1 at x 12345678.0 (F10.3 needs 12 columns: asterisks), y -99999.999 (fills
  //   the field exactly); totals 999.9996 and -100.0; SO4 1234567.0 on both days.
  //   receptor 2 at x 99999.9996 (rounds to 100000.000, exactly 10 columns), y -0.0004
  //   (0.000, no sign); totals 99.99995 and -9.99995; NO3 -9999.9996 (-10000.000, 10
  //   columns), OC 123456.789 (exactly 10 columns).
  // Renderings: 999.9996 -> F7.3 1000.000 (8 columns: *******), F7.4 (8 columns: *******),
  //   F8.4 999.9996, F10.3 1000.000, F10.6 999.999600 (exactly 10 columns).
  //   -100.0 -> F7.3 -100.000 (*******), F10.3 -100.000.
  //   99.99995 is 99.9999499999999983 in binary -> F7.4 99.9999 (fits), F7.3 100.000.
  //   -9.99995 is -9.99995000000000012 in binary -> F7.3 -10.000, F10.6 -9.999950.
  // Method 1: day 1 max receptor 1 (999.9996), day 2 max receptor 2 (-9.99995 > -100);
  // ranking keeps day 1 first. Counts: >= 0.5 and >= 1.0 on day 1 only.
  // dvmax = dv98_m2a = Method 2b = 999.9996 at receptor 1 day 1.
  // Fractions for 2 days: 2/3 and 1/3.
  {
    Input in{
        "WIDE.DAT",
        "wide",
        "",
        "",
        2,
        {record(2020, 1, 1, "12345678.0", "-99999.999", {"999.9996", "1234567.0"}),
         record(2020, 1, 2, "99999.9996", "-0.0004", {"99.99995", "", "-9999.9996", "123456.789"}),
         record(2020, 2, 1, "12345678.0", "-99999.999", {"-100.0", "1234567.0"}),
         record(2020, 2, 2, "99999.9996", "-0.0004",
                {"-9.99995", "", "-9999.9996", "123456.789"})}};
    // clang-format off
    const Lines wide_unranked{
        "       1   ********** -99999.999 2020    1   1000.000**********     0.000     0.000     0.000     0.000     0.000",
        "       1   ********** -99999.999 2020    2   -100.000**********     0.000     0.000     0.000     0.000     0.000",
        "       2   100000.000      0.000 2020    1    100.000     0.000-10000.000123456.789     0.000     0.000     0.000",
        "       2   100000.000      0.000 2020    2    -10.000     0.000-10000.000123456.789     0.000     0.000     0.000",
    };
    // clang-format on
    const Lines first{
        "      1        1 ********** -99999.999 2020    1   1000.000",
        "      1        2 100000.000      0.000 2020    1    100.000",
    };
    cases.push_back(
        {"wide values", in,
         Report{.t1 = "wide",
                .mdays = 2,
                .maxrecpt = 2,
                .species = sp,
                .thr = "0.5",
                .dvmax = "*******",
                .m1_thr = 1,
                .m1_one = 1,
                .jnth = 1,
                .m1 = {"*******", 1, 1, 2020},
                .m2a = {"*******", 1, 1, 2020},
                .m2a_thr = 1,
                .m2a_one = 1,
                .m2b = {"*******", 1, 1, 2020},
                .lo_day = 1,
                .lo_year = 2020},
         method1_file({
             "2020     1        1 ********** -99999.999    999.999600",
             "2020     2        2 100000.000      0.000     -9.999950",
         }),
         QaFiles{unranked_file(wide_unranked),
                 ranked_file(sp,
                             {
                                 "       1 ********** -99999.999 2020    1 *******     0.66666667",
                                 "       1 ********** -99999.999 2020    2 *******     0.33333333",
                                 "       2 100000.000      0.000 2020    1 100.000     0.66666667",
                                 "       2 100000.000      0.000 2020    2 -10.000     0.33333333",
                             }),
                 top37_file(sp,
                            {
                                "      1        1 ********** -99999.999 2020    1   1000.000",
                                "      2        1 ********** -99999.999 2020    2   -100.000",
                                "      1        2 100000.000      0.000 2020    1    100.000",
                                "      2        2 100000.000      0.000 2020    2    -10.000",
                            }),
                 method2a_file(1, "  1000.000", 2, sp, first),
                 method2a_file(1, "  1000.000", 2, sp, first),
                 p98_file("999.9996", sp,
                          {
                              "       1   2020    1  *******  2020    1 *******  *******",
                              "       2   2020    1  99.9999  2020    1 99.9999  99.9999",
                          })}});
  }
  // One receptor (number 7 of 7), one day numbered 12345 of 2021, value 1234567.0: every
  // F field overflows (F10.6 would need 14 columns, F10.3 11, F8.4 12), and the day number
  // fits I5 (Method 1 file) but not I4 (every other file).
  {
    Input in{"HUGE.DAT", "huge", "", "", 7, {record(2021, 12345, 7, "1.0", "2.0", {"1234567.0"})}};
    const Lines line{"      1        7      1.000      2.000 2021 **** **********"};
    cases.push_back(
        {"huge value, long day number", in,
         Report{.t1 = "huge",
                .mdays = 1,
                .maxrecpt = 1,
                .species = sp,
                .thr = "0.5",
                .dvmax = "*******",
                .m1_thr = 1,
                .m1_one = 1,
                .jnth = 1,
                .m1 = {"*******", 7, 12345, 2021},
                .m2a = {"*******", 7, 12345, 2021},
                .m2a_thr = 1,
                .m2a_one = 1,
                .m2b = {"*******", 7, 12345, 2021},
                .lo_day = 12345,
                .lo_year = 2021},
         method1_file({"2021 12345        7      1.000      2.000    **********"}),
         QaFiles{
             // clang-format off
             unranked_file({"       7        1.000      2.000 2021 **** **********     0.000     0.000     0.000     0.000     0.000     0.000"}),
             // clang-format on
             ranked_file(sp, {"       7      1.000      2.000 2021 **** *******     0.50000000"}),
             top37_file(sp, line), method2a_file(1, "**********", 1, sp, line),
             method2a_file(1, "**********", 1, sp, line),
             p98_file("********", sp,
                      {"       7   2021 ****  *******  2021 **** *******  *******"})}});
  }

  const std::string options = "ALL\n0.5\ny\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string input = c.in.text();
    const RunResult r = run_with(options, input);
    EXPECT_EQ(r.status, 0);
    const std::string prefix = c.in.name.substr(0, c.in.name.size() - 4);
    expect_files(r, file_set(options, input, prefix, sp, c.report.text(), c.method1, &c.qa));
  }
}

// ---------------------------------------------------------------------------------------
// A run of more than five years, with no fixed bound on the day count: one receptor, 1900
// days, jnth 38, so that the top-ranks file stops short of rank jnth.
//
// Day d = 1..1900 stands in year 2001 + (d-1)/365 as day (d-1)%365 + 1, so d = 1826..1900
// are days 1..75 of 2006. Receptor 1 at x 250.125 and y -3000.0625 (an exact half in the
// third decimal: F10.3 -3000.063, away from zero). Only the total column is given:
//   d <= 1862: d/1000 (0.001 .. 1.862); d >= 1863: 2.0 + (d-1863)/10 (2.0 .. 5.7).
// All values differ, so rank k holds day d = 1901 - k.
//
// mdays 1900: 0.98f * 1900 = 1862.0000362.. rounds to the 32-bit 1862.0, np = 1862,
// jnth = 38. Rank 38 is d = 1863 (2.0, 2006 day 38): Method 1 (one receptor: its 38th
// highest day) and Method 2a.
// Method 2b: fractions (1901 - k) / 1901; rank 38 = 0.98001052 lies above
// t = 0.980000019073486328125, rank 39 = 0.97948448 below: K = 39, H = 2.0 (2006 day 38),
// L = 1.862 (d = 1862: 2006 day 37). As 32-bit reals a = 0.9800105094909668,
// b = 0.979484498500824; weights (a-t)/(a-b) = 0.0199433427762 for L and
// (t-b)/(a-b) = 0.980056657224 for H: 1.862 * 0.01994.. + 2.0 * 0.98005.. = 1.99724781869..
// -> F7.3 1.997, F7.4 and F8.4 1.9972.
// Threshold 1.5. Method 1 counts all days: >= 1.5 for d = 1500..1900 (401), >= 1.0 for
// d = 1000..1900 (901). Method 2a counts ranks 38..1900, i.e. d = 1..1863: >= 1.5 for
// d = 1500..1863 (364), >= 1.0 for d = 1000..1863 (864).
// dvmax = 5.7 (d = 1900, 2006 day 75).
std::string long_value(int d) {
  char buf[32];
  if (d <= 1862) {
    std::snprintf(buf, sizeof buf, "%d.%03d", d / 1000, d % 1000);
  } else {
    const int tenths = 20 + (d - 1863);
    std::snprintf(buf, sizeof buf, "%d.%d", tenths / 10, tenths % 10);
  }
  return buf;
}
int long_year(int d) { return 2001 + (d - 1) / 365; }
int long_day(int d) { return (d - 1) % 365 + 1; }

TEST(E2eLongRun, NineteenHundredDaysOfOneReceptor) {
  Input in{"LONG.DAT", "long run", "", "", 1, {}};
  for (int d = 1; d <= 1900; ++d)
    in.records.push_back(
        record(long_year(d), long_day(d), 1, "250.125", "-3000.0625", {long_value(d)}));
  const std::string input = in.text();
  const std::string options = "ALL\n1.5\ny\n";
  const RunResult r = run_with(options, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const RunConsole console{"long run", "", "",   1900,         1,    "ALL", 1,
                           1,          1,  1900, "1900.00000", 1862, 38};
  EXPECT_EQ(r.out, lf(dialogue("ALL", "1.500000000000000", "y") + console.lines()));

  const Files& f = r.files;
  const QaFiles any_qa;
  auto names = [](const Files& files) {
    std::string s;
    for (const auto& [name, bytes] : files) s += name + "\n";
    return s;
  };
  ASSERT_EQ(names(f), names(file_set(options, input, "LONG", "ALL", "", "", &any_qa)));

  const Report report{.t1 = "long run",
                      .mdays = 1900,
                      .maxrecpt = 1,
                      .species = "ALL",
                      .thr = "1.5",
                      .dvmax = "  5.700",
                      .m1_thr = 401,
                      .m1_one = 901,
                      .jnth = 38,
                      .m1 = {"  2.000", 1, 38, 2006},
                      .m2a = {"  2.000", 1, 38, 2006},
                      .m2a_thr = 364,
                      .m2a_one = 864,
                      .m2b = {"  1.997", 1, 38, 2006},
                      .lo_day = 37,
                      .lo_year = 2006};
  EXPECT_EQ(f.at("LONG_dv_report_ALL.txt"), report.text());
  EXPECT_EQ(
      f.at("LONG_dv_98th_ALL.txt"),
      p98_file("  1.9972", "ALL", {"       1   2006   38   2.0000  2006   37  1.8620   1.9972"}));
  EXPECT_EQ(f.at("LONG_Method2a_1st-High_ALL.txt"),
            method2a_file(1, "     5.700", 1900, "ALL",
                          {"      1        1    250.125  -3000.063 2006   75      5.700"}));
  EXPECT_EQ(f.at("LONG_Method2a_nth-High_ALL.txt"),
            method2a_file(38, "     2.000", 1900, "ALL",
                          {"     38        1    250.125  -3000.063 2006   38      2.000"}));

  // Top-ranks file: ranks 1..37 are d = 1900 down to 1864, values 5.7 down to 2.1.
  Lines top;
  for (int k = 1; k <= 37; ++k) {
    const int d = 1901 - k;
    top.push_back("     " + rj(k, 2) + "        1    250.125  -3000.063 " + rj(long_year(d), 4) +
                  " " + rj(long_day(d), 4) + " " + rj(long_value(d) + "00", 10));
  }
  EXPECT_EQ(f.at("LONG_dv_top37_ALL.txt"), top37_file("ALL", top));
  EXPECT_EQ(top.front(), "      1        1    250.125  -3000.063 2006   75      5.700");
  EXPECT_EQ(top.back(), "     37        1    250.125  -3000.063 2006   39      2.100");

  // The long files: line counts and sample lines (index 0 is the first line).
  struct Sample {
    std::size_t index;
    std::string line;
  };
  struct LongFile {
    const char* name;
    std::size_t lines;
    std::vector<Sample> samples;
  };
  const std::vector<LongFile> long_files{
      {"LONG_Method1_1st-High_ALL.txt",
       1901,
       {{0, "year   day receptor    x-coord    y_coord  1stHigh_d-dv"},
        {1, "2001     1        1    250.125  -3000.063      0.001000"},
        {365, "2001   365        1    250.125  -3000.063      0.365000"},
        {366, "2002     1        1    250.125  -3000.063      0.366000"},
        {1862, "2006    37        1    250.125  -3000.063      1.862000"},
        {1863, "2006    38        1    250.125  -3000.063      2.000000"},
        {1900, "2006    75        1    250.125  -3000.063      5.700000"}}},
      // clang-format off
      {"LONG_dv_unranked_ALL.txt", 1901,
       {{1, "       1      250.125  -3000.063 2001    1      0.001     0.000     0.000     0.000     0.000     0.000     0.000"},
        {1900, "       1      250.125  -3000.063 2006   75      5.700     0.000     0.000     0.000     0.000     0.000     0.000"}}},
      // clang-format on
      // Fractions: 1900/1901 = 0.999473961.., 1864/1901 = 0.980536559..,
      // 1863/1901 = 0.980010520.., 1862/1901 = 0.979484481.., 1/1901 = 0.000526038..
      {"LONG_dv_ranked_ALL.txt",
       1903,
       {{2, "   recpt    x-coord    y_coord year  day  dv_ranked  rank/(n+1)"},
        {3, "       1    250.125  -3000.063 2006   75   5.700     0.99947396"},
        {39, "       1    250.125  -3000.063 2006   39   2.100     0.98053656"},
        {40, "       1    250.125  -3000.063 2006   38   2.000     0.98001052"},
        {41, "       1    250.125  -3000.063 2006   37   1.862     0.97948448"},
        {1902, "       1    250.125  -3000.063 2001    1   0.001     0.00052604"}}},
  };
  for (const auto& lfile : long_files) {
    SCOPED_TRACE(lfile.name);
    const Lines got = split_crlf(f.at(lfile.name));
    ASSERT_EQ(got.size(), lfile.lines);
    for (const auto& s : lfile.samples) EXPECT_EQ(got[s.index], s.line) << "line index " << s.index;
  }
}

// ---------------------------------------------------------------------------------------
// A one-record input for the name-line and option cases: receptor 1 of 1 at (0, 0), 2010
// day 5, total 0.75. mdays 1: np = trunc(0.98) = 0, jnth 1; every method gives 0.750 at
// receptor 1 on day 5 (2010); >= threshold on that day (for every threshold below 0.75),
// >= 1.0 on none.
Input tiny_input(const std::string& name) {
  return Input{name, "tiny", "", "", 1, {record(2010, 5, 1, "0.0", "0.0", {"0.75"})}};
}
Report tiny_report(const std::string& thr) {
  return {.t1 = "tiny",
          .mdays = 1,
          .maxrecpt = 1,
          .species = "ALL",
          .thr = thr,
          .dvmax = "  0.750",
          .m1_thr = 1,
          .m1_one = 0,
          .jnth = 1,
          .m1 = {"  0.750", 1, 5, 2010},
          .m2a = {"  0.750", 1, 5, 2010},
          .m2a_thr = 1,
          .m2a_one = 0,
          .m2b = {"  0.750", 1, 5, 2010},
          .lo_day = 5,
          .lo_year = 2010};
}
const Lines kTinyMethod1{"2010     5        1      0.000      0.000      0.750000"};
QaFiles tiny_qa() {
  const Lines line{"      1        1      0.000      0.000 2010    5      0.750"};
  // clang-format off
  const Lines unranked{"       1        0.000      0.000 2010    5      0.750     0.000     0.000     0.000     0.000     0.000     0.000"};
  // clang-format on
  return {
      unranked_file(unranked),
      // One day: fraction 1/2.
      ranked_file("ALL", {"       1      0.000      0.000 2010    5   0.750     0.50000000"}),
      top37_file("ALL", line), method2a_file(1, "     0.750", 1, "ALL", line),
      method2a_file(1, "     0.750", 1, "ALL", line),
      p98_file("  0.7500", "ALL", {"       1   2010    5   0.7500  2010    5  0.7500   0.7500"})};
}
Lines tiny_console() {
  return RunConsole{"tiny", "", "", 1, 1, "ALL", 5, 1, 1, 1, "1.00000000", 0, 1}.lines();
}

// The file-name prefix: the name line up to its last non-blank within 50 columns, less the
// last four characters; CALPOST when nothing is left; leading blanks dropped; '/' and '\'
// written as '_'. The name line reaches nothing but the names.
TEST(E2eNameLine, PrefixOfEveryOutputName) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  struct Case {
    std::string name_line, prefix;
  };
  const std::vector<Case> cases{
      {"RUN1.DAT", "RUN1"},
      {"RUN2.DAT      ", "RUN2"},       // trailing blanks are not part of the length
      {"A.B.C.DAT", "A.B.C"},           // only the last four characters go
      {"ABCDE", "A"},                   // exactly five characters: one-character prefix
      {"ABCD", "CALPOST"},              // four characters: nothing left
      {"", "CALPOST"},                  // blank name line
      {"MY RUN.DAT", "MY RUN"},         // blanks inside stay
      {"   LEAD.DAT", "LEAD"},          // leading blanks are dropped from the prefix
      {"    ABCD", "CALPOST"},          // the prefix is four blanks: nothing left after dropping
      {"dir/sub\\x.dat", "dir_sub_x"},  // path separators become '_'
      // 60 characters: the length stops at column 50, so the prefix is columns 1..46.
      {letters.substr(0, 60), letters.substr(0, 46)},
  };
  const std::string options = "ALL\n0.5\nn\n";
  for (const auto& c : cases) {
    SCOPED_TRACE("name line '" + c.name_line + "'");
    const std::string input = tiny_input(c.name_line).text();
    const RunResult r = run_with(options, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, lf(dialogue("ALL", "0.5000000000000000", "n") + tiny_console()));
    expect_files(r, file_set(options, input, c.prefix, "ALL", tiny_report("0.5").text(),
                             method1_file(kTinyMethod1), nullptr));
  }
}

// Forms of the options file that are accepted. The values may stand on one line or several,
// separated by blanks, tabs or commas, delimited or not; longer texts are cut ("no" -> n,
// "yes" -> y); anything after the third value is not read.
TEST(E2eOptions, AcceptedForms) {
  struct Case {
    const char* label;
    std::string options;
    std::string threshold_echo;  // 64-bit real on the console
    std::string threshold_f31;   // F3.1 in the report
    std::string answer;
  };
  const std::vector<Case> cases{
      {"three lines", "ALL\n0.5\nn\n", "0.5000000000000000", "0.5", "n"},
      {"one line", "ALL 0.5 n\n", "0.5000000000000000", "0.5", "n"},
      {"commas and apostrophes", "'ALL', 0.5, 'n'\n", "0.5000000000000000", "0.5", "n"},
      {"quotation marks, no", "\"ALL\",.5,\"no\"\n", "0.5000000000000000", "0.5", "n"},
      {"tabs, exponent, yes", "ALL\t5E-1\tyes\n", "0.5000000000000000", "0.5", "y"},
      {"repeat count", "ALL 1*0.5 n", "0.5000000000000000", "0.5", "n"},
      {"blank lines, sign exponent, words after", "\n  ALL  \n\n 5-1  \n  n   not read 1 2 3\n",
       "0.5000000000000000", "0.5", "n"},
      // Below 0.1 the console shows the scientific form; F3.1 shows 0.0001 as 0.0 and 0.05
      // (0.05000000000000000277 in binary) as 0.1.
      {"CR LF, tiny threshold", "ALL\r\n0.0001\r\nn\r\n", "1.000000000000000E-04", "0.0", "n"},
      {"threshold 0.05", "ALL,0.05,n", "5.000000000000000E-02", "0.1", "n"},
  };
  const std::string input = tiny_input("OPT.DAT").text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const RunResult r = run_with(c.options, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, lf(dialogue("ALL", c.threshold_echo, c.answer) + tiny_console()));
    const QaFiles qa = tiny_qa();
    expect_files(r, file_set(c.options, input, "OPT", "ALL", tiny_report(c.threshold_f31).text(),
                             method1_file(kTinyMethod1), c.answer == "y" ? &qa : nullptr));
  }
}

// ---------------------------------------------------------------------------------------
// Two receptors, 51 days (2005 days 1..51): jnth = 51 - trunc(0.98f * 51 = 49.98) = 2, so
// Method 1 and Method 2a part ways and Method 2b interpolates between ranks 1 and 2.
// Receptor 1 at (1, 1): 0.1 every day except 4.0 on day 10 and 3.0 on days 20 and 30.
// Receptor 2 at (2, 2): 0.2 every day except 3.5 on day 5 and 2.5 on day 40.
// Method 1: the daily maxima are receptor 2's 0.2 except 3.5 (5, recpt 2), 4.0 (10, recpt 1),
// 3.0 (20 and 30, recpt 1), 2.5 (40, recpt 2). Ranked: 4.0(10), 3.5(5), 3.0(30), 3.0(20),
// 2.5(40), ...: rank 2 is 3.5 at receptor 2, day 5. Days >= 0.5 and >= 1.0: 5, 10, 20, 30,
// 40 -> 5 each.
// Method 2a: receptor 1 ranks 4.0(10), then day 30's 3.0 (it follows smaller values, so it
// passes the equal 3.0 of day 20), then 3.0(20); receptor 2 ranks 3.5(5), 2.5(40). Rank 2:
// 3.0 and 2.5 -> dv98_m2a = 3.0 at receptor 1, day 30. Day counts over ranks 2..51 leave out
// each receptor's highest day (10 and 5): >= 0.5 (and >= 1.0) on days 30, 20, 40 -> 3.
// Method 2b: K = 2 (51/52 above t, 50/52 below); a = 0.9807692170143127,
// b = 0.9615384340286255; weights 0.0399982643139856 (L) and 0.9600017356860144 (H).
// Receptor 1: 3.0 * 0.03999.. + 4.0 * 0.96000.. = 3.96000173568601; receptor 2: 3.46000173..
// -> 3.960 at receptor 1, using day 10 (rank 1) and day 30 (rank 2, the tie order again).
// dvmax = 4.0.
TEST(E2eLongRun, FiftyOneDaysTwoReceptors) {
  const auto value = [](int recpt, int day) -> std::string {
    if (recpt == 1) return day == 10 ? "4.0" : day == 20 || day == 30 ? "3.0" : "0.1";
    return day == 5 ? "3.5" : day == 40 ? "2.5" : "0.2";
  };
  Input in{"FIFTY.DAT", "fifty-one days", "", "", 2, {}};
  for (int d = 1; d <= 51; ++d)
    for (int p = 1; p <= 2; ++p)
      in.records.push_back(
          record(2005, d, p, p == 1 ? "1.0" : "2.0", p == 1 ? "1.0" : "2.0", {value(p, d)}));
  const std::string input = in.text();
  const std::string options = "ALL\n0.5\nn\n";
  const RunResult r = run_with(options, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const RunConsole console{"fifty-one days", "", "", 102, 2, "ALL", 1, 1, 2, 51,
                           "51.0000000",     49, 2};
  EXPECT_EQ(r.out, lf(dialogue("ALL", "0.5000000000000000", "n") + console.lines()));

  Lines method1;
  for (int d = 1; d <= 51; ++d) {
    const bool one = d == 10 || d == 20 || d == 30;
    const std::string v = one ? value(1, d) : value(2, d);
    method1.push_back(
        "2005 " + rj(d, 5) +
        (one ? "        1      1.000      1.000    " : "        2      2.000      2.000    ") +
        rj(v + "00000", 10));
  }
  EXPECT_EQ(method1[4], "2005     5        2      2.000      2.000      3.500000");
  EXPECT_EQ(method1[9], "2005    10        1      1.000      1.000      4.000000");
  const Report report{.t1 = "fifty-one days",
                      .mdays = 51,
                      .maxrecpt = 2,
                      .species = "ALL",
                      .thr = "0.5",
                      .dvmax = "  4.000",
                      .m1_thr = 5,
                      .m1_one = 5,
                      .jnth = 2,
                      .m1 = {"  3.500", 2, 5, 2005},
                      .m2a = {"  3.000", 1, 30, 2005},
                      .m2a_thr = 3,
                      .m2a_one = 3,
                      .m2b = {"  3.960", 1, 10, 2005},
                      .lo_day = 30,
                      .lo_year = 2005};
  expect_files(
      r, file_set(options, input, "FIFTY", "ALL", report.text(), method1_file(method1), nullptr));
}

// ---------------------------------------------------------------------------------------
// Receptors with unequal record counts. Receptor 1 (at 1, 2) has three records, 2007 days
// 1, 2, 3 (0.5, 0.6, 0.7); receptor 2 (at 3, 4) only day 1 (0.9). mdays = 4 in-range
// records / 2 receptors = 2, so receptor 1's third record stays out of every statistic and
// receptor 2's second cell is unfilled: value 0, day 0, year 0, with receptor 2's own number
// and coordinates.
// Method 1: day position 1: 0.5 vs 0.9 -> receptor 2; position 2: 0.6 vs 0 -> receptor 1.
// Ranking 0.9, 0.6: Method 1 = 0.900 at receptor 2, day 1. Days >= 0.5: 2, >= 1.0: 0.
// Rankings: 1: 0.6(2) 0.5(1); 2: 0.9(1) 0.0(day 0, year 0). dvmax = dv98_m2a = Method 2b =
// 0.9 at receptor 2 day 1. Method 2a counts: >= 0.5 on days 2, 1 (receptor 1), 1 -> 2.
// mdays 2: np = trunc(1.96) = 1, jnth 1; fractions 2/3, 1/3.
TEST(E2eUnequalCounts, UnfilledCellsAreZeroWithDayAndYearZero) {
  const Input in{
      "UNEQ.DAT",
      "unequal",
      "",
      "",
      2,
      {record(2007, 1, 1, "1.0", "2.0", {"0.5"}), record(2007, 1, 2, "3.0", "4.0", {"0.9"}),
       record(2007, 2, 1, "1.0", "2.0", {"0.6"}), record(2007, 3, 1, "1.0", "2.0", {"0.7"})}};
  const std::string input = in.text();
  const std::string options = "ALL\n0.5\ny\n";
  const RunResult r = run_with(options, input);
  EXPECT_EQ(r.status, 0);
  // The unequal counts are reported: the two counts are each held by one receptor, and the
  // first one met (receptor 1's 3) stands for the rest. The dates agree at every position
  // both fill (day 1), so no date is named.
  EXPECT_EQ(r.err,
            "dv98: warning: deciview24.dat: receptors have unequal record counts: 1 receptor "
            "has 3 records, but receptor 2 has 1 record (1 receptor with another count); days "
            "are matched by position in the file, not by date, and 2 days are used for every "
            "receptor\n");
  const RunConsole console{"unequal", "", "", 4, 2, "ALL", 1, 1, 2, 2, "2.00000000", 1, 1};
  EXPECT_EQ(r.out, lf(dialogue("ALL", "0.5000000000000000", "y") + console.lines()));
  const std::string sp = "ALL";
  const Lines first{
      "      1        1      1.000      2.000 2007    2      0.600",
      "      1        2      3.000      4.000 2007    1      0.900",
  };
  const QaFiles qa{
      // clang-format off
      unranked_file({
          "       1        1.000      2.000 2007    1      0.500     0.000     0.000     0.000     0.000     0.000     0.000",
          "       1        1.000      2.000 2007    2      0.600     0.000     0.000     0.000     0.000     0.000     0.000",
          "       2        3.000      4.000 2007    1      0.900     0.000     0.000     0.000     0.000     0.000     0.000",
          "       2        3.000      4.000    0    0      0.000     0.000     0.000     0.000     0.000     0.000     0.000",
      }),
      // clang-format on
      ranked_file(sp,
                  {
                      "       1      1.000      2.000 2007    2   0.600     0.66666667",
                      "       1      1.000      2.000 2007    1   0.500     0.33333333",
                      "       2      3.000      4.000 2007    1   0.900     0.66666667",
                      "       2      3.000      4.000    0    0   0.000     0.33333333",
                  }),
      top37_file(sp,
                 {
                     "      1        1      1.000      2.000 2007    2      0.600",
                     "      2        1      1.000      2.000 2007    1      0.500",
                     "      1        2      3.000      4.000 2007    1      0.900",
                     "      2        2      3.000      4.000    0    0      0.000",
                 }),
      method2a_file(1, "     0.900", 2, sp, first), method2a_file(1, "     0.900", 2, sp, first),
      p98_file("  0.9000", sp,
               {
                   "       1   2007    2   0.6000  2007    2  0.6000   0.6000",
                   "       2   2007    1   0.9000  2007    1  0.9000   0.9000",
               })};
  const Report report{.t1 = "unequal",
                      .mdays = 2,
                      .maxrecpt = 2,
                      .species = sp,
                      .thr = "0.5",
                      .dvmax = "  0.900",
                      .m1_thr = 2,
                      .m1_one = 0,
                      .jnth = 1,
                      .m1 = {"  0.900", 2, 1, 2007},
                      .m2a = {"  0.900", 2, 1, 2007},
                      .m2a_thr = 2,
                      .m2a_one = 0,
                      .m2b = {"  0.900", 2, 1, 2007},
                      .lo_day = 1,
                      .lo_year = 2007};
  expect_files(r,
               file_set(options, input, "UNEQ", sp, report.text(),
                        method1_file({"2007     1        2      3.000      4.000      0.900000",
                                      "2007     2        1      1.000      2.000      0.600000"}),
                        &qa));
}

}  // namespace
