// Whole runs of dv98 on damaged, hostile or oversized input and under file-system faults.
// Every row states the console text, exit status and working-directory contents expected
// from the reading, naming and stop rules, worked out by hand (the reasoning sits beside
// each row). Every row runs in a working directory of its own inside an otherwise empty
// parent, and the parent must be unchanged afterwards: no run writes outside its directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/record_text.h"
#include "support/run_dir.h"

namespace dv98::test {
namespace {

// ---------------------------------------------------------------------------------------
// Building blocks of the input files.

// One 117-column record line (without its line end): every text right-justified in its
// field; `skip` fills the columns that are never read (11-13, 22, 43-47).
std::string rec(const std::string& year, const std::string& day, const std::string& recpt,
                const std::string& x, const std::string& y,
                const std::array<std::string, kValueColumns>& v, char skip = ' ') {
  return record_fields(year, day, recpt, x, y, v, skip);
}

std::array<std::string, kValueColumns> with_total(const std::string& total) {
  return {total, "0.100000", "0.050000", "0.050000", "0.025000", "0.012500", "0.012500"};
}

// The base data set: two receptors, two days, listed day by day.
//   receptor 1 at (100, 200): day 1 0.50, day 2 0.25
//   receptor 2 at (300, 400): day 1 1.25, day 2 0.75
const std::string kR1D1 = rec("1990", "1", "1", "100.000", "200.000", with_total("0.500000"));
const std::string kR2D1 = rec("1990", "1", "2", "300.000", "400.000", with_total("1.250000"));
const std::string kR1D2 = rec("1990", "2", "1", "100.000", "200.000", with_total("0.250000"));
const std::string kR2D2 = rec("1990", "2", "2", "300.000", "400.000", with_total("0.750000"));
const std::string kBaseRecords = kR1D1 + "\n" + kR2D1 + "\n" + kR1D2 + "\n" + kR2D2 + "\n";
const std::string kBaseHeader = "RB.DAT\nT1\nT2\nT3\n     2\n";
const std::string kBaseInput = kBaseHeader + kBaseRecords;
const std::string kBaseOptions = "ALL\n0.5\nn\n";

// ---------------------------------------------------------------------------------------
// Console text. Every line starts with a blank; an integer after a text item gets one
// blank before it; the 64-bit threshold 0.5 prints with 16 digits.

const std::string kSpeciesPrompt =
    " species=ALL to process all CALPOST visibility species\n"
    " species=SO4 to process only SO4\n"
    " species=NO3 to process only NO3\n"
    " species=OC  to process only OC\n"
    " species=EC  to process only EC\n"
    " species=PMC to process only PMC\n"
    " species=PMF to process only PMF\n"
    " Select a value for species: \n";

std::string through_threshold(const std::string& species, const std::string& threshold) {
  return kSpeciesPrompt + " species= " + species + "\n" + " \n" +
         " specify contribution threshold in deciviews\n" + " (e.g., 0.5): \n" +
         " contribution threshold (dv)=  " + threshold + "\n";
}

std::string dialogue(const std::string& threshold = "0.5000000000000000",
                     const std::string& answer = "n", const std::string& species = "ALL") {
  return through_threshold(species, threshold) + " \n" + " Output Method2 QA files?\n" +
         " (large files with receptor-by-receptor method2 data)\n" + " Answer (y or n): \n" +
         " Answer= " + answer + "\n";
}

std::string pad80(std::string s) {
  s.resize(80, ' ');
  return s;
}

std::string summary(const std::string& maxrec, const std::string& nrecpt,
                    const std::string& t1 = "T1", const std::string& t2 = "T2",
                    const std::string& t3 = "T3") {
  return "  \n " + pad80(t1) + "\n " + pad80(t2) + "\n " + pad80(t3) + "\n  \n" +
         " number of records read=  " + maxrec + "\n" +
         " number of receptors from CALPUFF header=  " + nrecpt + "\n" +
         " CALPOST species processed= ALL\n";
}

std::string first_record(const std::string& day, const std::string& recpt) {
  return " first day=  " + day + "\n first receptor number=  " + recpt + "\n  \n";
}

std::string tables(const std::string& maxrec, const std::string& maxrecpt,
                   const std::string& mdays) {
  return " maxrec=  " + maxrec + "\n maxrecpt=  " + maxrecpt + "\n mdays=  " + mdays + "\n";
}

// 2 days: days = 2.0 (32-bit, 9 digits), np = trunc(0.98 * 2) = 1, jnth = 1.
const std::string kRank2 = " mdays,days,np,jnth=  2 2.00000000 1 1\n";
const std::string kComplete = "  \n processing complete\n  \n";

// The console of a normal run on the base data up to the statistics, and in full.
std::string base_until_stats(const std::string& threshold = "0.5000000000000000") {
  return dialogue(threshold) + summary("4", "2") + first_record("1", "1") + tables("4", "2", "2") +
         kRank2;
}

// ---------------------------------------------------------------------------------------
// Output files: records end with CR LF.

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

const std::string kRule(61, '-');

std::string title_block(const std::string& t1 = "T1", const std::string& t2 = "T2",
                        const std::string& t3 = "T3") {
  return crlf({"Title from CALPOST:", pad80(t1), pad80(t2), pad80(t3), ""});
}

// The rendered fields of the report body, each already in its field width.
struct Body {
  std::string mdays;      // I4
  std::string maxrecpt;   // I8
  std::string threshold;  // F3.1
  std::string dvmax;      // F7.3
  std::string m1_thr;     // I4
  std::string m1_one;     // I4
  std::string jnth;       // I2
  std::string m1;         // F7.3
  std::string m1_where;   // I8, " on day ", I4, "(", I4, ")"
  std::string m2a;        // F7.3
  std::string m2a_where;  // as m1_where
  std::string m2a_thr;    // I4
  std::string m2a_one;    // I4
  std::string m2b;        // F7.3
  std::string m2b_recpt;  // I8
  std::string m2b_days;   // I4 "(" I4 ")" " and" I4 "(" I4 ")"
};

std::string report_body(const Body& b) {
  return crlf({
      "Days processed: " + b.mdays,
      "Receptors processed: " + b.maxrecpt,
      "CALPOST species: ALL",
      "Contribution threshold (or user-specified threshold): " + b.threshold,
      "",
      "Summary of delta-deciview results:",
      "",
      "The largest delta-deciview change is:   " + b.dvmax + " dv",
      "    Number of days with delta-deciview => " + b.threshold + ": " + b.m1_thr,
      "    Number of days with delta-deciview => 1.00:" + b.m1_one,
      "",
      "",
      "98th Percentile Results:",
      kRule,
      "Method 1. DAY-SPECIFIC - closest modeled value:",
      "    The '" + b.jnth + " High' value from the model is:" + b.m1 + " dv",
      "       at receptor" + b.m1_where,
      "",
      "Method 2a. RECEPTOR-SPECIFIC - closest modeled value:",
      "    The 'High " + b.jnth + " High' value from the model is:" + b.m2a + " dv",
      "       at receptor" + b.m2a_where,
      "    Number of days with delta-deciview => " + b.threshold + ": " + b.m2a_thr,
      "    Number of days with delta-deciview => 1.00:" + b.m2a_one,
      "",
      "Method 2b. RECEPTOR-SPECIFIC - Weighted Average at X[(n+1)p]:",
      "    The calculated 98th percentile value",
      "    using a weighted averaging method is:  " + b.m2b + " dv",
      "       at receptor" + b.m2b_recpt,
      "       using days " + b.m2b_days,
      kRule,
  });
}

// Base data, threshold 0.5. Daily maxima: day 1 1.25 (receptor 2), day 2 0.75
// (receptor 2); both reach 0.5, one reaches 1.0. With 2 days jnth = 1, so Method 1 is the
// highest daily maximum, 1.25 at receptor 2 on day 1. Receptor rankings: receptor 1 0.50
// (day 1), 0.25; receptor 2 1.25 (day 1), 0.75 (day 2); the rank-1 maximum 1.25 lies at
// receptor 2, day 1. Method 2a days at or above 0.5 over ranks 1..2: receptor 1 day 1
// (0.50, equal counts), receptor 2 days 1 and 2: two distinct days; at or above 1.0: day 1
// only. Method 2b with 2 days (at most 49) takes each receptor's highest value: 1.25 at
// receptor 2, both bracketing days day 1 of 1990.
Body base_body() {
  Body b;
  b.mdays = "   2";
  b.maxrecpt = "       2";
  b.threshold = "0.5";
  b.dvmax = "  1.250";
  b.m1_thr = "   2";
  b.m1_one = "   1";
  b.jnth = " 1";
  b.m1 = "  1.250";
  b.m1_where = "       2 on day    1(1990)";
  b.m2a = "  1.250";
  b.m2a_where = "       2 on day    1(1990)";
  b.m2a_thr = "   2";
  b.m2a_one = "   1";
  b.m2b = "  1.250";
  b.m2b_recpt = "       2";
  b.m2b_days = "   1(1990) and   1(1990)";
  return b;
}

const std::string kMethod1Heading = "year   day receptor    x-coord    y_coord  1stHigh_d-dv";

// I4 year, 1X, I5 day, 1X, I8 receptor, 1X, F10.3 x, 1X, F10.3 y, 4X, F10.6 value.
const std::string kM1Day1 =
    "1990"
    " "
    "    1"
    " "
    "       2"
    " "
    "   300.000"
    " "
    "   400.000"
    "    "
    "  1.250000";
const std::string kM1Day2 =
    "1990"
    " "
    "    2"
    " "
    "       2"
    " "
    "   300.000"
    " "
    "   400.000"
    "    "
    "  0.750000";

std::string base_method1() { return crlf({kMethod1Heading, kM1Day1, kM1Day2}); }

std::map<std::string, std::string> base_outputs(const std::string& prefix = "RB") {
  return {{prefix + "_dv_report_ALL.txt", title_block() + report_body(base_body())},
          {prefix + "_Method1_1st-High_ALL.txt", base_method1()}};
}

// ---------------------------------------------------------------------------------------
// Directory preparations and child setups of the fault rows.

void make_input_unreadable(const RunDir& d) {
  ASSERT_EQ(::chmod((d.path() + "/deciview24.dat").c_str(), 0), 0);
}
void make_input_directory(const RunDir& d) {
  ASSERT_EQ(::mkdir((d.path() + "/deciview24.dat").c_str(), 0755), 0);
}
void make_method1_name_directory(const RunDir& d) {
  ASSERT_EQ(::mkdir((d.path() + "/RB_Method1_1st-High_ALL.txt").c_str(), 0755), 0);
}
void make_first_high_name_directory(const RunDir& d) {
  ASSERT_EQ(::mkdir((d.path() + "/RB_Method2a_1st-High_ALL.txt").c_str(), 0755), 0);
}
void make_report_and_first_high_names_directories(const RunDir& d) {
  make_first_high_name_directory(d);
  ASSERT_EQ(::mkdir((d.path() + "/RB_dv_report_ALL.txt").c_str(), 0755), 0);
}
// Writing to /dev/full fails with ENOSPC: the output name, opened with truncation, follows
// the link.
void method1_name_to_dev_full(const RunDir& d) {
  ASSERT_EQ(::symlink("/dev/full", (d.path() + "/RB_Method1_1st-High_ALL.txt").c_str()), 0);
}
void report_name_to_dev_full(const RunDir& d) {
  ASSERT_EQ(::symlink("/dev/full", (d.path() + "/RB_dv_report_ALL.txt").c_str()), 0);
}

// Files of at most 200 bytes: the report's title block alone is 269 bytes (19 + 3 x 80
// + the empty record, each with CR LF), the Method 1 file of the base data 171 bytes.
void limit_file_size() {
  struct rlimit rl {};
  rl.rlim_cur = 200;
  rl.rlim_max = 200;
  ::setrlimit(RLIMIT_FSIZE, &rl);
  ::signal(SIGXFSZ, SIG_IGN);
}

// ---------------------------------------------------------------------------------------
// The matrix.

struct Row {
  std::string name;
  std::optional<std::string> options = kBaseOptions;  // nullopt: no options file
  std::optional<std::string> input = kBaseInput;      // nullopt: no input file
  void (*prepare)(const RunDir&) = nullptr;
  void (*child_setup)() = nullptr;
  // The run meets a permission's refusal: it runs as a user whom permissions stop
  // (RunDir::run_unprivileged), whom a file the harness reads back may refuse too.
  bool unprivileged = false;
  int status = 0;
  std::string out;  // expected standard output, byte for byte
  // Fault rows whose failure may surface at any write: standard output then runs from
  // `out` up to at most `out_max`.
  std::optional<std::string> out_max;
  std::map<std::string, std::string> outputs;  // every file besides the two inputs
  // Files whose content must be a prefix of the text given (written partly or not at all).
  std::map<std::string, std::string> partial;
  std::vector<std::string> err_has;    // texts that standard error must contain
  std::vector<std::string> err_lacks;  // texts that it must not contain
  int err_lines = -1;                  // number of standard-error lines, when fixed
  // Per standard-error line (in order), texts it must contain.
  std::vector<std::vector<std::string>> err_line_has;
};

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::vector<Row> rows() {
  std::vector<Row> r;

  // --- Options file ----------------------------------------------------------------------

  {  // The read of three values meets the end of the file at once: the reading layer's
     // error, before any dialogue line.
    Row w;
    w.name = "OptionsEmpty";
    w.options = "";
    w.status = 2;
    w.out = "";
    w.err_has = {"nephel_options.txt"};
    r.push_back(w);
  }
  {  // Carriage returns are discarded wherever they stand: the file reads as empty.
    Row w;
    w.name = "OptionsOnlyCarriageReturns";
    w.options = std::string(40, '\r');
    w.status = 2;
    w.out = "";
    w.err_has = {"nephel_options.txt"};
    r.push_back(w);
  }
  {  // A quoted text where the threshold stands is an input error of the reading layer.
    Row w;
    w.name = "OptionsQuotedThreshold";
    w.options = "ALL\n'0.5'\nn\n";
    w.status = 2;
    w.out = "";
    w.err_has = {"nephel_options.txt"};
    r.push_back(w);
  }
  {  // "nan" holds none of the exponent letters E, D, Q: three invalid characters, each
     // read as the digit 0, so the threshold is 000 = +0.0 and the threshold test stops.
    Row w;
    w.name = "OptionsThresholdNan";
    w.options = "ALL\nnan\nn\n";
    w.status = 1;
    w.out =
        through_threshold("ALL", "0.000000000000000E+00") + " **error** threshold must be >0.0\n";
    // After the three warnings, the stop's reason quotes the text, then the count.
    w.err_lines = 5;
    w.err_line_has = {{"nephel_options.txt", "line 2", "'n'"},
                      {"nephel_options.txt", "line 2", "'a'"},
                      {"nephel_options.txt", "line 2", "'n'"},
                      {"nephel_options.txt", "threshold read is 0 (text 'nan')", "not a number"},
                      {"3 invalid characters"}};
    r.push_back(w);
  }
  {  // 1E999 lies beyond the largest double: it reads as 1.7976931348623157E+308, printed
     // with 16 significant digits in exponent form. The report's F3.1 threshold fields show
     // asterisks. No daily maximum reaches it (Method 1 count 0); day 1 (1.25) still
     // reaches 1.0. Method 2a: no value reaches the threshold, while the 1.0 count is made
     // independently of it: receptor 2 day 1 (1.25) gives 1.
    Row w;
    w.name = "OptionsThresholdBeyondRange";
    w.options = "ALL\n1E999\nn\n";
    w.out = base_until_stats("1.797693134862316E+308") + kComplete;
    Body b = base_body();
    b.threshold = "***";
    b.m1_thr = "   0";
    b.m1_one = "   1";
    b.m2a_thr = "   0";
    b.m2a_one = "   1";
    w.outputs = {{"RB_dv_report_ALL.txt", title_block() + report_body(b)},
                 {"RB_Method1_1st-High_ALL.txt", base_method1()}};
    w.err_lines = 0;
    r.push_back(w);
  }
  {  // -1E999 reads as the most negative double: shown, then refused.
    Row w;
    w.name = "OptionsThresholdNegativeBeyondRange";
    w.options = "ALL -1E999 n";
    w.status = 1;
    w.out =
        through_threshold("ALL", "-1.797693134862316E+308") + " **error** threshold must be >0.0\n";
    // The stop's reason gives the value in its shortest exact form.
    w.err_lines = 1;
    w.err_line_has = {{"nephel_options.txt",
                       "threshold read is -1.7976931348623157e+308 (text '-1E999')",
                       "must be greater than 0"}};
    r.push_back(w);
  }

  // --- Input file: framing ---------------------------------------------------------------

  {  // No header line: the file ends inside its header, before any output file exists.
    Row w;
    w.name = "InputEmpty";
    w.input = "";
    w.status = 2;
    w.out = dialogue();
    w.err_has = {"deciview24.dat"};
    r.push_back(w);
  }
  {  // Three lines: the file ends where the fourth header line should start. The message
     // names that line.
    Row w;
    w.name = "InputEndsInsideTheHeader";
    w.input = "RUN1.DAT\nt1\nt2\n";
    w.status = 2;
    w.out = dialogue();
    w.err_lines = 1;
    w.err_line_has = {{"dv98: deciview24.dat: file ends inside the 5-line header (line 4)"}};
    r.push_back(w);
  }
  {  // An end-of-file byte 0x1A opening the second line ends the file there, inside its
     // header: the message names line 2 at every thread count, not the line after the
     // bytes that follow the mark.
    Row w;
    w.name = "InputMarkEndsTheHeader";
    w.input = "RUN1.DAT\n\x1aTitle two\nTitle three\n";
    w.status = 2;
    w.out = dialogue();
    w.err_lines = 1;
    w.err_line_has = {{"dv98: deciview24.dat: file ends inside the 5-line header (line 2)"}};
    r.push_back(w);
  }
  {  // Only CR bytes: after discarding them nothing is left, as for an empty file.
    Row w;
    w.name = "InputOnlyCarriageReturns";
    w.input = std::string(300, '\r');
    w.status = 2;
    w.out = dialogue();
    w.err_has = {"deciview24.dat"};
    r.push_back(w);
  }
  {  // Header, then only CR bytes (no LF): discarded, they leave no line after the header,
     // so there are no records: the empty-input stop, with the two files created empty.
    Row w;
    w.name = "InputHeaderThenOnlyCarriageReturns";
    w.input = kBaseHeader + "\r\r\r\r";
    w.status = 1;
    w.out = dialogue() + summary("0", "2") + " ***Error. maxrec=0 ***\n";
    w.outputs = {{"RB_dv_report_ALL.txt", ""}, {"RB_Method1_1st-High_ALL.txt", ""}};
    w.err_lines = 1;
    w.err_line_has = {{"deciview24.dat: no record lines after the 5 header lines"}};
    r.push_back(w);
  }
  {  // CR bytes inside fields and at line ends vanish before the columns are counted: the
     // record of receptor 2, day 1 reads exactly as in the base data.
    Row w;
    w.name = "InputCarriageReturnsInsideLines";
    std::string r2d1 = kR2D1;
    for (std::size_t col : {110U, 60U, 30U, 15U, 2U}) r2d1.insert(col, "\r");
    w.input = "RB.DAT\r\nT1\r\r\nT2\r\nT3\r\n  \r   2\r\n" + kR1D1 + "\r\n" + r2d1 + "\r\r\n" +
              kR1D2 + "\r\n" + kR2D2 + "\r\n";
    w.out = base_until_stats() + kComplete;
    w.outputs = base_outputs();
    w.err_lines = 0;
    r.push_back(w);
  }
  {  // An exponent letter before any digit of a field is an invalid character read as the
     // digit 0: receptor 2's day-1 value in column 7, "  E0012500" in F10.6, reads as
     // 0.012500, the value it has in the base data. The one warning, then the total line in
     // its singular form.
    Row w;
    w.name = "InputExponentLetterBeforeTheDigits";
    std::array<std::string, kValueColumns> v = with_total("1.250000");
    v[6] = "E0012500";
    w.input = kBaseHeader + kR1D1 + "\n" + rec("1990", "1", "2", "300.000", "400.000", v) + "\n" +
              kR1D2 + "\n" + kR2D2 + "\n";
    w.out = base_until_stats() + kComplete;
    w.outputs = base_outputs();
    w.err_lines = 2;
    w.err_line_has = {{"deciview24.dat", "line 7", "'E'"},
                      {"1 invalid character in numeric fields read as 0"}};
    r.push_back(w);
  }
  {  // A 0x1A inside the third header line ends the file there: the header is incomplete.
    Row w;
    w.name = "InputEndMarkInsideHeader";
    w.input = "RB.DAT\nT1\nT2\x1A\nT3\n     2\n" + kBaseRecords;
    w.status = 2;
    w.out = dialogue();
    w.err_has = {"deciview24.dat"};
    r.push_back(w);
  }
  {  // A 0x1A in the middle of the last record's total ends the file there: the line ends
     // after "0.7", whose field (columns 48-57) reads padded with blanks as 0.7. Only
     // blanks and line ends follow the mark, so there is no warning (read on, they would
     // be two more records and change every count on the console). The last record is
     // receptor 2's day 2, the maximum of day 2, so the Method 1 file shows 0.700000; the
     // report is unchanged (0.7 still reaches 0.5).
    Row w;
    w.name = "InputEndMarkInsideRecord";
    // 47 columns before the total field, whose text is "  0.750000": keep "  0.7".
    const std::string cut = kR2D2.substr(0, 52);
    w.input =
        kBaseHeader + kR1D1 + "\n" + kR2D1 + "\n" + kR1D2 + "\n" + cut + "\x1A" + "   \r\n  \n";
    w.out = base_until_stats() + kComplete;
    w.outputs = {{"RB_dv_report_ALL.txt", title_block() + report_body(base_body())},
                 {"RB_Method1_1st-High_ALL.txt", crlf({kMethod1Heading, kM1Day1,
                                                       "1990"
                                                       " "
                                                       "    2"
                                                       " "
                                                       "       2"
                                                       " "
                                                       "   300.000"
                                                       " "
                                                       "   400.000"
                                                       "    "
                                                       "  0.700000"})}};
    w.err_lines = 0;
    r.push_back(w);
  }
  {  // Records after a 0x1A are not read: the run is the base run; one warning tells how
     // many bytes after line 9 (5 header lines + 4 records) were ignored.
    Row w;
    w.name = "InputRecordsAfterEndMark";
    const std::string tail = rec("1990", "3", "1", "100.000", "200.000", with_total("9.0")) + "\n" +
                             rec("1990", "3", "2", "300.000", "400.000", with_total("9.0")) + "\n";
    w.input = kBaseInput + "\x1A" + tail;
    w.out = base_until_stats() + kComplete;
    w.outputs = base_outputs();
    w.err_lines = 1;
    w.err_line_has = {{"deciview24.dat", std::to_string(tail.size()), "line 9"}};
    r.push_back(w);
  }

  // --- Input file: long lines and odd bytes ----------------------------------------------

  {  // Lines of 100000 characters. The name line's column 50 is not blank, so the prefix is
     // its first 46 characters. Titles are cut at column 80; only columns 1-6 of line 5
     // count; nothing beyond column 117 of a record is read (the 'x' there would warn).
    Row w;
    w.name = "InputLinesOf100000Characters";
    const std::string name = "LONG" + std::string(99996, 'n');
    const std::string t1 = "Title one " + std::string(99990, 'a');
    const std::string t2 = std::string(100000, 'b');
    const std::string t3 = "   third" + std::string(99992, ' ');
    const std::string count = "     2" + std::string(99994, '7');
    auto longer = [](const std::string& rec117) { return rec117 + std::string(99883, 'x'); };
    w.input = name + "\n" + t1 + "\n" + t2 + "\n" + t3 + "\n" + count + "\n" + longer(kR1D1) +
              "\n" + longer(kR2D1) + "\n" + longer(kR1D2) + "\n" + longer(kR2D2) + "\n";
    const std::string prefix = "LONG" + std::string(42, 'n');
    const std::string e1 = "Title one " + std::string(70, 'a');
    const std::string e2(80, 'b');
    const std::string e3 = "   third";
    w.out = dialogue() + summary("4", "2", e1, e2, e3) + first_record("1", "1") +
            tables("4", "2", "2") + kRank2 + kComplete;
    w.outputs = {
        {prefix + "_dv_report_ALL.txt", title_block(e1, e2, e3) + report_body(base_body())},
        {prefix + "_Method1_1st-High_ALL.txt", base_method1()}};
    w.err_lines = 0;
    r.push_back(w);
  }
  {  // NUL bytes. In the name line it becomes '_' in the file names (R, NUL, B: prefix of
     // 7 - 4 = 3 characters). In a title it is echoed as it stands. In numeric fields it
     // is an invalid character read as the digit 0: the threshold "0.5<NUL>" is 0.50, the
     // header count "    2<NUL>" is 20 (warned in both reading passes), receptor 2's x
     // "3<NUL><NUL>.000" is 300.000 (one warning per character). NUL in the columns
     // that are never read (11-13, 22, 43-47) is not looked at. Exactly five warnings, all
     // printed, then the count.
    Row w;
    w.name = "InputNulBytes";
    using namespace std::string_literals;
    w.options = "ALL\n0.5\0\nn\n"s;
    std::string r2d1 = rec("1990", "1", "2", "3\0\0.000"s, "400.000", with_total("1.250000"));
    std::string r1d2 = rec("1990", "2", "1", "100.000", "200.000", with_total("0.250000"), '\0');
    w.input = "R\0B.DAT\nT\0\nT2\nT3\n    2\0\n"s + kR1D1 + "\n" + r2d1 + "\n" + r1d2 + "\n" +
              kR2D2 + "\n";
    w.out = dialogue() + summary("4", "20", "T\0"s) + first_record("1", "1") +
            tables("4", "2", "2") + kRank2 + kComplete;
    w.outputs = {{"R_B_dv_report_ALL.txt", title_block("T\0"s) + report_body(base_body())},
                 {"R_B_Method1_1st-High_ALL.txt", base_method1()}};
    w.err_lines = 6;
    w.err_line_has = {{"nephel_options.txt", "0x00"},
                      {"deciview24.dat", "0x00", "line 5"},
                      {"deciview24.dat", "0x00", "line 5"},
                      {"deciview24.dat", "0x00", "line 7", "23-32"},
                      {"deciview24.dat", "0x00", "line 7", "23-32"},
                      {"5"}};
    r.push_back(w);
  }
  {  // A character that does not belong in every numeric field of the only record, and
     // junk in the columns that are never read. Each such character reads as the digit 0:
     //   year "19x0" -> 1900; day "1x" -> 10; receptor "1x" -> 10 (header count 20);
     //   x "1x0.500" -> 100.5; y "2x0.250" -> 200.25; total "1.x5" -> 1.05;
     //   SO4 "2.x5" -> 2.05; NO3 "3.x5" -> 3.05; OC "4x.5" -> 40.5; EC "5.5x" -> 5.5;
     //   PMC "6x000000" -> 60000000 with 6 implied decimals = 60.0; PMF "-7.x" -> -7.0.
     // Warnings: the year is read in the counting pass and again when loading (2), the
     // other eleven fields once: 13. The first five are printed (year twice, day,
     // receptor, x) and the total closes standard error.
    // One record: mdays 1, days 1.0, np = trunc(0.98) = 0, jnth 1; every method gives the
    // one value 1.05 at receptor 10, day 10 of 1900; the rank fraction is 1/2.
    Row w;
    w.name = "InputInvalidCharacterInEveryNumericField";
    w.options = "ALL\n0.5\ny\n";
    w.input = "INV.DAT\nT1\nT2\nT3\n    20\n" +
              rec("19x0", "1x", "1x", "1x0.500", "2x0.250",
                  {"1.x5", "2.x5", "3.x5", "4x.5", "5.5x", "6x000000", "-7.x"}, 'z') +
              "\n";
    w.out = dialogue("0.5000000000000000", "y") + summary("1", "20") + first_record("10", "10") +
            tables("1", "1", "1") + " mdays,days,np,jnth=  1 1.00000000 0 1\n" + kComplete;
    const std::string species_head = "CALPOST species: ALL";
    const std::string hnh_head = "      n    recpt    x-coord    y_coord year  day     dv_hnh";
    // 5X, I2 rank, 1X, I8, 1X, F10.3 x, 1X, F10.3 y, 1X, I4 year, 1X, I4 day, 1X, F10.3.
    const std::string hnh_line =
        "     "
        " 1"
        " "
        "      10"
        " "
        "   100.500"
        " "
        "   200.250"
        " "
        "1900"
        " "
        "  10"
        " "
        "     1.050";
    Body b;
    b.mdays = "   1";
    b.maxrecpt = "       1";
    b.threshold = "0.5";
    b.dvmax = "  1.050";
    b.m1_thr = "   1";
    b.m1_one = "   1";
    b.jnth = " 1";
    b.m1 = "  1.050";
    b.m1_where = "      10 on day   10(1900)";
    b.m2a = "  1.050";
    b.m2a_where = "      10 on day   10(1900)";
    b.m2a_thr = "   1";
    b.m2a_one = "   1";
    b.m2b = "  1.050";
    b.m2b_recpt = "      10";
    b.m2b_days = "  10(1900) and  10(1900)";
    const std::string high_file = crlf(
        {"The High  1 High is:      1.050", "(Method 2a: 98th percentile delta-deciview",
         "value based on    1 days processed in CALPOST.)", "", species_head, hnh_head, hnh_line});
    w.outputs = {
        {"INV_dv_unranked_ALL.txt",
         crlf({"   recpt      x-coord    y-coord year  day    deltadv    dv_so4    dv_no3"
               "     dv_oc     dv_ec    dv_pmc    dv_pmf",
               // I8, 3X, F10.3, 1X, F10.3, 1X, I4, 1X, I4, 1X, 7F10.3
               "      10"
               "   "
               "   100.500"
               " "
               "   200.250"
               " "
               "1900"
               " "
               "  10"
               " "
               "     1.050"
               "     2.050"
               "     3.050"
               "    40.500"
               "     5.500"
               "    60.000"
               "    -7.000"})},
        {"INV_dv_ranked_ALL.txt",
         crlf({"delta-deciview values in decending order by receptor", "CALPOST speices: ALL",
               "   recpt    x-coord    y_coord year  day  dv_ranked  rank/(n+1)",
               // I8, 1X, F10.3, 1X, F10.3, 1X, I4, 1X, I4, 1X, F7.3, 5X, F10.8
               "      10"
               " "
               "   100.500"
               " "
               "   200.250"
               " "
               "1900"
               " "
               "  10"
               " "
               "  1.050"
               "     "
               "0.50000000"})},
        // Fewer than 37 days: ranks 1..mdays only.
        {"INV_dv_top37_ALL.txt", crlf({species_head, hnh_head, hnh_line})},
        {"INV_Method2a_nth-High_ALL.txt", high_file},
        {"INV_Method2a_1st-High_ALL.txt", high_file},
        {"INV_dv_98th_ALL.txt",
         crlf({"The maximum calculated 98th percentile is:  1.0500",
               "(dv98wavg is a weighted average of dv98high and dv98low)", species_head, "",
               "   recpt  year1 day1 dv98high year2 day2 dv98low dv98wavg",
               // I8, 3X, I4, 1X, I4, 2X, F7.4, 2X, I4, 1X, I4, 1X, F7.4, 2X, F7.4
               "      10"
               "   "
               "1900"
               " "
               "  10"
               "  "
               " 1.0500"
               "  "
               "1900"
               " "
               "  10"
               " "
               " 1.0500"
               "  "
               " 1.0500"})},
        {"INV_dv_report_ALL.txt", title_block() + report_body(b)},
        {"INV_Method1_1st-High_ALL.txt", crlf({kMethod1Heading,
                                               "1900"
                                               " "
                                               "   10"
                                               " "
                                               "      10"
                                               " "
                                               "   100.500"
                                               " "
                                               "   200.250"
                                               "    "
                                               "  1.050000"})},
    };
    w.err_lines = 6;
    w.err_line_has = {
        {"deciview24.dat", "'x'", "line 6", "1-4"},   {"deciview24.dat", "'x'", "line 6", "1-4"},
        {"deciview24.dat", "'x'", "line 6", "5-10"},  {"deciview24.dat", "'x'", "line 6", "14-21"},
        {"deciview24.dat", "'x'", "line 6", "23-32"}, {"13"}};
    r.push_back(w);
  }
  {  // Values at the edges of the range: 1E999 reads as the largest double, -1E999 as its
     // negative, -0.0 as negative zero.
    //   receptor 1: day 1 0.5, day 2 -0.0;  receptor 2: day 1 +max, day 2 -max.
    // Day 1 maximum +max (receptor 2); day 2: -0.0 is not below -max, so receptor 1 with
    // -0.0 stays first. Daily rows: asterisks for +max in F10.6, and -0.0 shows as
    // 0.000000 without a sign. Counts: only day 1 reaches 0.5 and 1.0 (Method 1), and only
    // receptor 1 day 1 and receptor 2 day 1 reach them among the ranks (Method 2a): one
    // day each. Every result is +max: seven asterisks in each F7.3 field.
    Row w;
    w.name = "InputValuesBeyondRangeAndNegativeZero";
    w.input = kBaseHeader + kR1D1 + "\n" +
              rec("1990", "1", "2", "300.000", "400.000", with_total("1E999")) + "\n" +
              rec("1990", "2", "1", "100.000", "200.000", with_total("-0.0")) + "\n" +
              rec("1990", "2", "2", "300.000", "400.000", with_total("-1E999")) + "\n";
    w.out = base_until_stats() + kComplete;
    Body b = base_body();
    b.dvmax = "*******";
    b.m1_thr = "   1";
    b.m1_one = "   1";
    b.m1 = "*******";
    b.m2a = "*******";
    b.m2a_thr = "   1";
    b.m2a_one = "   1";
    b.m2b = "*******";
    w.outputs = {{"RB_dv_report_ALL.txt", title_block() + report_body(b)},
                 {"RB_Method1_1st-High_ALL.txt", crlf({kMethod1Heading,
                                                       "1990"
                                                       " "
                                                       "    1"
                                                       " "
                                                       "       2"
                                                       " "
                                                       "   300.000"
                                                       " "
                                                       "   400.000"
                                                       "    "
                                                       "**********",
                                                       "1990"
                                                       " "
                                                       "    2"
                                                       " "
                                                       "       1"
                                                       " "
                                                       "   100.000"
                                                       " "
                                                       "   200.000"
                                                       "    "
                                                       "  0.000000"})}};
    w.err_lines = 0;
    r.push_back(w);
  }

  // --- Header count and receptor numbers -------------------------------------------------

  {  // Count 0: no receptor number lies in 1..0. After "maxrec=" and "maxrecpt=" the
     // program's own stop; the report keeps its title block, the Method 1 file its heading.
    Row w;
    w.name = "HeaderCountZero";
    w.input = "RB.DAT\nT1\nT2\nT3\n     0\n" + kBaseRecords;
    w.status = 1;
    w.out = dialogue() + summary("4", "0") + first_record("1", "1") +
            " maxrec=  4\n maxrecpt=  0\n ***Error. maxrecpt=0 ***\n";
    w.outputs = {{"RB_dv_report_ALL.txt", title_block()},
                 {"RB_Method1_1st-High_ALL.txt", crlf({kMethod1Heading})}};
    // The stop says why, with the numbers the records hold.
    w.err_lines = 1;
    w.err_line_has = {
        {"deciview24.dat: header line 5 gives the receptor count 0, so no "
         "receptor number lies in 1..0; the records hold receptor numbers 1 to 2"}};
    r.push_back(w);
  }
  {  // Count -5: printed as read, and again no receptor is in range.
    Row w;
    w.name = "HeaderCountNegative";
    w.input = "RB.DAT\nT1\nT2\nT3\n    -5\n" + kBaseRecords;
    w.status = 1;
    w.out = dialogue() + summary("4", "-5") + first_record("1", "1") +
            " maxrec=  4\n maxrecpt=  0\n ***Error. maxrecpt=0 ***\n";
    w.outputs = {{"RB_dv_report_ALL.txt", title_block()},
                 {"RB_Method1_1st-High_ALL.txt", crlf({kMethod1Heading})}};
    w.err_lines = 1;
    w.err_line_has = {
        {"deciview24.dat: header line 5 gives the receptor count -5, so no "
         "receptor number lies in 1..-5; the records hold receptor numbers 1 to 2"}};
    r.push_back(w);
  }
  {  // Count 2, but the records hold receptors 3 and 4 and a blank line: nothing in range.
     // The stop names the range found and the blank line.
    Row w;
    w.name = "NoReceptorNumberInRange";
    w.input = kBaseHeader + rec("1990", "1", "3", "1.000", "2.000", with_total("0.5")) + "\n" +
              rec("1990", "1", "4", "1.000", "2.000", with_total("0.5")) + "\n\n";
    w.status = 1;
    w.out = dialogue() + summary("3", "2") + first_record("1", "3") +
            " maxrec=  3\n maxrecpt=  0\n ***Error. maxrecpt=0 ***\n";
    w.outputs = {{"RB_dv_report_ALL.txt", title_block()},
                 {"RB_Method1_1st-High_ALL.txt", crlf({kMethod1Heading})}};
    w.err_lines = 1;
    w.err_line_has = {
        {"deciview24.dat: no record has a receptor number in 1..2 (1 to the "
         "receptor count of header line 5); the records hold receptor numbers 3 "
         "to 4, and 1 record line is blank"}};
    r.push_back(w);
  }
  {  // Count 999999 with two receptors: a normal run; the count only bounds the numbers.
    Row w;
    w.name = "HeaderCountHuge";
    w.input = "RB.DAT\nT1\nT2\nT3\n999999\n" + kBaseRecords;
    w.out = dialogue() + summary("4", "999999") + first_record("1", "1") + tables("4", "2", "2") +
            kRank2 + kComplete;
    w.outputs = base_outputs();
    w.err_lines = 0;
    r.push_back(w);
  }
  {  // Receptor numbers 99999999 (first in the file), 3 (above the count 2) and -1: all
     // seven lines count in maxrec, only the four in range enter the tables, and
     // mdays = 4 / 2 = 2. "first day=" and "first receptor number=" name the first line
     // whatever it holds. One warning names the three records outside 1..2.
    Row w;
    w.name = "ReceptorNumbersOutsideTheHeaderCount";
    w.input = kBaseHeader + rec("1991", "7", "99999999", "1.000", "2.000", with_total("5.0")) +
              "\n" + kBaseRecords + rec("1990", "1", "3", "1.000", "2.000", with_total("6.0")) +
              "\n" + rec("1990", "2", "-1", "1.000", "2.000", with_total("7.0")) + "\n";
    w.out = dialogue() + summary("7", "2") + first_record("7", "99999999") + tables("7", "2", "2") +
            kRank2 + kComplete;
    w.outputs = base_outputs();
    w.err_lines = 1;
    w.err_line_has = {
        {"deciview24.dat: 3 records have a receptor number outside 1..2 "
         "(-1 to 99999999) and are left out of the tables"}};
    r.push_back(w);
  }
  {  // Equal counts, but receptor 2's second record is day 3 where receptor 1's is day 2:
     // cells are matched by position, so day position 2 pairs day 2 of receptor 1 (0.25)
     // with day 3 of receptor 2 (0.75). Its maximum is receptor 2's record, so the Method 1
     // file's second row names day 3. Every result of the report lies on day 1, and the
     // Method 2a days at or above 0.5 are still two distinct days (1 and 3): the report is
     // the base report. One warning names the position and both dates.
    Row w;
    w.name = "DatesDifferAtOnePosition";
    w.input = kBaseHeader + kR1D1 + "\n" + kR2D1 + "\n" + kR1D2 + "\n" +
              rec("1990", "3", "2", "300.000", "400.000", with_total("0.750000")) + "\n";
    w.out = base_until_stats() + kComplete;
    w.outputs = {{"RB_dv_report_ALL.txt", title_block() + report_body(base_body())},
                 {"RB_Method1_1st-High_ALL.txt", crlf({kMethod1Heading, kM1Day1,
                                                       "1990"
                                                       " "
                                                       "    3"
                                                       " "
                                                       "       2"
                                                       " "
                                                       "   300.000"
                                                       " "
                                                       "   400.000"
                                                       "    "
                                                       "  0.750000"})}};
    w.err_lines = 1;
    w.err_line_has = {
        {"deciview24.dat: at day position 2, receptor 2 has year 1990 day 3 "
         "where receptor 1 has year 1990 day 2 (the first day position whose "
         "dates differ); days are matched by position in the file, not by date"}};
    r.push_back(w);
  }

  // --- Output names ----------------------------------------------------------------------

  {  // Name line "../up.dat": prefix "../up" (9 - 4 = 5 characters), '/' written as '_'.
    Row w;
    w.name = "NameLineWithParentDirectory";
    w.input = "../up.dat\nT1\nT2\nT3\n     2\n" + kBaseRecords;
    w.out = base_until_stats() + kComplete;
    w.outputs = base_outputs(".._up");
    w.err_lines = 0;
    r.push_back(w);
  }
  {  // Name line "/tmp/dv98robust.dat": prefix "/tmp/dv98robust", written "_tmp_dv98robust";
     // nothing may appear in /tmp under the plain name (checked in the test body).
    Row w;
    w.name = "NameLineWithAbsolutePath";
    w.input = "/tmp/dv98robust.dat\nT1\nT2\nT3\n     2\n" + kBaseRecords;
    w.out = base_until_stats() + kComplete;
    w.outputs = base_outputs("_tmp_dv98robust");
    w.err_lines = 0;
    r.push_back(w);
  }

  // --- Files that cannot be read or written ----------------------------------------------

  {  // The input file cannot be opened: the options dialogue, then the error; no output.
    Row w;
    w.name = "InputUnreadable";
    w.prepare = make_input_unreadable;
    w.unprivileged = true;
    w.status = 2;
    w.out = dialogue();
    w.outputs = {{"deciview24.dat", "<unreadable>"}};  // as the harness reports it
    w.err_has = {"deciview24.dat"};
    r.push_back(w);
  }
  {  // A directory named like the input file cannot be read as one.
    Row w;
    w.name = "InputIsADirectory";
    w.input = std::nullopt;
    w.prepare = make_input_directory;
    w.status = 2;
    w.out = dialogue();
    w.err_has = {"deciview24.dat"};
    r.push_back(w);
  }
  {  // The Method 1 file's name is taken by a directory: opening it fails in phase 4,
     // after the console summary; a failed run leaves no file of its own (the files opened
     // before it are given up with their temporaries).
    Row w;
    w.name = "OutputNameIsADirectory";
    w.prepare = make_method1_name_directory;
    w.status = 2;
    w.out = dialogue() + summary("4", "2");
    w.outputs = {};
    w.err_has = {"RB_Method1_1st-High_ALL.txt"};
    r.push_back(w);
  }
  {  // With answer y, the Method 2a first-high file's name taken by a directory: it is the
     // last one opened, in phase 4, and the run gives up the files opened before it (the five
     // QA files, the report and the Method 1 file), so that it leaves no file of its own.
    Row w;
    w.name = "OutputNameIsADirectoryAnswerY";
    w.options = "ALL\n0.5\ny\n";
    w.prepare = make_first_high_name_directory;
    w.status = 2;
    w.out = dialogue("0.5000000000000000", "y") + summary("4", "2");
    w.outputs = {};
    w.err_has = {"RB_Method2a_1st-High_ALL.txt"};
    r.push_back(w);
  }
  {  // Both the report's and the first-high file's names taken by directories: the report,
     // opened before the first-high file, is the one that fails and is named; the run gives
     // up the five QA files opened before it and leaves no file of its own.
    Row w;
    w.name = "ReportAndFirstHighNamesAreDirectories";
    w.options = "ALL\n0.5\ny\n";
    w.prepare = make_report_and_first_high_names_directories;
    w.status = 2;
    w.out = dialogue("0.5000000000000000", "y") + summary("4", "2");
    w.outputs = {};
    w.err_has = {"RB_dv_report_ALL.txt"};
    w.err_lacks = {"RB_Method2a_1st-High_ALL.txt"};
    r.push_back(w);
  }
  {  // Files limited to 200 bytes. The Method 1 file (171 bytes) is written out and closed
     // first; the report, written last, goes out in one write of its title block and
     // results: the write that crosses the limit moves the 200 bytes below it, the next one
     // fails. The run has shown every line up to the statistics, and leaves no file of its
     // own: the Method 1 file, complete under its temporary name, is given up with the rest.
    Row w;
    w.name = "FileSizeLimit";
    w.child_setup = limit_file_size;
    w.status = 2;
    w.out = base_until_stats();
    w.outputs = {};
    w.err_has = {"RB_dv_report_ALL.txt", "cannot write"};
    r.push_back(w);
  }
  {  // The report goes to a full device (a name that is a device is written to straight
     // away): the run fails naming it, once every other file has been closed, and gives up
     // the Method 1 file, complete under its temporary name.
    Row w;
    w.name = "DiskFullReport";
    w.prepare = report_name_to_dev_full;
    w.status = 2;
    w.out = base_until_stats();
    w.outputs = {};
    w.err_has = {"RB_dv_report_ALL.txt", "cannot write"};
    r.push_back(w);
  }
  {  // The Method 1 file goes to a full device. It is written out and closed before the
     // report's results (phase 21); the failure gives up the report, which held its title
     // block under its temporary name: nothing of the run is left.
    Row w;
    w.name = "DiskFullMethod1File";
    w.prepare = method1_name_to_dev_full;
    w.status = 2;
    w.out = base_until_stats();
    w.outputs = {};
    w.err_has = {"RB_Method1_1st-High_ALL.txt", "cannot write"};
    r.push_back(w);
  }
  return r;
}

// Restores TMPDIR when it goes out of scope.
class TmpdirOverride {
 public:
  explicit TmpdirOverride(const std::string& dir) {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) old_ = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpdirOverride() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
};

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> s;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    s.insert(e.path().filename().string());
  }
  return s;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class BadInput : public ::testing::TestWithParam<Row> {};

// One row's run at one thread count: every count must meet the row's expectations, and end
// as the first count's run did (returned through `first`).
void check_row(const Row& row, const ThreadCount& threads, std::optional<RunResult>& first);

TEST_P(BadInput, ConsoleStatusAndFiles) {
  const Row& row = GetParam();
  std::optional<RunResult> first;
  for (const ThreadCount& t : thread_counts()) {
    SCOPED_TRACE(t.label);
    check_row(row, t, first);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

void check_row(const Row& row, const ThreadCount& threads, std::optional<RunResult>& first) {
  RunDir parent;
  std::optional<RunDir> dir_holder;
  {
    TmpdirOverride tmp(parent.path());
    dir_holder.emplace();
  }
  const RunDir& dir = *dir_holder;
  const std::set<std::string> parent_before = entries(parent.path());

  std::map<std::string, std::string> expected = row.outputs;
  if (row.options) {
    dir.write("nephel_options.txt", *row.options);
    expected.emplace("nephel_options.txt", *row.options);
  }
  if (row.input) {
    dir.write("deciview24.dat", *row.input);
    expected.emplace("deciview24.dat", *row.input);
  }
  if (row.prepare != nullptr) {
    row.prepare(dir);
    if (::testing::Test::HasFatalFailure()) return;
  }
  const RunResult r = row.unprivileged ? dir.run_unprivileged(threads.args)
                                       : dir.run(threads.args, row.child_setup);
  // The harness reads back as the tests' user: root reads the input that the run's user could
  // not, and finds it as it was written.
  if (const auto it = expected.find("deciview24.dat"); row.unprivileged && ::geteuid() == 0 &&
                                                       it != expected.end() &&
                                                       it->second == "<unreadable>") {
    it->second = *row.input;
  }
  if (first) {
    expect_same_run(r, *first);
  } else {
    first = r;
  }

  EXPECT_EQ(r.status, row.status);
  if (row.out_max) {
    EXPECT_EQ(r.out.substr(0, row.out.size()), row.out);
    EXPECT_EQ(row.out_max->substr(0, r.out.size()), r.out) << "stdout beyond the failure";
  } else {
    EXPECT_EQ(r.out, row.out);
  }

  std::map<std::string, std::string> whole = r.files;
  for (const auto& [name, text] : row.partial) {
    auto it = whole.find(name);
    ASSERT_NE(it, whole.end()) << name << " missing";
    EXPECT_EQ(text.substr(0, it->second.size()), it->second)
        << name << " holds more than, or other than, the start of its text";
    whole.erase(it);
  }
  EXPECT_EQ(whole, expected);

  for (const std::string& t : row.err_has) {
    EXPECT_NE(r.err.find(t), std::string::npos) << "stderr lacks \"" << t << "\": " << r.err;
  }
  for (const std::string& t : row.err_lacks) {
    EXPECT_EQ(r.err.find(t), std::string::npos) << "stderr has \"" << t << "\": " << r.err;
  }
  const std::vector<std::string> err_lines = lines_of(r.err);
  if (row.err_lines >= 0) {
    EXPECT_EQ(err_lines.size(), static_cast<std::size_t>(row.err_lines)) << r.err;
  }
  for (std::size_t i = 0; i < row.err_line_has.size() && i < err_lines.size(); ++i) {
    for (const std::string& t : row.err_line_has[i]) {
      EXPECT_NE(err_lines[i].find(t), std::string::npos)
          << "stderr line " << i + 1 << " lacks \"" << t << "\": " << err_lines[i];
    }
  }
  if (row.status != 0) {
    // No failed run may look finished.
    EXPECT_EQ(r.out.find("processing complete"), std::string::npos);
    for (const auto& [name, text] : r.files) {
      if (name.find("_dv_report_") != std::string::npos) {
        EXPECT_EQ(text.find("Days processed"), std::string::npos) << name;
      }
    }
    // A failure of the file or storage layer says why on standard error (the program's own
    // stops say it on the console).
    if (row.status == 2) {
      EXPECT_FALSE(r.err.empty()) << "a failed run must say why";
    }
  }

  EXPECT_EQ(entries(parent.path()), parent_before) << "the run wrote outside its directory";
  std::error_code ec;
  if (std::filesystem::exists("/tmp/dv98robust_dv_report_ALL.txt", ec)) {
    std::filesystem::remove("/tmp/dv98robust_dv_report_ALL.txt", ec);
    std::filesystem::remove("/tmp/dv98robust_Method1_1st-High_ALL.txt", ec);
    ADD_FAILURE() << "an absolute name line made the run write into /tmp";
  }
}

INSTANTIATE_TEST_SUITE_P(Matrix, BadInput, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// Resources: storage follows the records, and storage that cannot be had is a clean
// failure.

// Three receptors over ten days, day by day; `count` is header line 5.
std::string three_by_ten(const std::string& count) {
  std::string s = "RS.DAT\nT1\nT2\nT3\n" + count + "\n";
  for (int d = 1; d <= 10; ++d) {
    for (int p = 1; p <= 3; ++p) {
      const std::string v = "0." + std::to_string(d) + std::to_string(p);
      s +=
          rec("1990", std::to_string(d), std::to_string(p), "1.000", "2.000", with_total(v)) + "\n";
    }
  }
  return s;
}

struct Measured {
  int status = -1;
  long peak_kb = -1;  // largest resident set of the run's process, in kB
};

// Runs dv98 from a process of its own, so that the children's peak resident set that
// getrusage reports belongs to this run alone. (It includes the pages the test process had
// when it forked, a few MB.)
Measured run_measured(const RunDir& dir) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    ::close(fds[0]);
    Measured m;
    try {
      m.status = dir.run().status;
    } catch (...) {
      ::_exit(1);
    }
    struct rusage ru {};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    m.peak_kb = ru.ru_maxrss;
    if (::write(fds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  Measured m;
  if (::read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m = Measured{};
  ::close(fds[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  return m;
}

// A header count of 999999 over three receptors: the tables are sized by the records met,
// not by the count (which, times 1830 days, would ask for gigabytes), so the run is normal
// and its peak resident set stays that of a small run.
TEST(Resources, StorageFollowsTheRecordsNotTheHeaderCount) {
  // 10 days: days 10.0, np = trunc(0.98 * 10) = 9, jnth = 1.
  auto expected_out = [](const std::string& count) {
    return dialogue() + summary("30", count) + first_record("1", "1") + tables("30", "3", "10") +
           " mdays,days,np,jnth=  10 10.0000000 9 1\n" + kComplete;
  };
  struct Case {
    const char* field;  // header line 5
    const char* shown;  // the count on the console
    Measured m;
  };
  Case cases[] = {{"     3", "3", {}}, {"999999", "999999", {}}};
  for (Case& c : cases) {
    RunDir dir;
    dir.write("nephel_options.txt", kBaseOptions);
    dir.write("deciview24.dat", three_by_ten(c.field));
    const RunResult r = dir.run();
    EXPECT_EQ(r.status, 0) << c.shown;
    EXPECT_EQ(r.out, expected_out(c.shown));
    EXPECT_EQ(r.err, "");
    c.m = run_measured(dir);
    ASSERT_EQ(c.m.status, 0) << c.shown;
    ASSERT_GT(c.m.peak_kb, 0) << c.shown;
  }
  const Measured& small = cases[0].m;
  const Measured& huge = cases[1].m;
  std::cout << "peak resident set: header count 3: " << small.peak_kb
            << " kB, header count 999999: " << huge.peak_kb << " kB\n";
  // A count-sized table of one 8-byte value per receptor and day alone would be 14 GB.
  EXPECT_LE(huge.peak_kb - small.peak_kb, 16 * 1024);
#ifndef DV98_SANITIZED
  EXPECT_LE(huge.peak_kb, 64 * 1024);
#endif
}

#ifndef DV98_SANITIZED
void limit_address_space() {
  struct rlimit rl {};
  rl.rlim_cur = std::size_t{64} << 20U;
  rl.rlim_max = std::size_t{64} << 20U;
  ::setrlimit(RLIMIT_AS, &rl);
}
#endif

// Two million records need some 88 MB of record storage (44 bytes each); with 64 MB of
// address space the run must stop with a message and status 2 when it comes to store them
// (phase 6): the console shows the options dialogue and the input
// summary, and the run leaves no file of its own. The same limit lets the base run
// through, so it is the records that do not fit.
TEST(Resources, RecordsThatCannotBeStoredFailCleanly) {
#ifdef DV98_SANITIZED
  GTEST_SKIP() << "the sanitizers need far more address space than the limit";
#else
  {
    RunDir dir;
    dir.write("nephel_options.txt", kBaseOptions);
    dir.write("deciview24.dat", kBaseInput);
    const RunResult r = dir.run({}, limit_address_space);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, base_until_stats() + kComplete);
  }
  // A run that asks for more threads than the limit has room for their stacks (a usual file
  // of 300 day rows, read in as many blocks): the work goes to the threads that start, and
  // the run ends as it does on one thread.
  {
    std::string usual = "RS.DAT\nT1\nT2\nT3\n     2\n";
    for (int d = 1; d <= 300; ++d) {
      for (int p = 1; p <= 2; ++p) {
        usual += rec("1990", std::to_string(d), std::to_string(p), "1.000", "2.000",
                     with_total("0." + std::to_string(100000 + d % 97 * 1000))) +
                 "\n";
      }
    }
    RunDir one;
    one.write("nephel_options.txt", kBaseOptions);
    one.write("deciview24.dat", usual);
    const RunResult expected = one.run({"--threads", "1"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    RunDir dir;
    dir.write("nephel_options.txt", kBaseOptions);
    dir.write("deciview24.dat", usual);
    expect_same_run(dir.run({"--threads", "64"}, limit_address_space), expected);
  }
  // With the QA tables every value column is kept: 2 million records need some 72 MB.
  RunDir dir;
  std::string input = "BIG.DAT\nT1\nT2\nT3\n     1\n";
  const std::string line = "1990     1          1\n";
  input.reserve(input.size() + line.size() * 2000000);
  for (int i = 0; i < 2000000; ++i) input += line;
  dir.write("nephel_options.txt", "ALL\n0.5\ny\n");
  dir.write("deciview24.dat", input);
  const RunResult r = dir.run({}, limit_address_space);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, dialogue("0.5000000000000000", "y") + summary("2000000", "1"));
  EXPECT_NE(r.err.find("deciview24.dat"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("memory"), std::string::npos) << r.err;
  // The output files were opened before the records were read, under temporary names; the
  // failure gave them all up.
  ASSERT_EQ(r.files.size(), 2U);
  EXPECT_EQ(r.files.at("nephel_options.txt"), "ALL\n0.5\ny\n");
  EXPECT_TRUE(r.files.at("deciview24.dat") == input);
#endif
}

// A run that fits in an address-space limit on one thread fits on any number: the threads'
// stacks and allocators take little of the limit. 1000 receptors over 365 days with the QA
// tables, some 43 MB of input, fit in 64 MB on one thread, and did not on 4 or more.
TEST(Resources, ARunThatFitsOnOneThreadFitsOnAny) {
#ifdef DV98_SANITIZED
  GTEST_SKIP() << "the sanitizers need far more address space than the limit";
#else
  std::string input = "RS.DAT\nT1\nT2\nT3\n  1000\n";
  input.reserve(input.size() + std::size_t{365} * 1000 * 119);
  for (int d = 1; d <= 365; ++d) {
    for (int p = 1; p <= 1000; ++p) {
      char total[16];
      std::snprintf(total, sizeof total, "%.6f",
                    static_cast<double>((d * 7919 + p * 104729) % 2000) / 1000.0);
      input += rec("1990", std::to_string(d), std::to_string(p), std::to_string(p % 97) + ".500",
                   std::to_string(p / 97) + ".250", with_total(total)) +
               "\n";
    }
  }
  RunDir one;
  one.write("nephel_options.txt", "ALL\n0.5\ny\n");
  one.write("deciview24.dat", input);
  const RunResult expected = one.run({"--threads", "1"}, limit_address_space);
  ASSERT_EQ(expected.status, 0) << expected.err;
  for (const char* threads : {"4", "16"}) {
    SCOPED_TRACE(threads);
    RunDir dir;
    dir.write("nephel_options.txt", "ALL\n0.5\ny\n");
    dir.write("deciview24.dat", input);
    expect_same_run(dir.run({"--threads", threads}, limit_address_space), expected);
  }
#endif
}

#ifndef DV98_SANITIZED
// The peak memory (resident, in bytes) of dv98 run in `dir` with `args`, and its status.
std::pair<long, int> peak_memory_of_run(const std::string& dir,
                                        const std::vector<std::string>& args) {
  const std::string bin = dv98_binary();
  std::vector<char*> argv = argv_of(bin, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage ru {};
  if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid) return {0, -1};
  return {ru.ru_maxrss * 1024L, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}
#endif

// The year results' memory is bounded by the records, not by years x receptors: 200
// receptors over 1500 days, each day in a year of its own, answer n, with the page (which
// shows the year results) take less than twice the input's size, on one thread and on
// several. Their rankers by year and receptor took some 400 MB.
TEST(Resources, ManyYearsTakeNoMoreMemoryThanTheirRecords) {
#ifdef DV98_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory would be measured too";
#else
  std::string input = "YR.DAT\nT1\nT2\nT3\n   200\n";
  for (int d = 0; d < 1500; ++d) {
    for (int p = 1; p <= 200; ++p) {
      char total[16];
      std::snprintf(total, sizeof total, "%.6f",
                    static_cast<double>((d * 7919 + p * 104729) % 2000) / 1000.0);
      input += rec(std::to_string(1000 + d), "1", std::to_string(p), std::to_string(p) + ".500",
                   "0.250", with_total(total)) +
               "\n";
    }
  }
  RunDir dir;
  dir.write("nephel_options.txt", "ALL\n0.5\nn\n");
  dir.write("deciview24.dat", input);
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    const auto [peak, status] = peak_memory_of_run(dir.path(), {"--html", "--threads", threads});
    EXPECT_EQ(status, 0);
    EXPECT_LT(peak, 2 * static_cast<long>(input.size())) << "input of " << input.size();
  }
#endif
}

}  // namespace
}  // namespace dv98::test
