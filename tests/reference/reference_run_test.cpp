// Whole runs of the built dv98 against the slow model of reference_run.h: the console lines
// from "maxrec= " to "mdays,days,np,jnth= " and every output file, byte for byte. The inputs
// come from the generator tool (medium-sized plume runs, an all-equal run, an all-above run)
// and from small hand-built files full of ties, gaps, unequal counts and stray records.
#include "reference/reference_run.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "support/input_text.h"
#include "support/record_text.h"
#include "support/run_dir.h"
#include "support/tables_from_records.h"

extern char** environ;

namespace dv98 {
namespace {

using test::RunDir;
using test::RunResult;

// The header through the program's own reader, and the records in file order, each field
// read by the general readers.
reference::Input load(const std::string& text) {
  const InputFile f = test::read_input_text(text, kInputFile);
  const Records rec = file_order_records(text);
  EXPECT_EQ(rec.size(), static_cast<std::size_t>(f.maxrec));
  reference::Input in;
  in.title1 = f.header.title1;
  in.title2 = f.header.title2;
  in.title3 = f.header.title3;
  in.nrecpt = f.header.nrecpt;
  in.maxrec = f.maxrec;
  for (std::size_t i = 0; i < rec.size(); ++i) {
    reference::Record r;
    r.year = rec.year[i];
    r.day = rec.day[i];
    r.recpt = rec.recpt[i];
    r.x = rec.x[i];
    r.y = rec.y[i];
    for (std::size_t k = 0; k < 7; ++k) r.value[k] = rec.value[k][i];
    in.records.push_back(r);
  }
  return in;
}

// The species part of the output names: two letters for the two-letter codes.
std::string species_part(const std::string& species) {
  return species[2] == ' ' ? species.substr(0, 2) : species;
}

// Console lines of a run, from "maxrec= " through the day-count line (or the maxrecpt stop).
std::vector<std::string> table_console_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream s(out);
  std::string line;
  bool in_range = false;
  while (std::getline(s, line)) {
    if (line.rfind(" maxrec= ", 0) == 0) in_range = true;
    if (!in_range) continue;
    lines.push_back(line);
    if (line.rfind(" mdays,days,np,jnth= ", 0) == 0 || line == " ***Error. maxrecpt=0 ***") break;
  }
  return lines;
}

// "" when equal, else where the two first differ.
std::string first_difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t line = 1;
  std::size_t start = 0;
  const std::size_t n = std::min(got.size(), want.size());
  std::size_t i = 0;
  for (; i < n && got[i] == want[i]; ++i) {
    if (got[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  auto line_at = [&](const std::string& s) {
    const std::size_t end = s.find('\n', start);
    return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         "; first difference in line " + std::to_string(line) + "\n  dv98:      [" + line_at(got) +
         "]\n  reference: [" + line_at(want) + "]";
}

// Runs dv98 in `dir` and compares everything the run leaves with the model's run.
void expect_same_run(const RunDir& dir, const std::string& prefix, const reference::Options& opt,
                     int expected_status = 0) {
  const std::string input = test::read_file(dir.path() + "/" + kInputFile);
  const reference::Result want = reference::run(load(input), opt);
  const RunResult got = dir.run();
  EXPECT_EQ(got.status, expected_status) << got.err;
  EXPECT_EQ(table_console_lines(got.out), want.console);
  std::set<std::string> expected_names = {kInputFile, "nephel_options.txt"};
  for (const auto& [suffix, bytes] : want.files) {
    const std::string name = prefix + suffix + species_part(opt.species) + ".txt";
    expected_names.insert(name);
    const auto it = got.files.find(name);
    if (it == got.files.end()) {
      ADD_FAILURE() << "dv98 wrote no " << name;
      continue;
    }
    const std::string diff = first_difference(it->second, bytes);
    EXPECT_TRUE(diff.empty()) << name << ": " << diff;
  }
  std::set<std::string> got_names;
  for (const auto& [name, bytes] : got.files) got_names.insert(name);
  EXPECT_EQ(got_names, expected_names);
}

// --------------------------------------------------------------------------------------------
// Generated inputs.

std::string generator_path() {
  return (std::filesystem::path(DV98_BINARY).parent_path() / "tools" / "dv98_gen").string();
}

// Runs the generator with `args` plus --out OUT; false when it cannot be run or fails.
bool generate_into(const std::string& out, std::vector<std::string> args) {
  const std::string bin = generator_path();
  args.insert(args.begin(), bin);
  args.push_back("--out");
  args.push_back(out);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

bool generate(const RunDir& dir, std::vector<std::string> args) {
  return generate_into(dir.path(), std::move(args));
}

struct Generated {
  const char* what;
  std::vector<std::string> args;
  reference::Options opt;
};

#ifdef DV98_SANITIZED
const char* const kMediumReceptors = "60";
const char* const kMediumDays = "400";
#else
const char* const kMediumReceptors = "300";
const char* const kMediumDays = "731";
#endif

TEST(ReferenceRun, GeneratedInputsMatchTheModel) {
  ASSERT_TRUE(std::filesystem::exists(generator_path()))
      << generator_path() << " is missing: build the dv98_gen target";
  const std::vector<Generated> cases = {
      // Two years of plume impacts, at threshold 0.5 (a few dozen ranked values of ranks
      // jnth..mdays qualify) and at 0.05 (several thousand day codes to sort and count).
      {"plume, medium, day order",
       {"--receptors", kMediumReceptors, "--days", kMediumDays, "--seed", "7", "--order", "day",
        "--mode", "plume"},
       {"ALL", 0.5, "y"}},
      {"plume, medium, receptor order, SO4 over a low threshold",
       {"--receptors", kMediumReceptors, "--days", kMediumDays, "--seed", "8", "--order",
        "receptor", "--mode", "plume", "--species", "SO4", "--threshold", "0.05"},
       {"SO4", 0.05, "y"}},
      {"plume, receptor order, NO3 over a low threshold",
       {"--receptors", "12", "--days", "400", "--seed", "3", "--order", "receptor", "--mode",
        "plume", "--species", "NO3", "--threshold", "0.05"},
       {"NO3", 0.05, "y"}},
      {"plume, EC, no QA files",
       {"--receptors", "30", "--days", "365", "--seed", "11", "--mode", "plume", "--species", "EC",
        "--answer", "n"},
       {"EC ", 0.5, "n"}},
      {"plume, 36 days, threshold above 1.0",
       {"--receptors", "25", "--days", "36", "--seed", "5", "--mode", "plume", "--threshold", "1.5",
        "--start-day", "350"},
       {"ALL", 1.5, "y"}},
      // Every value 1.0 with threshold 2.0: nothing reaches the threshold, every value reaches
      // 1.0. 120 days give np = 117 and jnth = 3; all ties keep the input order, so Method 1
      // names receptor 1 on day 3, and every receptor's ranks 3..120 are days 3..120, which
      // makes 118 days for the Method 2a 1.0 count (the threshold count stays 0).
      {"all values equal",
       {"--receptors", "9", "--days", "120", "--mode", "equal", "--value", "1.0", "--threshold",
        "2.0"},
       {"ALL", 2.0, "y"}},
      // Every total above the threshold: every ranked value of ranks jnth..mdays is collected
      // (kept small: the model's insertion sort of the code lists is quadratic in their size).
      {"all values above the threshold",
       {"--receptors", "20", "--days", "100", "--seed", "9", "--mode", "above", "--order",
        "receptor"},
       {"ALL", 0.5, "y"}},
  };
  for (const Generated& c : cases) {
    SCOPED_TRACE(c.what);
    RunDir dir;
    ASSERT_TRUE(generate(dir, c.args));
    expect_same_run(dir, "RUN1", c.opt);
  }
}

// --out names a directory that is made where missing, with its parents; one that cannot be
// made (a file stands in its path) fails with status 1 and leaves no input.
TEST(ReferenceRun, GeneratorMakesItsOutputDirectory) {
  RunDir dir;
  const std::string out = dir.path() + "/new/deeper";
  ASSERT_TRUE(generate_into(out, {"--receptors", "3", "--days", "4"}));
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "/deciview24.dat"));
  EXPECT_TRUE(std::filesystem::is_regular_file(out + "/nephel_options.txt"));
  dir.write("file", "x");
  EXPECT_FALSE(generate_into(dir.path() + "/file/sub", {"--receptors", "3", "--days", "4"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/file/sub"));
}

TEST(ReferenceRun, AllEqualValuesGiveTheHandDerivedReport) {
  // The report lines the equal-values case above must show (see its comment): Method 1 at
  // receptor 1 on day 3 of 2016, Method 2a at the last receptor (9) on day 3, the 1.0 counts
  // 120 (daily maxima) and 118 (ranks 3..120), and Method 2b between ranks 2 and 3 (120 days:
  // rank 2's fraction 119/121 lies above 0.98, rank 3's 118/121 below).
  RunDir dir;
  ASSERT_TRUE(generate(dir, {"--receptors", "9", "--days", "120", "--mode", "equal", "--value",
                             "1.0", "--threshold", "2.0", "--answer", "n"}));
  const RunResult r = dir.run();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& report = r.files.at("RUN1_dv_report_ALL.txt");
  for (const char* line : {
           "    Number of days with delta-deciview => 2.0:    0\r\n"
           "    Number of days with delta-deciview => 1.00: 120\r\n",
           "    The ' 3 High' value from the model is:  1.000 dv\r\n"
           "       at receptor       1 on day    3(2016)\r\n",
           "    The 'High  3 High' value from the model is:  1.000 dv\r\n"
           "       at receptor       9 on day    3(2016)\r\n"
           "    Number of days with delta-deciview => 2.0:    0\r\n"
           "    Number of days with delta-deciview => 1.00: 118\r\n",
           "       at receptor       9\r\n"
           "       using days    2(2016) and   3(2016)\r\n",
       }) {
    EXPECT_NE(report.find(line), std::string::npos) << line;
  }
}

// --------------------------------------------------------------------------------------------
// Small hand-built inputs.

struct Line {
  int year;
  int day;
  int recpt;
  double x, y;
  std::array<double, kValueColumns> v;
};

std::string record_line(const Line& l) {
  return test::record_text(l.year, l.day, l.recpt, l.x, l.y, l.v) + "\r\n";
}

std::string header(int nrecpt) {
  char count[16];
  std::snprintf(count, sizeof count, "%6d", nrecpt);
  return "RUN1.DAT\r\nHand-built input for the model comparison\r\nshort title\r\n"
         "third title line\r\n" +
         std::string(count) + "\r\n";
}

std::string options_text(const std::string& species, const std::string& threshold,
                         const std::string& answer) {
  std::string s = species;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s + "\r\n" + threshold + "\r\n" + answer + "\r\n";
}

// A random small input: a few receptors (with gaps in the numbering), a day count around the
// bounds that matter (37 ranks, 49/50 days, 99 days), values from a short list so that ties
// are everywhere, both signs of zero, and now and then unequal record counts, records outside
// 1..nrecpt and a blank last line.
std::string random_input(std::mt19937_64& rng) {
  const int day_counts[] = {1, 2, 5, 36, 37, 38, 49, 50, 51, 99, 100};
  const double values[] = {0.0, -0.0, 0.25, 0.5, 0.999999, 1.0, 1.5, 2.0, -0.5, 3.25,
                           // Now and then values that overflow or round to zero in the files.
                           -100.0, 999.999999, 0.0005, -0.0005};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
  const int days = day_counts[pick(11)];
  const int nrecpt = 1 + pick(8);
  std::vector<int> receptors;
  for (int r = 1; r <= nrecpt; ++r) {
    if (pick(4) != 0) receptors.push_back(r);
  }
  if (receptors.empty()) receptors.push_back(nrecpt);
  const bool unequal = pick(4) == 0;
  const bool moving_coordinates = pick(3) == 0;
  const bool wide_values = pick(4) == 0;
  // Records dated year 0, day 0 give the day code 0, which no count may take for a day.
  const bool zero_dates = pick(5) == 0;
  std::vector<Line> lines;
  for (int d = 1; d <= days + 3; ++d) {
    for (const int r : receptors) {
      const int own_days = unequal ? std::max(1, days - 2 + (r * 7 + 3) % 5) : days;
      if (d > own_days) continue;
      Line l;
      l.year = 2016 + (d > 40 ? 1 : 0);
      l.day = d > 40 ? d - 40 : 326 + d;
      l.recpt = r;
      l.x = 1000.0 + r + (moving_coordinates ? 0.5 * d : 0.0);
      l.y = -2000.0 - 10.0 * r;
      for (double& v : l.v) v = values[pick(wide_values ? 14 : 10)];
      if (zero_dates && pick(3) == 0) l.year = l.day = 0;
      lines.push_back(l);
    }
  }
  // Receptor by receptor instead of day by day, or shuffled.
  const int order = pick(3);
  if (order == 1) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.recpt < b.recpt; });
  } else if (order == 2) {
    std::shuffle(lines.begin(), lines.end(), rng);
  }
  if (pick(3) == 0) {
    // Stray records: receptor 0, one above the header count, a negative one.
    for (const int r : {0, nrecpt + 1, -3}) {
      Line l = lines[static_cast<std::size_t>(pick(static_cast<int>(lines.size())))];
      l.recpt = r;
      l.v[0] = 9.0;
      lines.insert(lines.begin() + pick(static_cast<int>(lines.size())), l);
    }
  }
  std::string text = header(nrecpt);
  for (const Line& l : lines) text += record_line(l);
  if (pick(4) == 0) text += "\r\n";  // a blank last line: one more record, receptor 0
  return text;
}

#ifdef DV98_SANITIZED
constexpr int kRandomRuns = 12;
#else
constexpr int kRandomRuns = 40;
#endif

TEST(ReferenceRun, RandomSmallInputsMatchTheModel) {
  const char* const species[] = {"ALL", "All", "SO4", "so4", "NO3", "no3", "OC ",
                                 "oc ", "EC ", "ec ", "PMC", "pmc", "PMF", "pmf"};
  struct Threshold {
    const char* text;
    double value;
  };
  const Threshold thresholds[] = {{"0.5", 0.5},   {"1.0", 1.0}, {"2.0", 2.0},
                                  {"0.25", 0.25}, {"1.5", 1.5}, {"0.999999", 0.999999}};
  std::mt19937_64 rng(424242);
  for (int run = 0; run < kRandomRuns; ++run) {
    SCOPED_TRACE("random input " + std::to_string(run));
    const std::string input = random_input(rng);
    const reference::Options opt = {species[rng() % 14], thresholds[rng() % 6].value,
                                    rng() % 4 == 0 ? "n" : "y"};
    std::string threshold_text;
    for (const Threshold& t : thresholds) {
      if (t.value == opt.threshold) threshold_text = t.text;
    }
    RunDir dir;
    dir.write(kInputFile, input);
    dir.write("nephel_options.txt", options_text(opt.species, threshold_text, opt.answer));
    expect_same_run(dir, "RUN1", opt);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "input:\n" << input;
      return;
    }
  }
}

TEST(ReferenceRun, HandInputsMatchTheModel) {
  auto line = [](int day, int recpt, double total) {
    Line l{2016, day, recpt, 100.0 * recpt, 50.0, {total, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}};
    return record_line(l);
  };
  struct Case {
    const char* what;
    std::string input;
    int status;
  };
  std::vector<Case> cases;
  {
    // No record with a receptor number in 1..nrecpt: the run stops after "maxrecpt= ".
    std::string s = header(2);
    for (int d = 1; d <= 3; ++d) s += line(d, 5, 1.0) + line(d, 6, 2.0);
    cases.push_back({"no receptor in range", s, 1});
  }
  {
    // Receptor 2 with 2 records, receptors 1 and 4 with 3, one record of receptor 9: 8 / 3
    // gives 2 days; receptor 1's and 4's third records are left beyond the day count.
    std::string s = header(5);
    s += line(1, 4, 0.5) + line(1, 1, 0.5) + line(1, 2, 2.0) + line(2, 9, 5.0);
    s += line(2, 1, 1.0) + line(2, 4, 1.0) + line(2, 2, 1.0) + line(3, 1, 7.0) + line(3, 4, 7.0);
    cases.push_back({"unequal counts, a gap and a stray record", s, 0});
  }
  {
    // A single record.
    cases.push_back({"one record", header(1) + line(200, 1, 0.75), 0});
  }
  {
    // A run of more than five years: 2 receptors, 1900 days, with no fixed bound on the day
    // count (jnth 38, so the top-ranks file no longer reaches rank jnth).
    std::string s = header(2);
    for (int d = 1; d <= 1900; ++d) {
      s += line(d % 366 + 1, 1, 0.001 * ((d * 37) % 1001)) +
           line(d % 366 + 1, 2, 0.001 * ((d * 53) % 997));
    }
    cases.push_back({"1900 days", s, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDir dir;
    dir.write(kInputFile, c.input);
    dir.write("nephel_options.txt", "ALL\r\n0.5\r\ny\r\n");
    expect_same_run(dir, "RUN1", {"ALL", 0.5, "y"}, c.status);
  }
}

}  // namespace
}  // namespace dv98
