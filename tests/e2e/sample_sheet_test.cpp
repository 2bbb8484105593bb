// The sample sheet (`--study SHEET.csv`): the runs of the directories it names, in its order,
// with its label columns copied into every summary row after `directory`; a sheet that
// cannot name the runs exactly is refused before any run with one line naming the sheet, the
// line and the fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_dir.h"
#include "support/stamp_times.h"
#include "support/two_day_run.h"

namespace dv98::test {
namespace {

// Run directories a, b and c with their inputs.
void lay_out(const RunDir& top) {
  for (const char* d : {"a", "b", "c"}) {
    top.write(std::string(d) + "/nephel_options.txt", kTwoDayOptions);
    top.write(std::string(d) + "/deciview24.dat", kTwoDayInput);
  }
}

TEST(SampleSheet, RefusedBeforeAnyRun) {
  struct Case {
    const char* label;
    std::string sheet;               // the bytes of s.csv ("<none>": no such file)
    std::vector<std::string> extra;  // more arguments
    std::string err;                 // standard error, exactly
  };
  const std::string d = "dv98: 's.csv': ";
  std::vector<Case> cases = {
      {"no file", "<none>", {}, d + "cannot open the sample sheet: No such file or directory\n"},
      {"empty",
       "",
       {},
       d + "line 1: the sheet is empty: it needs a header row with a column 'directory', then "
           "one row per run\n"},
      {"header alone", "directory\r\n", {}, d + "no run: the sheet has a header row alone\n"},
      {"no directory column",
       "dir,area\r\na,x\r\n",
       {},
       d + "line 1: no column 'directory' in the header row (its columns: 'dir', 'area'); name "
           "the column of the run directories 'directory'\n"},
      {"directory column twice",
       "directory,area,directory\r\na,x,b\r\n",
       {},
       d + "line 1: columns 1 and 3 are both named 'directory'\n"},
      {"label twice",
       "area,directory,area\r\nx,a,y\r\n",
       {},
       d + "line 1: columns 1 and 3 are both named 'area'\n"},
      {"a line break in a name",
       "directory,\"area\r\nname\"\r\na,x\r\n",
       {},
       d + "line 1: the name of column 2, 'area\\x0D\\x0Aname', holds a control character\n"},
      {"label without a name",
       "directory,,area\r\na,x,y\r\n",
       {},
       d + "line 1: column 2 has no name\n"},
      {"label named like a key",
       "directory,status\r\na,x\r\n",
       {},
       d + "line 1: the label column 'status' is named like a key of the summary; give it "
           "another name\n"},
      {"label named period",
       "directory,period\r\na,2016\r\n",
       {},
       d + "line 1: the label column 'period' is named like a key of the summary; give it "
           "another name\n"},
      {"fewer fields",
       "directory,area\r\na,x\r\nb\r\n",
       {},
       d + "line 3: 1 field where the header row has 2\n"},
      {"more fields",
       "directory,area\r\na,x,y\r\n",
       {},
       d + "line 2: 3 fields where the header row has 2\n"},
      {"a quoted line break counts its lines",
       "directory,area\r\na,\"x\r\ny\"\r\nb,z,w\r\n",
       {},
       d + "line 4: 3 fields where the header row has 2\n"},
      {"a quoted empty cell is no empty line",
       "directory\r\na\r\n\"\"\r\nb\r\n",
       {},
       d + "line 3: the directory cell is empty\n"},
      {"a blank before the directory",
       "directory,area\r\n a,x\r\n",
       {},
       d + "line 2: the directory ' a' starts or ends with a blank, which names another "
           "directory; remove the blank\n"},
      {"a blank after the directory, quoted",
       "area,directory\r\nx,\"a \"\r\n",
       {},
       d + "line 2: the directory 'a ' starts or ends with a blank, which names another "
           "directory; remove the blank\n"},
      {"empty directory cell",
       "area,directory\r\nx,\r\n",
       {},
       d + "line 2: the directory cell is empty\n"},
      {"directory twice",
       "directory\r\na\r\nb\r\n./a/\r\n",
       {},
       d + "line 4: the directory './a/' is given twice (first on line 2)\n"},
      {"directory under two names",
       "directory\r\na\r\nlink\r\n",
       {},
       d + "line 3: the directory 'link' is the directory of line 2 under another name\n"},
      {"control character",
       "directory\r\n\"a\tb\"\r\n",
       {},
       d + "line 2: the directory 'a\\x09b' holds a control character\n"},
      {"quote inside a field",
       "directory,area\r\na,x\"y\r\n",
       {},
       d + "line 2: a quote inside an unquoted field (a field with quotes is quoted, its quotes "
           "written twice)\n"},
      {"text after a quote",
       "directory,area\r\na,\"x\"y\r\n",
       {},
       d + "line 2: text after the closing quote of a field (a quote inside a field is written "
           "twice)\n"},
      {"quote that does not end",
       "directory,area\r\na,x\r\nb,\"y\r\nc,z\r\n",
       {},
       d + "line 3: a quoted field that does not end (its closing quote is missing)\n"},
      {"lone carriage return",
       "directory\ra\r\n",
       {},
       d + "line 1: a carriage return without its line feed\n"},
      {"not UTF-8",
       "directory,area\r\na,Caf\xE9\r\n",
       {},
       d + "line 2: not UTF-8 text (the byte 0xE9); save the sheet as UTF-8 CSV\n"},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "d\0i\0r\0",
                   8),
       {},
       d + "line 1: not UTF-8 text (the byte 0xFF); save the sheet as UTF-8 CSV\n"},
      {"with a DIR",
       "directory\r\na\r\n",
       {"b"},
       "dv98: 's.csv': a sample sheet names the run directories; give no DIR with --study (here "
       "'b')\n"},
  };
  // A summary over the sheet would lose it.
  cases.push_back({"summary over the sheet",
                   "directory\r\na\r\n",
                   {"--summary", "./s.csv"},
                   "dv98: summary file './s.csv' is the sample sheet 's.csv'\n"});
  // A directory that is not there, with the others counted: the paths are the working
  // directory's, not the sheet's.
  cases.push_back({"directories that are not there",
                   "directory\r\na\r\nx\r\nb\r\ny/z\r\n",
                   {},
                   "dv98: run directory 'x' does not exist (and 1 other run directory that does "
                   "not exist or is not a directory); paths are taken from the directory dv98 "
                   "starts in, '<top>'\n"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunDir top;
    if (const std::size_t at = c.err.find("<top>"); at != std::string::npos) {
      c.err.replace(at, 5, std::filesystem::canonical(top.path()).string());
    }
    lay_out(top);
    std::filesystem::create_directory_symlink("a", top.path() + "/link");
    if (c.sheet != "<none>") top.write("s.csv", c.sheet);
    std::vector<std::string> call = {"--study", "s.csv", "--summary", "out.csv"};
    call.insert(call.end(), c.extra.begin(), c.extra.end());
    const RunResult r = top.run(call);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files.count("out.csv"), 0U);  // no summary
    for (const char* d : {"a", "b", "c"}) {   // and no run
      std::size_t n = 0;
      for ([[maybe_unused]] const auto& e :
           std::filesystem::directory_iterator(top.path() + "/" + d))
        ++n;
      EXPECT_EQ(n, 2U) << d;
    }
  }
}

// The runs go in the sheet's order, each row of the summary carrying its run's labels as
// text, after `directory`, in the sheet's column order; the rest of each row is what a call
// with the directories gives. A byte-order mark and a missing last line end are taken.
TEST(SampleSheet, LabelsFollowTheDirectoryInEveryRow) {
  RunDir top;
  lay_out(top);
  top.write("s.csv",
            "\xEF\xBB\xBF"
            "area,directory,scenario,note\r\n"
            "\"Big Bend, TX\",c,\"the \"\"base\"\" case\",\r\n"
            "Guadalupe,a,2,\"two\r\nlines\"\r\n"
            "Caf\xC3\xA9,b/,0012,x");
  const RunResult r = top.run({"--study=s.csv", "--summary", "s.json", "--summary", "s.csv.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.files.at("s.json"));
  ASSERT_EQ(rows.size(), 3U);
  const std::vector<std::vector<std::string>> want = {
      {"c", "Big Bend, TX", "the \"base\" case", ""},
      {"a", "Guadalupe", "2", "two\r\nlines"},
      {"b/", "Caf\xC3\xA9", "0012", "x"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> keys;
    for (const auto& item : rows[i].items()) keys.push_back(item.key());
    ASSERT_GE(keys.size(), 6U);
    EXPECT_EQ(
        std::vector<std::string>(keys.begin(), keys.begin() + 6),
        (std::vector<std::string>{"directory", "area", "scenario", "note", "period", "status"}));
    EXPECT_EQ(rows[i]["directory"], want[i][0]);
    EXPECT_EQ(rows[i]["area"], want[i][1]);
    EXPECT_EQ(rows[i]["scenario"], want[i][2]);  // text, not a number
    EXPECT_EQ(rows[i]["note"], want[i][3]);
    EXPECT_EQ(rows[i]["status"], 0);
  }
  // The console blocks in the sheet's order.
  EXPECT_EQ(r.out.find("==> c <=="), 0U);
  EXPECT_LT(r.out.find("==> a <=="), r.out.find("==> b/ <=="));
  // The CSV: the labels quoted as RFC 4180 asks, then what the call with the directories
  // writes in the rest of each row.
  const std::string csv = r.files.at("s.csv.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "directory,area,scenario,note,period,status,message,warnings,warning_lines,name,"
            "species,threshold,days,receptors,max_dv,days_at_threshold,days_at_1,m1_rank,m1_dv,"
            "m1_receptor,m1_day,m1_year,m2a_dv,m2a_receptor,m2a_day,m2a_year,"
            "m2a_days_at_threshold,m2a_days_at_1,m2b_dv,m2b_receptor,m2b_day1,m2b_year1,"
            "m2b_day2,m2b_year2,report,page,stamp_call,stamp_files");
  RunDir plain;
  lay_out(plain);
  const RunResult p = plain.run({"--summary", "s.csv", "c", "a", "b/"});
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.out, r.out);
  const std::string plain_csv = p.files.at("s.csv");
  std::vector<std::string> plain_rows;
  for (std::size_t at = plain_csv.find("\r\n") + 2; at < plain_csv.size();) {
    const std::size_t end = plain_csv.find("\r\n", at);
    plain_rows.push_back(plain_csv.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(plain_rows.size(), 3U);
  const std::vector<std::string> labelled = {"c,\"Big Bend, TX\",\"the \"\"base\"\" case\",,",
                                             "a,Guadalupe,2,\"two\r\nlines\",",
                                             "b/,Caf\xC3\xA9,0012,x,"};
  std::string expected = csv.substr(0, csv.find("\r\n") + 2);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& row = plain_rows[i];
    expected += labelled[i] + row.substr(row.find(',') + 1) + "\r\n";
  }
  EXPECT_EQ(masked_times(csv), masked_times(expected));
}

// Empty lines, as spreadsheets and editors leave them, are skipped wherever they stand: before
// the header, between rows and after the last (a CR alone too); the runs are those of the
// sheet without them.
TEST(SampleSheet, EmptyLinesAreSkipped) {
  RunDir top;
  lay_out(top);
  top.write("s.csv", "\r\narea,directory\r\n\r\nx,a\r\n\r\ny,b\n\r\n\r\n");
  const RunResult r = top.run({"--study", "s.csv", "--summary", "s.json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::ordered_json rows = nlohmann::ordered_json::parse(r.files.at("s.json"));
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0]["directory"], "a");
  EXPECT_EQ(rows[0]["area"], "x");
  EXPECT_EQ(rows[1]["directory"], "b");
  EXPECT_EQ(rows[1]["area"], "y");
  // A fault's line is still counted in the file's own lines.
  top.write("t.csv", "directory\r\n\r\na\r\n\r\nb,x\r\n");
  const RunResult bad = top.run({"--study", "t.csv"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "dv98: 't.csv': line 5: 2 fields where the header row has 1\n");
}

}  // namespace
}  // namespace dv98::test
