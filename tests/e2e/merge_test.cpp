// The merge of a study's parts: the CSV summaries of calls over parts of the runs make, with
// --merge, the CSV, JSON and overview of one call over all of them, byte for byte but for the
// times in the file stamps (each run's own files' times), with its exit status; every part
// that cannot be merged is refused with one line naming it, before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_dir.h"
#include "support/stamp_times.h"

namespace dv98::test {
namespace {

std::string example_input() {
  return read_file(std::string(DV98_SOURCE_DIR) + "/examples/basic/deciview24.dat");
}

// A run of the study: its directory, labels and options file ("" for a directory without
// its input file, whose run fails).
struct Run {
  const char* dir;
  const char* area;
  const char* scenario;
  const char* options;
};

const std::vector<Run>& runs() {
  static const std::vector<Run> kRuns = {
      {"study/bibe/base", "Big Bend, TX", "base", "ALL\n0.5\ny\n"},
      {"study/bibe/ctl", "Big Bend, TX", "control \"B\"", "SO4\n0.02\nn\n"},
      {"study/gumo/base", "Guadalupe", "base", "ALL\n1.0\nn\n"},
      {"study/gumo/ctl", "Guadalupe", "control \"B\"", "xx\n0.5\nn\n"},  // stops: status 1
      {"study/cave/base", "Carlsbad", "base", ""},                       // fails: status 2
      {"study/cave/ctl", "Carlsbad", "control \"B\"", "NO3\n0.5\ny\n"},
      {"study/wimo/base", "Wichita", "base", "ALL\n0.5\nn\n"},
  };
  return kRuns;
}

// A CSV field as the sheet writes it: quoted where it holds a comma or a quote.
std::string field(const std::string& s) {
  if (s.find_first_of(",\"") == std::string::npos) return s;
  std::string out = "\"";
  for (const char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The sample sheet of runs [from, to).
std::string sheet(std::size_t from, std::size_t to, const char* columns = "area,scenario") {
  std::string out = std::string(columns) + ",directory\r\n";
  for (std::size_t i = from; i < to; ++i) {
    const Run& r = runs()[i];
    out += field(r.area) + "," + field(r.scenario) + "," + r.dir + "\r\n";
  }
  return out;
}

void lay_out(const RunDir& top) {
  const std::string input = example_input();
  for (const Run& r : runs()) {
    if (*r.options == '\0') {
      top.write(std::string(r.dir) + "/nephel_options.txt", "ALL\n0.5\nn\n");
      continue;
    }
    top.write(std::string(r.dir) + "/nephel_options.txt", r.options);
    top.write(std::string(r.dir) + "/deciview24.dat", input);
  }
  top.write("sheet.csv", sheet(0, runs().size()));
  top.write("sheet1.csv", sheet(0, 3));
  top.write("sheet2.csv", sheet(3, 5));
  top.write("sheet3.csv", sheet(5, 7));
  std::filesystem::create_directories(top.path() + "/one");
  std::filesystem::create_directories(top.path() + "/merged");
  std::filesystem::create_directories(top.path() + "/parts");
}

std::vector<std::string> summaries(const std::string& dir) {
  return {"--summary", dir + "/s.csv", "--summary", dir + "/s.json", "--summary", dir + "/s.html"};
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The three parts' summaries, written by calls over the sheet's runs in three parts.
void write_parts(const RunDir& top, const std::vector<std::string>& options) {
  for (int k = 1; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    const RunResult p = top.run(with(
        options, {"--study", "sheet.csv", "--part", n + "/3", "--summary", "parts/" + n + ".csv"}));
    ASSERT_LE(p.status, 2) << p.err;
  }
}

TEST(Merge, ThePartsMakeTheSummariesOfOneCall) {
  struct Case {
    const char* label;
    std::vector<std::string> options;   // of the calls that run
    std::vector<std::string> baseline;  // of the one call, and of the merge
  };
  const std::vector<Case> cases = {
      {"--by-year --html", {"--by-year", "--html"}, {}},
      {"plain", {}, {}},
      {"--by-year --html, and the improvements over a baseline in another part",
       {"--by-year", "--html"},
       {"--baseline", "scenario=base"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunDir top;
    lay_out(top);
    const RunResult one = top.run(
        with(with(with(c.options, {"--study", "sheet.csv"}), c.baseline), summaries("one")));
    ASSERT_EQ(one.status, 2);  // the highest of the runs': the run without its input
    write_parts(top, c.options);
    const RunResult merged = top.run(with(with(with({"--merge"}, c.baseline), summaries("merged")),
                                          {"parts/1.csv", "parts/2.csv", "parts/3.csv"}));
    EXPECT_EQ(merged.status, one.status);
    EXPECT_EQ(merged.out, "");
    EXPECT_EQ(merged.err, "");
    for (const char* name : {"s.csv", "s.json", "s.html"}) {
      SCOPED_TRACE(name);
      const std::string want = read_file(top.path() + "/one/" + name);
      const std::string got = read_file(top.path() + "/merged/" + name);
      EXPECT_EQ(masked_times(got), masked_times(want));
      EXPECT_GT(want.size(), 1000U);
    }
    // The overview shows no stamps: it is the same to the byte.
    EXPECT_EQ(read_file(top.path() + "/merged/s.html"), read_file(top.path() + "/one/s.html"));
    const std::string csv = read_file(top.path() + "/merged/s.csv");
    EXPECT_EQ(csv.find("m1_improvement") != std::string::npos, !c.baseline.empty());
    // Each year row stands under its run, with the labels.
    if (!c.options.empty()) {
      EXPECT_NE(csv.find("study/bibe/ctl,\"Big Bend, TX\",\"control \"\"B\"\"\",2017,0,"),
                std::string::npos);
    }
  }
}

// A merge ends with the status one call would have: the highest of its runs' statuses, and
// that of an interrupted part's rows.
TEST(Merge, TheStatusIsThatOfOneCall) {
  RunDir top;
  lay_out(top);
  write_parts(top, {});
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{"parts/1.csv"}, 0},
      {{"parts/1.csv", "parts/2.csv"}, 1},  // a run that stopped
      {{"parts/3.csv", "parts/1.csv"}, 2},  // a run that failed
  };
  for (const auto& [parts, status] : cases) {
    const RunResult r = top.run(with({"--merge", "--summary", "m.csv"}, parts));
    EXPECT_EQ(r.status, status) << parts.front();
    EXPECT_EQ(r.err, "");
  }
  // The rows in the order of the parts.
  ASSERT_EQ(top.run({"--merge", "--summary", "m.csv", "parts/3.csv", "parts/1.csv"}).status, 2);
  const std::string csv = read_file(top.path() + "/m.csv");
  EXPECT_LT(csv.find("\r\nstudy/cave/ctl,"), csv.find("\r\nstudy/bibe/base,"));
  // A part that got no run (of 7 runs, the first of 8 parts) adds no row.
  ASSERT_EQ(
      top.run({"--study", "sheet.csv", "--part", "1/8", "--summary", "parts/none.csv"}).status, 0);
  ASSERT_EQ(
      top.run({"--merge", "--summary", "all.csv", "parts/1.csv", "parts/2.csv", "parts/3.csv"})
          .status,
      2);
  ASSERT_EQ(top.run({"--merge", "--summary", "with_none.csv", "parts/none.csv", "parts/1.csv",
                     "parts/2.csv", "parts/3.csv"})
                .status,
            2);
  EXPECT_EQ(read_file(top.path() + "/with_none.csv"), read_file(top.path() + "/all.csv"));
  // An interrupted part's rows have status 143; the merge of it exits 143, as the call did.
  std::string part = read_file(top.path() + "/parts/1.csv");
  const std::size_t row = part.find("\r\nstudy/bibe/ctl,");
  const std::size_t status_at = part.find(",all,0,", row);
  ASSERT_NE(status_at, std::string::npos);
  part.replace(status_at, 7, ",all,143,");
  top.write("parts/cut.csv", part);
  const RunResult cut = top.run({"--merge", "--summary", "m.csv", "parts/cut.csv", "parts/2.csv"});
  EXPECT_EQ(cut.status, 143) << cut.err;
}

TEST(Merge, APartThatCannotBeMergedIsRefusedBeforeAnythingIsWritten) {
  RunDir top;
  lay_out(top);
  write_parts(top, {"--html"});
  const std::string version = top.run({"--version"}).out.substr(5, std::string::npos);
  const std::string v = version.substr(0, version.size() - 1);
  const std::string part1 = read_file(top.path() + "/parts/1.csv");
  // Parts of another kind: another sheet's label columns, other options, another version,
  // cut short, one of whose runs another part holds.
  top.write("labels.csv", "area,directory\r\nx,study/wimo/base\r\n");
  ASSERT_EQ(top.run({"--html", "--study", "labels.csv", "--summary", "parts/labels.csv"}).status,
            0);
  ASSERT_EQ(top.run({"--study", "sheet3.csv", "--summary", "parts/plain.csv"}).status, 0);
  ASSERT_EQ(top.run({"--html", "--study", "sheet1.csv", "--summary", "parts/1.json"}).status, 0);
  std::string older = part1;
  for (std::size_t at = older.find("dv98 " + v); at != std::string::npos;
       at = older.find("dv98 " + v, at)) {
    older.replace(at, 5 + v.size(), "dv98 0.0.1");
  }
  top.write("parts/older.csv", older);
  top.write("parts/cut.csv", part1.substr(0, part1.size() - 7));
  // The line the last row starts on: each row ends with its file stamps' quoted field.
  const std::size_t last_row = part1.rfind("\"\r\n", part1.size() - 4) + 3;
  const auto last_row_line =
      std::count(part1.begin(), part1.begin() + static_cast<long>(last_row), '\n') + 1;
  top.write("parts/again.csv", part1);
  top.write("parts/empty.csv", "");
  struct Case {
    std::vector<std::string> parts;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"parts/1.csv", "parts/9.csv"}, "'parts/9.csv': cannot be read: No such file or directory"},
      {{"sheet.csv"},
       "'sheet.csv': line 1: not a dv98 CSV summary (its header is not that of a dv98 summary)"},
      {{"parts/1.csv", "parts/empty.csv"},
       "'parts/empty.csv': not a dv98 CSV summary (it is empty)"},
      {{"parts/1.json"},
       "'parts/1.json': line 1: not a dv98 CSV summary (its header is not that of a dv98 summary)"},
      {{"parts/1.csv", "parts/labels.csv"},
       "'parts/labels.csv': its header differs from that of 'parts/1.csv' (other label columns)"},
      {{"parts/1.csv", "parts/plain.csv"},
       "'parts/plain.csv': written with other options than 'parts/1.csv' ('dv98 " + v +
           "', not 'dv98 " + v + " --html')"},
      {{"parts/2.csv", "parts/older.csv"},
       "'parts/older.csv': a summary written by dv98 0.0.1, not by dv98 " + v},
      {{"parts/1.csv", "parts/2.csv", "parts/again.csv"},
       "'parts/again.csv': run directory 'study/bibe/base' is in 'parts/1.csv' too"},
      {{"parts/2.csv", "parts/cut.csv"},
       "'parts/cut.csv': line " + std::to_string(last_row_line) +
           ": cut short: its last row is incomplete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts.back());
    top.write("merged/kept.csv", "kept");
    const RunResult r = top.run(
        with({"--merge", "--summary", "merged/new.json", "--summary", "merged/kept.csv"}, c.parts));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "dv98: " + c.err + "\n");
    EXPECT_FALSE(std::filesystem::exists(top.path() + "/merged/new.json"));
    EXPECT_EQ(read_file(top.path() + "/merged/kept.csv"), "kept");
  }
  // The call itself: a summary that is a part, options a merge cannot take, nothing to merge
  // or to write, a part twice.
  const std::vector<std::pair<std::vector<std::string>, std::string>> calls = {
      {{"--merge", "--summary", "m.csv", "parts/1.csv", "parts/2.csv", "./parts/1.csv"},
       "part './parts/1.csv' given twice"},
      {{"--merge", "--summary", "./parts/1.csv", "parts/2.csv", "parts/1.csv"},
       "summary file './parts/1.csv' is the part 'parts/1.csv'"},
      {{"--merge", "--html", "--summary", "m.csv", "parts/1.csv"},
       "option --html cannot be given with --merge, which runs nothing and writes what its "
       "parts hold"},
      {{"--merge", "--by-year", "--summary", "m.csv", "parts/1.csv"},
       "option --by-year cannot be given with --merge, which runs nothing and writes what its "
       "parts hold"},
      {{"--merge", "-j", "2", "--summary", "m.csv", "parts/1.csv"},
       "option --jobs cannot be given with --merge, which runs nothing and writes what its "
       "parts hold"},
      {{"--merge", "--study", "sheet.csv", "--summary", "m.csv"},
       "option --study cannot be given with --merge, which runs nothing and writes what its "
       "parts hold"},
      {{"--merge", "--resume", "--summary", "m.csv", "parts/1.csv"},
       "option --resume cannot be given with --merge, which runs nothing and writes what its "
       "parts hold"},
      {{"--merge", "--part", "1/2", "--summary", "m.csv", "parts/1.csv"},
       "option --part cannot be given with --merge, which runs nothing and writes what its "
       "parts hold"},
      {{"--merge", "--summary", "m.csv"},
       "--merge needs the CSV summaries to merge, in their order (try dv98 --help)"},
      {{"--merge", "parts/1.csv"}, "--merge needs a --summary FILE to write (try dv98 --help)"},
  };
  for (const auto& [call, err] : calls) {
    SCOPED_TRACE(call.back());
    const RunResult r = top.run(call);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dv98: " + err + "\n");
    EXPECT_FALSE(std::filesystem::exists(top.path() + "/m.csv"));
  }
  EXPECT_EQ(read_file(top.path() + "/parts/1.csv"), part1);
}

}  // namespace
}  // namespace dv98::test
