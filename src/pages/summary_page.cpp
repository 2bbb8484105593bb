// The overview page of a study: one XHTML-compatible file (well-formed XML) with inline CSS and
// no scripts, like the results page. It holds the study's counts, one chart of every run's
// Method 1, 2a and 2b values against its threshold and 1.0 dv, and the table of the runs with
// the summary's main columns and a link to each run's own page where one was written.
//
// The page is the study's permit table: the chart and the table show the runs grouped by the
// sample sheet's labels (the first outermost), the table with each run's year rows under it,
// and the chart names each run by its labels. At 1200 px wide the table fits without
// scrolling for up to three labels: texts wrap only between words, and directories only
// between their names. Printed, the pages are A4 landscape and no row is split.
//
// Runs may differ in their thresholds. When they all share one, it is drawn as one line
// across the chart; otherwise each run's own threshold is a short line across its column.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/utf8.h"
#include "pages/html_text.h"
#include "pages/svg_kit.h"
#include "summary/study_summary.h"

namespace dv98 {
namespace page {
namespace {

constexpr std::string_view kNoResultsColour = "#e3e7ed";
constexpr std::array<std::string_view, 3> kMethodColour = {kMethod1Colour, kMethod2aColour,
                                                           kMethod2bColour};
constexpr std::array<std::string_view, 3> kMethodKey = {"m1", "m2a", "m2b"};

// What the page shows of one run, worked out once for the chart and the table.
struct RunView {
  const StudyRow* row = nullptr;
  std::int64_t number = 0;  // 1-based, in the order given: the rows' ids
  std::string name;         // the run's labels, or its directory where it has none
  bool failed = false;      // did not end normally with results
  bool has_values = false;
  std::array<double, 3> value{};  // Method 1, 2a, 2b
  std::array<bool, 3> ge_threshold{};
  std::array<bool, 3> ge_one{};

  // The run's years, ascending, where it has year rows.
  struct Year {
    std::int32_t year = 0;
    std::array<double, 3> value{};
    std::array<bool, 3> ge_threshold{};
    std::array<bool, 3> ge_one{};
  };
  std::vector<Year> years;

  bool any_ge_threshold() const { return ge_threshold[0] || ge_threshold[1] || ge_threshold[2]; }
  bool any_ge_one() const { return ge_one[0] || ge_one[1] || ge_one[2]; }
  // The years in which a value reaches the threshold, or 1.0, e.g. "2016 2021".
  std::string years_ge_threshold() const { return years_where(&Year::ge_threshold); }
  std::string years_ge_one() const { return years_where(&Year::ge_one); }
  // Whether a value of the whole period or of a year reaches the line.
  bool reaches_threshold() const { return any_ge_threshold() || !years_ge_threshold().empty(); }
  bool reaches_one() const { return any_ge_one() || !years_ge_one().empty(); }

 private:
  std::string years_where(std::array<bool, 3> Year::*flags) const {
    std::string out;
    for (const Year& y : years) {
      const std::array<bool, 3>& f = y.*flags;
      if (!(f[0] || f[1] || f[2])) continue;
      if (!out.empty()) out += ' ';
      out += int_text(y.year);
    }
    return out;
  }
};

// The name the chart gives a run: its labels, joined by " \u00B7 ", or its directory.
std::string run_name(const StudyRow& row) {
  std::string name;
  for (const std::string& l : row.labels) {
    if (!name.empty()) name += " \xC2\xB7 ";
    name += l;
  }
  return name.empty() ? row.directory : name;
}

RunView view_of(const StudyRow& row, std::int64_t number) {
  RunView v;
  v.row = &row;
  v.number = number;
  v.name = run_name(row);
  v.failed = row.status != 0 || !row.results;
  if (row.results) {
    v.has_values = true;
    v.value = {row.results->dv98_m1, row.results->dv98_m2a, row.results->dv98_m2b};
    for (std::size_t m = 0; m < 3; ++m) {
      v.ge_threshold[m] = row.threshold && v.value[m] >= *row.threshold;
      v.ge_one[m] = v.value[m] >= 1.0;
    }
  }
  for (const YearResults& y : row.years) {
    RunView::Year yv;
    yv.year = y.year;
    yv.value = {y.results.dv98_m1, y.results.dv98_m2a, y.results.dv98_m2b};
    for (std::size_t m = 0; m < 3; ++m) {
      yv.ge_threshold[m] = row.threshold && yv.value[m] >= *row.threshold;
      yv.ge_one[m] = yv.value[m] >= 1.0;
    }
    v.years.push_back(yv);
  }
  return v;
}

// How the run ended, in words: "ok", or a failure mark and the status.
std::string status_text(const RunView& v) {
  if (!v.failed) return "ok";
  const int s = v.row->status;
  const char* what = s == 1 ? "stopped" : s == 0 ? "no results" : "failed";
  return std::string("\xE2\x9C\x97 ") + what + ", status " + int_text(s);
}

// A path as a URL reference: every byte but letters, digits and -._~/ as %XX, so that '#',
// '?', '%', ':' and blanks stay part of the path, no scheme or host can be read from it, and
// bytes that are not UTF-8 still name the file. A path that starts with "//" would name a
// host; "/." in front keeps it a path.
std::string href_of(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (path.substr(0, 2) == "//") out = "/.";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4U];
      out += kHex[c & 15U];
    }
  }
  return out;
}

constexpr std::string_view kStyle = R"(
@page { size: A4 landscape; margin: 12mm; }
* { box-sizing: border-box; }
html { background: #ffffff; }
body { margin: 0; color: #1c2430; background: #ffffff;
  font: 14px/1.45 "DejaVu Sans", "Segoe UI", "Helvetica Neue", Arial, sans-serif;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
main { max-width: 1800px; margin: 0 auto; padding: 22px 16px 26px; }
header.top { border-bottom: 2px solid #1f5a96; padding-bottom: 10px; }
.kicker { margin: 0; font-size: 11px; letter-spacing: 0.08em; text-transform: uppercase; color: #5b6778; }
h1 { font-size: 20px; line-height: 1.25; margin: 4px 0 3px; }
dl.facts { display: grid; grid-template-columns: repeat(6, auto); justify-content: start;
  gap: 4px 28px; margin: 12px 0 0; }
dl.facts dt { font-size: 11px; color: #5b6778; }
dl.facts dd { margin: 0; font-weight: 600; font-size: 13.5px; }
figure { margin: 18px 0 20px; max-width: 18cm; break-inside: avoid; }
figure h2, section.runs h2 { font-size: 15px; margin: 0 0 2px; }
h2 { break-after: avoid; page-break-after: avoid; }
figcaption { font-size: 12px; color: #4a5464; margin-top: 2px; }
svg { display: block; width: 100%; height: auto; }
svg text { font-size: 11px; fill: #3d4756; }
svg text.lg { fill: #2b3442; }
svg text.at { fill: #5b6778; }
svg text.bad { fill: #b2182b; font-weight: 700; }
svg text.nm { fill: #2b3442; }
svg text.grp { fill: #2b3442; font-weight: 600; }
svg .ax { stroke: #8a94a3; stroke-width: 1; fill: none; }
svg .grid { stroke: #e6e9ee; stroke-width: 1; fill: none; }
div.wide { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; font-size: 12px; font-variant-numeric: tabular-nums; }
th, td { padding: 3px 2px; border-bottom: 1px solid #e6e9ee; text-align: right; vertical-align: top; }
th { font-size: 0.92em; line-height: 1.25; color: #5b6778; font-weight: 600; border-bottom: 1.5px solid #8a94a3; }
th.l { text-align: left; }
th.g { text-align: center; border-bottom: 1px solid #d5dbe3; }
td { white-space: nowrap; }
td.dir, td.name, td.st, td.lab { text-align: left; white-space: normal; }
th.thr, td.thr { padding-right: 12px; }
td.dir { min-width: 6em; }
td.lab { min-width: 4.5em; font-weight: 600; }
td.lab.rep { color: #a7afbb; font-weight: 400; }
td.name { overflow-wrap: break-word; }
td.st { min-width: 4.5em; }
td.v span.at { display: block; white-space: normal; font-size: 0.85em; font-weight: 400;
  color: #5b6778; }
td.dir { font-size: 0.875em; }
td.dir span { white-space: nowrap; }
tr.group td { border-top: 1.5px solid #8a94a3; }
tr.year td { font-size: 0.92em; color: #3d4756; background: #f7f8fa; }
td.per { text-align: left; }
tr.year td.per { padding-left: 10px; }
tr.failed td { background: #fbeaea; }
tr.lines td { border-bottom: 1px solid #e6e9ee; }
td.lines { text-align: left; white-space: normal; overflow-wrap: normal; word-break: normal;
  hyphens: manual; color: #9a5b00; padding-left: 14px; }
td.lines p { margin: 0; }
tr.failed + tr.lines td.lines { color: #7a1b24; }
td.lines ul { margin: 0; padding-left: 18px; font-size: 0.92em; }
tr.failed td.st { color: #b2182b; font-weight: 700; }
td.st span.w { display: block; white-space: nowrap; color: #9a5b00; font-weight: 700;
  font-size: 0.92em; }
td.v.ge { color: #b35806; font-weight: 700; }
td.v.ge1 { color: #b2182b; }
td.per span.part { display: block; font-size: 0.85em; font-weight: 700; color: #9a5b00; }
tr.highest td { background: #eef1f5; }
tr.highest td.per { font-weight: 600; }
dl.facts dd span.which { display: block; font-size: 11px; font-weight: 400; color: #5b6778; }
td.v span.imp { display: block; color: #1f5a96; font-size: 0.85em; font-weight: 400; }
td.st span.role { display: block; white-space: normal; color: #5b6778; font-style: italic;
  font-weight: 400; font-size: 0.92em; }
tr { break-inside: avoid; page-break-inside: avoid; }
tr.lines, tr.year { break-before: avoid; page-break-before: avoid; }
thead { display: table-header-group; }
p.tn { font-size: 12px; color: #4a5464; margin: 4px 0 0; }
footer { font-size: 11px; color: #6b7583; border-top: 1px solid #d5dbe3; padding-top: 6px; margin-top: 20px; }
@media print { main { max-width: none; padding: 0; } div.wide { overflow: visible; }
  table { font-size: 8.5px; } }
)";

void fact(Html& h, std::string_view term, std::int64_t value) {
  h << "<div><dt>";
  h.esc(term) << "</dt><dd>";
  h.integer(value) << "</dd></div>\n";
}

// The runs that reach each line: in the whole period or in a year (`ge_*`), and of these,
// those whose whole-period values reach it (`*_period`) and those with a year that does
// (`*_year`); a run may be in both.
struct Counts {
  std::int64_t ok = 0;
  std::int64_t failed = 0;
  std::int64_t warned = 0;
  std::int64_t ge_threshold = 0;
  std::int64_t ge_threshold_period = 0;
  std::int64_t ge_threshold_year = 0;
  std::int64_t ge_one = 0;
  std::int64_t ge_one_period = 0;
  std::int64_t ge_one_year = 0;
  bool years = false;  // some run has year rows
};

Counts counts_of(const std::vector<RunView>& runs) {
  Counts c;
  for (const RunView& v : runs) {
    ++(v.failed ? c.failed : c.ok);
    if (v.row->warnings > 0) ++c.warned;
    c.years = c.years || !v.years.empty();
    if (v.reaches_threshold()) ++c.ge_threshold;
    if (v.any_ge_threshold()) ++c.ge_threshold_period;
    if (!v.years_ge_threshold().empty()) ++c.ge_threshold_year;
    if (v.reaches_one()) ++c.ge_one;
    if (v.any_ge_one()) ++c.ge_one_period;
    if (!v.years_ge_one().empty()) ++c.ge_one_year;
  }
  return c;
}

// A count of the runs that reach a line, with beneath it where they reach it.
void reach_fact(Html& h, std::string_view term, std::int64_t all, std::int64_t period,
                std::int64_t year, bool years) {
  h << "<div><dt>";
  h.esc(term) << "</dt><dd>";
  h.integer(all) << "<span class=\"which\">";
  if (years) {
    h << "over the whole period: ";
    h.integer(period) << "; in a year: ";
    h.integer(year);
  } else {
    h << "over the whole period";
  }
  h << "</span></dd></div>\n";
}

void header(Html& h, const std::vector<RunView>& runs, const Counts& c) {
  h << "<header class=\"top\">\n<p class=\"kicker\">dv98 &#183; 98th-percentile visibility "
       "impact &#183; study summary</p>\n<h1>";
  h.integer(static_cast<std::int64_t>(runs.size()))
      << (runs.size() == 1 ? " run" : " runs") << "</h1>\n<dl class=\"facts\">\n";
  fact(h, "Runs:", static_cast<std::int64_t>(runs.size()));
  fact(h, "Ended normally:", c.ok);
  fact(h, "Failed or stopped:", c.failed);
  fact(h, "With warnings:", c.warned);
  reach_fact(h, "At or above their threshold:", c.ge_threshold, c.ge_threshold_period,
             c.ge_threshold_year, c.years);
  reach_fact(h, "At or above 1.0 dv:", c.ge_one, c.ge_one_period, c.ge_one_year, c.years);
  h << "</dl>\n</header>\n";
}

// ---------------------------------------------------------------------------------------------
// The chart: one column per run, in the table's order and named by its labels, with the three
// values as markers.

void marker(Html& h, std::size_t m, double x, double y, double r) {
  switch (m) {
    case 0:  // Method 1: a dot
      h << "<path d=\"M";
      h.c(x) << ' ';
      h.c(y) << "h0\" stroke=\"" << kMethodColour[m] << "\" stroke-width=\"";
      h.c(2 * r) << "\" stroke-linecap=\"round\"";
      break;
    case 1:  // Method 2a: a square
      h << "<rect x=\"";
      h.c(x - r) << "\" y=\"";
      h.c(y - r) << "\" width=\"";
      h.c(2 * r) << "\" height=\"";
      h.c(2 * r) << "\" fill=\"" << kMethodColour[m] << '"';
      break;
    default:  // Method 2b: a diamond outline
      h << "<path d=\"M";
      h.c(x) << ' ';
      h.c(y - r - 1) << 'l';
      h.c(r + 1) << ' ';
      h.c(r + 1) << ' ';
      h.c(-r - 1) << ' ';
      h.c(r + 1) << ' ';
      h.c(-r - 1) << ' ';
      h.c(-r - 1) << "z\" fill=\"none\" stroke=\"" << kMethodColour[m] << "\" stroke-width=\"1.5\"";
      break;
  }
  h << " data-mark=\"" << kMethodKey[m] << "\"/>";
}

// The methods (by key) whose flag is set, e.g. "m1 m2a".
std::string keys_of(const std::array<bool, 3>& flags) {
  std::string s;
  for (std::size_t m = 0; m < 3; ++m) {
    if (!flags[m]) continue;
    if (!s.empty()) s += ' ';
    s += kMethodKey[m];
  }
  return s;
}

// The longest name the chart shows whole, in characters; longer ones are cut, with an
// ellipsis.
constexpr std::size_t kNameChars = 36;

// Where each character of the text starts (a broken UTF-8 byte counts as one).
std::vector<std::size_t> character_starts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    std::uint32_t cp = 0;
    const std::size_t len = utf8_sequence(text, i, cp);
    i += len == 0 ? 1 : len;
  }
  return starts;
}

// The text cut to at most `chars` characters, the last of them an ellipsis where it was cut.
std::string shortened(const std::string& text, std::size_t chars) {
  const std::vector<std::size_t> starts = character_starts(text);
  if (starts.size() <= chars) return text;
  return text.substr(0, starts[chars - 1]) + "\xE2\x80\xA6";
}

// The text cut to at most `chars` characters at its front, the first of them an ellipsis
// where it was cut: the end of a long path, which tells runs apart.
std::string shortened_front(const std::string& text, std::size_t chars) {
  const std::vector<std::size_t> starts = character_starts(text);
  if (starts.size() <= chars) return text;
  return "\xE2\x80\xA6" + text.substr(starts[starts.size() - (chars - 1)]);
}

std::string label_of(const StudyRow& row, std::size_t l) {
  return l < row.labels.size() ? row.labels[l] : std::string();
}

// Whether two runs have the same first `n` labels.
bool same_labels(const StudyRow& a, const StudyRow& b, std::size_t n) {
  for (std::size_t l = 0; l < n; ++l) {
    if (label_of(a, l) != label_of(b, l)) return false;
  }
  return true;
}

// Rough width of a chart text of `size` px, by its characters.
double name_width(const std::string& text, double size) {
  std::size_t chars = 0;
  for (const char ch : text) chars += (static_cast<unsigned char>(ch) & 0xC0U) != 0x80U ? 1 : 0;
  return label_width("x") * static_cast<double>(chars) * size / 11.0;
}

// Rough width of a group's label (11 px, semi-bold), by its characters: a little wider than
// the chart's plain texts.
double group_label_width(const std::string& text) { return name_width(text, 11.0) * 1.12; }

// The widest plot the chart takes, so that it fits a printed A4 landscape page (1032 px
// inside the margins) at its own size.
constexpr double kWidestPlot = 1032.0 - (kWidth - kRight) - kLeft;

void chart(Html& h, const std::vector<RunView>& runs, const Counts& c, std::size_t levels) {
  const auto n = static_cast<std::int64_t>(runs.size());
  // One shared threshold, or none when the runs' thresholds differ (or no run has one).
  bool shared = false;
  double threshold = 0.0;
  bool differ = false;
  for (const RunView& v : runs) {
    if (!v.row->threshold) continue;
    if (!shared) {
      shared = true;
      threshold = *v.row->threshold;
    } else if (!(*v.row->threshold == threshold)) {
      differ = true;
    }
  }
  if (differ) shared = false;

  const std::size_t outer = levels > 1 ? levels - 1 : 0;  // levels drawn as brackets
  // The plot is as wide as the outer labels need to be written whole along their brackets,
  // from the usual chart width up to the width of a printed A4 landscape page: the labels are
  // cut only where even that is too narrow.
  double column = 0.0;  // the width a column needs
  for (std::size_t l = 0; l < outer; ++l) {
    for (std::int64_t k = 0; k < n;) {
      std::int64_t end = k + 1;
      const StudyRow& first = *runs[static_cast<std::size_t>(k)].row;
      while (end < n && same_labels(first, *runs[static_cast<std::size_t>(end)].row, l + 1)) ++end;
      column = std::max(column, (group_label_width(label_of(first, l)) + 3.0 + 4.0) /
                                    static_cast<double>(end - k));
      k = end;
    }
  }
  const double right =
      kLeft + std::clamp(column * static_cast<double>(n), kRight - kLeft, kWidestPlot);
  const double width = right + (kWidth - kRight);
  const double slot = (right - kLeft) / static_cast<double>(std::max<std::int64_t>(n, 1));
  // The runs' names under the axis. With labels, each column has its last label, turned to
  // read upwards, and under these a bracket for each group of the outer labels, with the
  // label written along it; without, each column has its directory (its end, where it is
  // long). Turned names take a size the columns give room for.
  const double name_size = std::clamp(slot * 0.8, 7.0, 11.0);
  std::vector<std::string> names;
  double longest = 0.0;
  for (const RunView& v : runs) {
    names.push_back(levels == 0 ? shortened_front(v.row->directory, kNameChars)
                                : shortened(label_of(*v.row, levels - 1), kNameChars));
    longest = std::max(longest, name_width(names.back(), name_size));
  }
  constexpr double kBracketRow = 18.0;

  h << "<figure";
  if (width > kWidth) {
    h << " style=\"max-width:";
    h.c(width) << "px\"";
  }
  h << ">\n<h2>Results of the runs</h2>\n";
  constexpr double kBottom = 290.0;
  const double names_end = kBottom + 8.0 + longest;
  const double brackets_top = names_end + 8.0;
  const double height = brackets_top + kBracketRow * static_cast<double>(outer) + 20.0;
  open_svg(h, height, "study", "Method 1, 2a and 2b values of each run against the thresholds",
           width);
  std::vector<LegendItem> items = {{Swatch::kDot, kMethodColour[0], "Method 1"},
                                   {Swatch::kBox, kMethodColour[1], "Method 2a"},
                                   {Swatch::kDiamond, kMethodColour[2], "Method 2b"}};
  if (shared) {
    items.push_back(
        {Swatch::kLine, kThresholdColour, "Threshold " + shortest_text(threshold) + " dv"});
  } else if (differ) {
    items.push_back({Swatch::kLine, kThresholdColour, "Threshold of each run"});
  }
  items.push_back({Swatch::kLine, kOneColour, "1.0 dv"});
  items.push_back({Swatch::kBox, kNoResultsColour, "No results"});
  const double legend_y = legend(h, 14, items, right);
  const double row_threshold = legend_y + 22;
  const double row_one = legend_y + 37;
  const double top = legend_y + 54;
  const double bottom = kBottom;

  Extent e;
  e.add(0.0);
  e.add(1.0);
  for (const RunView& v : runs) {
    if (v.row->threshold) e.add(*v.row->threshold);
    if (v.has_values) {
      for (const double x : v.value) e.add(x);
    }
    for (const RunView::Year& y : v.years) {
      for (const double x : y.value) e.add(x);
    }
  }
  const Ticks t = nice_ticks(e.lo, e.hi, 5);
  const Scale ys{t.lo, t.hi, bottom, top};
  value_axis(h, t, ys, "delta-deciview (dv)", top, bottom, right);

  auto cx = [&](std::int64_t k) { return kLeft + (static_cast<double>(k) + 0.5) * slot; };
  const double r = std::clamp(slot * 0.14, 1.5, 4.5);
  const double dx = slot >= 12.0 ? slot * 0.25 : 0.0;

  // Every run's name, or every step-th when the columns are too narrow for a line each.
  std::int64_t step = 1;
  const double need = name_size * 1.15;
  for (std::int64_t s = 1;; s *= 10) {
    if (s * slot >= need) {
      step = s;
      break;
    }
    if (2 * s * slot >= need) {
      step = 2 * s;
      break;
    }
    if (5 * s * slot >= need) {
      step = 5 * s;
      break;
    }
  }
  auto labelled = [&](std::int64_t k) { return k % step == 0; };
  axes_path(h, bottom, top, bottom, right);
  for (std::int64_t k = 0; k < n; ++k) {
    if (!labelled(k)) continue;
    h << 'M';
    h.c(cx(k)) << ' ';
    h.c(bottom) << "v4";
  }
  h << "\"/>\n";
  for (std::int64_t k = 0; k < n; ++k) {
    if (!labelled(k)) continue;
    const auto i = static_cast<std::size_t>(k);
    // The baseline a little right of the column's middle centres the turned glyphs on it.
    const double x = cx(k) + name_size * 0.35;
    const double y = bottom + 8.0;
    h << "<text class=\"nm" << (runs[i].failed ? " bad" : "") << "\" x=\"";
    h.c(x) << "\" y=\"";
    h.c(y) << "\" transform=\"rotate(-90 ";
    h.c(x) << ' ';
    h.c(y) << ")\" text-anchor=\"end\" style=\"font-size:";
    h.c(name_size) << "px\">";
    h.esc(names[i]) << "</text>\n";
  }
  text_at(h, kLeft - 6, row_threshold + 3.5, "end", "at", "\xE2\x89\xA5 thr.");
  text_at(h, kLeft - 6, row_one + 3.5, "end", "at", "\xE2\x89\xA5 1.0");
  // The outer labels' groups: the innermost of them next to the names, the first label at
  // the bottom.
  for (std::size_t l = outer; l-- > 0;) {
    const double y = brackets_top + kBracketRow * static_cast<double>(outer - 1 - l);
    for (std::int64_t k = 0; k < n;) {
      std::int64_t end = k + 1;
      const StudyRow& first = *runs[static_cast<std::size_t>(k)].row;
      while (end < n && same_labels(first, *runs[static_cast<std::size_t>(end)].row, l + 1)) ++end;
      const double x0 = kLeft + static_cast<double>(k) * slot + 1.5;
      const double x1 = kLeft + static_cast<double>(end) * slot - 1.5;
      h << "<path class=\"ax\" data-label=\"";
      h.integer(static_cast<std::int64_t>(l) + 1) << "\" d=\"M";
      h.c(x0) << ' ';
      h.c(y) << "v3H";
      h.c(x1) << "v-3\"/>";
      const std::string label = label_of(first, l);
      // A label too long for its bracket is first written smaller (down to 9 px), and only
      // then cut.
      const double room = x1 - x0 - 4.0;
      const double whole = group_label_width(label);
      const double size = whole > room ? std::max(9.0, 11.0 * room / whole) : 11.0;
      const auto fits = static_cast<std::size_t>(
          std::max(0.0, room / (group_label_width("x") * size / 11.0) + 1e-9));
      if (fits >= 2) {
        h << "<text class=\"grp\" x=\"";
        h.c((x0 + x1) / 2) << "\" y=\"";
        h.c(y + 14) << "\" text-anchor=\"middle\"";
        if (size < 11.0) {
          h << " style=\"font-size:";
          h.c(size) << "px\"";
        }
        h << "><title>";
        h.esc(label) << "</title>";
        h.esc(shortened(label, fits)) << "</text>";
      }
      h << '\n';
      k = end;
    }
  }
  std::string axis = levels == 0 ? "Run, named by its directory" : "Run, named by its labels";
  if (step > 1) axis += " (every " + ordinal(step) + " named)";
  text_at(h, (kLeft + right) / 2, height - 6, "middle", "at", axis);

  if (shared)
    hline(h, ys(threshold), kThresholdColour, false, "threshold", shortest_text(threshold), right);
  hline(h, ys(1.0), kOneColour, false, "one", "1.000", right);

  for (std::int64_t k = 0; k < n; ++k) {
    const RunView& v = runs[static_cast<std::size_t>(k)];
    const double x = cx(k);
    h << "<g class=\"run";
    if (v.failed) h << " failed";
    if (v.any_ge_threshold()) h << " ge-threshold";
    if (v.any_ge_one()) h << " ge-one";
    if (!v.years_ge_threshold().empty()) h << " year-ge-threshold";
    if (!v.years_ge_one().empty()) h << " year-ge-one";
    h << "\" data-run=\"";
    h.integer(v.number) << "\" data-status=\"";
    h.integer(v.row->status) << '"';
    if (v.row->threshold) h << " data-threshold=\"" << shortest_text(*v.row->threshold) << '"';
    if (v.has_values) {
      for (std::size_t m = 0; m < 3; ++m) {
        h << " data-" << kMethodKey[m] << "=\"" << shortest_text(v.value[m]) << '"';
      }
      h << " data-ge-threshold=\"" << keys_of(v.ge_threshold) << "\" data-ge-one=\""
        << keys_of(v.ge_one) << '"';
    }
    if (!v.years.empty()) {
      h << " data-years-ge-threshold=\"" << v.years_ge_threshold() << "\" data-years-ge-one=\""
        << v.years_ge_one() << '"';
    }
    h << "><title>";
    h.esc(v.name);
    if (v.name != v.row->directory) {
      h << ", ";
      h.esc(v.row->directory);
    }
    h << " (" << status_text(v) << ")</title>";
    if (!v.has_values) {
      h << "<rect class=\"none\" x=\"";
      h.c(x - slot * 0.4) << "\" y=\"";
      h.c(top) << "\" width=\"";
      h.c(slot * 0.8) << "\" height=\"";
      h.c(bottom - top) << "\" fill=\"" << kNoResultsColour << "\"/>";
    }
    if (differ && v.row->threshold) {
      h << "<path d=\"M";
      h.c(x - slot * 0.5) << ' ';
      h.c(ys(*v.row->threshold)) << 'h';
      h.c(slot) << "\" stroke=\"" << kThresholdColour
                << "\" stroke-width=\"1.5\" data-line=\"run-threshold\"/>";
    }
    if (v.has_values) {
      for (std::size_t m = 0; m < 3; ++m) {
        marker(h, m, x + (static_cast<double>(m) - 1.0) * dx, ys(v.value[m]), r);
      }
    }
    // Each year's values: a short dash of the method's colour right of its whole-period
    // mark, so that a year above a line shows beside the run's own value.
    const double tick = std::clamp(dx - r - 1.0, 2.0, 6.0);
    for (const RunView::Year& y : v.years) {
      for (std::size_t m = 0; m < 3; ++m) {
        h << "<path d=\"M";
        h.c(x + (static_cast<double>(m) - 1.0) * dx + r + 0.5) << ' ';
        h.c(ys(y.value[m])) << 'h';
        h.c(tick) << "\" stroke=\"" << kMethodColour[m] << "\" stroke-width=\"1.5\" data-mark=\""
                  << kMethodKey[m] << "-year\" data-year=\"";
        h.integer(y.year) << "\" data-v=\"" << shortest_text(y.value[m]) << "\"/>";
      }
    }
    // The rows of marks: a dot where a whole-period value reaches the line, a ring where
    // only a year's does.
    const auto reach_mark = [&](bool period, bool year, double y, std::string_view colour,
                                std::string_view key) {
      if (!period && !year) return;
      h << "<path d=\"M";
      h.c(x) << ' ';
      h.c(y) << "h0\" stroke=\"" << colour << "\" stroke-width=\"";
      h.c(std::max(2 * r, 3.0)) << "\" stroke-linecap=\"round\" data-mark=\""
                                << (period ? "" : "year-") << key << '"';
      if (!period) {
        // A ring: the white inside leaves the colour as an outline.
        h << "/><path d=\"M";
        h.c(x) << ' ';
        h.c(y) << "h0\" stroke=\"#ffffff\" stroke-width=\"";
        h.c(std::max(2 * r, 3.0) - 3.0) << "\" stroke-linecap=\"round\"";
      }
      h << "/>";
    };
    reach_mark(v.any_ge_threshold(), !v.years_ge_threshold().empty(), row_threshold,
               kThresholdColour, "ge-threshold");
    reach_mark(v.any_ge_one(), !v.years_ge_one().empty(), row_one, kOneColour, "ge-one");
    h << "</g>\n";
  }
  h << "</svg>\n<figcaption>The Method 1, 2a and 2b values of each run";
  if (c.years) {
    h << ", each with its years&#8217; values as short dashes beside it";
  }
  h << ". ";
  h.integer(c.ge_threshold) << " of ";
  h.integer(n) << (c.ge_threshold == 1 ? " run has" : " runs have")
               << " a value at or above its threshold (marks in the row &#8220;&#8805; "
                  "thr.&#8221;), ";
  h.integer(c.ge_one) << " at or above 1.0 dv (row &#8220;&#8805; 1.0&#8221;)";
  if (c.years) {
    h << ", over the whole period (a dot) or in a year only (a ring)";
  }
  h << ".";
  if (differ) {
    h << " The runs&#8217; thresholds differ: each run&#8217;s own threshold is the short line "
         "across its column.";
  }
  if (c.failed > 0) {
    h << " Runs that failed or stopped have red names; a shaded column is a run without "
         "results.";
  }
  h << "</figcaption>\n</figure>\n";
}

// ---------------------------------------------------------------------------------------------
// The table of the runs.

// A text with a break chance (<wbr/>) after each '/', so that a path wraps between its
// names, never inside one.
void path_text(Html& h, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t slash = text.find('/', at);
    if (slash == std::string_view::npos) {
      h.esc(text.substr(at));
      break;
    }
    h.esc(text.substr(at, slash + 1 - at)) << "<wbr/>";
    at = slash + 1;
  }
}

// A directory: each of its names, with the '/' after it, in a span of its own that does not
// wrap (not even at a hyphen), with a break chance between the spans.
void directory_text(Html& h, std::string_view dir) {
  for (std::size_t at = 0; at < dir.size();) {
    std::size_t end = dir.find('/', at);
    end = end == std::string_view::npos ? dir.size() : end + 1;
    h << "<span>";
    h.esc(dir.substr(at, end - at)) << "</span>";
    if (end < dir.size()) h << "<wbr/>";
    at = end;
  }
}

// A value cell: the report's three decimals, the exact value in data-v, the marks of the
// lines it reaches, and beneath, where given, where the value stands.
void value_cell(Html& h, double value, const std::optional<double>& threshold,
                std::string_view at = {}, const std::optional<double>& improvement = {}) {
  const bool ge = threshold && value >= *threshold;
  const bool ge1 = value >= 1.0;
  h << "<td class=\"v";
  if (ge) h << " ge";
  if (ge1) h << " ge1";
  h << "\" data-v=\"" << shortest_text(value) << "\">" << value_text(value);
  if (!at.empty()) {
    h << "<span class=\"at\">";
    h.esc(at) << "</span>";
  }
  if (improvement) {
    h << "<span class=\"imp\" title=\"improvement over the baseline: the baseline&#8217;s value "
         "minus the run&#8217;s\" data-v=\""
      << shortest_text(*improvement) << "\">impr.&#160;" << (*improvement > 0 ? "+" : "")
      << value_text(*improvement) << "</span>";
  }
  h << "</td>";
}

// The improvement over the baseline shown beneath the value of field `key`, where the run
// was compared with its baseline and has one for the row's period.
std::optional<double> improvement_beneath(std::string_view key, const StudyRow& run,
                                          const StudyRow& row) {
  if (run.baseline != BaselineRole::kCompared) return std::nullopt;
  for (const SummaryField& f : summary_fields()) {
    if (f.cell != PageCell::kBeneathValue || key != f.heading) continue;
    const FieldValue v = f.get(row);
    if (const auto* d = std::get_if<double>(&v)) return *d;
  }
  return std::nullopt;
}

// The fields the table has a column for, in the summary's order; the period only where the
// study has year rows.
std::vector<std::size_t> page_columns(bool with_periods) {
  std::vector<std::size_t> out;
  const std::span<const SummaryField> fields = summary_fields();
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const PageCell c = fields[k].cell;
    if (c == PageCell::kNone || c == PageCell::kListedUnder || c == PageCell::kWarnings ||
        c == PageCell::kBeneathValue) {
      continue;
    }
    if (c == PageCell::kPeriod && !with_periods) continue;
    out.push_back(k);
  }
  return out;
}

bool left_aligned(PageCell c) {
  return c == PageCell::kDirectory || c == PageCell::kPeriod || c == PageCell::kStatus ||
         c == PageCell::kName;
}

std::int32_t int_of(const FieldValue& v) {
  const auto* n = std::get_if<std::int64_t>(&v);
  return n == nullptr ? 0 : static_cast<std::int32_t>(*n);
}

// The heading rows: the sample sheet's labels first, then the fields; a column of its own
// spans both rows, a group of columns has its name above their headings.
void table_head(Html& h, const std::vector<std::size_t>& columns,
                const std::vector<std::string>& labels) {
  const std::span<const SummaryField> fields = summary_fields();
  h << "<tr>";
  for (const std::string& l : labels) {
    h << "<th rowspan=\"2\" class=\"l lab\">";
    h.esc(l) << "</th>";
  }
  for (std::size_t i = 0; i < columns.size();) {
    const SummaryField& f = fields[columns[i]];
    if (f.group == nullptr) {
      const char* cls = left_aligned(f.cell)             ? " class=\"l\""
                        : f.cell == PageCell::kThreshold ? " class=\"thr\""
                                                         : "";
      h << "<th rowspan=\"2\"" << cls << ">" << f.heading << "</th>";
      ++i;
      continue;
    }
    std::size_t span = 0;
    while (i + span < columns.size() && fields[columns[i + span]].group == f.group) ++span;
    h << "<th colspan=\"";
    h.integer(static_cast<std::int64_t>(span)) << "\" class=\"g\">" << f.group << "</th>";
    i += span;
  }
  h << "</tr>\n<tr>";
  for (const std::size_t k : columns) {
    if (fields[k].group != nullptr) {
      h << "<th" << (left_aligned(fields[k].cell) ? " class=\"l\"" : "") << ">" << fields[k].heading
        << "</th>";
    }
  }
  h << "</tr>\n";
}

// A cell of class `cls` holding a text field's value, escaped; empty where it has none.
void text_cell(Html& h, const char* cls, const FieldValue& value) {
  h << "<td class=\"" << cls << "\">";
  if (const auto* s = std::get_if<std::string>(&value)) h.esc(*s);
  h << "</td>";
}

// One cell of a row of the table: `row` is the run's own row or one of its year rows, `v`
// the run's view.
void table_cell(Html& h, const RunView& v, const StudyRow& row, bool year_row, std::size_t k) {
  const std::span<const SummaryField> fields = summary_fields();
  const SummaryField& f = fields[k];
  if (year_row && f.source == FieldSource::kRun && f.cell != PageCell::kPeriod &&
      f.cell != PageCell::kStatus) {
    h << "<td></td>";  // the run's own facts stand in its row above
    return;
  }
  const FieldValue value = f.get(row);
  switch (f.cell) {
    case PageCell::kNone:
    case PageCell::kListedUnder:
      break;
    case PageCell::kDirectory:
      h << "<td class=\"dir\">";
      if (row.page) {
        h << "<a href=\"";
        h.esc(href_of(*row.page)) << "\">";
        directory_text(h, row.directory);
        h << "</a>";
      } else {
        directory_text(h, row.directory);
      }
      h << "</td>";
      break;
    case PageCell::kPeriod:
      h << "<td class=\"per\">";
      if (const auto* p = std::get_if<std::string>(&value)) h.esc(*p);
      if (year_row && row.results) {
        // A year with fewer days than its calendar year: its results are a shorter run's.
        const YearResults y{static_cast<std::int32_t>(std::atoi(row.period.c_str())), *row.results};
        if (partial_year(y)) {
          h << "<span class=\"part\" title=\"";
          h.integer(row.results->mdays) << " of ";
          h.integer(days_in_calendar_year(y.year)) << " days\">partial</span>";
        }
      }
      h << "</td>";
      break;
    case PageCell::kStatus:
      h << "<td class=\"st\">";
      if (!year_row) h.esc(status_text(v));  // a year row's status is its run's
      // Beneath, against the study's baseline: the baselines, and the runs without one.
      if (!year_row && (v.row->baseline == BaselineRole::kBaseline ||
                        v.row->baseline == BaselineRole::kWithoutBaseline)) {
        h << "<span class=\"role\">"
          << (v.row->baseline == BaselineRole::kBaseline ? "baseline" : "no baseline") << "</span>";
      }
      // The warning count beneath, where the run wrote warnings.
      for (const SummaryField& w : fields) {
        if (w.cell != PageCell::kWarnings) continue;
        const FieldValue count = w.get(row);
        const auto* n = std::get_if<std::int64_t>(&count);
        if (n == nullptr || *n == 0) continue;
        h << "<span class=\"w\" title=\"" << (*n == 1 ? "warning" : "warnings")
          << (year_row ? " of the year" : " of the run") << ", listed beneath\">&#9888;&#160;";
        h.integer(*n) << "</span>";
      }
      h << "</td>";
      break;
    case PageCell::kWarnings:
      break;
    case PageCell::kName:
      text_cell(h, "name", value);
      break;
    case PageCell::kThreshold:
      h << "<td class=\"thr\">";
      if (const auto* d = std::get_if<double>(&value)) h.esc(shortest_text(*d));
      h << "</td>";
      break;
    case PageCell::kInteger:
      h << "<td>";
      if (const auto* n = std::get_if<std::int64_t>(&value)) h.integer(*n);
      h << "</td>";
      break;
    case PageCell::kValue:
      if (const auto* d = std::get_if<double>(&value)) {
        value_cell(h, *d, row.threshold);
      } else {
        h << "<td></td>";
      }
      break;
    case PageCell::kBeneathValue:
      break;
    case PageCell::kValueAt:
    case PageCell::kValueAtPair:
      if (const auto* d = std::get_if<double>(&value)) {
        // "receptor, day(year)", and " and day(year)" for a second date, each part kept
        // whole (no-break spaces).
        std::string at = int_text(int_of(fields[k + 1].get(row))) + ", " +
                         date_text(int_of(fields[k + 2].get(row)), int_of(fields[k + 3].get(row)));
        if (f.cell == PageCell::kValueAtPair) {
          at += " and\xC2\xA0" +
                date_text(int_of(fields[k + 4].get(row)), int_of(fields[k + 5].get(row)));
        }
        value_cell(h, *d, row.threshold, at, improvement_beneath(f.key, *v.row, row));
      } else {
        h << "<td></td>";
      }
      break;
  }
}

// The order of the table and the chart: the runs grouped by their labels, the first label
// outermost. Each group keeps the place of its first run in the order given, and the runs of
// a group keep their order.
std::vector<std::size_t> grouped_order(const std::vector<StudyRow>& rows, std::size_t labels) {
  std::map<std::vector<std::string>, std::size_t> first;
  std::vector<std::vector<std::size_t>> key(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> prefix;
    for (std::size_t l = 0; l < labels; ++l) {
      prefix.push_back(l < rows[i].labels.size() ? rows[i].labels[l] : std::string());
      key[i].push_back(first.emplace(prefix, i).first->second);
    }
  }
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  return order;
}

// A row listed under a run's row, across every column: a text (the message of a run that
// did not end normally) or lines (its warnings). Paths in them wrap between their names.
void listed_under(Html& h, const StudyRow& row, std::size_t width) {
  for (const SummaryField& f : summary_fields()) {
    if (f.cell != PageCell::kListedUnder) continue;
    const FieldValue value = f.get(row);
    const auto* text = std::get_if<std::string>(&value);
    const auto* lines = std::get_if<Lines>(&value);
    if ((text == nullptr || text->empty()) && (lines == nullptr || lines->empty())) continue;
    h << "<tr class=\"lines\" data-key=\"" << f.key << "\"><td class=\"lines\" colspan=\"";
    h.integer(static_cast<std::int64_t>(width)) << "\">";
    if (text != nullptr) {
      h << "<p>";
      path_text(h, *text);
      h << "</p>";
    } else {
      h << "<ul>";
      for (const std::string& l : *lines) {
        h << "<li>";
        path_text(h, l);
        h << "</li>";
      }
      h << "</ul>";
    }
    h << "</td></tr>\n";
  }
}

// The row under a run's years: for each method, the highest of its years' values and that
// year (the earliest of equal highest values), in the method's value column.
void highest_year(Html& h, const RunView& v, const std::vector<std::size_t>& columns,
                  std::size_t labels) {
  const std::span<const SummaryField> fields = summary_fields();
  h << "<tr class=\"year highest\" id=\"run-";
  h.integer(v.number) << "-highest\" data-status=\"";
  h.integer(v.row->status) << "\">";
  for (std::size_t l = 0; l < labels; ++l) h << "<td class=\"lab\"></td>";
  for (const std::size_t k : columns) {
    const SummaryField& f = fields[k];
    std::size_t m = 3;
    for (std::size_t i = 0; i < 3; ++i) {
      if (std::string_view(f.key) == std::string(kMethodKey[i]) + "_dv") m = i;
    }
    if (f.cell == PageCell::kPeriod) {
      h << "<td class=\"per\">highest year</td>";
    } else if (m < 3) {
      const RunView::Year* top = &v.years.front();
      for (const RunView::Year& y : v.years) {
        if (y.value[m] > top->value[m]) top = &y;
      }
      value_cell(h, top->value[m], v.row->threshold, "in " + int_text(top->year));
    } else {
      h << "<td></td>";
    }
  }
  h << "</tr>\n";
}

void table(Html& h, const std::vector<RunView>& runs, const std::vector<std::string>& labels) {
  const std::span<const SummaryField> fields = summary_fields();
  bool with_periods = false;
  bool compared = false;
  for (const RunView& v : runs) {
    with_periods = with_periods || !v.row->years.empty();
    compared = compared || v.row->baseline != BaselineRole::kNone;
  }
  const std::vector<std::size_t> columns = page_columns(with_periods);
  const std::size_t width = labels.size() + columns.size();
  // A run without results has one empty cell across the results' columns.
  std::int64_t result_columns = 0;
  for (const std::size_t k : columns) {
    if (fields[k].source == FieldSource::kResults) ++result_columns;
  }
  h << "<section class=\"runs\">\n<h2>The runs</h2>\n<div class=\"wide\">\n<table>\n<thead>\n";
  table_head(h, columns, labels);
  h << "</thead>\n<tbody>\n";
  const RunView* before = nullptr;
  for (const RunView& v : runs) {
    const StudyRow& run = *v.row;
    // Where a label is that of the run above within the same outer group, it is shown faint:
    // the groups stand out, and each row still names its run.
    std::size_t same = 0;
    while (before != nullptr && same < labels.size() &&
           label_of(run, same) == label_of(*before->row, same)) {
      ++same;
    }
    std::size_t k_row = 0;
    for (const StudyRow& row : summary_rows(run)) {
      const bool year_row = k_row++ > 0;
      h << "<tr class=\"" << (year_row ? "year" : "run");
      if (!year_row) {
        if (v.failed) h << " failed";
        if (run.warnings > 0) h << " warn";
        if (!labels.empty() && (before == nullptr || same == 0)) h << " group";
      } else {
        if (row.results && partial_year({static_cast<std::int32_t>(std::atoi(row.period.c_str())),
                                         *row.results})) {
          h << " partial";
        }
        if (row.warnings > 0) h << " warn";
      }
      h << "\" id=\"run-";
      h.integer(v.number);
      if (year_row) h << '-' << row.period;
      h << "\" data-status=\"";
      h.integer(run.status) << "\">";
      for (std::size_t l = 0; l < labels.size(); ++l) {
        if (year_row) {
          h << "<td class=\"lab\"></td>";
          continue;
        }
        h << "<td class=\"lab" << (l < same ? " rep" : "") << "\">";
        h.esc(label_of(run, l)) << "</td>";
      }
      bool spanned = false;
      for (const std::size_t k : columns) {
        if (fields[k].source == FieldSource::kResults && !row.results) {
          if (!spanned) {
            h << "<td class=\"none\" colspan=\"";
            h.integer(result_columns) << "\"></td>";
          }
          spanned = true;
          continue;
        }
        table_cell(h, v, row, year_row, k);
      }
      h << "</tr>\n";
      listed_under(h, row, width);
    }
    if (!v.years.empty()) highest_year(h, v, columns, labels.size());
    before = &v;
  }
  h << "</tbody>\n</table>\n</div>\n<p class=\"tn\">";
  if (!labels.empty()) {
    h << "The runs are grouped by their labels, in the sample sheet&#8217;s order; a label "
         "shown faint is that of the run above. ";
  }
  if (compared) {
    h << "Beneath each method&#8217;s value, &#8220;impr.&#8221; is the run&#8217;s improvement "
         "over its baseline (the run marked &#8220;baseline&#8221; among the runs of the same "
         "other labels): the baseline&#8217;s value minus the run&#8217;s, in the same period, "
         "positive where the run is lower. ";
    const std::int64_t without =
        static_cast<std::int64_t>(std::count_if(runs.begin(), runs.end(), [](const RunView& v) {
          return v.row->baseline == BaselineRole::kWithoutBaseline;
        }));
    h.integer(without) << (without == 1 ? " run has" : " runs have")
                       << " no baseline in the study (marked &#8220;no baseline&#8221;). ";
  }
  if (with_periods) {
    h << "Under each run, its results year by year (period), each as a run on that "
         "year&#8217;s records alone, and the highest year of each method; a year with fewer "
         "days than its calendar year is marked partial. ";
  }
  h << "Values in deciviews with the three decimals of the summary reports; the CSV and JSON "
       "summaries hold them exactly. Values at or above the run&#8217;s threshold are shown in "
       "orange, those at or above 1.0 dv in red. The daily maximum&#8217;s days count the days "
       "whose largest value over the receptors reaches the threshold or 1.0 dv; Method "
       "2a&#8217;s count the days on which a receptor reaches it with one of its values from "
       "its 98th-percentile rank down (each receptor&#8217;s higher days left out), so the two "
       "counts do not compare. Failed "
       "and stopped runs are marked &#10007; and shaded, with their message beneath; runs "
       "that wrote warnings are marked &#9888;, with the warning lines beneath. A directory links "
       "to the run&#8217;s results "
       "page where the run wrote one.</p>\n</section>\n";
}

}  // namespace
}  // namespace page

std::string summary_page(const std::vector<StudyRow>& rows,
                         const std::vector<std::string>& labels) {
  // The chart and the table show the runs grouped by their labels.
  std::vector<page::RunView> runs;
  runs.reserve(rows.size());
  for (const std::size_t i : page::grouped_order(rows, labels.size())) {
    runs.push_back(page::view_of(rows[i], static_cast<std::int64_t>(i) + 1));
  }
  const page::Counts c = page::counts_of(runs);

  std::string out;
  page::Html h(out);
  h << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
       "<meta charset=\"utf-8\"/>\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
       "<title>dv98 study summary: ";
  h.integer(static_cast<std::int64_t>(runs.size()))
      << (runs.size() == 1 ? " run" : " runs") << "</title>\n<style>" << page::kStyle
      << "</style>\n</head>\n<body>\n<main>\n";
  page::header(h, runs, c);
  if (runs.empty()) {
    h << "<p class=\"tn\">The study has no runs.</p>\n";
  } else {
    page::chart(h, runs, c, labels.size());
    page::table(h, runs, labels);
  }
  h << "<footer>Written by dv98 after every run of the study had ended. Values in deciviews "
       "(dv), as in each run&#8217;s summary report.</footer>\n</main>\n</body>\n</html>\n";
  h.finish();
  return out;
}

}  // namespace dv98
