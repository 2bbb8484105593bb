// Whole runs of the built dv98 that stop early: rejected options, a missing or short options
// file, an input without records, a missing input file, an input that ends in its header,
// and an input whose receptors all lie outside the header count. For each: the exact console,
// the exit status and every file left in the working directory.
#include <gtest/gtest.h>

#include <map>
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

// One input record with only the total value (the rest of the line is missing).
std::string record(int year, int day, int recpt, const std::string& total) {
  return record_text(year, day, recpt, "1.0", "2.0", {total});
}

const Lines kSpeciesRejected{" invalid species name", " choices: All,ALL,SO4,NO3,OC,EC,PMC,PMF"};

// A valid two-record input (receptor 1 of 1, two days), used where the options stop the run.
const std::string kInput = "STOP.DAT\nt1\nt2\nt3\n     1\n" + record(2000, 1, 1, "0.5") + "\n" +
                           record(2000, 2, 1, "1.5") + "\n";

// Each rejected value stops the run at its test: status 1, nothing but the inputs on disk.
// The tests run in the order species, threshold, answer, and only the first failure shows.
// Beside the console lines, one standard-error line quotes what was read and names the
// likely cause; standard error is compared whole.
TEST(E2eOptionsRejected, EachTestStopsWithItsMessage) {
  const std::string opt = "dv98: nephel_options.txt: ";
  const std::string must_be_positive = ": the threshold must be greater than 0, e.g. 0.5\n";
  const std::string unset =
      " was read: a '/' ends the reading, and a comma with no value before it leaves a value "
      "unset; give the species, the threshold and the answer in this order, e.g. ALL 0.5 n\n";
  const std::string not_a_code =
      ": not a species code; write one of ALL, All, SO4, NO3, OC, EC, PMC, PMF, or a "
      "lower-case so4, no3, oc, ec, pmc, pmf\n";
  auto invalid = [&](int column, char c) {
    return "dv98: warning: nephel_options.txt: line 2, column " + std::to_string(column) +
           ": invalid character '" + std::string(1, c) +
           "' in the threshold, read as the digit 0\n";
  };
  struct Case {
    const char* label;
    std::string options;
    Lines out;
    std::string err;  // standard error, exactly
  };
  const std::vector<Case> cases{
      // Lower-case `all` is the one code whose lower-case form is not accepted.
      {"species all", "all\n0.5\nn\n", species_echo("all") + kSpeciesRejected,
       opt + "the species read is 'all': `all` in lower case is not accepted: write ALL or All\n"},
      // Mixed case: only all capitals or all lower case are accepted.
      {"species So4", "So4 0.5 n\n", species_echo("So4") + kSpeciesRejected,
       opt + "the species read is 'So4': write SO4 or so4, in capitals or in lower case "
             "throughout\n"},
      // The species variable holds "AL " (padded); the quote shows it without the blank.
      {"species AL, not a code", "AL 0.5 n\n", species_echo("AL ") + kSpeciesRejected,
       opt + "the species read is 'AL'" + not_a_code},
      // Only the first three characters of a longer text are kept.
      {"species TOTAL", "TOTAL 0.5 n\n", species_echo("TOT") + kSpeciesRejected,
       opt + "the species read is 'TOT' (the first 3 characters of 'TOTAL')" + not_a_code},
      {"bad species and bad threshold", "all\n0\nY\n", species_echo("all") + kSpeciesRejected,
       opt + "the species read is 'all': `all` in lower case is not accepted: write ALL or All\n"},
      // A comma before the species is a null value: the species keeps its three NULs.
      {"no species before the comma", ",0.5,n\n",
       species_echo(std::string(3, '\0')) + kSpeciesRejected, opt + "no species" + unset},
      // A byte-order mark glued to ALL: the three bytes EF BB BF are the species read.
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "ALL\n0.5\nn\n",
       species_echo("\xEF\xBB\xBF") + kSpeciesRejected,
       opt + "the file starts with a UTF-8 byte-order mark (bytes EF BB BF), read as the species "
             "'\\xEF\\xBB\\xBF': save it as plain text, without the mark\n"},
      // A comment line: '#' is the species ("#  "), "options" the threshold, whose letters
      // o, p, t, i, o, n, s are read as the digit 0 (five printed, seven counted).
      {"comment line", "# options\nALL\n0.5\nn\n", species_echo("#  ") + kSpeciesRejected,
       [] {
         std::string e;
         const std::string word = "options";
         for (int i = 0; i < 5; ++i) {
           e += "dv98: warning: nephel_options.txt: line 1, column " + std::to_string(3 + i) +
                ": invalid character '" + std::string(1, word[static_cast<std::size_t>(i)]) +
                "' in the threshold, read as the digit 0\n";
         }
         return e;
       }() +
           opt +
           "line 1 ('# options') looks like a comment, and '#' was read as the species: "
           "the file takes no comments; its first three values are the species, the "
           "threshold and the answer\n" +
           "dv98: 7 invalid characters in numeric fields read as 0\n"},
      {"threshold 0", "ALL\n0\nn\n",
       threshold_echo("ALL", "0.000000000000000E+00") + Lines{" **error** threshold must be >0.0"},
       opt + "the threshold read is 0 (text '0')" + must_be_positive},
      {"threshold -0.5", "ALL\n-0.5\nn\n",
       threshold_echo("ALL", "-0.5000000000000000") + Lines{" **error** threshold must be >0.0"},
       opt + "the threshold read is -0.5 (text '-0.5')" + must_be_positive},
      // A decimal comma: the comma separates "0" (the threshold) from "5" (the answer).
      {"threshold 0,5", "ALL\n0,5\nn\n",
       threshold_echo("ALL", "0.000000000000000E+00") + Lines{" **error** threshold must be >0.0"},
       opt + "the threshold read is 0 (text '0'): a comma separates values, so '0,5' reads as 0 "
             "and 5: write 0.5\n"},
      // Each of a, b, c is an invalid character read as 0: the threshold reads as 0.0.
      {"threshold abc", "ALL\nabc\nn\n",
       threshold_echo("ALL", "0.000000000000000E+00") + Lines{" **error** threshold must be >0.0"},
       invalid(1, 'a') + invalid(2, 'b') + invalid(3, 'c') + opt +
           "the threshold read is 0 (text 'abc'): it is not a number, and each character that "
           "does not belong in one reads as the digit 0; write a number greater than 0, e.g. "
           "0.5\n" +
           "dv98: 3 invalid characters in numeric fields read as 0\n"},
      {"answer Y", "ALL\n0.5\nY\n",
       dialogue("ALL", "0.5000000000000000", "Y") + Lines{" **error** valid answers: y or n"},
       opt + "the answer read is 'Y': write y in lower case\n"},
      {"answer N", "ALL 0.5 N\n",
       dialogue("ALL", "0.5000000000000000", "N") + Lines{" **error** valid answers: y or n"},
       opt + "the answer read is 'N': write n in lower case\n"},
      // Only the first character of "1st" is the answer.
      {"answer 1st", "ALL 0.5 1st\n",
       dialogue("ALL", "0.5000000000000000", "1") + Lines{" **error** valid answers: y or n"},
       opt + "the answer read is '1' (the first character of '1st'): write y (the QA tables as "
             "well) or n\n"},
      // A slash ends the read: the answer keeps its initial NUL.
      {"slash before the answer", "ALL 0.5 /\n",
       dialogue("ALL", "0.5000000000000000", std::string(1, '\0')) +
           Lines{" **error** valid answers: y or n"},
       opt + "no answer" + unset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RunDir dir;
    dir.write("nephel_options.txt", c.options);
    dir.write("deciview24.dat", kInput);
    const RunResult r = dir.run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, lf(c.out));
    expect_files(r, {{"nephel_options.txt", c.options}, {"deciview24.dat", kInput}});
    EXPECT_EQ(r.err, c.err);
  }
}

// Stops other than a rejected option.
TEST(E2eStops, ConsoleStatusAndFilesLeftBehind) {
  const Lines help_box{" ********************************************",
                       " ***Problem with file \"nephel_options.txt\"***",
                       " It is missing or messed up.",
                       " Nephel_options.txt:",
                       " It should contain 3 variables on separate lines",
                       " that specify the species to process,",
                       " the contribution threshold,",
                       " and an answer about whether \"method 2\"",
                       " QA files should be generated.",
                       " For subject-to-HALO modeling, use these 3 lines:",
                       " ALL",
                       " 0.5",
                       " n",
                       "  ",
                       " For 5-step process, use these 3 lines:",
                       " ALL",
                       " 0.5",
                       " y",
                       " The options for each line are:",
                       " For line1: ALL, SO4, NO3, EC, OC, PMC, PMF",
                       " For line2: specify a delta-deciview threshold",
                       " For line3: y or n",
                       "  ",
                       " ********************************************"};
  const std::string opts_y = "ALL\n0.5\ny\n";
  const Lines dialogue_y = dialogue("ALL", "0.5000000000000000", "y");
  const Lines qa_suffixes{"_dv_unranked_",       "_dv_ranked_", "_dv_top37_",
                          "_Method2a_nth-High_", "_dv_98th_",   "_Method2a_1st-High_"};

  // Header only: the console summary (no first record), then the maxrec stop. All eight
  // output files were opened before the test and stay empty.
  const std::string header_only = "HDR.DAT\nheader only\n\nthird\n     8\n";
  Files header_only_files{{"nephel_options.txt", opts_y},
                          {"deciview24.dat", header_only},
                          {"HDR_dv_report_ALL.txt", ""},
                          {"HDR_Method1_1st-High_ALL.txt", ""}};
  for (const auto& s : qa_suffixes) header_only_files["HDR" + s + "ALL.txt"] = "";

  // No receptor number within 1..0 (header count 0): the run stops after the maxrecpt line.
  // The report's title block and the Method 1 heading were written before the tables were
  // built; the QA files stay empty.
  const std::string no_range = "ZERO.DAT\nz1\nz2\nz3\n     0\n" + record(2000, 7, 1, "0.5") + "\n" +
                               record(2000, 7, 2, "0.7") + "\n";
  Files no_range_files{
      {"nephel_options.txt", opts_y},
      {"deciview24.dat", no_range},
      {"ZERO_dv_report_ALL.txt", "Title from CALPOST:\r\n" + pad80("z1") + "\r\n" + pad80("z2") +
                                     "\r\n" + pad80("z3") + "\r\n\r\n"},
      {"ZERO_Method1_1st-High_ALL.txt",
       "year   day receptor    x-coord    y_coord  1stHigh_d-dv\r\n"}};
  for (const auto& s : qa_suffixes) no_range_files["ZERO" + s + "ALL.txt"] = "";

  struct Case {
    const char* label;
    Files before;  // the working directory before the run
    int status;
    Lines out;
    Files after;
    enum { kNoErr, kErr, kExact } err;  // what standard error must hold
    std::string err_text = {};  // kExact: standard error, "{dir}" standing for the directory
  };
  const std::string in = "dv98: deciview24.dat: ";
  const std::vector<Case> cases{
      // Without an options file the options keep their initial values: the species is
      // three NULs and fails its test. No output file is created.
      {"missing options file",
       {{"deciview24.dat", kInput}},
       1,
       help_box + species_echo(std::string(3, '\0')) + kSpeciesRejected,
       {{"deciview24.dat", kInput}},
       Case::kExact,
       "dv98: nephel_options.txt: cannot open it in the working directory ({dir}): No such file "
       "or directory; the run needs nephel_options.txt (species, threshold and answer, e.g. ALL "
       "0.5 n) and deciview24.dat there\n"},
      // The file layer ends the run before any dialogue line.
      {"options file ends before the answer",
       {{"nephel_options.txt", "ALL 0.5\n"}, {"deciview24.dat", kInput}},
       2,
       {},
       {{"nephel_options.txt", "ALL 0.5\n"}, {"deciview24.dat", kInput}},
       Case::kErr},
      {"quoted threshold",
       {{"nephel_options.txt", "ALL '0.5' n\n"}, {"deciview24.dat", kInput}},
       2,
       {},
       {{"nephel_options.txt", "ALL '0.5' n\n"}, {"deciview24.dat", kInput}},
       Case::kErr},
      {"header only",
       {{"nephel_options.txt", opts_y}, {"deciview24.dat", header_only}},
       1,
       dialogue_y + Lines{"  ", " " + pad80("header only"), " " + pad80(""), " " + pad80("third"),
                          "  ", " number of records read=  0",
                          " number of receptors from CALPUFF header=  8",
                          " CALPOST species processed= ALL", " ***Error. maxrec=0 ***"},
       header_only_files,
       Case::kExact,
       in + "no record lines after the 5 header lines: the run needs one line per receptor and "
            "day after them\n"},
      {"missing input file",
       {{"nephel_options.txt", opts_y}},
       2,
       dialogue_y,
       {{"nephel_options.txt", opts_y}},
       Case::kErr},
      {"input ends in its header",
       {{"nephel_options.txt", opts_y}, {"deciview24.dat", "SHORT.DAT\nt1\nt2\n"}},
       2,
       dialogue_y,
       {{"nephel_options.txt", opts_y}, {"deciview24.dat", "SHORT.DAT\nt1\nt2\n"}},
       Case::kErr},
      {"no receptor in range",
       {{"nephel_options.txt", opts_y}, {"deciview24.dat", no_range}},
       1,
       dialogue_y +
           Lines{"  ", " " + pad80("z1"), " " + pad80("z2"), " " + pad80("z3"), "  ",
                 " number of records read=  2", " number of receptors from CALPUFF header=  0",
                 " CALPOST species processed= ALL", " first day=  7", " first receptor number=  1",
                 "  ", " maxrec=  2", " maxrecpt=  0", " ***Error. maxrecpt=0 ***"},
       // The stop says why: the header count 0 leaves no number in range; the two records
       // hold receptors 1 and 2. The records-outside warning is not given beside it.
       no_range_files,
       Case::kExact,
       in + "header line 5 gives the receptor count 0, so no receptor number lies in 1..0; the "
            "records hold receptor numbers 1 to 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RunDir dir;
    for (const auto& [name, bytes] : c.before) dir.write(name, bytes);
    const RunResult r = dir.run();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, lf(c.out));
    expect_files(r, c.after);
    if (c.err == Case::kNoErr) {
      EXPECT_EQ(r.err, "");
    } else if (c.err == Case::kErr) {
      EXPECT_NE(r.err, "");
    } else {
      std::string want = c.err_text;
      if (const std::size_t at = want.find("{dir}"); at != std::string::npos) {
        want.replace(at, 5, dir.path());
      }
      EXPECT_EQ(r.err, want);
    }
  }
}

}  // namespace
