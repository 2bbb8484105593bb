// The overview page of a study: one XHTML-compatible file (well-formed XML) with inline CSS and
// no scripts, like the results page. It holds the study's counts, one chart of every run's
// Method 1, 2a and 2b values against its threshold and 1.0 dv, and the table of the runs with
// the summary's main columns and a link to each run's own page where one was written.
//
// Runs may differ in their thresholds. When they all share one, it is drawn as one line
// across the chart; otherwise each run's own threshold is a short line across its column.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/html_text.h"
#include "output/study_summary.h"
#include "output/svg_kit.h"

namespace dv98 {
namespace page {
namespace {

// Used both for the legend's "No results" box and for the shaded column in the chart, so the two
// match.
constexpr std::string_view kNoResultsColour = "#e3e7ed";
// Index 0 is Method 1, 1 is Method 2a and 2 is Method 2b. kMethodKey, the arrays in RunView and
// the switch in marker() use the same order, so a change here has to be made in all of them.
constexpr std::array<std::string_view, 3> kMethodColour = {kMethod1Colour, kMethod2aColour,
                                                           kMethod2bColour};
// These keys become part of attribute names (data-m1, data-m2a, data-m2b) as well as data-mark
// values, and keys_of() joins them with blanks, so a key must be valid inside an XML attribute
// name and hold no blank.
constexpr std::array<std::string_view, 3> kMethodKey = {"m1", "m2a", "m2b"};

// What the page shows of one run, worked out once for the chart and the table.
struct RunView {
  // Points into the caller's vector of rows and owns nothing; that vector must stay alive and
  // unchanged in size while the views are in use.
  const StudyRow* row = nullptr;
  std::int64_t number = 0;  // 1-based, as the chart and the table number the runs
  bool failed = false;      // did not end normally with results
  // Independent of `failed`: a run with a non-zero status that still has results is drawn with its
  // markers and is also marked as failed. While this is false, `value` holds zeros that must not
  // be drawn.
  bool has_values = false;
  std::array<double, 3> value{};  // Method 1, 2a, 2b
  std::array<bool, 3> ge_threshold{};
  std::array<bool, 3> ge_one{};

  bool any_ge_threshold() const { return ge_threshold[0] || ge_threshold[1] || ge_threshold[2]; }
  bool any_ge_one() const { return ge_one[0] || ge_one[1] || ge_one[2]; }
};

// Builds the view that the chart, the counts and the table share, so they agree on which runs
// failed. A status of 0 is not enough to pass: without results the run counts as failed too.
RunView view_of(const StudyRow& row, std::int64_t number) {
  RunView v;
  v.row = &row;
  v.number = number;
  v.failed = row.status != 0 || !row.results;
  if (row.results) {
    v.has_values = true;
    v.value = {row.results->m1_dv, row.results->m2a_dv, row.results->m2b_dv};
    for (std::size_t m = 0; m < 3; ++m) {
      // A run without a threshold never sets this flag. The comparison is "at or above", so a
      // value of exactly 0.5 against a threshold of 0.5 is flagged.
      v.ge_threshold[m] = row.threshold && v.value[m] >= *row.threshold;
      v.ge_one[m] = v.value[m] >= 1.0;
    }
  }
  return v;
}

// How the run ended, in words: "ok", or a failure mark and the status.
std::string status_text(const RunView& v) {
  // Status 1 reads "stopped", status 0 can get past this line only when the results are absent and
  // reads "no results", and other codes read "failed". Status 3, for example, gives the cross mark
  // followed by "failed, status 3".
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
    // The conversion to unsigned matters for bytes above 127: where char is signed they would be
    // negative and the shift below would give no valid index into kHex. Byte 0xC3 gives index 12
    // and then 3, so "%C3"; a blank gives "%20".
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

// Written unescaped into the style element of a well-formed XML page, so the text must hold no "<"
// or "&". Rule order matters as well: a value cell can carry both "ge" and "ge1", whose selectors
// weigh the same, and the later td.ge1 rule turns it from orange to red while td.ge keeps it bold.
// The facts grid has six columns, one for each fact that header() writes.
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
figcaption { font-size: 12px; color: #4a5464; margin-top: 2px; }
svg { display: block; width: 100%; height: auto; }
svg text { font-size: 11px; fill: #3d4756; }
svg text.lg { fill: #2b3442; }
svg text.at { fill: #5b6778; }
svg text.bad { fill: #b2182b; font-weight: 700; }
svg .ax { stroke: #8a94a3; stroke-width: 1; fill: none; }
svg .grid { stroke: #e6e9ee; stroke-width: 1; fill: none; }
div.wide { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; font-size: 12px; font-variant-numeric: tabular-nums; }
th, td { padding: 3px 5px; border-bottom: 1px solid #e6e9ee; text-align: right; vertical-align: top; }
th { font-size: 11px; color: #5b6778; font-weight: 600; border-bottom: 1.5px solid #8a94a3; }
th.l { text-align: left; }
th.g { text-align: center; border-bottom: 1px solid #d5dbe3; }
td { white-space: nowrap; }
td.dir, td.msg, td.name, td.st { text-align: left; white-space: normal; }
td.dir, td.msg { overflow-wrap: anywhere; }
td.name { overflow-wrap: break-word; }
td.dir { min-width: 10em; max-width: 22em; }
td.msg { min-width: 10em; max-width: 24em; color: #5b6778; }
td.st { min-width: 5.5em; }
td.days { white-space: normal; min-width: 5.5em; }
tr.failed td { background: #fbeaea; }
tr.lines td { border-bottom: 1px solid #e6e9ee; }
td.lines { text-align: left; white-space: normal; overflow-wrap: anywhere; color: #9a5b00; }
td.lines ul { margin: 0; padding-left: 18px; font-size: 11px; }
tr.failed td.st { color: #b2182b; font-weight: 700; }
tr.warn td.w { color: #9a5b00; font-weight: 700; }
td.ge { color: #b35806; font-weight: 700; }
td.ge1 { color: #b2182b; }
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

// `ok` and `failed` add up to the number of runs. The other three counts overlap freely with them
// and with each other: a failed run that has results can still count as reaching its threshold.
struct Counts {
  std::int64_t ok = 0;
  std::int64_t failed = 0;
  std::int64_t warned = 0;
  std::int64_t ge_threshold = 0;
  std::int64_t ge_one = 0;
};

Counts counts_of(const std::vector<RunView>& runs) {
  Counts c;
  for (const RunView& v : runs) {
    // The conditional yields the counter itself, not a copy, so the increment lands in exactly one
    // of the two. Further down, a run adds one to a threshold count however many of its three
    // methods reach the line.
    ++(v.failed ? c.failed : c.ok);
    if (v.row->warnings > 0) ++c.warned;
    if (v.any_ge_threshold()) ++c.ge_threshold;
    if (v.any_ge_one()) ++c.ge_one;
  }
  return c;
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
  fact(h, "At or above their threshold:", c.ge_threshold);
  fact(h, "At or above 1.0 dv:", c.ge_one);
  h << "</dl>\n</header>\n";
}

// ---------------------------------------------------------------------------------------------
// The chart: one column per run, numbered as in the table, with the three values as markers.

void marker(Html& h, std::size_t m, double x, double y, double r) {
  // Each case leaves its element open after the drawing attributes, and the shared line after the
  // switch adds data-mark and closes it. A new case has to stop at the same point.
  switch (m) {
    case 0:  // Method 1: a dot
      h << "<path d=\"M";
      h.c(x) << ' ';
      // A path of zero length with round caps paints a filled disc as wide as its stroke, which is
      // why the stroke width is 2r. Without the round cap nothing would show.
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
      // Starts at the top corner and goes round by relative steps. With r = 3 it runs from (x,
      // y-4) to (x+4, y), (x, y+4) and (x-4, y), then closes. The extra unit makes the outline a
      // little larger than the other two marks.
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

void chart(Html& h, const std::vector<RunView>& runs, const Counts& c) {
  const auto n = static_cast<std::int64_t>(runs.size());
  // One shared threshold, or none when the runs' thresholds differ (or no run has one).
  bool shared = false;
  // Holds the first threshold found and means something only while `shared` is true. Runs without
  // a threshold are skipped, so 0.5, none, 0.5 still counts as one shared threshold, while 0.5,
  // 0.5, 1.0 sets `differ`.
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
  // From here on `shared` and `differ` are never both true, and both are false when no run has a
  // threshold. The legend, the lines and the caption rely on this to choose between one long line,
  // short lines and none.
  if (differ) shared = false;

  h << "<figure>\n<h2>Results of the runs</h2>\n";
  constexpr double kHeight = 330.0;
  open_svg(h, kHeight, "study", "Method 1, 2a and 2b values of each run against the thresholds");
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
  // The two rows of marks and the top of the plot are placed relative to the position legend()
  // returns, so they move with it. The bottom is fixed at 330 - 40 = 290, so a taller legend takes
  // its room from the plot.
  const double legend_y = legend(h, 14, items);
  const double row_threshold = legend_y + 22;
  const double row_one = legend_y + 37;
  const double top = legend_y + 54;
  const double bottom = kHeight - 40;

  Extent e;
  // Zero and 1.0 are always in the range, so the 1.0 dv line stays on the axis even when all
  // values are small. The thresholds are added below for the same reason, including those of runs
  // without results.
  e.add(0.0);
  e.add(1.0);
  for (const RunView& v : runs) {
    if (v.row->threshold) e.add(*v.row->threshold);
    if (!v.has_values) continue;
    for (const double x : v.value) e.add(x);
  }
  const Ticks t = nice_ticks(e.lo, e.hi, 5);
  // The bottom is given before the top because SVG's y grows downwards: the lowest tick lands at
  // the bottom of the plot and the highest at the top.
  const Scale ys{t.lo, t.hi, bottom, top};
  value_axis(h, t, ys, "delta-deciview (dv)", top, bottom);

  // The width of one run's column; cx() gives its centre from a 0-based index. Marker size, spread
  // and label spacing all derive from it, so the chart adapts to the number of runs.
  const double slot = (kRight - kLeft) / static_cast<double>(std::max<std::int64_t>(n, 1));
  auto cx = [&](std::int64_t k) { return kLeft + (static_cast<double>(k) + 0.5) * slot; };
  // The radius is 14% of the column, kept within 1.5 to 4.5: a column of 20 units gives 2.8, and
  // one of 5 units gives 1.5.
  const double r = std::clamp(slot * 0.14, 1.5, 4.5);
  // Methods 1 and 2b stand this far left and right of the column's centre, with 2a on it. A column
  // of 20 units puts them at -5, 0 and +5; below 12 units all three share the centre, so they no
  // longer spread into neighbouring columns.
  const double dx = slot >= 12.0 ? slot * 0.25 : 0.0;

  // Run numbers: every run, or every step-th when the columns are too narrow for them.
  std::int64_t step = 1;
  // Measured on the largest run number, which is the longest text, plus a gap of 6 units.
  const double need = label_width(int_text(n)) + 6.0;
  // Tries 1, 2, 5, 10, 20, 50 and so on, and takes the first step whose columns are together wide
  // enough for a label. With columns of 3 units and a need of 24, steps 1, 2 and 5 give 3, 6 and
  // 15, and 10 gives 30, so the numbers shown are 1, 10, 20 and on. The loop has no upper bound;
  // it ends because the column width is positive.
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
  auto labelled = [&](std::int64_t number) { return number == 1 || number % step == 0; };
  // axes_path() leaves its path data open. The loop adds a short tick for each labelled run to the
  // same path, and the write after the loop closes the element, so nothing else may be written in
  // between.
  axes_path(h, bottom, top, bottom);
  for (std::int64_t k = 0; k < n; ++k) {
    if (!labelled(k + 1)) continue;
    h << 'M';
    h.c(cx(k)) << ' ';
    h.c(bottom) << "v4";
  }
  h << "\"/>\n";
  for (std::int64_t k = 0; k < n; ++k) {
    if (labelled(k + 1)) {
      text_at(h, cx(k), bottom + 15, "middle",
              runs[static_cast<std::size_t>(k)].failed ? "bad" : "", int_text(k + 1));
    }
  }
  text_at(h, kLeft - 6, row_threshold + 3.5, "end", "at", "\xE2\x89\xA5 thr.");
  text_at(h, kLeft - 6, row_one + 3.5, "end", "at", "\xE2\x89\xA5 1.0");
  text_at(h, (kLeft + kRight) / 2, kHeight - 6, "middle", "at",
          "Run, numbered as in the table (" + int_text(n) + (n == 1 ? " run)" : " runs)"));

  if (shared)
    hline(h, ys(threshold), kThresholdColour, false, "threshold", shortest_text(threshold));
  // The reference lines come before the runs because SVG paints in document order; the markers
  // then lie on top of them.
  hline(h, ys(1.0), kOneColour, false, "one", "1.000");

  for (std::int64_t k = 0; k < n; ++k) {
    const RunView& v = runs[static_cast<std::size_t>(k)];
    const double x = cx(k);
    // One group per run carries its numbers as data attributes and a title that browsers show as a
    // tooltip. The title has to be closed before the shapes start, and the directory is escaped
    // because it is free text.
    h << "<g class=\"run";
    if (v.failed) h << " failed";
    if (v.any_ge_threshold()) h << " ge-threshold";
    if (v.any_ge_one()) h << " ge-one";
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
    h << "><title>";
    h.integer(v.number) << ": ";
    h.esc(v.row->directory) << " (" << status_text(v) << ")</title>";
    // The shading covers 80% of the column, which leaves a gap between neighbours, and is written
    // first so that the run's own threshold line stays visible over it.
    if (!v.has_values) {
      h << "<rect class=\"none\" x=\"";
      h.c(x - slot * 0.4) << "\" y=\"";
      h.c(top) << "\" width=\"";
      h.c(slot * 0.8) << "\" height=\"";
      h.c(bottom - top) << "\" fill=\"" << kNoResultsColour << "\"/>";
    }
    // The line spans the full column, so neighbouring runs with equal thresholds join into one
    // unbroken line. It does not depend on the run having results.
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
    if (v.any_ge_threshold()) {
      h << "<path d=\"M";
      h.c(x) << ' ';
      h.c(row_threshold) << "h0\" stroke=\"" << kThresholdColour << "\" stroke-width=\"";
      h.c(std::max(2 * r, 3.0)) << "\" stroke-linecap=\"round\" data-mark=\"ge-threshold\"/>";
    }
    if (v.any_ge_one()) {
      h << "<path d=\"M";
      h.c(x) << ' ';
      h.c(row_one) << "h0\" stroke=\"" << kOneColour << "\" stroke-width=\"";
      h.c(std::max(2 * r, 3.0)) << "\" stroke-linecap=\"round\" data-mark=\"ge-one\"/>";
    }
    h << "</g>\n";
  }
  h << "</svg>\n<figcaption>The Method 1, 2a and 2b values of each run. ";
  h.integer(c.ge_threshold) << " of ";
  h.integer(n) << (c.ge_threshold == 1 ? " run has" : " runs have")
               << " a value at or above its threshold (marks in the row &#8220;&#8805; "
                  "thr.&#8221;), ";
  h.integer(c.ge_one) << " at or above 1.0 dv (row &#8220;&#8805; 1.0&#8221;).";
  if (differ) {
    h << " The runs&#8217; thresholds differ: each run&#8217;s own threshold is the short line "
         "across its column.";
  }
  if (c.failed > 0) {
    h << " Runs that failed or stopped have red numbers; a shaded column is a run without "
         "results.";
  }
  h << "</figcaption>\n</figure>\n";
}

// ---------------------------------------------------------------------------------------------
// The table of the runs.

// A value cell: the report's three decimals, the exact value in data-v, and the marks of the
// lines it reaches.
void value_cell(Html& h, double value, const std::optional<double>& threshold) {
  // Compared on the exact value, as in view_of(), so the table and the chart agree. The printed
  // decimals play no part: 0.9996 is not marked as reaching 1.0 however it is shown.
  const bool ge = threshold && value >= *threshold;
  const bool ge1 = value >= 1.0;
  h << "<td class=\"v";
  if (ge) h << " ge";
  if (ge1) h << " ge1";
  h << "\" data-v=\"" << shortest_text(value) << "\">" << value_text(value) << "</td>";
}

// The fields the table has a column for, in the summary's order.
std::vector<std::size_t> page_columns() {
  // Holds indices into summary_fields(), not the fields themselves, because table_cell() also
  // reads the fields that follow a date column, and those need not be columns of their own.
  std::vector<std::size_t> out;
  const std::span<const SummaryField> fields = summary_fields();
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (fields[k].cell != PageCell::kNone && fields[k].cell != PageCell::kListedUnder) {
      out.push_back(k);
    }
  }
  return out;
}

bool left_aligned(PageCell c) {
  return c == PageCell::kDirectory || c == PageCell::kStatus || c == PageCell::kMessage ||
         c == PageCell::kName;
}

// Anything but an integer, such as an absent value, becomes 0.
std::int32_t int_of(const FieldValue& v) {
  const auto* n = std::get_if<std::int64_t>(&v);
  return n == nullptr ? 0 : static_cast<std::int32_t>(*n);
}

// The heading rows: a column of its own spans both; a group of columns has its name above
// their headings.
void table_head(Html& h, const std::vector<std::size_t>& columns,
                const std::vector<std::string>& labels) {
  const std::span<const SummaryField> fields = summary_fields();
  h << "<tr><th rowspan=\"2\">#</th>";
  // The step varies: a column without a group advances by one, a group by its span. For columns A,
  // G/x, G/y, B the first row is #, A, G across two, B, and the second row holds just x and y,
  // because the others reach down into it.
  for (std::size_t i = 0; i < columns.size();) {
    const SummaryField& f = fields[columns[i]];
    if (f.group == nullptr) {
      h << "<th rowspan=\"2\"" << (left_aligned(f.cell) ? " class=\"l\"" : "") << ">" << f.heading
        << "</th>";
      // The sample sheet's labels follow the directory.
      if (f.cell == PageCell::kDirectory) {
        for (const std::string& l : labels) {
          h << "<th rowspan=\"2\" class=\"l\">";
          h.esc(l) << "</th>";
        }
      }
      ++i;
      continue;
    }
    // Counts neighbouring columns of the same group. It is at least 1, since the first column
    // matches itself, so the outer loop always moves on. A group interrupted by another column
    // would get two headings.
    std::size_t span = 0;
    while (i + span < columns.size() && fields[columns[i + span]].group == f.group) ++span;
    h << "<th colspan=\"";
    h.integer(static_cast<std::int64_t>(span)) << "\" class=\"g\">" << f.group << "</th>";
    i += span;
  }
  h << "</tr>\n<tr>";
  for (const std::size_t k : columns) {
    if (fields[k].group != nullptr) h << "<th>" << fields[k].heading << "</th>";
  }
  h << "</tr>\n";
}

// `k` is an index into summary_fields(), not a position in the table. A field that page_columns()
// lets through must produce exactly one cell here, even when its value is absent, or the rest of
// the row shifts under the wrong headings.
void table_cell(Html& h, const RunView& v, std::size_t k) {
  const std::span<const SummaryField> fields = summary_fields();
  const StudyRow& row = *v.row;
  const SummaryField& f = fields[k];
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
        h.esc(row.directory) << "</a>";
      } else {
        h.esc(row.directory);
      }
      h << "</td>";
      break;
    case PageCell::kStatus:
      h << "<td class=\"st\">";
      h.esc(status_text(v)) << "</td>";
      break;
    case PageCell::kMessage:
      h << "<td class=\"msg\">";
      if (const auto* s = std::get_if<std::string>(&value)) h.esc(*s);
      h << "</td>";
      break;
    case PageCell::kWarnings:
      h << "<td class=\"w\">";
      // The sign and the count come from the row itself, as does the "warn" class that table()
      // sets, so the three agree.
      if (row.warnings > 0) h << "&#9888; ";
      h.integer(row.warnings) << "</td>";
      break;
    case PageCell::kName:
      h << "<td class=\"name\">";
      if (const auto* s = std::get_if<std::string>(&value)) h.esc(*s);
      h << "</td>";
      break;
    case PageCell::kThreshold:
      h << "<td>";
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
    case PageCell::kDate:
      // A date takes two fields: this one and the one right after it in the summary's order.
      // Moving or inserting a field between them would pair the wrong numbers.
      h << "<td>" << date_text(int_of(value), int_of(fields[k + 1].get(row))) << "</td>";
      break;
    case PageCell::kDatePair:
      // Four consecutive fields make two dates: k with k+1, then k+2 with k+3. They must stay
      // together and in this order.
      h << "<td class=\"days\">" << date_text(int_of(value), int_of(fields[k + 1].get(row)))
        << " and " << date_text(int_of(fields[k + 2].get(row)), int_of(fields[k + 3].get(row)))
        << "</td>";
      break;
  }
}

void table(Html& h, const std::vector<RunView>& runs, const std::vector<std::string>& labels) {
  const std::span<const SummaryField> fields = summary_fields();
  const std::vector<std::size_t> columns = page_columns();
  // A run without results has one empty cell across the results' columns.
  std::int64_t result_columns = 0;
  for (const std::size_t k : columns) {
    // Counts all the results' columns, because the single empty cell for a run without results is
    // written at the first of them and the others are skipped. This fits the headings only while
    // those columns stand side by side.
    if (fields[k].source == FieldSource::kResults) ++result_columns;
  }
  h << "<section class=\"runs\">\n<h2>The runs</h2>\n<div class=\"wide\">\n<table>\n<thead>\n";
  table_head(h, columns, labels);
  h << "</thead>\n<tbody>\n";
  for (const RunView& v : runs) {
    const StudyRow& row = *v.row;
    h << "<tr class=\"run";
    if (v.failed) h << " failed";
    if (row.warnings > 0) h << " warn";
    h << "\" id=\"run-";
    // The number is the run's position and so is unique, which makes "run-3" a valid target for a
    // link to that row.
    h.integer(v.number) << "\" data-status=\"";
    h.integer(row.status) << "\"><td>";
    h.integer(v.number) << "</td>";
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
      table_cell(h, v, k);
      if (fields[k].cell == PageCell::kDirectory) {
        // The loop runs over the headings' labels, not the row's: a row with fewer labels gets
        // empty cells and surplus ones are ignored, so the columns stay aligned. It must follow
        // the directory cell, where table_head() puts the label headings.
        for (std::size_t l = 0; l < labels.size(); ++l) {
          h << "<td class=\"name\">";
          if (l < row.labels.size()) h.esc(row.labels[l]);
          h << "</td>";
        }
      }
    }
    h << "</tr>\n";
    // The lines listed under the run, across every column but the number's.
    for (const SummaryField& f : fields) {
      if (f.cell != PageCell::kListedUnder) continue;
      // Read without checking for results, so the getter of a listed field has to cope with a row
      // that has none. An absent or empty list adds no row.
      const FieldValue value = f.get(row);
      const auto* lines = std::get_if<Lines>(&value);
      if (lines == nullptr || lines->empty()) continue;
      h << "<tr class=\"lines\" data-key=\"" << f.key << "\"><td></td><td class=\"lines\" colspan=\"";
      // The empty cell before this one stands under the run number, and this one spans the rest:
      // 20 columns and 2 labels give 22.
      h.integer(static_cast<std::int64_t>(columns.size() + labels.size())) << "\"><ul>";
      for (const std::string& l : *lines) {
        h << "<li>";
        h.esc(l) << "</li>";
      }
      h << "</ul></td></tr>\n";
    }
  }
  h << "</tbody>\n</table>\n</div>\n<p class=\"tn\">Values in deciviews with the three decimals "
       "of the summary reports; the CSV and JSON summaries hold them exactly. Values at or above "
       "the run&#8217;s threshold are shown in orange, those at or above 1.0 dv in red. Failed "
       "and stopped runs are marked &#10007; and shaded; runs that wrote warnings are marked "
       "&#9888;. A directory links to the run&#8217;s results page where the run wrote "
       "one.</p>\n</section>\n";
}

}  // namespace
}  // namespace page

// Builds the whole page in memory and returns it. The views are made first because the header, the
// chart and the table all read them, and they point into `rows`, which the caller keeps alive
// during the call. Runs are numbered by their position in `rows`, starting at 1.
std::string summary_page(const std::vector<StudyRow>& rows, const std::vector<std::string>& labels) {
  std::vector<page::RunView> runs;
  runs.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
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
  // An empty study still gives a complete page: the header with zeros, then this sentence in place
  // of the chart and the table.
  if (runs.empty()) {
    h << "<p class=\"tn\">The study has no runs.</p>\n";
  } else {
    page::chart(h, runs, c);
    page::table(h, runs, labels);
  }
  h << "<footer>Written by dv98 after every run of the study had ended. Values in deciviews "
       "(dv), as in each run&#8217;s summary report.</footer>\n</main>\n</body>\n</html>\n";
  // Must come after the last write and before the text is returned.
  h.finish();
  return out;
}

}  // namespace dv98
