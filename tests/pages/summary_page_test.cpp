// The overview page of a study, from summary rows made by hand: well-formed XML, one table row
// per run with the row's values, failed runs and runs with warnings marked, links only where
// a run wrote its page, escaping of whatever bytes a directory or message holds, the marks
// of the values at or above each run's threshold and 1.0 dv, finite chart geometry whatever
// the values, and a render in a real browser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "summary/improvements.h"
#include "summary/study_summary.h"
#include "support/png_stats.h"
#include "support/run_dir.h"
#include "support/text_find.h"

namespace dv98 {
namespace {

using dv98::test::between;
using dv98::test::count;

using test::on_path;
using test::run_shell;
using test::RunDir;

// A run that ended normally, its values derived from `seed` so that every row differs.
StudyRow good_run(const std::string& dir, double m1, double m2a, double m2b, double threshold = 0.5,
                  std::int32_t seed = 1) {
  StudyRow r;
  r.directory = dir;
  r.name = "RUN" + std::to_string(seed);
  r.species = "ALL";
  r.threshold = threshold;
  RunResults res;
  res.mdays = 365 + seed;
  res.maxrecpt = 100 + seed;
  res.dvmax = std::max({m1, m2a, m2b}) + 0.25;
  res.ndays_max_ge_thr = seed;
  res.ndays_max_ge_1 = seed / 2;
  res.jnth = 8;
  res.dv98_m1 = m1;
  res.irecpt98_m1 = 10 + seed;
  res.iday98_m1 = 20 + seed;
  res.iyear98_m1 = 2019;
  res.dv98_m2a = m2a;
  res.irecpt98_m2a = 30 + seed;
  res.iday98_m2a = 40 + seed;
  res.iyear98_m2a = 2020;
  res.dv98_m2b = m2b;
  res.irecpt98_m2b = 50 + seed;
  res.iday98hi_m2b = 60 + seed;
  res.iyear98hi_m2b = 2021;
  res.iday98lo_m2b = 70 + seed;
  res.iyear98lo_m2b = 2022;
  r.results = res;
  r.report = dir + "/" + *r.name + "_dv_report_ALL.txt";
  return r;
}

StudyRow failed_run(const std::string& dir, int status, const std::string& message) {
  StudyRow r;
  r.directory = dir;
  r.status = status;
  r.message = message;
  return r;
}

// Markup without its tags.
std::string text_of(const std::string& markup) {
  std::string out;
  bool in_tag = false;
  for (const char c : markup) {
    if (c == '<') {
      in_tag = true;
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      out += c;
    }
  }
  return out;
}

// One table row: its opening tag and the text of each cell.
struct TableRow {
  std::string tag;
  std::string inner;  // the row's markup
  std::vector<std::string> cells;
};

std::vector<TableRow> table_rows(const std::string& page) {
  const std::string body = between(page, "<tbody>", "</tbody>");
  std::vector<TableRow> out;
  // The runs' rows, without the rows of lines listed under them.
  for (std::size_t tr = body.find("<tr class=\"run"); tr != std::string::npos;
       tr = body.find("<tr class=\"run", tr + 1)) {
    TableRow row;
    const std::size_t end = body.find("</tr>", tr);
    row.tag = body.substr(tr, body.find('>', tr) - tr + 1);
    row.inner = body.substr(tr, end - tr);
    for (std::size_t td = row.inner.find("<td"); td != std::string::npos;
         td = row.inner.find("<td", td + 1)) {
      const std::size_t b = row.inner.find('>', td) + 1;
      row.cells.push_back(text_of(row.inner.substr(b, row.inner.find("</td>", b) - b)));
    }
    out.push_back(row);
  }
  return out;
}

bool has_class(const std::string& tag, const std::string& cls) {
  const std::string classes = " " + between(tag, "class=\"", "\"") + " ";
  return classes.find(" " + cls + " ") != std::string::npos;
}

// What xmllint says of the page: "well-formed", "malformed: ...", or "" when xmllint is not
// installed. With `xpath`, the value of that XPath expression instead.
std::string xmllint(const std::string& page, const std::string& xpath = "") {
  if (!on_path("xmllint")) return "";
  RunDir dir;
  dir.write("study.html", page);
  const std::string file = "'" + dir.path() + "/study.html'";
  if (xpath.empty()) {
    const auto [st, out] = run_shell("xmllint --noout " + file + " 2>&1");
    return st == 0 ? "well-formed" : "malformed: " + out;
  }
  auto [st, out] = run_shell("xmllint --xpath '" + xpath + "' " + file + " 2>&1");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return st == 0 ? out : "xpath failed: " + out;
}

// The Chromium found on PATH, or "" where there is none.
std::string chromium_name() {
  for (const char* name : {"chromium-headless-shell", "chromium", "chromium-browser"}) {
    if (on_path(name)) return name;
  }
  return "";
}

// What `script` (the body of a function that returns an array of lines) finds in the page
// rendered by headless Chromium at `width` px: the page is copied with the script added (the
// page itself has none), and its lines come back through the dumped DOM. Empty when
// Chromium fails.
std::string measured_in_chromium(const std::string& chromium, const std::string& page,
                                 const std::string& script, int width = 1200) {
  std::string measured = page;
  measured.insert(measured.rfind("</body>"),
                  "<script>(function () { var out = (function () {" + script +
                      "})(); var pre = document.createElement('pre'); pre.id = 'measured'; "
                      "pre.textContent = out.join('\\n'); document.body.appendChild(pre); "
                      "})();</script>");
  RunDir dir;
  dir.write("page.html", measured);
  const std::string sandbox = ::geteuid() == 0 ? " --no-sandbox" : "";
  const auto [st, dom] =
      run_shell("timeout 120 " + chromium +
                " --headless --disable-gpu --no-first-run --hide-scrollbars"
                " --disable-background-networking --user-data-dir='" +
                dir.path() + "/profile'" + sandbox + " --window-size=" + std::to_string(width) +
                ",900 --dump-dom 'file://" + dir.path() + "/page.html' 2>/dev/null");
  if (st != 0) return "";
  return between(dom, "<pre id=\"measured\">", "</pre>");
}

// The rows of the chart's run groups, in order: their opening tags.
std::vector<std::string> chart_runs(const std::string& page) {
  const std::string svg = between(page, "id=\"study\"", "</svg>");
  std::vector<std::string> out;
  for (std::size_t g = svg.find("<g class=\"run"); g != std::string::npos;
       g = svg.find("<g class=\"run", g + 1)) {
    out.push_back(svg.substr(g, svg.find('>', g) - g + 1));
  }
  return out;
}

std::string attr(const std::string& tag, const std::string& name) {
  const std::size_t b = tag.find(" " + name + "=\"");
  if (b == std::string::npos) return "<none>";
  return between(tag.substr(b), "=\"", "\"");
}

std::string group_of(const std::string& page, std::int64_t run) {
  return between(page, "data-run=\"" + std::to_string(run) + "\"", "</g>");
}

// A value as the table shows it: three decimals.
std::string three_decimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// The fewest significant digits that read back as `v`.
std::string shortest(double v) {
  char buf[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

// The cells a run's row must show, in the table's column order, for rows whose texts hold
// nothing the page escapes: its labels, directory, period where the study has year rows, how
// it ended (with the warning count beneath, marked, when there are any), species and
// threshold, then one empty cell across the results, or the results: values to three
// decimals, each method's with its receptor and date (day(year)) beneath, and the day counts.
std::vector<std::string> expected_cells(const StudyRow& r, bool periods = false) {
  std::string status = "ok";
  if (r.status == 1) status = "\xE2\x9C\x97 stopped, status 1";
  if (r.status > 1) status = "\xE2\x9C\x97 failed, status " + std::to_string(r.status);
  if (r.status == 0 && !r.results) status = "\xE2\x9C\x97 no results, status 0";
  if (r.warnings > 0) status += "&#9888;&#160;" + std::to_string(r.warnings);
  std::vector<std::string> c = r.labels;
  c.push_back(r.directory);
  if (periods) c.push_back(r.period);
  c.push_back(status);
  c.push_back(r.species.value_or(""));
  c.push_back(r.threshold ? shortest(*r.threshold) : "");
  if (!r.results) {
    c.push_back("");  // one cell across the result columns
    return c;
  }
  const RunResults& x = *r.results;
  const auto date = [](std::int32_t d, std::int32_t y) {
    return std::to_string(d) + "(" + std::to_string(y) + ")";
  };
  const auto at = [&](std::int32_t receptor, std::int32_t d, std::int32_t y) {
    return std::to_string(receptor) + ", " + date(d, y);
  };
  const std::string nbsp = "\xC2\xA0";
  for (const std::string& cell :
       {std::to_string(x.mdays), std::to_string(x.maxrecpt), three_decimals(x.dvmax),
        std::to_string(x.ndays_max_ge_thr), std::to_string(x.ndays_max_ge_1),
        three_decimals(x.dv98_m1) + at(x.irecpt98_m1, x.iday98_m1, x.iyear98_m1),
        three_decimals(x.dv98_m2a) + at(x.irecpt98_m2a, x.iday98_m2a, x.iyear98_m2a),
        std::to_string(x.ndays_ge_thr_m2a), std::to_string(x.ndays_ge_1_m2a),
        three_decimals(x.dv98_m2b) + at(x.irecpt98_m2b, x.iday98hi_m2b, x.iyear98hi_m2b) + " and" +
            nbsp + date(x.iday98lo_m2b, x.iyear98lo_m2b)}) {
    c.push_back(cell);
  }
  return c;
}

// The rows listed under a run's row, right after it: by key, the text of each.
std::map<std::string, std::string> listed_under(const std::string& page, const std::string& tag) {
  std::map<std::string, std::string> out;
  std::size_t at = page.find("</tr>", page.find(tag)) + 6;
  while (page.compare(at, 17, "<tr class=\"lines\"") == 0) {
    const std::size_t end = page.find("</tr>", at);
    const std::string tr = page.substr(at, end - at);
    out[between(tr, "data-key=\"", "\"")] = tr.substr(tr.find("<td"));
    at = end + 6;
  }
  return out;
}

// Every geometric attribute of the chart holds finite numbers inside the drawing.
void expect_sane_geometry(const std::string& page) {
  const std::string svg = between(page, "id=\"study\"", "</svg>");
  for (const std::string name :
       {" d=\"", " x=\"", " y=\"", " width=\"", " height=\"", " stroke-width=\""}) {
    for (std::size_t p = svg.find(name); p != std::string::npos; p = svg.find(name, p + 1)) {
      const std::string value = between(svg.substr(p), "=\"", "\"");
      ASSERT_EQ(value.find_first_not_of("-0123456789. MLHVZmlhvz"), std::string::npos)
          << name << value;
      std::size_t i = 0;
      while (i < value.size()) {
        if (value[i] != '-' && !std::isdigit(static_cast<unsigned char>(value[i]))) {
          ++i;
          continue;
        }
        std::size_t used = 0;
        const double v = std::stod(value.substr(i), &used);
        EXPECT_TRUE(std::isfinite(v)) << value;
        EXPECT_GE(v, -700.0) << name << value;
        EXPECT_LE(v, 700.0) << name << value;
        i += used;
      }
    }
  }
}

struct Study {
  std::string name;
  std::vector<StudyRow> rows;
  // The cells of chosen rows (by run number), written out.
  std::map<std::size_t, std::vector<std::string>> cells = {};
  std::int64_t warned = 0;  // the runs with warnings, as the header counts them
};

std::vector<Study> studies() {
  std::vector<Study> out;
  // Seed 1: 366 days, 101 receptors, the largest change 0.71 + 0.25, the receptors and days
  // 10, 20, ... on from the seed, 1 day at the threshold and 0 at 1.0 (Method 2a's: 0).
  const std::string nbsp = "\xC2\xA0";
  out.push_back(
      {"one run",
       {good_run("runs/only", 0.62, 0.71, 0.55)},
       {{1,
         {"runs/only", "ok", "ALL", "0.5", "366", "101", "0.960", "1", "0", "0.62011, 21(2019)",
          "0.71031, 41(2020)", "0", "0", "0.55051, 61(2021) and" + nbsp + "71(2022)"}}}});
  std::vector<StudyRow> many;
  for (int i = 0; i < 50; ++i) {
    const std::string dir = "study/area" + std::to_string(i % 5) + "/y" + std::to_string(2018 + i);
    if (i % 7 == 3) {
      many.push_back(failed_run(
          dir, i % 2 == 0 ? 1 : 2,
          i % 2 == 0 ? "invalid species name" : "dv98: " + dir + "/deciview24.dat: cannot open"));
      many.back().warnings = i % 3;
      continue;
    }
    StudyRow r = good_run(dir, 0.05 * i, 0.04 * i + 0.01, 0.045 * i, i < 25 ? 0.5 : 0.4, i);
    if (i % 5 == 1) {
      r.warnings = i;
      r.warning_lines = {"warning: " + dir + "/deciview24.dat: a <line>", "1 invalid character"};
    }
    if (i % 4 == 0) r.page = dir + "/" + *r.name + "_dv_view_ALL.html";
    many.push_back(r);
  }
  const std::string x = "\xE2\x9C\x97 ";  // the failure mark
  out.push_back({"50 runs",
                 many,
                 {// Run 1 (seed 0) links its page: its directory is the link's text.
                  {1,
                   {"study/area0/y2018", "ok", "ALL", "0.5", "365", "100", "0.260", "0", "0",
                    "0.00010, 20(2019)", "0.01030, 40(2020)", "0", "0",
                    "0.00050, 60(2021) and" + nbsp + "70(2022)"}},
                  // Run 2 wrote one warning.
                  {2,
                   {"study/area1/y2019", "ok&#9888;&#160;1", "ALL", "0.5", "366", "101", "0.300",
                    "1", "0", "0.05011, 21(2019)", "0.05031, 41(2020)", "0", "0",
                    "0.04551, 61(2021) and" + nbsp + "71(2022)"}},
                  {4, {"study/area3/y2021", x + "failed, status 2", "", "", ""}},
                  {11, {"study/area0/y2028", x + "stopped, status 1&#9888;&#160;1", "", "", ""}},
                  // Run 50 (seed 49): threshold 0.4, 2.45 + 0.25 the largest change.
                  {50,
                   {"study/area4/y2067", "ok", "ALL", "0.4", "414", "149", "2.700", "49", "24",
                    "2.45059, 69(2019)", "1.97079, 89(2020)", "0", "0",
                    "2.20599, 109(2021) and" + nbsp + "119(2022)"}}},
                 // With warnings: the failed runs 10, 17, 31 and 38 (i % 3 > 0), and the runs
                 // that ended with i % 5 == 1 (1, 6, 11, 16, 21, 26, 36, 41, 46; 31 failed).
                 13});
  out.push_back({"only failed runs",
                 {failed_run("a", 2, "dv98: a: no such directory"),
                  failed_run("b", 1, "***Error. maxrec=0 ***"), failed_run("c", 2, "")},
                 {{1, {"a", x + "failed, status 2", "", "", ""}},
                  {2, {"b", x + "stopped, status 1", "", "", ""}},
                  {3, {"c", x + "failed, status 2", "", "", ""}}}});
  out.push_back({"no runs", {}});
  return out;
}

// The table holds the rows given, in order, with their values (the chosen rows' cells as
// written out, every row's as expected_cells states them), and each run's message and warning
// lines in rows right under it; failed runs, runs with warnings and runs with a page are
// marked; the chart has one group per run, with markers only where the run has results.
TEST(SummaryPage, TableAndChartHoldEveryRow) {
  for (const Study& s : studies()) {
    SCOPED_TRACE(s.name);
    const std::string page = summary_page(s.rows);
    const std::string verdict = xmllint(page);
    if (!verdict.empty()) {
      EXPECT_EQ(verdict, "well-formed");
      EXPECT_EQ(xmllint(page,
                        "count(//*[local-name()=\"tbody\"]/"
                        "*[local-name()=\"tr\"][starts-with(@class,\"run\")])"),
                std::to_string(s.rows.size()));
    }
    const std::vector<TableRow> rows = table_rows(page);
    ASSERT_EQ(rows.size(), s.rows.size());
    const std::vector<std::string> groups = chart_runs(page);
    ASSERT_EQ(groups.size(), s.rows.size());
    std::size_t links = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i + 1));
      const StudyRow& r = s.rows[i];
      const bool failed = r.status != 0 || !r.results;
      EXPECT_EQ(rows[i].cells, expected_cells(r));
      if (const auto it = s.cells.find(i + 1); it != s.cells.end()) {
        EXPECT_EQ(rows[i].cells, it->second);
      }
      EXPECT_EQ(has_class(rows[i].tag, "failed"), failed);
      EXPECT_EQ(has_class(rows[i].tag, "warn"), r.warnings > 0);
      EXPECT_EQ(attr(rows[i].tag, "data-status"), std::to_string(r.status));
      EXPECT_EQ(attr(rows[i].tag, "id"), "run-" + std::to_string(i + 1));
      // The message and the warning lines, each in a row of its own right under the run's.
      const std::map<std::string, std::string> under = listed_under(page, rows[i].tag);
      EXPECT_EQ(under.count("message"), r.message.empty() ? 0U : 1U);
      if (!r.message.empty()) {
        EXPECT_EQ(text_of(under.at("message")), r.message);
      }
      EXPECT_EQ(under.count("warning_lines"), r.warning_lines.empty() ? 0U : 1U);
      if (!r.warning_lines.empty()) {
        std::string shown = between(under.at("warning_lines"), "<ul>", "</ul>");
        for (std::size_t w = shown.find("<wbr/>"); w != std::string::npos;
             w = shown.find("<wbr/>")) {
          shown.erase(w, 6);
        }
        // The lines as the studies above write them, escaped.
        EXPECT_EQ(shown, "<li>warning: " + r.directory +
                             "/deciview24.dat: a &lt;line&gt;</li><li>1 invalid character</li>");
      }
      EXPECT_EQ(count(rows[i].inner, "<a href="), r.page ? 1U : 0U);
      if (r.page) {
        ++links;
        EXPECT_EQ(between(rows[i].inner, "<a href=\"", "\""), *r.page);  // plain paths unchanged
      }
      EXPECT_EQ(has_class(groups[i], "failed"), failed);
      const std::string g = group_of(page, static_cast<std::int64_t>(i) + 1);
      EXPECT_EQ(count(g, "data-mark=\"m"), r.results ? 3U : 0U);
      EXPECT_EQ(count(g, "class=\"none\""), r.results ? 0U : 1U);
      if (r.results) {
        EXPECT_EQ(attr(groups[i], "data-m1"), shortest(r.results->dv98_m1));
        EXPECT_EQ(attr(groups[i], "data-m2a"), shortest(r.results->dv98_m2a));
        EXPECT_EQ(attr(groups[i], "data-m2b"), shortest(r.results->dv98_m2b));
      }
    }
    EXPECT_EQ(count(page, "<a href="), links);
    // A run counts as one with warnings when it has any, whether it ended or not.
    EXPECT_NE(page.find("<dt>With warnings:</dt><dd>" + std::to_string(s.warned) + "<"),
              std::string::npos);
    EXPECT_EQ(count(page, "<script"), 0U);
    EXPECT_EQ(count(page, "src="), 0U);
    EXPECT_EQ(count(page, "http"), count(page, "xmlns=\"http://www.w3.org/"));
    expect_sane_geometry(page);
  }
}

// Whatever bytes a directory, message, name or page path holds, the page shows them as text
// (invalid UTF-8 and controls as U+FFFD) and stays well-formed; a link's path is
// percent-encoded so that no byte ends the attribute or changes what the link names.
TEST(SummaryPage, HostileTextsAreEscaped) {
  struct Case {
    std::string directory;
    std::string shown;  // the directory as the table cell must hold it
    std::string href;   // the link to <directory>/P.html
  };
  const std::vector<Case> cases = {
      {"a<b", "a&lt;b", "a%3Cb/P.html"},
      {"R&D", "R&amp;D", "R%26D/P.html"},
      {"say \"hi\" 'x'", "say &quot;hi&quot; &#39;x&#39;", "say%20%22hi%22%20%27x%27/P.html"},
      {"</td><script>alert(1)</script>", "&lt;/td&gt;&lt;script&gt;alert(1)&lt;/script&gt;",
       "%3C/td%3E%3Cscript%3Ealert%281%29%3C/script%3E/P.html"},
      {"latin1 \xE9t\xE9", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD", "latin1%20%E9t%E9/P.html"},
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf%C3%A9/P.html"},
      {"ctl\x01\x7F", "ctl\xEF\xBF\xBD\xEF\xBF\xBD", "ctl%01%7F/P.html"},
      {"50%#1?q", "50%#1?q", "50%25%231%3Fq/P.html"},
      {"javascript:alert(1)", "javascript:alert(1)", "javascript%3Aalert%281%29/P.html"},
      {"//host/share", "//host/share", "/.//host/share/P.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    StudyRow ok = good_run(c.directory, 0.6, 0.7, 0.65);
    ok.labels = {"N<" + c.directory + ">"};
    ok.page = c.directory + "/P.html";
    StudyRow bad = failed_run(c.directory + "2", 2, "dv98: " + c.directory + "/deciview24.dat: x");
    bad.labels = {c.directory};
    const std::string page = summary_page({ok, bad}, {"area " + c.directory});
    const std::string verdict = xmllint(page);
    if (!verdict.empty()) {
      EXPECT_EQ(verdict, "well-formed");
      EXPECT_EQ(xmllint(page, "string(//*[local-name()=\"a\"]/@href)"), c.href);
    }
    EXPECT_NE(page.find("<th rowspan=\"2\" class=\"l lab\">area " + c.shown + "</th>"),
              std::string::npos);
    const std::vector<TableRow> rows = table_rows(page);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].cells[0], "N&lt;" + c.shown + "&gt;");
    EXPECT_EQ(rows[0].cells[1], c.shown);
    EXPECT_EQ(between(rows[0].inner, "<a href=\"", "\""), c.href);
    EXPECT_EQ(rows[1].cells[0], c.shown);
    EXPECT_EQ(rows[1].cells[1], c.shown + "2");
    EXPECT_EQ(text_of(listed_under(page, rows[1].tag).at("message")),
              "dv98: " + c.shown + "/deciview24.dat: x");
    EXPECT_NE(
        group_of(page, 1).find("<title>N&lt;" + c.shown + "&gt;, " + c.shown + " (ok)</title>"),
        std::string::npos);
    EXPECT_EQ(count(page, "<script"), 0U);
  }
}

// Each value is compared with its own run's threshold and with 1.0: the table's value cells,
// the chart's groups and marks, and the counts in the header agree.
TEST(SummaryPage, ValuesAtOrAboveEachLineAreMarked) {
  struct Case {
    double m1, m2a, m2b, threshold;
    std::string ge_threshold;  // the methods at or above the threshold
    std::string ge_one;        // the methods at or above 1.0
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {0.1, 0.2, 0.3, 0.5, "", ""},
      {0.5, 0.499999, 0.2, 0.5, "m1", ""},  // equal to the threshold counts
      {1.0, 0.9999999, 1.5, 0.5, "m1 m2a m2b", "m1 m2b"},
      {1.0, 0.9, 0.8, 1.2, "", "m1"},  // threshold above 1.0
      {2.0, 2.5, 3.0, 2.5, "m2a m2b", "m1 m2a m2b"},
      {nan, 0.6, std::numeric_limits<double>::infinity(), 0.5, "m2a m2b", "m2b"},
  };
  std::vector<StudyRow> rows;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    rows.push_back(good_run("r" + std::to_string(i), c.m1, c.m2a, c.m2b, c.threshold,
                            static_cast<std::int32_t>(i)));
  }
  rows.push_back(failed_run("failed", 2, "x"));
  const std::string page = summary_page(rows);
  const std::vector<std::string> groups = chart_runs(page);
  const std::vector<TableRow> table = table_rows(page);
  ASSERT_EQ(groups.size(), rows.size());
  int n_thr = 0;
  int n_one = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const Case& c = cases[i];
    EXPECT_EQ(attr(groups[i], "data-ge-threshold"), c.ge_threshold);
    EXPECT_EQ(attr(groups[i], "data-ge-one"), c.ge_one);
    EXPECT_EQ(has_class(groups[i], "ge-threshold"), !c.ge_threshold.empty());
    EXPECT_EQ(has_class(groups[i], "ge-one"), !c.ge_one.empty());
    const std::string g = group_of(page, static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(count(g, "data-mark=\"ge-threshold\""), c.ge_threshold.empty() ? 0U : 1U);
    EXPECT_EQ(count(g, "data-mark=\"ge-one\""), c.ge_one.empty() ? 0U : 1U);
    n_thr += c.ge_threshold.empty() ? 0 : 1;
    n_one += c.ge_one.empty() ? 0 : 1;
    // The value cells of Method 1, 2a and 2b (after the maximum).
    std::vector<std::string> tds;
    const std::string& inner = table[i].inner;
    for (std::size_t p = inner.find("<td class=\"v"); p != std::string::npos;
         p = inner.find("<td class=\"v", p + 1)) {
      tds.push_back(inner.substr(p, inner.find('>', p) - p + 1));
    }
    ASSERT_EQ(tds.size(), 4U);
    const std::string keys[] = {"m1", "m2a", "m2b"};
    for (std::size_t m = 0; m < 3; ++m) {
      const auto listed = [&](const std::string& list) {
        return (" " + list + " ").find(" " + keys[m] + " ") != std::string::npos;
      };
      EXPECT_EQ(has_class(tds[m + 1], "ge"), listed(c.ge_threshold)) << tds[m + 1];
      EXPECT_EQ(has_class(tds[m + 1], "ge1"), listed(c.ge_one)) << tds[m + 1];
    }
  }
  EXPECT_EQ(attr(groups.back(), "data-ge-threshold"), "<none>");
  EXPECT_NE(page.find("<dt>At or above their threshold:</dt><dd>" + std::to_string(n_thr) + "<"),
            std::string::npos);
  EXPECT_NE(page.find("<dt>At or above 1.0 dv:</dt><dd>" + std::to_string(n_one) + "<"),
            std::string::npos);
  EXPECT_NE(page.find("<dt>Failed or stopped:</dt><dd>1<"), std::string::npos);
  expect_sane_geometry(page);
}

// A run with year rows: three years, 2021 the one whose Method 1 and 2a reach 1.0 (1.140 and
// 1.003) while the whole period stays below the threshold.
StudyRow run_with_years(const std::string& dir, std::int32_t seed) {
  StudyRow r = good_run(dir, 0.45, 0.42, 0.44, 0.5, seed);
  const std::vector<std::array<double, 4>> years = {// year, Method 1, 2a, 2b
                                                    {2019, 0.31, 0.30, 0.32},
                                                    {2020, 0.52, 0.40, 0.45},
                                                    {2021, 1.14, 1.003, 0.99}};
  for (const auto& [year, m1, m2a, m2b] : years) {
    YearResults y;
    y.year = static_cast<std::int32_t>(year);
    y.results = *r.results;
    y.results.mdays = year == 2020 ? 366 : 365;
    y.results.dv98_m1 = m1;
    y.results.dv98_m2a = m2a;
    y.results.dv98_m2b = m2b;
    r.years.push_back(y);
  }
  return r;
}

// The headline counts the runs that reach each line in the whole period or in a year, and
// says which; the chart draws every year's values beside the run's and marks a run that
// reaches a line only in a year with a ring; each run with years has its highest year.
TEST(SummaryPage, YearValuesAreCountedAndDrawn) {
  const std::vector<StudyRow> rows = {
      run_with_years("a", 1),                // reaches both lines in 2021 (and 0.5 in 2020)
      good_run("b", 1.2, 0.4, 0.3, 0.5, 2),  // reaches both over the whole period, no years
      good_run("c", 0.1, 0.2, 0.3, 0.5, 3),  // reaches neither
      failed_run("d", 2, "x")};
  const std::string page = summary_page(rows);
  EXPECT_NE(page.find("<dt>At or above their threshold:</dt><dd>2<span class=\"which\">over "
                      "the whole period: 1; in a year: 1</span></dd>"),
            std::string::npos);
  EXPECT_NE(page.find("<dt>At or above 1.0 dv:</dt><dd>2<span class=\"which\">over the whole "
                      "period: 1; in a year: 1</span></dd>"),
            std::string::npos);
  // Without year rows the count is the whole period's, and says so.
  const std::string plain = summary_page({rows[1], rows[2]});
  EXPECT_NE(plain.find("<dt>At or above 1.0 dv:</dt><dd>1<span class=\"which\">over the whole "
                       "period</span></dd>"),
            std::string::npos);

  const std::vector<std::string> groups = chart_runs(page);
  ASSERT_EQ(groups.size(), 4U);
  EXPECT_TRUE(has_class(groups[0], "year-ge-one"));
  EXPECT_TRUE(has_class(groups[0], "year-ge-threshold"));
  EXPECT_FALSE(has_class(groups[0], "ge-one"));
  EXPECT_EQ(attr(groups[0], "data-years-ge-one"), "2021");
  EXPECT_EQ(attr(groups[0], "data-years-ge-threshold"), "2020 2021");
  EXPECT_EQ(attr(groups[1], "data-years-ge-one"), "<none>");
  const std::string a = group_of(page, 1);
  EXPECT_EQ(count(a, "data-mark=\"year-ge-one\""), 1U);
  EXPECT_EQ(count(a, "data-mark=\"ge-one\""), 0U);
  EXPECT_EQ(count(group_of(page, 2), "data-mark=\"ge-one\""), 1U);
  EXPECT_EQ(count(group_of(page, 2), "-year\" data-year="), 0U);
  // A dash for each method and year, at the year's value on the chart's scale: the 1.0 line
  // and the 0.5 threshold line fix the scale, so 1.14 lies 0.14 / 0.5 of their distance
  // above the 1.0 line.
  EXPECT_EQ(count(a, "-year\" data-year="), 9U);
  auto line_y = [&](const std::string& key) {
    const std::string d = between(
        page.substr(page.rfind("<path", page.find("data-line=\"" + key + "\""))), "d=\"M", "H");
    return std::stod(d.substr(d.find(' ') + 1));
  };
  const std::string tick =
      a.substr(a.rfind("<path", a.find("data-mark=\"m1-year\" data-year=\"2021\"")));
  const std::string d = between(tick, "d=\"M", "h");
  const double y_one = line_y("one");
  const double y_thr = line_y("threshold");
  EXPECT_NEAR(std::stod(d.substr(d.find(' ') + 1)), y_one - (y_thr - y_one) * 0.14 / 0.5, 0.02);
  EXPECT_NE(tick.find("data-v=\"1.14\""), std::string::npos);

  // The highest year of each method: 2021 for all three.
  const std::string body = between(page, "<tbody>", "</tbody>");
  const std::string highest = between(body, "id=\"run-1-highest\"", "</tr>");
  EXPECT_EQ(text_of(highest.substr(highest.find('>') + 1)),
            "highest year1.140in 20211.003in 20210.990in 2021");
  EXPECT_EQ(count(highest, "class=\"v ge ge1\""), 2U);  // Method 1 and 2a reach 1.0
  EXPECT_EQ(count(highest, "class=\"v ge\""), 1U);      // Method 2b the threshold only
  EXPECT_EQ(body.find("id=\"run-2-highest\""), std::string::npos);
  // No year of this run is partial: 2020 has its 366 days.
  EXPECT_EQ(body.find("partial"), std::string::npos);
  expect_sane_geometry(page);
}

// In Chromium, a year row's value at or above 1.0 shows the colour of a run row's, and so
// does one at or above the threshold; a year row's other values keep the year rows' grey.
TEST(SummaryPage, YearRowsTakeTheColoursOfRunRows) {
  const std::string chromium = chromium_name();
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on PATH (Debian package chromium-headless-shell or chromium)";
  }
  StudyRow run = run_with_years("a", 1);
  run.results->dv98_m1 = 1.2;  // the run's own row: Method 1 at or above 1.0
  const std::string page = summary_page({run});
  const std::string m = measured_in_chromium(chromium, page, R"js(
    var out = [];
    function colour(sel) {
      var el = document.querySelector(sel);
      return sel + ' ' + (el ? getComputedStyle(el).color : 'none');
    }
    out.push(colour('tr.run td.v.ge1'));
    out.push(colour('tr[id="run-1-2021"] td.v.ge1'));
    out.push(colour('tr[id="run-1-2020"] td.v.ge'));
    out.push(colour('tr.run td.v.ge:not(.ge1)'));
    out.push(colour('tr[id="run-1-2019"] td.v:not(.ge)'));
    return out;)js");
  ASSERT_FALSE(m.empty());
  SCOPED_TRACE(m);
  const std::string red = "rgb(178, 24, 43)";    // #b2182b
  const std::string orange = "rgb(179, 88, 6)";  // #b35806
  const std::string grey = "rgb(61, 71, 86)";    // #3d4756, the year rows' text
  EXPECT_NE(m.find("tr.run td.v.ge1 " + red), std::string::npos);
  EXPECT_NE(m.find("tr[id=\"run-1-2021\"] td.v.ge1 " + red), std::string::npos);
  EXPECT_NE(m.find("tr[id=\"run-1-2020\"] td.v.ge " + orange), std::string::npos);
  EXPECT_NE(m.find("tr.run td.v.ge:not(.ge1) " + orange), std::string::npos);
  EXPECT_NE(m.find("tr[id=\"run-1-2019\"] td.v:not(.ge) " + grey), std::string::npos);
}

// One threshold shared by all runs is one line across the chart; differing thresholds are
// each drawn in their run's column, and the legend says so.
TEST(SummaryPage, EachRunsThresholdIsDrawn) {
  const std::string shared =
      summary_page({good_run("a", 0.1, 0.2, 0.3, 0.5), failed_run("b", 1, "stop"),
                    good_run("c", 0.4, 0.5, 0.6, 0.5)});
  EXPECT_EQ(count(shared, "data-line=\"threshold\""), 1U);
  EXPECT_EQ(count(shared, "data-line=\"run-threshold\""), 0U);
  EXPECT_NE(shared.find("data-line=\"threshold\" data-value=\"0.5\""), std::string::npos);
  EXPECT_NE(shared.find(">Threshold 0.5 dv</text>"), std::string::npos);
  EXPECT_EQ(count(shared, "data-line=\"one\""), 1U);

  StudyRow stopped = failed_run("s", 1, "**error** valid answers: y or n");
  stopped.threshold = 0.3;  // read before the run stopped
  const std::string mixed =
      summary_page({good_run("a", 0.1, 0.2, 0.3, 0.5), stopped, good_run("c", 0.4, 0.5, 0.6, 1.25),
                    failed_run("d", 2, "no options")});
  EXPECT_EQ(count(mixed, "data-line=\"threshold\""), 0U);
  EXPECT_EQ(count(mixed, "data-line=\"run-threshold\""), 3U);
  EXPECT_NE(mixed.find(">Threshold of each run</text>"), std::string::npos);
  EXPECT_NE(mixed.find("thresholds differ"), std::string::npos);
  const std::vector<std::string> groups = chart_runs(mixed);
  ASSERT_EQ(groups.size(), 4U);
  EXPECT_EQ(attr(groups[0], "data-threshold"), "0.5");
  EXPECT_EQ(attr(groups[1], "data-threshold"), "0.3");
  EXPECT_EQ(attr(groups[2], "data-threshold"), "1.25");
  EXPECT_EQ(attr(groups[3], "data-threshold"), "<none>");
  // The higher threshold is drawn higher (smaller y).
  auto y_of = [&](std::int64_t run) {
    const std::string g = group_of(mixed, run);
    const std::size_t line = g.find("data-line=\"run-threshold\"");
    const std::string d = between(g.substr(g.rfind("<path", line)), "d=\"M", "h");
    return std::stod(d.substr(d.find(' ') + 1));
  };
  EXPECT_LT(y_of(3), y_of(1));
  EXPECT_LT(y_of(1), y_of(2));
}

// Values and thresholds that leave nothing to scale by, or would overflow it: the chart's
// coordinates stay finite and inside the drawing, and the table still shows the numbers.
TEST(SummaryPage, ScalingEdgeCases) {
  constexpr double kHuge = 1.79e308;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    std::vector<StudyRow> rows;
    std::string shown;  // a text the table must hold
  };
  std::vector<StudyRow> many;
  for (int i = 0; i < 1000; ++i) {
    std::string dir = "d";
    dir += std::to_string(i);
    many.push_back(good_run(dir, 0.001 * i, 0.3, 0.2));
  }
  const std::vector<Case> cases = {
      {"all zero", {good_run("z", 0.0, 0.0, 0.0)}, "0.000"},
      {"negative", {good_run("n", -5.0, -0.25, -1e-9, 0.5)}, "-5.000"},
      {"huge", {good_run("h", -kHuge, kHuge, 1.0, kHuge)}, "1.790e+308"},
      {"infinite and NaN", {good_run("i", inf, -inf, nan)}, "Infinity"},
      {"tiny threshold", {good_run("t", 1e-300, 2e-300, 0.0, 1e-300)}, "0.000"},
      {"1000 runs", many, "0.999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = summary_page(c.rows);
    EXPECT_NE(between(page, "<tbody>", "</tbody>").find(">" + c.shown + "<"), std::string::npos);
    EXPECT_EQ(chart_runs(page).size(), c.rows.size());
    expect_sane_geometry(page);
    const std::string verdict = xmllint(page);
    if (!verdict.empty()) {
      EXPECT_EQ(verdict, "well-formed");
    }
  }
}

// A permit study from a sample sheet with three labels, in the sheet's order (not grouped):
// areas with long names, three periods, two scenarios, long directory paths, years under
// each run, failed runs with long messages and runs with warnings.
struct PermitStudy {
  std::vector<std::string> labels = {"Class I area", "Meteorology", "Scenario"};
  std::vector<StudyRow> runs;
};

PermitStudy permit_study() {
  PermitStudy s;
  const std::vector<std::string> areas = {"Great Smoky Mountains National Park",
                                          "Shenandoah National Park", "Mammoth Cave",
                                          "Joyce Kilmer-Slickrock Wilderness"};
  const std::vector<std::string> scenarios = {"base case", "controlled (BART, 2028)"};
  std::int32_t seed = 0;
  for (const std::string& scenario : scenarios) {
    for (int met = 2016; met <= 2018; ++met) {
      for (const std::string& area : areas) {
        ++seed;
        std::string slug;
        for (const char c : area) slug += c == ' ' ? '_' : static_cast<char>(std::tolower(c));
        const std::string dir = "permit_study_2024/" + slug + "/met_" + std::to_string(met) + "/" +
                                (scenario == "base case" ? "base_case" : "controlled_bart_2028");
        StudyRow r;
        if (seed % 9 == 4) {
          r = failed_run(dir, 1,
                         dir +
                             "/nephel_options.txt: the species read is 'SO_4': not a species "
                             "code; write one of ALL, SO4, NO3, OC, EC, PMC or PMF on the "
                             "file's first line");
        } else if (seed % 11 == 6) {
          r = failed_run(dir, 2,
                         dir +
                             "/deciview24.dat: cannot open the input file: No such "
                             "file or directory");
        } else {
          r = good_run(dir, 0.02 * seed, 0.021 * seed + 0.01, 0.019 * seed, 0.5, seed);
          r.name = "CALPUFF_" + slug.substr(0, 12) + "_" + std::to_string(met);
          for (std::int32_t y = met; y < met + 3; ++y) {
            YearResults yr;
            yr.year = y;
            yr.results = *r.results;
            yr.results.mdays = 365;
            yr.results.dv98_m1 = r.results->dv98_m1 * (0.9 + 0.05 * (y - met));
            yr.results.iyear98_m1 = y;
            r.years.push_back(yr);
          }
          if (seed % 5 == 2) {
            r.warnings = 2;
            r.warning_lines = {"warning: " + dir +
                                   "/deciview24.dat: receptors have unequal "
                                   "record counts (9 of 365, 1 of 364)",
                               "warning: " + dir + "/deciview24.dat: 3 invalid characters"};
          }
        }
        r.labels = {area, std::to_string(met), scenario};
        s.runs.push_back(r);
      }
    }
  }
  return s;
}

// The permit table: the runs grouped by their labels, the first label outermost, each group
// where its first run stands in the sheet; a label like the run's above shown faint; each
// run's year rows right under it (after its message and warnings), with the year's own
// results. The chart has the runs in the same order, each column named by its last label,
// with brackets for the groups of the outer labels.
TEST(SummaryPage, PermitTableGroupsTheRunsByTheirLabels) {
  const PermitStudy study = permit_study();
  const std::string page = summary_page(study.runs, study.labels);
  // The sheet holds scenario-major order: run (scenario s, meteorology m, area a) is number
  // s * 12 + m * 4 + a + 1. Grouped, the area is outermost, then the meteorology.
  std::vector<std::size_t> expected;
  for (std::size_t a = 0; a < 4; ++a) {
    for (std::size_t m = 0; m < 3; ++m) {
      for (std::size_t sc = 0; sc < 2; ++sc) expected.push_back(sc * 12 + m * 4 + a);
    }
  }
  const std::vector<TableRow> rows = table_rows(page);
  ASSERT_EQ(rows.size(), expected.size());
  const std::vector<std::string> groups = chart_runs(page);
  ASSERT_EQ(groups.size(), expected.size());
  const std::string svg = between(page, "id=\"study\"", "</svg>");
  std::vector<std::string> names;
  for (std::size_t t = svg.find("<text class=\"nm"); t != std::string::npos;
       t = svg.find("<text class=\"nm", t + 1)) {
    names.push_back(between(svg.substr(t), ">", "</text>"));
  }
  ASSERT_EQ(names.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const StudyRow& r = study.runs[expected[k]];
    const std::string number = std::to_string(expected[k] + 1);
    SCOPED_TRACE("table row " + std::to_string(k) + ", run " + number);
    EXPECT_EQ(attr(rows[k].tag, "id"), "run-" + number);
    EXPECT_EQ(attr(groups[k], "data-run"), number);
    EXPECT_EQ(names[k], r.labels[2]);
    EXPECT_EQ(rows[k].cells, expected_cells(r, true));
    // Labels as the run's above are faint; a new area starts a group.
    const StudyRow* above = k > 0 ? &study.runs[expected[k - 1]] : nullptr;
    std::size_t same = 0;
    while (above != nullptr && same < 3 && above->labels[same] == r.labels[same]) ++same;
    EXPECT_EQ(count(rows[k].inner, "<td class=\"lab rep\">"), same);
    EXPECT_EQ(has_class(rows[k].tag, "group"), k % 6 == 0);
    // The year rows follow the run's row and the rows listed under it.
    std::size_t at = page.find("</tr>", page.find(rows[k].tag)) + 6;
    while (page.compare(at, 17, "<tr class=\"lines\"") == 0) at = page.find("</tr>", at) + 6;
    // Each year row's warnings are those its summary row carries, marked as a run's are.
    const std::vector<StudyRow> summary = summary_rows(r);
    for (std::size_t i = 0; i < r.years.size(); ++i) {
      const YearResults& y = r.years[i];
      const StudyRow& yr = summary[i + 1];
      const std::string tr = page.substr(at, page.find("</tr>", at) - at);
      const std::string year = std::to_string(y.year);
      // Every year holds 365 days: 2016 and 2020, of 366, are partial.
      const bool partial = y.year == 2016 || y.year == 2020;
      EXPECT_EQ(
          between(tr, "<tr class=\"", "\""),
          std::string("year") + (partial ? " partial" : "") + (yr.warnings > 0 ? " warn" : ""));
      EXPECT_EQ(between(tr, "id=\"", "\""), "run-" + number + "-" + year);
      EXPECT_NE(
          tr.find("<td class=\"per\">" + year +
                  (partial ? "<span class=\"part\" title=\"365 of 366 days\">partial</span>" : "") +
                  "</td>"),
          std::string::npos);
      EXPECT_EQ(count(tr, "&#9888;&#160;" + std::to_string(yr.warnings) + "</span>"),
                yr.warnings > 0 ? 1U : 0U);
      EXPECT_NE(tr.find("data-v=\"" + shortest(y.results.dv98_m1) + "\""), std::string::npos);
      at = page.find("</tr>", at) + 6;
      const std::map<std::string, std::string> under =
          listed_under(page, tr.substr(0, tr.find('>') + 1));
      EXPECT_EQ(under.count("warning_lines"), yr.warning_lines.empty() ? 0U : 1U);
      while (page.compare(at, 17, "<tr class=\"lines\"") == 0) at = page.find("</tr>", at) + 6;
    }
    if (!r.years.empty()) {
      // The highest year of each method: Method 1 grows year by year, so its last year;
      // Methods 2a and 2b are equal in every year, so the first of them.
      const std::string tr = page.substr(at, page.find("</tr>", at) - at);
      EXPECT_EQ(between(tr, "<tr class=\"", "\""), "year highest");
      EXPECT_EQ(between(tr, "id=\"", "\""), "run-" + number + "-highest");
      EXPECT_NE(tr.find("<td class=\"per\">highest year</td>"), std::string::npos);
      const YearResults& last = r.years.back();
      const YearResults& first = r.years.front();
      std::vector<std::string> values;
      for (std::size_t p = tr.find("<td class=\"v"); p != std::string::npos;
           p = tr.find("<td class=\"v", p + 1)) {
        values.push_back(text_of(tr.substr(p, tr.find("</td>", p) - p + 5)));
      }
      EXPECT_EQ(values,
                (std::vector<std::string>{
                    three_decimals(last.results.dv98_m1) + "in " + std::to_string(last.year),
                    three_decimals(first.results.dv98_m2a) + "in " + std::to_string(first.year),
                    three_decimals(first.results.dv98_m2b) + "in " + std::to_string(first.year)}));
      at = page.find("</tr>", at) + 6;
    }
    EXPECT_NE(page.compare(at, 16, "<tr class=\"year"), 0);  // no more than its years
  }
  // Brackets: one for each meteorology of each area (12), one for each area (4), the area's
  // name written along it as far as it fits.
  EXPECT_EQ(count(svg, "<path class=\"ax\" data-label=\"1\""), 4U);
  EXPECT_EQ(count(svg, "<path class=\"ax\" data-label=\"2\""), 12U);
  for (const char* area : {"Great Smoky Mountains National Park", "Shenandoah National Park",
                           "Mammoth Cave", "Joyce Kilmer-Slickrock Wilderness"}) {
    EXPECT_NE(svg.find(std::string("<title>") + area + "</title>"), std::string::npos) << area;
  }
  EXPECT_NE(svg.find(">Run, named by its labels"), std::string::npos);
  EXPECT_NE(page.find("<th rowspan=\"2\" class=\"l\">Period</th>"), std::string::npos);

  // Without labels the runs keep their order, and the chart names each by its directory
  // (the end of a long one); without year rows there is no period column.
  std::vector<StudyRow> plain = study.runs;
  for (StudyRow& r : plain) {
    r.labels.clear();
    r.years.clear();
  }
  const std::string unlabelled = summary_page(plain);
  const std::string psvg = between(unlabelled, "id=\"study\"", "</svg>");
  std::vector<std::string> pnames;
  for (std::size_t t = psvg.find("<text class=\"nm"); t != std::string::npos;
       t = psvg.find("<text class=\"nm", t + 1)) {
    pnames.push_back(between(psvg.substr(t), ">", "</text>"));
  }
  ASSERT_EQ(pnames.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const std::string& d = plain[i].directory;
    // 36 characters: an ellipsis and the last 35 of the path.
    EXPECT_EQ(pnames[i], d.size() <= 36 ? d : "\xE2\x80\xA6" + d.substr(d.size() - 35)) << i;
    EXPECT_EQ(attr(table_rows(unlabelled)[i].tag, "id"), "run-" + std::to_string(i + 1));
  }
  EXPECT_EQ(count(psvg, "data-label="), 0U);
  EXPECT_NE(psvg.find(">Run, named by its directory"), std::string::npos);
  EXPECT_EQ(unlabelled.find(">Period</th>"), std::string::npos);
  EXPECT_EQ(unlabelled.find("<tr class=\"year\""), std::string::npos);
}

// A column's name is at most 36 characters: a longer last label keeps its first 35 and an
// ellipsis, counted in characters, not bytes; a label of 36 stays whole.
TEST(SummaryPage, LongLabelsAreCutToTheirFirst35Characters) {
  struct Case {
    std::string label;
    std::string shown;
  };
  const std::string e = "\xC3\xA9";             // U+00E9, two bytes
  const std::string ellipsis = "\xE2\x80\xA6";  // U+2026
  std::string e36;
  for (int i = 0; i < 36; ++i) e36 += e;
  const std::vector<Case> cases = {
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0123456789"},
      {"abcdefghijklmnopqrstuvwxyz0123456789X", "abcdefghijklmnopqrstuvwxyz012345678" + ellipsis},
      {e36, e36},
      {e36 + "x", e36.substr(0, 35 * 2) + ellipsis},
      {"short", "short"},
  };
  std::vector<StudyRow> rows;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    rows.push_back(
        good_run("r" + std::to_string(i), 0.1, 0.2, 0.3, 0.5, static_cast<std::int32_t>(i)));
    rows.back().labels = {cases[i].label};
  }
  const std::string page = summary_page(rows, {"Scenario"});
  const std::string svg = between(page, "id=\"study\"", "</svg>");
  std::vector<std::string> names;
  for (std::size_t t = svg.find("<text class=\"nm"); t != std::string::npos;
       t = svg.find("<text class=\"nm", t + 1)) {
    names.push_back(between(svg.substr(t), ">", "</text>"));
  }
  ASSERT_EQ(names.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(names[i], cases[i].shown) << i;
}

// The permit study's page in headless Chromium at 1200 px wide: the table needs no
// horizontal scroll, no directory wraps inside a name, no message or warning wraps inside a
// word, every row is kept whole across printed pages, and printed it is A4 landscape. The
// page is measured by a script added to a copy of it (the page itself has none).
void expect_fits_the_screen_and_the_printed_page(const std::string& page) {
  std::string chromium;
  for (const char* name : {"chromium-headless-shell", "chromium", "chromium-browser"}) {
    if (on_path(name)) {
      chromium = name;
      break;
    }
  }
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on PATH (Debian package chromium-headless-shell or chromium)";
  }
  constexpr const char* kMeasure = R"js(<script>
(function () {
  var out = [];
  // "#print": the page's print rules in effect, as on a printed page.
  if (location.hash === '#print') {
    Array.prototype.forEach.call(document.styleSheets, function (sheet) {
      Array.prototype.forEach.call(sheet.cssRules, function (rule) {
        if (rule.media && rule.media.mediaText === 'print') {
          Array.prototype.forEach.call(rule.cssRules, function (r) {
            sheet.insertRule(r.cssText, sheet.cssRules.length);
          });
        }
      });
    });
  }
  var wide = document.querySelector('div.wide');
  out.push('doc ' + document.documentElement.scrollWidth + ' ' + window.innerWidth);
  out.push('font ' + getComputedStyle(document.querySelector('table')).fontSize);
  out.push('wide ' + wide.scrollWidth + ' ' + wide.clientWidth);
  // Words (texts between blanks, and between the break chances after each '/') that the
  // layout split over two lines.
  var split = [];
  // In a directory a word is a whole name; in a label or message a break at a hyphen is a
  // break between words.
  document.querySelectorAll('td.dir, td.lines, td.lab').forEach(function (cell) {
    var names = cell.classList.contains('dir');
    var walk = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    for (var n = walk.nextNode(); n; n = walk.nextNode()) {
      var re = names ? /\S+/g : /[^\s-]+-?/g, m;
      while ((m = re.exec(n.data)) !== null) {
        var r = document.createRange();
        r.setStart(n, m.index);
        r.setEnd(n, m.index + m[0].length);
        var lines = {};
        Array.prototype.forEach.call(r.getClientRects(), function (b) { lines[Math.round(b.top)] = 1; });
        if (Object.keys(lines).length > 1) split.push(m[0]);
      }
    }
  });
  out.push('split ' + split.length + ' ' + split.join('|'));
  var loose = 0;
  document.querySelectorAll('tr').forEach(function (tr) {
    if (getComputedStyle(tr).breakInside !== 'avoid') ++loose;
  });
  out.push('loose ' + loose + ' of ' + document.querySelectorAll('tr').length);
  var pre = document.createElement('pre');
  pre.id = 'measured';
  pre.textContent = out.join('\n');
  document.body.appendChild(pre);
})();
</script>)js";
  std::string measured = page;
  measured.insert(measured.rfind("</body>"), kMeasure);
  RunDir dir;
  dir.write("study.html", measured);
  dir.write("print.html", page);
  const std::string sandbox = ::geteuid() == 0 ? " --no-sandbox" : "";
  const std::string flags =
      " --headless --disable-gpu --no-first-run --hide-scrollbars"
      " --disable-background-networking --user-data-dir='" +
      dir.path() + "/profile'" + sandbox;
  const auto [st, dom] =
      run_shell("timeout 120 " + chromium + flags + " --window-size=1200,900 --dump-dom 'file://" +
                dir.path() + "/study.html' 2>/dev/null");
  ASSERT_EQ(st, 0);
  const std::string m = between(dom, "<pre id=\"measured\">", "</pre>");
  ASSERT_FALSE(m.empty()) << dom.substr(0, 2000);
  SCOPED_TRACE(m);
  int doc_width = 0, viewport = 0, wide_scroll = 0, wide_client = 0, split = -1, loose = -1,
      rows = 0;
  ASSERT_EQ(std::sscanf(between(m, "doc ", "\n").c_str(), "%d %d", &doc_width, &viewport), 2);
  ASSERT_EQ(std::sscanf(between(m, "wide ", "\n").c_str(), "%d %d", &wide_scroll, &wide_client), 2);
  ASSERT_EQ(std::sscanf(m.substr(m.find("split ")).c_str(), "split %d", &split), 1);
  ASSERT_EQ(std::sscanf(m.substr(m.find("loose ")).c_str(), "loose %d of %d", &loose, &rows), 2);
  EXPECT_EQ(viewport, 1200);
  EXPECT_EQ(between(m, "font ", "\n"), "12px");
  EXPECT_LE(doc_width, viewport);
  EXPECT_LE(wide_scroll, wide_client);  // the table fits its box: no horizontal scroll
  EXPECT_EQ(split, 0);
  EXPECT_EQ(loose, 0);
  EXPECT_GT(rows, 24 * 2);

  // Printed: the table fits the width of an A4 landscape page inside its margins (297 mm less
  // 2 x 12 mm, 1032 px), under the page's print rules.
  const auto [pst0, pdom] =
      run_shell("timeout 120 " + chromium + flags + " --window-size=1032,900 --dump-dom 'file://" +
                dir.path() + "/study.html#print' 2>/dev/null");
  ASSERT_EQ(pst0, 0);
  const std::string pm = between(pdom, "<pre id=\"measured\">", "</pre>");
  SCOPED_TRACE(pm);
  int pdoc = 0, pview = 0;
  ASSERT_EQ(std::sscanf(between(pm, "doc ", "\n").c_str(), "%d %d", &pdoc, &pview), 2);
  EXPECT_EQ(pview, 1032);
  EXPECT_EQ(between(pm, "font ", "\n"), "8.5px");  // the print rules took effect
  EXPECT_LE(pdoc, pview);

  // Printed: A4 landscape pages (842 x 595 points).
  const auto [pst, plog] =
      run_shell("timeout 120 " + chromium + flags + " --no-pdf-header-footer --print-to-pdf='" +
                dir.path() + "/print.pdf' 'file://" + dir.path() + "/print.html' 2>&1");
  ASSERT_EQ(pst, 0) << plog;
  const std::string pdf = test::read_file(dir.path() + "/print.pdf");
  const std::size_t box = pdf.find("/MediaBox");
  ASSERT_NE(box, std::string::npos);
  double x0 = 0, y0 = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(pdf.c_str() + box, "/MediaBox [%lf %lf %lf %lf]", &x0, &y0, &w, &h), 4);
  EXPECT_NEAR(w, 842.0, 1.0);
  EXPECT_NEAR(h, 595.0, 1.0);
}

TEST(SummaryPage, PermitTableFitsTheScreenAndThePrintedPage) {
  const PermitStudy study = permit_study();
  expect_fits_the_screen_and_the_printed_page(summary_page(study.runs, study.labels));
}

// The same with the improvements over a baseline beside each run.
TEST(SummaryPage, PermitTableWithImprovementsFitsTheScreenAndThePrintedPage) {
  PermitStudy study = permit_study();
  std::string error;
  ASSERT_TRUE(add_improvements(study.runs, study.labels, {"Scenario", "base case"}, error))
      << error;
  expect_fits_the_screen_and_the_printed_page(summary_page(study.runs, study.labels));
}

// In Chromium, the threshold and the day count of every run stand apart in their own
// columns: at least 10 px between the threshold's text and the days' text, measured from the
// rendered text, on screen and under the print rules.
TEST(SummaryPage, ThresholdAndDaysStandApart) {
  const std::string chromium = chromium_name();
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on PATH (Debian package chromium-headless-shell or chromium)";
  }
  std::vector<StudyRow> rows = permit_study().runs;
  rows.push_back(good_run("wide", 0.2, 0.3, 0.4, 0.123456789, 9));  // a long threshold
  rows.back().results->mdays = 1827;
  for (const bool print : {false, true}) {
    SCOPED_TRACE(print ? "print rules" : "screen");
    std::string script = R"js(
      var out = [], least = 1e9, rows = 0;
      function textBox(cell) {
        var r = document.createRange();
        r.selectNodeContents(cell);
        return r.getBoundingClientRect();
      }
      document.querySelectorAll('tr.run').forEach(function (tr) {
        var thr = tr.querySelector('td.thr');
        if (!thr || !thr.nextElementSibling || thr.textContent === '') return;
        var days = thr.nextElementSibling;
        if (days.textContent === '') return;
        ++rows;
        least = Math.min(least, textBox(days).left - textBox(thr).right);
      });
      out.push('rows ' + rows);
      out.push('gap ' + least.toFixed(2));
      return out;)js";
    if (print) {
      script = R"js(
        Array.prototype.forEach.call(document.styleSheets, function (sheet) {
          Array.prototype.forEach.call(sheet.cssRules, function (rule) {
            if (rule.media && rule.media.mediaText === 'print') {
              Array.prototype.forEach.call(rule.cssRules, function (r) {
                sheet.insertRule(r.cssText, sheet.cssRules.length);
              });
            }
          });
        });)js" +
               script;
    }
    const std::string m = measured_in_chromium(chromium, summary_page(rows, permit_study().labels),
                                               script, print ? 1032 : 1200);
    ASSERT_FALSE(m.empty());
    SCOPED_TRACE(m);
    int n = 0;
    double gap = 0;
    ASSERT_EQ(std::sscanf(m.c_str(), "rows %d\ngap %lf", &n, &gap), 2);
    EXPECT_GT(n, 10);
    EXPECT_GE(gap, 10.0);
  }
}

// In Chromium, the chart's group labels use the chart's width before they are cut: with three
// labels of 27 runs the chart grows (up to a printed A4 landscape page's width) and each
// group's label is written whole within its bracket; with labels too long even for that,
// the chart is at its widest where one is cut. Measured from the rendered text and brackets.
TEST(SummaryPage, ChartLabelsUseTheChartsWidthBeforeTheyAreCut) {
  const std::string chromium = chromium_name();
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on PATH (Debian package chromium-headless-shell or chromium)";
  }
  const auto study = [](const std::vector<std::string>& areas,
                        const std::vector<std::string>& scenarios) {
    std::vector<StudyRow> rows;
    std::int32_t seed = 0;
    for (const std::string& a : areas) {
      for (const std::string& sc : scenarios) {
        for (const std::string y : {"2018", "2019", "2020"}) {
          ++seed;
          std::string dir = "d";
          dir += std::to_string(seed);
          StudyRow r = good_run(dir, 0.4, 0.5, 0.6, 0.5, seed);
          r.labels = {a, sc, y};
          rows.push_back(r);
        }
      }
    }
    return rows;
  };
  struct Case {
    std::string name;
    std::vector<StudyRow> rows;
    bool whole;  // every label fits whole
  };
  const std::vector<Case> cases = {
      {"three areas, three scenarios, three years",
       study({"R\xC3\xA9serve faunique Ashuapmushuan", "Guadalupe Mountains National Park",
              "Big Bend NP"},
             {"base", "control option A", "control option B"}),
       true},
      {"labels longer than a page allows",
       study({"Area one", "Area two"},
             {"a scenario whose name is much longer than any bracket could hold",
              "a second scenario whose name is just as long as the first one"}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string m =
        measured_in_chromium(chromium, summary_page(c.rows, {"area", "scenario", "year"}), R"js(
      var out = [], over = 0, cut = 0, groups = 0;
      var svg = document.getElementById('study');
      svg.querySelectorAll('text.grp').forEach(function (t) {
        ++groups;
        // The bracket drawn right before the label.
        var p = t.previousElementSibling;
        var bracket = p.getBBox();
        if (t.getComputedTextLength() > bracket.width + 0.5) ++over;
        var shown = Array.prototype.filter.call(t.childNodes, function (n) {
          return n.nodeType === 3; }).map(function (n) { return n.data; }).join('');
        if (shown !== t.querySelector('title').textContent) ++cut;
      });
      out.push('groups ' + groups);
      out.push('over ' + over);
      out.push('cut ' + cut);
      out.push('width ' + svg.viewBox.baseVal.width);
      out.push('fits ' + (svg.getBoundingClientRect().right <= document.documentElement.clientWidth ? 1 : 0));
      return out;)js");
    ASSERT_FALSE(m.empty());
    SCOPED_TRACE(m);
    int groups = 0, over = -1, cut = -1, fits = 0;
    double width = 0;
    ASSERT_EQ(std::sscanf(m.c_str(), "groups %d\nover %d\ncut %d\nwidth %lf\nfits %d", &groups,
                          &over, &cut, &width, &fits),
              5);
    EXPECT_GT(groups, 0);
    EXPECT_EQ(over, 0);
    EXPECT_EQ(fits, 1);
    if (c.whole) {
      EXPECT_EQ(cut, 0);
      EXPECT_GT(width, 680.0);  // wider than the usual chart, for the labels
      EXPECT_LE(width, 1032.0);
    } else {
      EXPECT_GT(cut, 0);
      EXPECT_EQ(width, 1032.0);  // cut only at the widest
    }
  }
}

// Printed, no heading stands alone at the foot of a page: the page's print rules in effect,
// its content is laid out in columns of an A4 landscape page's size (Chromium breaks columns
// as it breaks printed pages), at every height from well above to well below the place where
// a page would end right after a heading; each heading's column also holds the start of what
// follows it.
TEST(SummaryPage, NoHeadingIsLeftAloneAtTheFootOfAPage) {
  const std::string chromium = chromium_name();
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on PATH (Debian package chromium-headless-shell or chromium)";
  }
  const PermitStudy study = permit_study();
  const std::string m = measured_in_chromium(chromium, summary_page(study.runs, study.labels),
                                             R"js(
    Array.prototype.forEach.call(document.styleSheets, function (sheet) {
      Array.prototype.forEach.call(sheet.cssRules, function (rule) {
        if (rule.media && rule.media.mediaText === 'print') {
          Array.prototype.forEach.call(rule.cssRules, function (r) {
            sheet.insertRule(r.cssText, sheet.cssRules.length);
          });
        }
      });
    });
    var main = document.querySelector('main');
    main.style.columnWidth = '1032px';
    main.style.columnGap = '0px';
    main.style.columnFill = 'auto';
    main.style.width = '1032px';
    var out = [], tried = 0, alone = [];
    var heads = Array.prototype.slice.call(document.querySelectorAll('h2'));
    heads.forEach(function (h) {
      // The height at which a page would end right under the heading, without columns.
      main.style.height = 'auto';
      main.style.columns = 'auto';
      main.style.columnWidth = 'auto';
      var under = h.getBoundingClientRect().bottom - main.getBoundingClientRect().top;
      // What must follow the heading on its page: the first row of a table (under its
      // heading row), or a whole figure, which is never split.
      var after = h.nextElementSibling;
      var unit = after ? (after.querySelector('tbody tr') || after) : null;
      var need = h.getBoundingClientRect().height +
          (unit ? unit.getBoundingClientRect().bottom - after.getBoundingClientRect().top : 0);
      if (h.parentElement.tagName.toLowerCase() === 'figure') {
        need = h.parentElement.getBoundingClientRect().height;
      }
      main.style.columnWidth = '1032px';
      for (var height = Math.floor(under) - 20; height <= under + 20; height += 2) {
        if (height < need + 10) continue;  // no page could hold the heading with it
        main.style.height = height + 'px';
        ++tried;
        var hr = h.getClientRects();
        var next = h.nextElementSibling;
        while (next && next.getClientRects().length === 0) next = next.nextElementSibling;
        if (!next || hr.length === 0) continue;
        // The first line of what follows: its first row, or its first rect.
        var first = next.querySelector('tbody tr, svg, p') || next;
        var nr = first.getClientRects();
        if (nr.length === 0) continue;
        var col = function (r) { return Math.floor((r.left - main.getBoundingClientRect().left + 1) / 1032); };
        if (col(hr[hr.length - 1]) !== col(nr[0])) alone.push(h.textContent + '@' + height);
      }
    });
    out.push('tried ' + tried);
    out.push('alone ' + alone.length + ' ' + alone.join('|'));
    return out;)js",
                                             1032);
  ASSERT_FALSE(m.empty());
  SCOPED_TRACE(m);
  int tried = 0, alone = -1;
  ASSERT_EQ(std::sscanf(m.c_str(), "tried %d\nalone %d", &tried, &alone), 2);
  EXPECT_GT(tried, 15);
  EXPECT_EQ(alone, 0);
}

// The page of a study with good, failed and warned runs, rendered by headless Chromium: the
// screenshot shows a drawn page, not a blank or an error page.
TEST(SummaryPage, RendersInChromium) {
  if (!on_path("chromium-headless-shell") && !on_path("chromium") && !on_path("chromium-browser")) {
    GTEST_SKIP() << "no chromium on PATH (Debian package chromium-headless-shell or chromium)";
  }
  if (!on_path("python3")) GTEST_SKIP() << "python3 not installed";
  RunDir dir;
  dir.write("study.html", summary_page(studies()[1].rows));
  const std::string png = dir.path() + "/study.png";
  const auto [st, log] =
      run_shell("bash '" + std::string(DV98_SOURCE_DIR) + "/tools/render_view.sh' '" + dir.path() +
                "/study.html' '" + png + "' 1200,1600 2>&1");
  ASSERT_EQ(st, 0) << log;
  const test::PngStats stats = test::png_stats(dir, png);
  ASSERT_TRUE(stats.ok) << stats.log;
  EXPECT_EQ(stats.width, 1200);
  EXPECT_EQ(stats.height, 1600);
  // Text, the markers and the shaded rows give many colours; a blank page gives a handful.
  EXPECT_GT(stats.colours, 100) << stats.log;
  EXPECT_LT(stats.commonest, 0.97) << stats.log;
}

}  // namespace
}  // namespace dv98
