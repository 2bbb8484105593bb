// dv98 --html end to end: the page is one more file of a normal run and changes nothing else,
// it is well-formed and self-contained, its numbers are the run's results, and a run that
// fails leaves no page.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/record_text.h"
#include "support/run_dir.h"

namespace dv98::test {
namespace {

constexpr const char* kPage = "HTMLTEST_dv_view_ALL.html";
constexpr const char* kReport = "HTMLTEST_dv_report_ALL.txt";

// One record line: year I4, day I6, 3X, receptor I8, 1X, x F10.3, y F10.3, 5X, 7 x F10.6.
std::string record(int year, int day, int recpt, double x, double y, double v) {
  std::array<double, kValueColumns> values;
  values.fill(v / 7.0);
  values[0] = v;
  return record_text(year, day, recpt, x, y, values) + "\r\n";
}

std::string header(const std::string& nrecpt) {
  return "HTMLTEST.DAT\r\n"
         "Page test: <three> receptors & \"51\" days\r\n"
         "second title\r\n"
         "third title\r\n" +
         nrecpt + "\r\n";
}

// 3 receptors at (10, 20), (11, 20), (10, 22) over days 1..51 of 2020, all receptors of a day
// together. Every value is 0.1 except: receptor 2 has 2.0 on day 10 and 1.5 on day 20,
// receptor 3 has 1.8 on day 30 and 1.2 on day 40.
//
// With 51 days, np = 49 and jnth = 2. By hand:
//   daily maxima: 2.0 (day 10, receptor 2), 1.5 (day 20, r2), 1.8 (day 30, r3), 1.2 (day 40,
//   r3), 0.1 on the other 47 days; ranked 2.0, 1.8, 1.5, 1.2, 0.1...
//   largest change: 2.0 at receptor 2 on day 10; 4 days at or above 0.5 and at or above 1.0.
//   Method 1: rank 2 = 1.8 at receptor 3 on day 30(2020).
//   Method 2a: rank-2 values 0.1, 1.5, 1.2 -> 1.5 at receptor 2 on day 20(2020).
//   Method 2b: fractions (51 - k) / 52 bracket 0.98 between ranks 1 and 2 with weights about
//   0.96 and 0.04: receptor 2 gives 2.0 * 0.96 + 1.5 * 0.04 = 1.98, receptor 3 1.776, so
//   1.980 at receptor 2 using days 10(2020) and 20(2020).
std::string fixture_record(int r, int d) {
  const double xs[] = {10.0, 11.0, 10.0};
  const double ys[] = {20.0, 20.0, 22.0};
  double v = 0.1;
  if (r == 2 && d == 10) v = 2.0;
  if (r == 2 && d == 20) v = 1.5;
  if (r == 3 && d == 30) v = 1.8;
  if (r == 3 && d == 40) v = 1.2;
  return record(2020, d, r, xs[r - 1], ys[r - 1], v);
}

std::string fixture_input() {
  std::string s = header("     3");
  for (int d = 1; d <= 51; ++d) {
    for (int r = 1; r <= 3; ++r) s += fixture_record(r, d);
  }
  return s;
}

RunResult run_fixture(const std::vector<std::string>& args, const std::string& answer = "y",
                      const std::string& input = fixture_input()) {
  RunDir dir;
  dir.write("nephel_options.txt", "ALL\r\n0.5\r\n" + answer + "\r\n");
  dir.write("deciview24.dat", input);
  return dir.run(args);
}

// Runs a shell command; returns its exit status and standard output without its line end.
std::pair<int, std::string> shell(const std::string& cmd) {
  auto [st, out] = run_shell(cmd);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return {st, out};
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The value of one attribute of the first element holding `marker`.
std::string attr(const std::string& page, const std::string& marker, const std::string& name) {
  const std::size_t at = page.find(marker);
  if (at == std::string::npos) return "<no " + marker + ">";
  const std::size_t open = page.rfind('<', at);
  const std::string tag = page.substr(open, page.find('>', at) - open);
  const std::size_t b = tag.find(" " + name + "=\"");
  if (b == std::string::npos) return "<no " + name + ">";
  const std::size_t v = b + name.size() + 3;
  return tag.substr(v, tag.find('"', v) - v);
}

// The number the report prints after `label` (its F7.3 field without the padding).
std::string report_value(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return "<no " + label + ">";
  const std::size_t b = report.find_first_not_of(' ', at + label.size());
  return report.substr(b, report.find(' ', b) - b);
}

// The same run with and without --html, for both QA answers: the same status, console and
// files, plus the page.
TEST(HtmlViewRun, PageIsOneMoreFileOfTheNormalRun) {
  for (const std::string answer : {"y", "n"}) {
    SCOPED_TRACE("answer " + answer);
    const RunResult plain = run_fixture({}, answer);
    const RunResult html = run_fixture({"--html"}, answer);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(html.status, plain.status);
    EXPECT_EQ(html.out, plain.out);
    EXPECT_EQ(html.err, plain.err);
    EXPECT_EQ(plain.files.count(kPage), 0U);
    ASSERT_EQ(html.files.count(kPage), 1U);
    std::map<std::string, std::string> others = html.files;
    others.erase(kPage);
    EXPECT_EQ(others, plain.files);
    EXPECT_EQ(plain.files.size(), answer == "y" ? 10U : 4U);  // inputs, 2 or 8 outputs
  }
}

// The header, the data attributes and the marks hold the results derived by hand in
// fixture_input(), and agree with the summary report of the same run.
TEST(HtmlViewRun, PageShowsTheRunResults) {
  const RunResult r = run_fixture({"--html"});
  ASSERT_EQ(r.status, 0);
  const std::string& page = r.files.at(kPage);
  const std::string& report = r.files.at(kReport);

  const std::string dvmax = report_value(report, "The largest delta-deciview change is:");
  const std::string m1 = report_value(report, "High' value from the model is:");
  const std::string m2a = report_value(report, "The 'High  2 High' value from the model is:");
  const std::string m2b = report_value(report, "using a weighted averaging method is:");
  EXPECT_EQ(dvmax, "2.000");
  EXPECT_EQ(m1, "1.800");
  EXPECT_EQ(m2a, "1.500");
  EXPECT_EQ(m2b, "1.980");

  const std::string results = "<section class=\"results\"";
  EXPECT_EQ(attr(page, results, "data-dvmax"), dvmax);
  EXPECT_EQ(attr(page, results, "data-m1"), m1);
  EXPECT_EQ(attr(page, results, "data-m1-recpt"), "3");
  EXPECT_EQ(attr(page, results, "data-m1-day"), "30");
  EXPECT_EQ(attr(page, results, "data-m1-year"), "2020");
  EXPECT_EQ(attr(page, results, "data-m2a"), m2a);
  EXPECT_EQ(attr(page, results, "data-m2a-recpt"), "2");
  EXPECT_EQ(attr(page, results, "data-m2a-day"), "20");
  EXPECT_EQ(attr(page, results, "data-m2b"), m2b);
  EXPECT_EQ(attr(page, results, "data-m2b-recpt"), "2");
  EXPECT_EQ(attr(page, results, "data-jnth"), "2");
  EXPECT_EQ(attr(page, results, "data-mdays"), "51");
  EXPECT_EQ(attr(page, results, "data-maxrecpt"), "3");

  // The marked points of the three charts.
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-value"), m1);
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-day"), "30");
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-recpt"), "3");
  EXPECT_EQ(attr(page, "data-mark=\"jnth\"", "data-rank"), "2");
  EXPECT_EQ(attr(page, "data-mark=\"jnth\"", "data-value"), m1);
  EXPECT_EQ(attr(page, "data-mark=\"m2a\"", "data-recpt"), "2");
  EXPECT_EQ(attr(page, "data-mark=\"m2a\"", "data-value"), m2a);
  EXPECT_EQ(attr(page, "data-mark=\"m2b\"", "data-recpt"), "2");
  EXPECT_EQ(attr(page, "data-mark=\"m2b\"", "data-value"), m2b);
  EXPECT_EQ(attr(page, "class=\"over\"", "data-count"), "4");

  // The report's words, with the page's escaping of the apostrophes.
  for (const std::string text : {
           "Method 1. DAY-SPECIFIC - closest modeled value:",
           "The &#39;2 High&#39; value from the model is:",
           "The &#39;High 2 High&#39; value from the model is:",
           "Method 2b. RECEPTOR-SPECIFIC - Weighted Average at X[(n+1)p]:",
           "at receptor 3 on day 30(2020)",
           "at receptor 2 on day 20(2020)",
           "at receptor 2 on day 10(2020)",
           "using days 10(2020) and 20(2020)",
           "Number of days with delta-deciview =&gt; 0.5: 4",
           "Number of days with delta-deciview =&gt; 1.00: 4",
           "<h1>Page test: &lt;three&gt; receptors &amp; &quot;51&quot; days</h1>",
       }) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }

  // The ten highest days: days 10, 30, 20, 40, then the 0.1 days in file order (days 1..6).
  const std::string body = page.substr(page.find("<tbody>"));
  std::vector<std::string> rows;
  for (std::size_t p = body.find("<tr"); p != std::string::npos && p < body.find("</tbody>");
       p = body.find("<tr", p + 1)) {
    std::vector<std::string> cells;
    for (std::size_t c = body.find("<td", p); cells.size() < 5; c = body.find("<td", c + 1)) {
      const std::size_t b = body.find('>', c) + 1;
      cells.push_back(body.substr(b, body.find("</td>", b) - b));
    }
    rows.push_back(cells[1] + " r" + cells[2] + " d" + cells[3]);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "2.000 r2 d10", "1.800 r3 d30", "1.500 r2 d20", "1.200 r3 d40", "0.100 r1 d1",
                      "0.100 r1 d2", "0.100 r1 d3", "0.100 r1 d4", "0.100 r1 d5", "0.100 r1 d6"}));
}

// The rows of the table that opens with `open`: each row's cells joined by '|'.
std::vector<std::string> table_rows(const std::string& page, const std::string& open) {
  std::vector<std::string> rows;
  const std::size_t at = page.find(open);
  if (at == std::string::npos) return rows;
  const std::size_t end = page.find("</table>", at);
  for (std::size_t p = page.find("<tbody", at); p < end;) {
    const std::size_t tr = page.find("<tr", p);
    if (tr == std::string::npos || tr > end) break;
    const std::size_t tr_end = page.find("</tr>", tr);
    std::string row;
    // Header cells of a row too (a row group's heading), each up to its own end tag.
    auto next_cell = [&](std::size_t from) {
      return std::min(page.find("<td", from), page.find("<th", from));
    };
    for (std::size_t c = next_cell(tr); c < tr_end; c = next_cell(c + 1)) {
      const std::size_t b = page.find('>', c) + 1;
      if (!row.empty()) row += '|';
      row.append(page, b, page.find(page.compare(c, 3, "<th") == 0 ? "</th>" : "</td>", b) - b);
    }
    rows.push_back(row);
    p = tr_end;
  }
  return rows;
}

// The sections of the page beyond the results, for both answers and for the usual file and
// one read the usual way (a record with an invalid character): the warnings as standard error
// showed them, the results by year, the key records' species (read again from the input with
// answer n), and where the results come from.
TEST(HtmlViewRun, ExhibitSectionsFollowTheRun) {
  // Line 6 (receptor 1, day 1, a 0.1 record) with an 'x' in column 61, the SO4 field.
  std::string marked = fixture_input();
  const std::size_t line6 = [&] {
    std::size_t p = 0;
    for (int i = 0; i < 5; ++i) p = marked.find('\n', p) + 1;
    return p;
  }();
  marked[line6 + 60] = 'x';
  // Days 31..51 in 2021. 2020 has days 1..30 of the 3 receptors, n = 30 - trunc(0.98 * 30) =
  // 1: Method 1 and 2a take the highest value, 2.0 at receptor 2 on day 10, with 3 days (10, 20,
  // 30) at or above 0.5 and 1.0 (n = 1 leaves no rank out of Method 2a's count); Method 2b's
  // highest fraction 30/31 lies below 0.98, so it takes rank 1 alone, the same value and day.
  // 2021 has 21 days, n = 21 - 20 = 1: 1.2 at receptor 3 on day 40, 1 day each.
  std::string two_years = fixture_input();
  for (std::size_t p = two_years.find("2020    31"); p != std::string::npos;
       p = two_years.find("2020", p + 1)) {
    two_years.replace(p, 4, "2021");
  }
  struct Case {
    std::string name;
    std::string answer;
    std::string input;
    bool warned;
    std::vector<std::string> by_year;
  };
  // The same records receptor by receptor (read in two passes, and the key records found
  // again by scanning the lines after the header), with a receptor number 2 in
  // columns 14-21 of the count line, where a record holds its receptor: the count reads only
  // columns 1-6, and the scan must not take header line 5 for a record of receptor 2.
  std::string by_receptor = header("     3" + std::string(14, ' ') + "2");
  for (int r = 1; r <= 3; ++r) {
    for (int d = 1; d <= 51; ++d) by_receptor += fixture_record(r, d);
  }
  const std::string head = "<br/><span class=\"yd\">";
  const std::vector<std::string> years = {
      // Both years have fewer days than their calendar years (2020 has 366, 2021 365): partial.
      "2020" + head +
          "30 days, 3 receptors, n = 1</span><span class=\"part\">partial year: 30 of 366 "
          "days</span>|Method 1|2.000|2|10(2020)|3|3",
      "Method 2a|2.000|2|10(2020)|3|3",
      "Method 2b|2.000|2|10(2020) and 10(2020)||",
      "2021" + head +
          "21 days, 3 receptors, n = 1</span><span class=\"part\">partial year: 21 of 365 "
          "days</span>|Method 1|1.200|3|40(2021)|1|1",
      "Method 2a|1.200|3|40(2021)|1|1",
      "Method 2b|1.200|3|40(2021) and 40(2021)||"};
  const std::vector<Case> cases = {
      {"usual file, answer n", "n", fixture_input(), false, {}},
      {"usual file, answer y", "y", fixture_input(), false, {}},
      {"invalid character, answer n", "n", marked, true, {}},
      {"invalid character, answer y", "y", marked, true, {}},
      {"two years, answer n", "n", two_years, false, years},
      {"two years, answer y", "y", two_years, false, years},
      {"receptor by receptor, a number in the count line, answer n", "n", by_receptor, false, {}},
  };
  const auto [vst, version] = shell("'" + dv98_binary() + "' --version");
  ASSERT_EQ(vst, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDir dir;
    dir.write("nephel_options.txt", "ALL\r\n0.5\r\n" + c.answer + "\r\n");
    dir.write("deciview24.dat", c.input);
    const utimbuf stamp{1700000000, 1700000000};  // 2023-11-14 22:13:20 UTC
    ASSERT_EQ(::utime((dir.path() + "/deciview24.dat").c_str(), &stamp), 0);
    const RunResult r = dir.run({"--html"});
    ASSERT_EQ(r.status, 0);
    const std::string& page = r.files.at(kPage);

    // Data quality: every standard-error line, in order, or no box at all.
    std::vector<std::string> err_lines;
    for (std::size_t p = 0; p < r.err.size();) {
      const std::size_t e = r.err.find('\n', p);
      err_lines.push_back(r.err.substr(p, e - p));
      p = e + 1;
    }
    std::vector<std::string> box;
    const std::size_t dq = page.find("id=\"data-quality\"");
    for (std::size_t li = page.find("<li>", dq);
         dq != std::string::npos && li != std::string::npos && li < page.find("</ul>", dq);
         li = page.find("<li>", li + 1)) {
      box.push_back(page.substr(li + 4, page.find("</li>", li) - li - 4));
    }
    EXPECT_EQ(dq != std::string::npos, c.warned);
    EXPECT_EQ(box.size(), c.warned ? 2U : 0U);
    for (std::string& line : err_lines) {  // as the page escapes them
      std::string escaped;
      for (const char ch : line) escaped += ch == '\'' ? std::string("&#39;") : std::string(1, ch);
      line = escaped;
    }
    EXPECT_EQ(box, c.warned ? err_lines : std::vector<std::string>{});

    // The results by year, only for several years.
    EXPECT_EQ(table_rows(page, "<table id=\"by-year\">"), c.by_year);

    // The key records: receptor 3 on day 30 (1.8) and receptor 2 on day 10 (2.0), each species
    // a seventh of the total (0.257 and 0.286).
    EXPECT_EQ(table_rows(page, "<table class=\"species\">"),
              (std::vector<std::string>{
                  "Method 1 day|3|30(2020)|1.800|0.257|0.257|0.257|0.257|0.257|0.257",
                  "Largest change|2|10(2020)|2.000|0.286|0.286|0.286|0.286|0.286|0.286"}));

    // Provenance: the version, the input's size and time, the options; no date of the run.
    for (const std::string& text :
         std::vector<std::string>{"<dd>" + version + "</dd>",
                                  "<dd>deciview24.dat, " + std::to_string(c.input.size()) +
                                      " bytes, modified 2023-11-14 22:13:20 UTC</dd>",
                                  std::string("<dd>ALL</dd>"), std::string("<dd>0.5 dv</dd>"),
                                  "<dd>" + c.answer + "</dd>"}) {
      EXPECT_NE(page.find(text), std::string::npos) << text;
    }
  }
}

// Two runs a second apart on the same input write the same page: it carries no run date.
TEST(HtmlViewRun, PageDoesNotDependOnTheTimeOfTheRun) {
  std::string pages[2];
  for (std::string& page : pages) {
    RunDir dir;
    dir.write("nephel_options.txt", "ALL\r\n0.5\r\nn\r\n");
    dir.write("deciview24.dat", fixture_input());
    const utimbuf stamp{1700000000, 1700000000};
    ASSERT_EQ(::utime((dir.path() + "/deciview24.dat").c_str(), &stamp), 0);
    const RunResult r = dir.run({"--html"});
    ASSERT_EQ(r.status, 0);
    page = r.files.at(kPage);
    ::usleep(1100000);
  }
  EXPECT_EQ(pages[0], pages[1]);
}

// The by-year table against runs on each year alone: for an input whose years differ in
// length, with a receptor that misses days, a record out of range and a year of one day, each
// year's three rows hold what the page of a run on the input cut to that year's records (the
// header, then the year's records with a receptor number in range, in file order) shows in
// its result cards. Both for the usual file read day row by day row (answer n) and for the
// whole tables (answer y).
TEST(HtmlViewRun, ByYearRowsAreTheRunsOnEachYearAlone) {
  struct Line {
    int year;
    int recpt;
    std::string text;
  };
  // The usual file (every receptor on every day, in turn), or the irregular one.
  for (const bool usual : {true, false}) {
    SCOPED_TRACE(usual ? "usual file" : "irregular file");
    std::vector<Line> lines;
    auto add = [&](int year, int day, int recpt, double v) {
      lines.push_back({year, recpt, record(year, day, recpt, 10.0 + recpt, 20.0, v)});
    };
    // 2020: 120 days, n = 3; 2021: 100 days (receptor 3 only 95 in the irregular file: 98 days,
    // n = 2); 2022: one day.
    for (int d = 1; d <= 120; ++d) {
      for (int r = 1; r <= 3; ++r) add(2020, d, r, 0.013 * ((d * 37 + r * 11) % 101));
    }
    if (!usual) add(2020, 40, 9, 3.0);  // receptor 9 of 3: out of range
    for (int d = 1; d <= 100; ++d) {
      for (int r = 1; r <= 3; ++r) {
        if (!usual && r == 3 && d > 95) continue;
        add(2021, d, r, 0.017 * ((d * 29 + r * 7) % 89));
      }
    }
    for (int r = 1; r <= 3; ++r) add(2022, 1, r, 0.4 * r);
    auto file = [&](int year) {
      std::string s = header("     3");
      for (const Line& l : lines) {
        const bool in_cut = l.year == year && l.recpt >= 1 && l.recpt <= 3;
        if (year == 0 || in_cut) s += l.text;
      }
      return s;
    };
    // A year's three rows as the cut run's cards give them.
    auto rows_of = [](const std::string& page) {
      const std::string cards = page.substr(page.find("<section class=\"results\""));
      std::vector<std::string> counts;  // the largest change's two, then Method 2a's two
      for (std::size_t at = cards.find("Number of days with delta-deciview =&gt; ");
           at != std::string::npos && counts.size() < 4;
           at = cards.find("Number of days with delta-deciview =&gt; ", at + 1)) {
        const std::size_t colon = cards.find(": ", at);
        counts.push_back(cards.substr(colon + 2, cards.find('<', colon) - colon - 2));
      }
      const std::size_t using_days = cards.find("using days ");
      const std::string m2b_days =
          cards.substr(using_days + 11, cards.find('<', using_days) - using_days - 11);
      auto a = [&](const std::string& name) { return attr(page, "data-dvmax=", name); };
      auto joined = [](const std::vector<std::string>& cells) {
        std::string row;
        for (const std::string& c : cells) {
          if (!row.empty()) row += '|';
          row += c;
        }
        return row;
      };
      auto date = [&](const std::string& method) {
        std::string d = a("data-" + method + "-day");
        d += '(';
        d += a("data-" + method + "-year");
        d += ')';
        return d;
      };
      return std::vector<std::string>{
          joined({"Method 1", a("data-m1"), a("data-m1-recpt"), date("m1"), counts.at(0),
                  counts.at(1)}),
          joined({"Method 2a", a("data-m2a"), a("data-m2a-recpt"), date("m2a"), counts.at(2),
                  counts.at(3)}),
          joined({"Method 2b", a("data-m2b"), a("data-m2b-recpt"), m2b_days, "", ""})};
    };
    for (const std::string answer : {"n", "y"}) {
      SCOPED_TRACE("answer " + answer);
      const RunResult whole = run_fixture({"--html"}, answer, file(0));
      ASSERT_EQ(whole.status, 0) << whole.err;
      std::vector<std::string> got = table_rows(whole.files.at(kPage), "<table id=\"by-year\">");
      std::vector<std::string> want;
      for (const int year : {2020, 2021, 2022}) {
        const RunResult cut = run_fixture({"--html"}, answer, file(year));
        ASSERT_EQ(cut.status, 0) << cut.err;
        std::vector<std::string> rows = rows_of(cut.files.at(kPage));
        const std::string days = attr(cut.files.at(kPage), "data-dvmax=", "data-mdays");
        const std::string n = attr(cut.files.at(kPage), "data-dvmax=", "data-jnth");
        std::string head = std::to_string(year);
        head += "<br/><span class=\"yd\">";
        head += days;
        head += days == "1" ? " day" : " days";
        head += ", 3 receptors, n = ";
        head += n;
        head += "</span>";
        // Every year of the fixture is shorter than its calendar year (2020 has 366 days).
        const int calendar = year == 2020 ? 366 : 365;
        if (std::stoi(days) < calendar) {
          head += "<span class=\"part\">partial year: " + days + " of " + std::to_string(calendar) +
                  " days</span>";
        }
        head += "|";
        rows[0].insert(0, head);
        want.insert(want.end(), rows.begin(), rows.end());
      }
      EXPECT_EQ(got, want);
    }
  }
}

// The page of a run started from outside its directory (`dv98 --html DIR`, or a study of two)
// is the same, byte for byte, as the page of the run started inside it: its data-quality lines
// name the files as that run does. The input warns of an invalid character, a record out of
// range and unequal record counts.
TEST(HtmlViewRun, PageIsTheSameFromOutsideAndInsideItsDirectory) {
  std::string input = fixture_input();
  input[input.find("2020     1          1") + 60] = 'x';
  input += record(2020, 52, 1, 10.0, 20.0, 0.1) + record(2020, 52, 9, 10.0, 20.0, 0.1);
  const utimbuf stamp{1700000000, 1700000000};
  auto fill = [&](const RunDir& dir, const std::string& sub, const std::string& answer) {
    dir.write(sub + "nephel_options.txt", "ALL\r\n0.5\r\n" + answer + "\r\n");
    dir.write(sub + "deciview24.dat", input);
    ASSERT_EQ(::utime((dir.path() + "/" + sub + "deciview24.dat").c_str(), &stamp), 0);
  };
  struct Case {
    std::vector<std::string> args;  // after --html
    std::vector<std::string> dirs;  // the run directories, each ending in '/'
  };
  const std::vector<Case> cases = {
      {{"run1"}, {"run1/"}},
      {{"./area/run 2/"}, {"area/run 2/"}},
      {{"a", "b/c"}, {"a/", "b/c/"}},
  };
  for (const std::string answer : {"n", "y"}) {
    RunDir inside;
    fill(inside, "", answer);
    const RunResult in_run = inside.run({"--html"});
    ASSERT_EQ(in_run.status, 0);
    const std::string& want = in_run.files.at(kPage);
    ASSERT_NE(want.find("<li>dv98: warning: deciview24.dat: line 6, column 61"), std::string::npos);
    ASSERT_NE(want.find("<li>dv98: warning: deciview24.dat: receptors have unequal"),
              std::string::npos);
    ASSERT_NE(want.find("<li>dv98: warning: deciview24.dat: 1 record has a receptor number"),
              std::string::npos);
    for (const Case& c : cases) {
      SCOPED_TRACE("answer " + answer + ", " + c.args.front());
      RunDir outside;
      for (const std::string& d : c.dirs) fill(outside, d, answer);
      std::vector<std::string> args = {"--html"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const RunResult r = outside.run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      // Standard error names the files with their directories; the pages do not.
      EXPECT_NE(r.err.find(c.dirs.back() + "deciview24.dat: line 6"), std::string::npos) << r.err;
      for (const std::string& d : c.dirs) {
        EXPECT_EQ(read_file(outside.path() + "/" + d + kPage), want) << d;
      }
    }
  }
}

// Well-formed XML (so also parseable as HTML), three charts, nothing fetched from elsewhere,
// A4 print layout.
TEST(HtmlViewRun, PageIsWellFormedAndSelfContained) {
  if (!on_path("xmllint")) GTEST_SKIP() << "xmllint not installed (Debian package libxml2-utils)";
  RunDir dir;
  dir.write("nephel_options.txt", "ALL\r\n0.5\r\nn\r\n");
  dir.write("deciview24.dat", fixture_input());
  const RunResult r = dir.run({"--html"});
  ASSERT_EQ(r.status, 0);
  const std::string path = dir.path() + "/" + kPage;
  const auto [st, out] = shell("xmllint --noout '" + path + "' 2>&1");
  EXPECT_EQ(st, 0) << out;
  const auto [nst, svgs] =
      shell("xmllint --xpath 'count(//*[local-name()=\"svg\"])' '" + path + "'");
  EXPECT_EQ(nst, 0);
  EXPECT_EQ(svgs, "4");
  const auto [mst, m1] =
      shell("xmllint --xpath 'string(//*[@data-mark=\"m1\"]/@data-value)' '" + path + "'");
  EXPECT_EQ(mst, 0);
  EXPECT_EQ(m1, "1.800");

  const std::string& page = r.files.at(kPage);
  for (const std::string banned : {"<script", "<link", "<img", "@import", "src=", "href="}) {
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  }
  // The only addresses are the two namespace names; the only url() is the local gradient.
  EXPECT_EQ(count(page, "http"), count(page, "xmlns=\"http://www.w3.org/"));
  EXPECT_EQ(count(page, "url("), count(page, "url(#"));
  EXPECT_NE(page.find("@page { size: A4;"), std::string::npos);
}

void expect_no_page(const RunDir& dir, const RunResult& r) {
  struct stat st {};
  EXPECT_NE(::lstat((dir.path() + "/" + kPage).c_str(), &st), 0) << "page left behind";
  for (const auto& [name, bytes] : r.files) {
    EXPECT_EQ(name.find(".html"), std::string::npos) << name;
  }
}

// A file-size limit that the report and the Method 1 file of the fixture fit under, and the
// page does not (SIGXFSZ is ignored by dv98 itself).
void limit_file_size() {
  const struct rlimit lim = {16384, 16384};
  ::setrlimit(RLIMIT_FSIZE, &lim);
}

// A run that stops, or fails at any point, leaves no page: before the results exist, when an
// output file cannot be created, when the other files fail at their last write, and when the
// page itself cannot be written. A page left by an earlier run goes once the output files of
// a new run are opened.
TEST(HtmlViewRun, FailedRunLeavesNoPage) {
  struct Case {
    std::string name;
    std::string options;
    std::string input;
    // "dir": a directory in the report's place; "full:NAME": NAME -> /dev/full; "fsize": a
    // file-size limit only the page exceeds; "stale": a page of an earlier run is there.
    std::string setup;
    int status;
  };
  const std::string outside =
      header("     3") + record(2020, 1, 5, 1.0, 1.0, 0.3) + record(2020, 1, 6, 1.0, 1.0, 0.4);
  const std::vector<Case> cases = {
      {"invalid species", "XYZ\r\n0.5\r\ny\r\n", fixture_input(), "", 1},
      {"no records", "ALL\r\n0.5\r\ny\r\n", header("     3"), "", 1},
      {"no receptor in range (maxrecpt=0)", "ALL\r\n0.5\r\ny\r\n", outside, "", 1},
      {"report cannot be created", "ALL\r\n0.5\r\ny\r\n", fixture_input(), "dir", 2},
      {"report cannot be written", "ALL\r\n0.5\r\nn\r\n", fixture_input(),
       std::string("full:") + kReport, 2},
      {"page cannot be written", "ALL\r\n0.5\r\nn\r\n", fixture_input(), "fsize", 2},
      {"an earlier page, then no records", "ALL\r\n0.5\r\ny\r\n", header("     3"), "stale", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDir dir;
    dir.write("nephel_options.txt", c.options);
    dir.write("deciview24.dat", c.input);
    if (c.setup == "dir") {
      ASSERT_EQ(::mkdir((dir.path() + "/" + kReport).c_str(), 0755), 0);
    } else if (c.setup.rfind("full:", 0) == 0) {
      ASSERT_EQ(::symlink("/dev/full", (dir.path() + "/" + c.setup.substr(5)).c_str()), 0);
    } else if (c.setup == "stale") {
      dir.write(kPage, "<html>an earlier run</html>");
    }
    const RunResult r = dir.run({"--html"}, c.setup == "fsize" ? limit_file_size : nullptr);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out.find("processing complete"), std::string::npos);
    expect_no_page(dir, r);
  }
}

}  // namespace
}  // namespace dv98::test
