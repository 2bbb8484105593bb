// The results page. It is one XHTML-compatible file (well-formed XML, so any XML parser can
// check it) with inline CSS. Its sections, in page order:
//   - the header: the input's titles, the species, threshold, days and receptors processed;
//   - the results: the largest change and the cards of Method 1, Method 2a and Method 2b;
//   - data quality: the run's warning lines, where it wrote any;
//   - three inline SVG charts: the daily first-high series, the ranked daily maxima, and the
//     receptor map coloured by each receptor's Method 2a value;
//   - the table of the highest days (up to ten), marking Method 1's rank and the days at or
//     above the threshold;
//   - Method 1 year by year, where the days span more than one year;
//   - the species on the key days (the Method 1 day and the largest change's): a stacked bar
//     of the species and a table of the record's values, where the run found those records;
//   - provenance: the program, the input file, the name line and the options as read;
//   - the footer, naming the input and the summary report.
//
// The page reads only results: the methods' values, the day order and positions Method 1 and
// 2a/2b give, and the receptors' numbers, places and dates from the tables, which need not
// keep any value column. Every day and every receptor is visited a fixed number of times.
#include "pages/html_view.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_set.h"
#include "pages/html_charts.h"
#include "pages/html_facts.h"
#include "pages/html_text.h"

namespace dv98 {

// The member pointer picks which name of the file set is returned. The page's footer makes the
// same call with &FileSet::report, so both names come from one rule.
std::string html_view_name(const std::string& hdrname, const Species& species) {
  return file_set_name(hdrname, species, &FileSet::view);
}

namespace page {
namespace {

// Written into the style element without escaping. The page must stay well-formed XML, so the
// rules may hold no "<" or "&", and no closing parenthesis followed by a double quote, which would
// end the raw string. The class names must match those the functions below write: card's m1, m2a
// and m2b, and the m1 and ge rows of top_days. The "max" card has no rule of its own and keeps the
// blue top border of .card.
constexpr std::string_view kStyle = R"(
@page { size: A4; margin: 14mm 15mm 15mm; }
* { box-sizing: border-box; }
html { background: #ffffff; }
body { margin: 0; color: #1c2430; background: #ffffff;
  font: 14px/1.45 "DejaVu Sans", "Segoe UI", "Helvetica Neue", Arial, sans-serif;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
main { max-width: 18cm; margin: 0 auto; padding: 22px 0 26px; }
header.top { border-bottom: 2px solid #1f5a96; padding-bottom: 10px; }
.kicker { margin: 0; font-size: 11px; letter-spacing: 0.08em; text-transform: uppercase; color: #5b6778; }
h1 { font-size: 20px; line-height: 1.25; margin: 4px 0 3px; }
h1, header.top p.t, dd, footer, section.dq li { overflow-wrap: anywhere; }
header.top p.t { margin: 0; color: #3d4756; font-size: 13.5px; }
dl.facts { display: grid; grid-template-columns: repeat(4, auto); justify-content: space-between;
  gap: 4px 16px; margin: 12px 0 0; }
dl.facts dt { font-size: 11px; color: #5b6778; }
dl.facts dd { margin: 0; font-weight: 600; font-size: 13.5px; }
section.results { display: grid; grid-template-columns: 1fr 1fr; gap: 10px; margin: 16px 0 20px; }
.card { border: 1px solid #d5dbe3; border-top: 3px solid #1f5a96; border-radius: 4px;
  padding: 8px 11px 9px; break-inside: avoid; }
.card.m1 { border-top-color: #6a3d9a; }
.card.m2a { border-top-color: #111111; }
.card.m2b { border-top-color: #e4572e; }
.card h2 { font-size: 12px; margin: 0 0 4px; color: #2b3442; }
.card p { margin: 0; font-size: 12.5px; color: #3d4756; }
.card p.big { font-size: 23px; font-weight: 700; color: #1c2430; margin: 1px 0 2px;
  font-variant-numeric: tabular-nums; }
.card p.big span { font-size: 13px; font-weight: 400; color: #5b6778; }
.card p.cn { font-size: 11px; line-height: 1.35; color: #5b6778; margin-top: 3px; }
.card p.flag { margin-top: 4px; font-size: 11.5px; }
.card p.flag a { color: #a85a00; font-weight: 600; text-decoration: none;
  border-bottom: 1px dotted #a85a00; }
figure, section.top10, section.years, section.prov, section.dq { margin: 0 0 20px; }
figure, table, tr, section.dq, section.prov dl, .card { break-inside: avoid; }
h2 { break-after: avoid; }
figure h2, section.top10 h2, section.years h2, section.prov h2, section.dq h2 {
  font-size: 15px; margin: 0 0 2px; }
section.top10, section.years { break-inside: avoid; }
section.dq { border: 1px solid #f0c890; border-left: 4px solid #e08214; border-radius: 4px;
  background: #fff8ee; padding: 8px 11px 9px; }
section.dq p { margin: 0; font-size: 12.5px; color: #3d4756; }
section.dq ul { margin: 4px 0 0; padding-left: 18px; font: 11.5px/1.45 "DejaVu Sans Mono", Menlo,
  Consolas, monospace; }
section.prov dl { margin: 4px 0 0; font-size: 12.5px; }
section.prov dl div { display: grid; grid-template-columns: 15em 1fr; gap: 0 10px; }
section.prov dt { color: #5b6778; }
section.prov dd { margin: 0; }
table.species { margin-top: 6px; }
figcaption { font-size: 12px; color: #4a5464; margin-top: 2px; }
svg { display: block; width: 100%; height: auto; }
svg text { font-size: 11px; fill: #3d4756; }
svg text.lg { fill: #2b3442; }
svg text.at { fill: #5b6778; }
svg text.yl { fill: #5b6778; font-size: 10px; }
svg text.ml { fill: #2b3442; font-weight: 700; }
svg text.lt { fill: #2b3442; font-weight: 600; }
svg text.cv { fill: #1f5a96; font-size: 10px; font-weight: 600; }
svg text.halo { paint-order: stroke; stroke: #ffffff; stroke-width: 3px; stroke-linejoin: round; }
svg .ax { stroke: #8a94a3; stroke-width: 1; fill: none; }
svg .grid { stroke: #e6e9ee; stroke-width: 1; fill: none; }
svg .yr { stroke: #b8c0cc; stroke-width: 1; stroke-dasharray: 2 3; fill: none; }
svg .plot { fill: #f3f5f8; stroke: #d5dbe3; stroke-width: 1; }
table { border-collapse: collapse; width: 100%; font-size: 13px; font-variant-numeric: tabular-nums; }
th, td { padding: 3px 8px; border-bottom: 1px solid #e6e9ee; text-align: right; }
th { font-size: 11.5px; color: #5b6778; font-weight: 600; border-bottom: 1.5px solid #8a94a3; }
td.note { text-align: left; color: #6a3d9a; font-weight: 600; }
#by-year td { white-space: nowrap; }
#by-year tbody th { width: 9em; vertical-align: top; text-align: left; font-size: 13px;
  color: #1c2430; border-bottom: 1px solid #8a94a3; }
#by-year tbody tr:last-child td { border-bottom: 1px solid #8a94a3; }
#by-year span.yd { font-size: 11px; font-weight: 400; color: #5b6778; }
#by-year span.part { display: block; font-size: 11px; font-weight: 700; color: #9a5b00; }
th.l, td.l { text-align: left; }
tr.m1 td { background: #f2edf8; }
tr.ge td.v { color: #b35806; font-weight: 700; }
p.tn { font-size: 12px; color: #4a5464; margin: 4px 0 0; }
footer { font-size: 11px; color: #6b7583; border-top: 1px solid #d5dbe3; padding-top: 6px; margin-top: 20px; }
@media print { main { max-width: none; padding: 0; } }
)";

// Escapes both the term and the value, so callers pass plain text; text escaped beforehand would
// show its references literally. The div around each pair keeps term and value together as one
// cell of the header's grid, and as one row in the provenance list.
void fact(Html& h, std::string_view term, const std::string& value) {
  h << "<div><dt>";
  h.esc(term) << "</dt><dd>";
  h.esc(value) << "</dd></div>\n";
}

// One result card: the report's heading line, its value line split into the words and the
// value, the lines that follow, a note under them where there is one, and, when the run wrote
// warnings, the flag that leads to them.
void card(Html& h, const ViewData& v, std::string_view cls, std::string_view heading,
          std::string_view lead, const std::string& value, const std::vector<std::string>& lines,
          const std::string& note = {}) {
  // cls goes into the attribute unescaped, so it must be a plain class name, as the literals in
  // header are. The other texts pass through esc, which turns the ">" of "=>" into a reference.
  h << "<div class=\"card " << cls << "\"><h2>";
  h.esc(heading) << "</h2><p>";
  h.esc(lead) << "</p><p class=\"big\">";
  h.esc(value) << " <span>dv</span></p>";
  for (const std::string& l : lines) {
    h << "<p>";
    h.esc(l) << "</p>";
  }
  if (!note.empty()) {
    h << "<p class=\"cn\">";
    h.esc(note) << "</p>";
  }
  // Tests the same condition as data_quality, which writes the element with the id data-quality.
  // Change one without the other and the link could point at nothing.
  if (!v.warnings.empty()) {
    // Symbols are written as numeric references here and elsewhere in the page, because XML
    // without a DTD knows only five named entities.
    h << "<p class=\"flag\"><a href=\"#data-quality\">&#9888; The run wrote ";
    h.integer(static_cast<std::int64_t>(v.warnings.size()))
        << (v.warnings.size() == 1 ? " warning line" : " warning lines")
        << ": see Data quality</a></p>";
  }
  h << "</div>\n";
}

// What the Method 2a day counts count, beside Method 1's counts of the same words.
std::string method2a_counts_note(std::int32_t jnth, std::int32_t mdays) {
  // With jnth = 8 and mdays = 365 the text reads "ranks 8 to 365 (its 7 highest left out)". Rank 2
  // gets its own singular wording, and at rank 1 nothing is left out, so no bracket is added.
  std::string ranks = "ranks " + int_text(jnth) + " to " + int_text(mdays);
  if (jnth == 2) ranks += " (its highest left out)";
  if (jnth > 2) ranks += " (its " + int_text(jnth - 1) + " highest left out)";
  return "These count the distinct days on which any receptor reaches the level with one of its "
         "values of " +
         ranks +
         ", not the days whose maximum over all receptors reaches it, "
         "as Method 1 counts.";
}

// Writes two blocks: the header element with titles and facts, then the results section with its
// four cards. Both the attributes and the cards take their numbers from the same method results,
// so they agree as long as they keep reading the same fields.
void header(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
  const InputHeader& in = *v.results.header;
  // The threshold is written in its shortest form, not with three decimals, so that a setting with
  // more digits is not shown rounded.
  const std::string thr = shortest_text(v.results.threshold);
  h << "<header class=\"top\">\n<p class=\"kicker\">dv98 &#183; 98th-percentile visibility "
       "impact &#183; Title from CALPOST:</p>\n<h1>";
  // A view into title1, not a copy. A title that is empty after trimming gets a placeholder so
  // that the heading is not blank; the second and third titles get their paragraph even when
  // empty.
  const std::string_view t1 = header_line_text(in.title1);
  h.esc(t1.empty() ? std::string_view("(no title)") : t1) << "</h1>\n";
  for (const std::string* t : {&in.title2, &in.title3}) {
    h << "<p class=\"t\">";
    h.esc(header_line_text(*t)) << "</p>\n";
  }
  h << "<dl class=\"facts\">\n";
  fact(h, "CALPOST species:", v.results.species.spelling);
  fact(h, "Contribution threshold (or user-specified threshold):", thr + " dv");
  fact(h, "Days processed:", int_text(fx.mdays));
  fact(h, "Receptors processed:", int_text(fx.maxrecpt));
  h << "</dl>\n</header>\n";

  const Method1& m1 = *v.results.m1;
  const Method2a& m2a = *v.results.m2a;
  const Method2b& m2b = *v.results.m2b;
  // The data attributes repeat the main results in a form a program can read without parsing the
  // cards' sentences. value_text goes in unescaped because it yields only digits, signs, a point,
  // an exponent or the words for NaN and infinity, none of which is markup.
  h << "<section class=\"results\" data-dvmax=\"" << value_text(m2a.dvmax) << "\" data-m1=\""
    << value_text(m1.dv98_m1) << "\" data-m1-recpt=\"";
  h.integer(m1.irecpt98_m1) << "\" data-m1-day=\"";
  h.integer(m1.iday98_m1) << "\" data-m1-year=\"";
  h.integer(m1.iyear98_m1) << "\" data-m2a=\"" << value_text(m2a.dv98_m2a)
                           << "\" data-m2a-recpt=\"";
  h.integer(m2a.irecpt98_m2a) << "\" data-m2a-day=\"";
  h.integer(m2a.iday98_m2a) << "\" data-m2a-year=\"";
  h.integer(m2a.iyear98_m2a) << "\" data-m2b=\"" << value_text(m2b.dv98_m2b)
                             << "\" data-m2b-recpt=\"";
  // Method 2b has a receptor attribute but no day, since its value is averaged from two days; its
  // card names both.
  h.integer(m2b.irecpt98_m2b) << "\" data-jnth=\"";
  h.integer(fx.jnth) << "\" data-mdays=\"";
  h.integer(fx.mdays) << "\" data-maxrecpt=\"";
  h.integer(fx.maxrecpt) << "\">\n";

  std::vector<std::string> largest;
  // The first entry of the ranking is the day position of the largest daily maximum. With no
  // ranked days the card leaves out the receptor and day line, because there is no position to
  // look up, but still shows the value and the two counts.
  if (!fx.order.empty()) {
    const auto d = static_cast<std::int32_t>(fx.order[0]);
    largest.push_back("at receptor " + int_text(fx.daily_recpt(d)) + " on day " +
                      date_text(fx.daily_day(d), fx.daily_year(d)));
  }
  largest.push_back("Number of days with delta-deciview => " + thr + ": " +
                    int_text(m1.ndays_max_ge_thr));
  largest.push_back("Number of days with delta-deciview => 1.00: " + int_text(m1.ndays_max_ge_1));
  card(h, v, "max", "Summary of delta-deciview results:", "The largest delta-deciview change is:",
       value_text(m2a.dvmax), largest);
  const std::string j = int_text(fx.jnth);
  // The rank in the sentence is jnth itself, so a run with jnth = 8 says "The '8 High' value".
  card(h, v, "m1", "Method 1. DAY-SPECIFIC - closest modeled value:",
       "The '" + j + " High' value from the model is:", value_text(m1.dv98_m1),
       {"at receptor " + int_text(m1.irecpt98_m1) + " on day " +
        date_text(m1.iday98_m1, m1.iyear98_m1)});
  // Only this card passes a note: its two count lines use the same words as the first card's, but
  // the numbers come from Method 2a's own counts.
  card(h, v, "m2a", "Method 2a. RECEPTOR-SPECIFIC - closest modeled value:",
       "The 'High " + j + " High' value from the model is:", value_text(m2a.dv98_m2a),
       {"at receptor " + int_text(m2a.irecpt98_m2a) + " on day " +
            date_text(m2a.iday98_m2a, m2a.iyear98_m2a),
        "Number of days with delta-deciview => " + thr + ": " + int_text(m2a.ndays_ge_thr_m2a),
        "Number of days with delta-deciview => 1.00: " + int_text(m2a.ndays_ge_1_m2a)},
       method2a_counts_note(fx.jnth, fx.mdays));
  // The high and low days are the two whose values enter the average. There are no count lines
  // here, just as by_year leaves those cells empty for this method.
  card(h, v, "m2b", "Method 2b. RECEPTOR-SPECIFIC - Weighted Average at X[(n+1)p]:",
       "The calculated 98th percentile value using a weighted averaging method is:",
       value_text(m2b.dv98_m2b),
       {"at receptor " + int_text(m2b.irecpt98_m2b),
        "using days " + date_text(m2b.iday98hi_m2b, m2b.iyear98hi_m2b) + " and " +
            date_text(m2b.iday98lo_m2b, m2b.iyear98lo_m2b)});
  h << "</section>\n";
}

void top_days(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
  // At most ten rows, fewer when the run has fewer days. The heading below follows this number, so
  // it does not promise ten days in a short run.
  const auto rows = std::min<std::size_t>(10, fx.order.size());
  h << "<section class=\"top10\">\n<h2>";
  if (rows == 10) {
    h << "The ten highest days";
  } else if (rows == 1) {
    h << "The highest day";
  } else {
    h << "The ";
    h.integer(static_cast<std::int64_t>(rows)) << " highest days";
  }
  h << "</h2>\n<table><thead><tr><th>Rank</th><th>Daily maximum (dv)</th><th>Receptor</th>"
       "<th>Day</th><th>Year</th><th>x</th><th>y</th><th></th></tr></thead>\n<tbody>\n";
  for (std::size_t k = 0; k < rows; ++k) {
    // order holds day positions, not calendar days: d indexes the daily arrays, and daily_day and
    // daily_year turn it into the date shown. Likewise p is a receptor position, and recpt(p)
    // gives the receptor's number.
    const auto d = static_cast<std::int32_t>(fx.order[k]);
    const std::int32_t p = fx.daily_pos(d);
    const double value = fx.maximum(static_cast<std::size_t>(d));
    // k counts from 0 and jnth from 1, so jnth = 8 marks the row with k = 7. When jnth is above 10
    // no row is marked: by the rule in by_year's note, 1095 days give 1095 - 1073 = 22.
    const bool m1 = static_cast<std::int32_t>(k) + 1 == fx.jnth;
    // Compares the unrounded value. With a threshold of 0.5, a maximum of 0.4996 prints as 0.500
    // but is not coloured. A NaN compares false and stays unmarked.
    const bool ge = value >= v.results.threshold;
    h << "<tr";
    // A row can carry both classes: m1 shades all its cells, ge colours only the value cell. A row
    // with neither gets no class attribute.
    if (m1 || ge) h << " class=\"" << (m1 ? (ge ? "m1 ge" : "m1") : "ge") << '"';
    h << "><td>";
    h.integer(static_cast<std::int64_t>(k) + 1)
        << "</td><td class=\"v\">" << value_text(value) << "</td><td>";
    h.integer(v.results.tables->recpt(p)) << "</td><td>";
    h.integer(fx.daily_day(d)) << "</td><td>";
    // The coordinates are asked for day position d, the same day as the maximum in this row.
    h.integer(fx.daily_year(d)) << "</td><td>" << value_text(v.results.tables->receptor(p).x(d))
                                << "</td><td>" << value_text(v.results.tables->receptor(p).y(d))
                                << "</td><td class=\"note\">" << (m1 ? "Method 1" : "")
                                << "</td></tr>\n";
  }
  h << "</tbody></table>\n<p class=\"tn\">Daily maxima over all receptors, ranked; equal "
       "maxima keep the order of the program's ranking. Values at or above the threshold of ";
  h.esc(shortest_text(v.results.threshold)) << " dv are shown in orange.</p>\n</section>\n";
}

// Every warning of the run, as standard error showed it; nothing when there were none.
void data_quality(Html& h, const ViewData& v) {
  if (v.warnings.empty()) return;
  h << "<section class=\"dq\" id=\"data-quality\">\n<h2>Data quality</h2>\n<p>The run wrote ";
  h.integer(static_cast<std::int64_t>(v.warnings.size()))
      << (v.warnings.size() == 1 ? " warning line" : " warning lines")
      << " on standard error. The results above are those of the input as it was read.</p>\n<ul>\n";
  for (const std::string& w : v.warnings) {
    h << "<li>";
    // Escaping also replaces bytes that are not valid UTF-8, so an odd byte in a warning cannot
    // make the page ill-formed.
    h.esc(w) << "</li>\n";
  }
  h << "</ul>\n</section>\n";
}

// The results year by year, when the records span more than one year: for each year, the
// three methods' results of a run on that year's records, one row each.
void by_year(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
  // With a single year the table would only repeat the results above, so fewer than two entries
  // write nothing.
  if (v.by_year.size() < 2) return;
  const std::string thr = shortest_text(v.results.threshold);
  h << "<section class=\"years\">\n<h2>Results year by year</h2>\n<table id=\"by-year\"><thead>"
       "<tr><th class=\"l\">Year</th><th class=\"l\">Method</th><th>Value (dv)</th>"
       "<th>Receptor</th><th>Day</th><th>Days &#8805; ";
  h.esc(thr) << " dv</th><th>Days &#8805; 1.0 dv</th></tr></thead>\n";
  // Each year is a tbody of its own with exactly three rows, one for each method. The year's cell
  // spans them with rowspan 3, so adding or dropping a method row means changing that number too.
  for (const YearResults& y : v.by_year) {
    // Counts, days and rank come from this year's own results, not from the Facts of the whole
    // run, whose jnth and mdays differ. The threshold is the one value shared by all years.
    const RunResults& r = y.results;
    // Kept in one variable because it drives both the class on the tbody and the label in the
    // year's cell, which must agree.
    const bool partial = partial_year(y);
    h << "<tbody" << (partial ? " class=\"partial\"" : "")
      << "><tr><th class=\"l\" rowspan=\"3\" scope=\"rowgroup\">";
    h.integer(y.year) << "<br/><span class=\"yd\">";
    h.integer(r.mdays) << (r.mdays == 1 ? " day" : " days") << ", ";
    h.integer(r.maxrecpt) << (r.maxrecpt == 1 ? " receptor" : " receptors") << ", n = ";
    h.integer(r.jnth) << "</span>";
    if (partial) {
      h << "<span class=\"part\">partial year: ";
      h.integer(r.mdays) << " of ";
      h.integer(days_in_calendar_year(y.year)) << " days</span>";
    }
    h << "</th><td class=\"l\">Method 1</td><td class=\"v\">" << value_text(r.dv98_m1)
      << "</td><td>";
    // Method 1's counts are of days by their maximum over all receptors. The Method 2a row below
    // fills the same columns from its own fields, and the note under the table tells readers the
    // difference.
    h.integer(r.irecpt98_m1) << "</td><td>" << date_text(r.iday98_m1, r.iyear98_m1) << "</td><td>";
    h.integer(r.ndays_max_ge_thr) << "</td><td>";
    h.integer(r.ndays_max_ge_1) << "</td></tr>\n<tr><td class=\"l\">Method 2a</td><td class=\"v\">"
                                << value_text(r.dv98_m2a) << "</td><td>";
    h.integer(r.irecpt98_m2a) << "</td><td>" << date_text(r.iday98_m2a, r.iyear98_m2a)
                              << "</td><td>";
    h.integer(r.ndays_ge_thr_m2a) << "</td><td>";
    h.integer(r.ndays_ge_1_m2a) << "</td></tr>\n<tr><td class=\"l\">Method 2b</td><td class=\"v\">"
                                << value_text(r.dv98_m2b) << "</td><td>";
    // Both averaged days share the Day cell. The two empty cells at the end keep the row at the
    // table's seven columns, the year's spanning cell included.
    h.integer(r.irecpt98_m2b) << "</td><td>" << date_text(r.iday98hi_m2b, r.iyear98hi_m2b)
                              << " and " << date_text(r.iday98lo_m2b, r.iyear98lo_m2b)
                              << "</td><td></td><td></td></tr></tbody>\n";
  }
  // The rule worked through: 365 days give 0.98 x 365 = 357.7, whole part 357, so n = 8; 100 days
  // give 98 and n = 2. This text is fixed, so it has to be edited by hand if the rank rule
  // changes.
  h << "</table>\n<p class=\"tn\">Each year&#8217;s results are those of a run on that "
       "year&#8217;s "
       "records alone (in file order, with a receptor number in range), its n following from "
       "its own number of days by the rule of the whole run (n = days &#8722; the whole part of "
       "0.98 &#215; days). A year with fewer days than its calendar year is marked partial: "
       "its results are those of a shorter run. Method 1 counts the days whose maximum over all "
       "receptors reaches "
       "each level; Method 2a the distinct days on which a receptor reaches it outside its "
       "n &#8722; 1 highest values.</p>\n</section>\n";
}

// "2024-05-01 12:34:56 UTC".
std::string utc_text(std::int64_t seconds) {
  // Formatted in UTC rather than local time, so the same input gives the same page whatever time
  // zone the machine is set to.
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // gmtime_r fails when the year does not fit its field. The page then says "unknown" instead of
  // formatting a half-filled tm.
  if (::gmtime_r(&t, &tm) == nullptr) return "unknown";
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return std::string(buf, n);
}

// Where the results come from. No date of the run: the page follows from its input alone.
void provenance(Html& h, const ViewData& v) {
  const Provenance& p = v.provenance;
  h << "<section class=\"prov\" id=\"provenance\">\n<h2>Provenance</h2>\n<dl>\n";
  fact(h, "Program:", "dv98 " + (p.version.empty() ? std::string("(version unknown)") : p.version));
  std::string input = kInputFile;
  // A negative size means unknown. The modification time is shown only together with a known size,
  // because its default of 0 would otherwise read as a date in 1970. An empty input still counts
  // as known and shows "0 bytes".
  if (p.input_size >= 0) {
    input += ", " + int_text(p.input_size) + (p.input_size == 1 ? " byte" : " bytes") +
             ", modified " + utc_text(p.input_mtime);
  }
  fact(h, "Input file:", input);
  // fact takes a std::string and a string_view does not convert to one implicitly, hence the
  // explicit construction.
  fact(h,
       "Name line (file-name prefix):", std::string(header_line_text(v.results.header->hdrname)));
  fact(h, "Options file:", "nephel_options.txt");
  fact(h, "Species as read:", v.results.species.spelling);
  fact(h, "Threshold as read:", shortest_text(v.results.threshold) + " dv");
  fact(h, "QA files answer as read:", p.answer);
  h << "</dl>\n</section>\n";
}

}  // namespace
}  // namespace page

// Builds Facts first, which reads through the pointers to the tables, the rank and the three
// methods, so these must be set before the call, as must the input header. Facts keeps references
// into v, so v has to outlive the whole function. Each section then writes to the one Html buffer,
// which passes its contents to f whenever it reaches 64 KiB.
void write_html_view(OutFile& f, const ViewData& v) {
  const page::Facts fx(v);
  page::Html h(f);
  h << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
       "<meta charset=\"utf-8\"/>\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<title>";
  const std::string_view t1 = page::header_line_text(v.results.header->title1);
  h << "dv98 results";
  // The colon is written only when a title follows it, so an untitled run is called just "dv98
  // results".
  if (!t1.empty()) h << ": ";
  h.esc(t1) << "</title>\n<style>" << page::kStyle << "</style>\n</head>\n<body>\n<main>\n";
  // The order of these calls is the order on the page. Each function closes the elements it opens,
  // so a section can be moved without touching the others; main and body stay open until the
  // footer. Some sections may write nothing, such as data_quality without warnings.
  page::header(h, fx);
  page::data_quality(h, v);
  page::daily_chart(h, fx);
  page::ranked_chart(h, fx);
  page::receptor_map(h, fx);
  page::top_days(h, fx);
  page::by_year(h, fx);
  page::key_species(h, fx);
  page::provenance(h, v);
  h << "<footer>Written by dv98 from the input whose name line is &#8220;";
  h.esc(page::header_line_text(v.results.header->hdrname))
      << "&#8221;. Values in deciviews (dv), as in the summary report ";
  // The file name is built from the name line as stored, not from the trimmed form shown just
  // before it, so that it comes from the same text html_view_name is given as its prefix
  // argument's kind. It is escaped because the name line may hold markup characters.
  h.esc(file_set_name(v.results.header->hdrname, v.results.species, &FileSet::report))
      << ".</footer>\n</main>\n</body>\n</html>\n";
  // Html has no destructor that writes out its buffer, so without this call the last part of the
  // page, up to 64 KiB and including the closing tags, would be lost.
  h.finish();
}

}  // namespace dv98
