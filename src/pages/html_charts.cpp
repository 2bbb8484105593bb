// The page's three charts, drawn with the kit of output/svg_kit.h.
//
// A series is one <path> whatever the number of days, and the map has one element per
// receptor, so the charts stay small (about 90 bytes per receptor and 12 per day). Every
// coordinate comes out of a scale that clamps to the chart, so no value of the input (huge,
// negative, all equal, infinite) can put inf or nan into the page.
#include "pages/html_charts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value_columns.h"
#include "pages/svg_kit.h"

namespace dv98::page {
namespace {

// The daily series.
constexpr std::string_view kSeriesColour = "#1f5a96";

// The value axis of a chart whose values span `e` (which holds 0 and the reference values too),
// and whose reference lines (the threshold, 1.0 dv and the Method 1 value) reach `band`: the
// whole range, or, when the largest value is more than 4 times `band`, cut at a round level a
// little above it, so that those lines stay in the upper part of the plot.
struct ValueRange {
  Ticks ticks;
  bool cut = false;
};

ValueRange value_range(const Extent& e, double band) {
  if (e.hi > 4.0 * band) {
    Ticks t = nice_ticks(e.lo, band * 1.25, 5);
    if (t.hi < e.hi) return {std::move(t), true};
  }
  return {nice_ticks(e.lo, e.hi, 5), false};
}

// The largest of the finite reference values.
double band_top(std::initializer_list<double> refs) {
  double top = 1.0;
  for (const double r : refs) {
    if (std::isfinite(r)) top = std::max(top, r);
  }
  return top;
}

// Above a cut value axis: a mark at the top of the plot for each value above the cut (at x, in
// the order given, highest value first), drawn as one group, and its value above it where the
// label meets nothing placed so far. Returns the number of marks.
struct CutMark {
  double x = 0.0;
  double value = 0.0;
};

std::int32_t cut_marks(Html& h, const std::vector<CutMark>& marks, double cut, double top,
                       double label_y, Covered& labels) {
  h << "<g class=\"cut\" data-cut=\"" << value_text(cut) << "\" data-count=\"";
  h.integer(static_cast<std::int64_t>(marks.size()))
      << "\" fill=\"#1c2430\" stroke=\"#ffffff\" stroke-width=\"0.8\">";
  for (const CutMark& m : marks) {
    h << "\n<path d=\"M";
    h.c(m.x - 4.5) << ' ';
    h.c(top + 8) << "l4.5 -8 4.5 8z\" data-value=\"" << value_text(m.value) << "\"><title>";
    h << value_text(m.value) << " dv, above the cut at " << value_text(cut) << " dv</title></path>";
  }
  h << "\n</g>\n";
  for (const CutMark& m : marks) {
    const std::string text = value_text(m.value);
    const double half = label_width(text) / 2;
    const double x = std::clamp(m.x, kLeft + half, kRight - half);
    const Box b = label_box(x, label_y, "middle", text);
    if (!labels.clear(b)) continue;
    labels.add(b);
    h << "<text x=\"";
    h.c(x) << "\" y=\"";
    h.c(label_y) << "\" text-anchor=\"middle\" class=\"cv\" data-cut-value=\"" << text << "\">"
                 << text << "</text>\n";
  }
  return static_cast<std::int32_t>(marks.size());
}

// The break in a cut value axis: two short strokes across its top.
void axis_break(Html& h, double top) {
  h << "<path class=\"brk\" d=\"M";
  h.c(kLeft - 5) << ' ';
  h.c(top + 6) << "l10 -4M";
  h.c(kLeft - 5) << ' ';
  h.c(top + 10) << "l10 -4\" stroke=\"#5b6778\" stroke-width=\"1.2\"/>\n";
}

// The caption's words on a cut axis.
void cut_note(Html& h, double cut, std::int32_t above, std::string_view what) {
  h << " The value axis is cut at " << value_text(cut)
    << " dv so that the threshold, 1.0 dv and the Method 1 value stay readable: ";
  h.integer(above) << ' ' << what << (above == 1 ? " lies" : " lie")
                   << " above it, drawn as triangles at the top with their values.";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Figure 1: the daily first-high series.

void daily_chart(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
  const std::int32_t n = fx.mdays;
  const std::string thr = shortest_text(v.results.threshold);
  const std::string m1 = value_text(v.results.m1->dv98_m1);

  h << "<figure>\n<h2>Daily first-high values</h2>\n";
  constexpr double kHeight = 300.0;
  open_svg(h, kHeight, "daily", "Highest delta-deciview of each day over all receptors");
  const double legend_y =
      legend(h, 14,
             {{Swatch::kLine, kSeriesColour, "Daily maximum over all receptors"},
              {Swatch::kDot, kThresholdColour, "Day at or above the threshold"},
              {Swatch::kLine, kThresholdColour, "Threshold " + thr + " dv"},
              {Swatch::kLine, kOneColour, "1.0 dv"},
              {Swatch::kDashed, kMethod1Colour, "Method 1: " + m1 + " dv"}});
  Extent e;
  for (const DailyMax& m : fx.v.results.m1->daily) e.add(m.value);
  e.add(0.0);
  e.add(v.results.threshold);
  e.add(1.0);
  e.add(v.results.m1->dv98_m1);
  const ValueRange range =
      value_range(e, band_top({v.results.threshold, 1.0, v.results.m1->dv98_m1}));
  const Ticks& t = range.ticks;
  // Above the plot: a row for the year labels, and, on a cut axis, a row nearer the plot for
  // the values above the cut. No data is drawn there, so no line crosses them.
  const double top = legend_y + 24 + (range.cut ? 13 : 0);
  const double year_row = legend_y + 20;
  const double bottom = kHeight - 52;
  const Scale ys{t.lo, t.hi, bottom, top};
  const double slot = (kRight - kLeft) / std::max(n, 1);
  auto xs = [&](std::int32_t d) { return kLeft + (d + 0.5) * slot; };

  value_axis(h, t, ys, "delta-deciview (dv)", top, bottom);
  if (range.cut) axis_break(h, top);
  Covered labels;  // the labels above the plot

  // Year boundaries, when there are few enough to label.
  std::vector<std::int32_t> year_starts;
  for (std::int32_t d = 1; d < n && year_starts.size() <= 12; ++d) {
    const std::int32_t y0 = fx.daily_year(d - 1);
    const std::int32_t y1 = fx.daily_year(d);
    if (y0 != 0 && y1 != 0 && y0 != y1) year_starts.push_back(d);
  }
  if (year_starts.size() <= 12) {
    for (const std::int32_t d : year_starts) {
      const double x = kLeft + d * slot;
      h << "<path class=\"yr\" d=\"M";
      h.c(x) << ' ';
      h.c(year_row - 8) << 'V';
      h.c(bottom) << "\"/>\n";
      labels.add_segment(x, year_row - 8, x, top, 1.0);
      // Right of the boundary, or left of it where the label would pass the chart's edge; left
      // out where it would meet the one before.
      const std::string year = int_text(fx.daily_year(d));
      const bool room = x + 3 + label_width(year) <= kWidth - 2;
      const Box b = label_box(room ? x + 3 : x - 3, year_row, room ? "" : "end", year);
      if (!labels.clear(b)) continue;
      labels.add(b);
      text_at(h, room ? x + 3 : x - 3, year_row, room ? "" : "end", "yl", year);
    }
  }

  // Day ticks: at the first day of each year for runs of several years, else about eight
  // evenly spaced; labelled with day and year as the file gives them.
  std::vector<std::int32_t> ticks;
  if (n > 730 && !year_starts.empty() && year_starts.size() <= 12) {
    if (year_starts.front() > n / 12) ticks.push_back(0);
    ticks.insert(ticks.end(), year_starts.begin(), year_starts.end());
  } else {
    static constexpr std::array<std::int32_t, 15> kSteps = {1,  2,  5,  7,   10,  14,  20, 30,
                                                            50, 60, 91, 122, 183, 365, 730};
    std::int32_t step = kSteps.back();
    for (const std::int32_t s : kSteps) {
      if ((n + s - 1) / s <= 8) {
        step = s;
        break;
      }
    }
    while ((n + step - 1) / step > 8) step *= 2;
    for (std::int32_t d = 0; d < n; d += step) ticks.push_back(d);
  }
  axes_path(h, bottom, top, bottom);
  for (const std::int32_t d : ticks) {
    h << 'M';
    h.c(xs(d)) << ' ';
    h.c(bottom) << "v4";
  }
  h << "\"/>\n";
  for (const std::int32_t d : ticks) {
    const std::int32_t day = fx.daily_day(d);
    const std::int32_t year = fx.daily_year(d);
    // Centred on the tick, but never past the chart's edges.
    const double half = std::max(label_width(int_text(day)), label_width(int_text(year))) / 2 + 2;
    const double x = std::clamp(xs(d), kLeft + half - 4, kWidth - half);
    h << "<text x=\"";
    h.c(x) << "\" y=\"";
    h.c(bottom + 16) << "\" text-anchor=\"middle\">";
    if (day == 0 && year == 0) {
      h << "&#8211;";
    } else {
      h.integer(day) << "<tspan x=\"";
      h.c(x) << "\" dy=\"12\" class=\"yl\">";
      h.integer(year) << "</tspan>";
    }
    h << "</text>\n";
  }
  text_at(h, (kLeft + kRight) / 2, kHeight - 6, "middle", "at",
          "Day (year), in file order: " + int_text(n) + (n == 1 ? " day" : " days"));

  hline(h, ys(v.results.threshold), kThresholdColour, false, "threshold", thr);
  hline(h, ys(1.0), kOneColour, false, "one", "1.000");
  hline(h, ys(v.results.m1->dv98_m1), kMethod1Colour, true, "m1", m1);

  // The series: one path, implicit line segments after the first point.
  h << "<path class=\"series\" d=\"M";
  for (std::int32_t d = 0; d < n; ++d) {
    if (d > 0) h << ' ';
    h.c(xs(d)) << ' ';
    h.c(ys(fx.maximum(static_cast<std::size_t>(d))));
  }
  if (n == 1) h << "h0";
  h << "\" fill=\"none\" stroke=\"" << kSeriesColour
    << "\" stroke-width=\"1.3\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";

  // Days at or above the threshold: one path of dots.
  std::int32_t marked = 0;
  h << "<path class=\"over\" d=\"";
  for (std::int32_t d = 0; d < n; ++d) {
    if (!(fx.maximum(static_cast<std::size_t>(d)) >= v.results.threshold)) continue;
    ++marked;
    h << 'M';
    h.c(xs(d)) << ' ';
    h.c(ys(fx.maximum(static_cast<std::size_t>(d)))) << "h0";
  }
  h << "\" stroke=\"" << kThresholdColour
    << "\" stroke-width=\"5\" stroke-linecap=\"round\" fill=\"none\" data-count=\"";
  h.integer(marked) << "\"/>\n";

  // What the data and the reference lines cover, for the Method 1 label.
  Covered data;
  for (std::int32_t d = 0; d + 1 < n; ++d) {
    data.add_segment(xs(d), ys(fx.maximum(static_cast<std::size_t>(d))), xs(d + 1),
                     ys(fx.maximum(static_cast<std::size_t>(d) + 1)), 1.3);
  }
  for (std::int32_t d = 0; d < n; ++d) {
    const double y = ys(fx.maximum(static_cast<std::size_t>(d)));
    data.add_segment(xs(d), y, xs(d), y,
                     fx.maximum(static_cast<std::size_t>(d)) >= v.results.threshold ? 5 : 1.3);
  }
  for (const double ref : {v.results.threshold, 1.0, v.results.m1->dv98_m1})
    data.add_hline(ys(ref), 1.5);

  // Values above a cut axis, highest first.
  std::int32_t above = 0;
  if (range.cut) {
    std::vector<std::int32_t> days;
    for (std::int32_t d = 0; d < n; ++d) {
      if (fx.maximum(static_cast<std::size_t>(d)) > t.hi) days.push_back(d);
    }
    std::stable_sort(days.begin(), days.end(), [&](std::int32_t a, std::int32_t b) {
      return fx.maximum(static_cast<std::size_t>(a)) > fx.maximum(static_cast<std::size_t>(b));
    });
    std::vector<CutMark> marks;
    for (const std::int32_t d : days) {
      marks.push_back({xs(d), fx.maximum(static_cast<std::size_t>(d))});
      data.add(Box{xs(d) - 5, top, xs(d) + 5, top + 9});
    }
    above = cut_marks(h, marks, t.hi, top, top - 4, labels);
  }

  // The Method 1 day.
  if (fx.m1_day_pos >= 0) {
    const std::int32_t d = fx.m1_day_pos;
    const double x = xs(d);
    const double y = ys(fx.maximum(static_cast<std::size_t>(d)));
    h << "<g class=\"mark\" data-mark=\"m1\" data-value=\""
      << value_text(fx.maximum(static_cast<std::size_t>(d))) << "\" data-recpt=\"";
    h.integer(fx.daily_recpt(d)) << "\" data-day=\"";
    h.integer(fx.daily_day(d)) << "\" data-year=\"";
    h.integer(fx.daily_year(d)) << "\"><circle cx=\"";
    h.c(x) << "\" cy=\"";
    h.c(y) << "\" r=\"6\" fill=\"none\" stroke=\"" << kMethod1Colour << "\" stroke-width=\"2\"/>";
    const std::string label = "Method 1, " + date_text(fx.daily_day(d), fx.daily_year(d));
    const double half = label_width(label) / 2 + 4;
    // Clear of the series, the marks and the reference lines, so that none hides another;
    // above the plot, beside the year labels, where every place in it is crossed.
    data.add(Box{x - 7, y - 7, x + 7, y + 7});
    std::optional<LabelAt> at = label_beside(std::clamp(x, kLeft + half, kRight - half), y, label,
                                             data, Box{kLeft, top, kRight, bottom});
    // Where a label rows away from its mark is tied to it by a thin line: from the mark to
    // the label's nearest point along its edge.
    const auto leader_x = [&](const Box& b) { return std::clamp(x, b.x0 + 4, b.x1 - 4); };
    if (!at) {
      // In a row above the plot: clear of the labels there, and with its line to the mark
      // crossing none of them (the values above a cut axis stand in the lower row). Places
      // nearest the mark come first.
      std::vector<LabelAt> row;
      for (const double row_y : {year_row, top - 4}) {
        const double centre = std::clamp(x, kLeft + half, kRight - half);
        row.push_back({centre, row_y, "middle"});
        for (int k = 1; k <= 30; ++k) {
          for (const double side : {-1.0, 1.0}) {
            const double cx = centre + side * 12.0 * k;
            if (cx >= kLeft + half && cx <= kRight - half) row.push_back({cx, row_y, "middle"});
          }
        }
        row.push_back({kLeft + 2, row_y, ""});
        row.push_back({kRight - 2, row_y, "end"});
      }
      const Box bounds{kLeft, year_row - 12, kRight, top};
      for (const LabelAt& c : row) {
        const Box b = label_box(c.x, c.y, c.anchor, label);
        if (b.x0 < bounds.x0 || b.x1 > bounds.x1 || b.y0 < bounds.y0 || b.y1 > bounds.y1 ||
            !labels.clear(b) || !labels.clear_of_segment(x, y - 7, leader_x(b), b.y1 + 1)) {
          continue;
        }
        at = c;
        break;
      }
      if (!at) at = first_clear(row, label, labels, bounds);
      if (!at) at = row.front();
    }
    const Box b = label_box(at->x, at->y, at->anchor, label);
    if (b.y1 < y - 20 || b.y0 > y + 20) {
      const double lx = leader_x(b);
      h << "<path class=\"ld\" d=\"M";
      h.c(x) << ' ';
      h.c(b.y1 < y ? y - 7 : y + 7) << 'L';
      h.c(lx) << ' ';
      h.c(b.y1 < y ? b.y1 + 1 : b.y0 - 1)
          << "\" stroke=\"" << kMethod1Colour << "\" stroke-width=\"0.8\" fill=\"none\"/>";
    }
    h << "<text x=\"";
    h.c(at->x) << "\" y=\"";
    h.c(at->y) << "\" text-anchor=\"" << (at->anchor.empty() ? "start" : at->anchor)
               << "\" class=\"ml halo\" data-label=\"m1\">";
    h.esc(label) << "</text></g>\n";
  }
  h << "</svg>\n<figcaption>The highest delta-deciview of each day over all receptors, in the "
       "order of the input file. ";
  h.integer(marked) << (marked == 1 ? " day reaches" : " days reach") << " the threshold of ";
  h.esc(thr) << " dv. The dashed line is the Method 1 value, the " << ordinal(fx.jnth)
             << "-highest daily maximum.";
  if (range.cut) cut_note(h, t.hi, above, above == 1 ? "day" : "days");
  h << "</figcaption>\n</figure>\n";
}

// ---------------------------------------------------------------------------------------------
// Figure 2: the highest daily maxima, ranked.

void ranked_chart(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
  // The highest 37, or all days when fewer; rank jnth is always among them.
  const std::int32_t k_max = std::min(fx.mdays, std::max<std::int32_t>(37, fx.jnth));
  const std::string thr = shortest_text(v.results.threshold);
  auto value_at = [&](std::int32_t k) { return fx.maximum(fx.order[static_cast<std::size_t>(k)]); };

  h << "<figure>\n<h2>Ranked daily maxima</h2>\n";
  constexpr double kHeight = 270.0;
  open_svg(h, kHeight, "ranked", "The highest daily maxima, ranked");
  const std::string jlabel = "Rank " + int_text(fx.jnth) + " (Method 1): " +
                             (fx.m1_day_pos >= 0 ? value_text(value_at(fx.jnth - 1)) : "") + " dv";
  const double legend_y = legend(h, 14,
                                 {{Swatch::kBox, kSeriesColour, "Daily maximum"},
                                  {Swatch::kBox, kMethod1Colour, jlabel},
                                  {Swatch::kLine, kThresholdColour, "Threshold " + thr + " dv"},
                                  {Swatch::kLine, kOneColour, "1.0 dv"}});
  const double top = legend_y + 24;
  const double bottom = kHeight - 40;

  Extent e;
  for (std::int32_t k = 0; k < k_max; ++k) e.add(value_at(k));
  e.add(0.0);
  e.add(v.results.threshold);
  e.add(1.0);
  const double m1_value = fx.m1_day_pos >= 0 ? value_at(fx.jnth - 1) : 0.0;
  const ValueRange range = value_range(e, band_top({v.results.threshold, 1.0, m1_value}));
  const Ticks& t = range.ticks;
  const Scale ys{t.lo, t.hi, bottom, top};
  value_axis(h, t, ys, "delta-deciview (dv)", top, bottom);
  if (range.cut) axis_break(h, top);

  const double slot = (kRight - kLeft) / std::max(k_max, 1);
  const double base = ys(0.0);
  auto bar = [&](std::int32_t k) {
    const double x0 = kLeft + k * slot + slot * 0.14;
    h << 'M';
    h.c(x0) << ' ';
    h.c(base) << 'V';
    h.c(ys(value_at(k))) << 'h';
    h.c(slot * 0.72) << 'V';
    h.c(base) << 'z';
  };
  h << "<path class=\"bars\" fill=\"" << kSeriesColour << "\" d=\"";
  for (std::int32_t k = 0; k < k_max; ++k) {
    if (k != fx.jnth - 1) bar(k);
  }
  h << "\"/>\n";

  // Rank labels every few bars, and the rank of the percentile.
  std::int32_t step = 1;
  for (const std::int32_t s : {1, 5, 10, 20, 50, 100, 200, 500, 1000}) {
    step = s;
    if (s * slot >= 22) break;
  }
  auto cx = [&](std::int32_t k) { return kLeft + (k + 0.5) * slot; };
  axes_path(h, base, top, bottom);
  h << "\"/>\n";
  for (std::int32_t r = 1; r <= k_max; ++r) {
    const bool regular = r == 1 || r % step == 0;
    if (r == fx.jnth) {
      text_at(h, cx(r - 1), bottom + 15, "middle", "ml", int_text(r));
    } else if (regular && std::fabs(cx(r - 1) - cx(fx.jnth - 1)) >=
                              (label_width(int_text(r)) + label_width(int_text(fx.jnth))) / 2 + 6) {
      text_at(h, cx(r - 1), bottom + 15, "middle", "", int_text(r));
    }
  }
  text_at(h, (kLeft + kRight) / 2, kHeight - 6, "middle", "at",
          "Rank among the " + int_text(fx.mdays) + " daily maxima (1 = highest)");

  hline(h, ys(v.results.threshold), kThresholdColour, false, "threshold", thr);
  hline(h, ys(1.0), kOneColour, false, "one", "1.000");

  // What the bars and the reference lines cover, for the rank's label; the labels above the
  // plot.
  Covered data;
  for (std::int32_t k = 0; k < k_max; ++k) {
    const double x0 = kLeft + k * slot + slot * 0.14;
    const double y = ys(value_at(k));
    data.add(Box{x0, std::min(y, base), x0 + slot * 0.72, std::max(y, base)});
  }
  data.add_hline(ys(v.results.threshold), 1.5);
  data.add_hline(ys(1.0), 1.5);
  Covered labels;

  if (fx.jnth >= 1 && fx.jnth <= k_max) {
    const std::int32_t k = fx.jnth - 1;
    const auto d = static_cast<std::int32_t>(fx.order[static_cast<std::size_t>(k)]);
    h << "<g class=\"mark\" data-mark=\"jnth\" data-rank=\"";
    h.integer(fx.jnth) << "\" data-value=\"" << value_text(value_at(k)) << "\" data-recpt=\"";
    h.integer(fx.daily_recpt(d)) << "\" data-day=\"";
    h.integer(fx.daily_day(d)) << "\" data-year=\"";
    h.integer(fx.daily_year(d)) << "\"><path fill=\"" << kMethod1Colour << "\" d=\"";
    bar(k);
    const double y = std::min(ys(value_at(k)), base);
    const std::string label = value_text(value_at(k));
    const double half = label_width(label) / 2 + 4;
    // Over the bar, clear of the higher bars beside it and the reference lines; in the row
    // above the plot where nothing in it is clear.
    const double x = std::clamp(cx(k), kLeft + half, kRight - half);
    std::optional<LabelAt> at =
        label_beside(x, y + 5, label, data, Box{kLeft, top - 16, kRight, bottom}, true);
    if (!at) at = LabelAt{x, top - 4, "middle"};
    labels.add(label_box(at->x, at->y, at->anchor, label));
    h << "\"/><text x=\"";
    h.c(at->x) << "\" y=\"";
    h.c(at->y) << "\" text-anchor=\"" << (at->anchor.empty() ? "start" : at->anchor)
               << "\" class=\"ml halo\" data-label=\"jnth\">";
    h.esc(label) << "</text></g>\n";
  }

  // Bars above a cut axis, highest first.
  std::int32_t above = 0;
  if (range.cut) {
    std::vector<CutMark> marks;
    for (std::int32_t k = 0; k < k_max && value_at(k) > t.hi; ++k) {
      marks.push_back({cx(k), value_at(k)});
    }
    above = cut_marks(h, marks, t.hi, top, top - 4, labels);
  }
  h << "</svg>\n<figcaption>";
  if (k_max == 1) {
    h << "The daily maximum of the only day. With ";
  } else {
    h << "The ";
    h.integer(k_max) << (k_max == fx.mdays ? " daily maxima" : " highest daily maxima")
                     << ", highest first. With ";
  }
  h.integer(fx.mdays) << (fx.mdays == 1 ? " day" : " days") << " the 98th percentile is rank ";
  h.integer(fx.jnth) << "; its value is the Method 1 result.";
  if (range.cut) cut_note(h, t.hi, above, above == 1 ? "daily maximum" : "daily maxima");
  h << "</figcaption>\n</figure>\n";
}

// ---------------------------------------------------------------------------------------------
// Figure 3: the receptor map.

void receptor_map(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
  const std::int32_t n = fx.maxrecpt;
  constexpr double kHeight = 462.0;
  constexpr double kTop = 14.0;
  constexpr double kSide = 404.0;  // square plot, so both axes share one scale
  const double cx0 = kLeft + kSide / 2;
  const double cy0 = kTop + kSide / 2;

  Extent ex;
  Extent ey;
  Extent ev;
  for (std::int32_t p = 0; p < n; ++p) {
    ex.add(v.results.tables->receptor(p).x(0));
    ey.add(v.results.tables->receptor(p).y(0));
    ev.add(fx.m2a_value(p));
  }
  if (ex.empty()) ex.lo = ex.hi = 0.0;
  if (ey.empty()) ey.lo = ey.hi = 0.0;
  if (ev.empty()) ev.lo = ev.hi = 0.0;

  // Dot size from the room each receptor would have on a regular grid.
  const double r =
      std::clamp(0.42 * kSide / std::sqrt(static_cast<double>(std::max(n, 1))), 1.3, 13.0);
  const double avail = kSide - 2 * (r + 10);
  // Coordinates in halves, so that no difference of two doubles overflows.
  const double hx_c = ex.lo * 0.25 + ex.hi * 0.25;
  const double hy_c = ey.lo * 0.25 + ey.hi * 0.25;
  const double span = std::max(ex.hi * 0.5 - ex.lo * 0.5, ey.hi * 0.5 - ey.lo * 0.5);
  auto unit = [&](double c, double centre) {
    if (!(span > 0.0) || std::isnan(c)) return 0.0;
    return std::clamp((c * 0.5 - centre) / span, -0.5, 0.5);
  };
  auto px = [&](double x) { return cx0 + unit(x, hx_c) * avail; };
  auto py = [&](double y) { return cy0 - unit(y, hy_c) * avail; };
  const Scale colour{ev.lo, ev.hi, 0.0, 1.0};

  h << "<figure>\n<h2>Receptors by their Method 2a value</h2>\n";
  open_svg(
      h, kHeight, "map",
      "Receptors at their coordinates, coloured by their " + ordinal(fx.jnth) + "-highest value");
  h << "<defs><linearGradient id=\"viridis\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
  for (std::size_t i = 0; i < kViridis.size(); ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(kViridis.size() - 1);
    h << "<stop offset=\"" << tick_text(t, 0.1) << "\" stop-color=\"" << viridis(t) << "\"/>";
  }
  h << "</linearGradient></defs>\n";
  h << "<rect class=\"plot\" x=\"";
  h.c(kLeft) << "\" y=\"";
  h.c(kTop) << "\" width=\"";
  h.c(kSide) << "\" height=\"";
  h.c(kSide) << "\"/>\n";

  // Coordinate ticks, inside the visible range of each axis.
  auto axis_ticks = [&](const Extent& e, double centre, bool horizontal) {
    double lo = e.lo;
    double hi = e.hi;
    if (span > 0.0) {
      const double half_visible = span * (kSide / avail) * 0.5;  // in halves
      lo = (centre - half_visible) * 2.0;
      hi = (centre + half_visible) * 2.0;
    }
    if (!std::isfinite(lo) || !std::isfinite(hi)) return;
    Ticks t = nice_ticks(lo, hi, 5);
    for (const double c : t.at) {
      if (span > 0.0 && (c < lo || c > hi)) continue;
      const std::string label = tick_text(c, t.step);
      if (horizontal) {
        const double x = span > 0.0 ? px(c) : cx0;
        text_at(h, x, kTop + kSide + 15, "middle", "", label);
        h << "<path class=\"ax\" d=\"M";
        h.c(x) << ' ';
        h.c(kTop + kSide) << "v4\"/>\n";
      } else {
        const double y = span > 0.0 ? py(c) : cy0;
        text_at(h, kLeft - 6, y + 3.5, "end", "", label);
        h << "<path class=\"ax\" d=\"M";
        h.c(kLeft - 4) << ' ';
        h.c(y) << "h4\"/>\n";
      }
      if (span == 0.0) break;
    }
  };
  axis_ticks(ex, hx_c, true);
  axis_ticks(ey, hy_c, false);
  text_at(h, cx0, kTop + kSide + 34, "middle", "at", "x coordinate");
  h << "<text transform=\"translate(14 ";
  h.c(cy0) << ") rotate(-90)\" text-anchor=\"middle\" class=\"at\">y coordinate</text>\n";

  // Receptors, lowest values first so that the highest stay on top: a counting sort on the
  // colour step, linear in the number of receptors.
  constexpr int kSteps = 256;
  std::vector<std::uint32_t> start(kSteps + 1, 0);
  std::vector<std::uint8_t> bucket(static_cast<std::size_t>(n));
  for (std::int32_t p = 0; p < n; ++p) {
    const int b =
        std::clamp(static_cast<int>(colour.unit(fx.m2a_value(p)) * kSteps), 0, kSteps - 1);
    bucket[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(b);
    ++start[static_cast<std::size_t>(b) + 1];
  }
  for (int b = 0; b < kSteps; ++b)
    start[static_cast<std::size_t>(b) + 1] += start[static_cast<std::size_t>(b)];
  std::vector<std::int32_t> drawn(static_cast<std::size_t>(n));
  for (std::int32_t p = 0; p < n; ++p) drawn[start[bucket[static_cast<std::size_t>(p)]]++] = p;

  h << "<g class=\"receptors\"";
  if (r >= 3.0) h << " stroke=\"#ffffff\" stroke-width=\"0.8\"";
  h << '>';
  std::string rtext;
  for (const std::int32_t p : drawn) {
    h << "\n<circle cx=\"";
    h.c(px(v.results.tables->receptor(p).x(0))) << "\" cy=\"";
    h.c(py(v.results.tables->receptor(p).y(0))) << "\" r=\"";
    h.c(r) << "\" fill=\"" << viridis(colour.unit(fx.m2a_value(p))) << "\"><title>";
    h << "Receptor ";
    h.integer(v.results.tables->recpt(p))
        << ": " << value_text(fx.m2a_value(p)) << " dv</title></circle>";
  }
  h << "\n</g>\n";

  // The receptors of the two results.
  if (fx.m2a_pos >= 0) {
    const std::int32_t p = fx.m2a_pos;
    const double x = px(v.results.tables->receptor(p).x(0));
    const double y = py(v.results.tables->receptor(p).y(0));
    h << "<g class=\"mark\" data-mark=\"m2a\" data-recpt=\"";
    h.integer(v.results.tables->recpt(p))
        << "\" data-value=\"" << value_text(fx.m2a_value(p)) << "\"><circle cx=\"";
    h.c(x) << "\" cy=\"";
    h.c(y) << "\" r=\"";
    h.c(r + 4) << "\" fill=\"none\" stroke=\"" << kMethod2aColour << "\" stroke-width=\"2.2\"/>";
    h << "<text x=\"";
    h.c(x + r + 6) << "\" y=\"";
    h.c(y - r - 4) << "\" class=\"ml halo\">2a</text></g>\n";
  }
  if (fx.m2b_pos >= 0) {
    const std::int32_t p = fx.m2b_pos;
    const double x = px(v.results.tables->receptor(p).x(0));
    const double y = py(v.results.tables->receptor(p).y(0));
    const double s = r + 8;
    h << "<g class=\"mark\" data-mark=\"m2b\" data-recpt=\"";
    h.integer(v.results.tables->recpt(p))
        << "\" data-value=\""
        << value_text(v.results.m2b->dv_max98_by_rec[static_cast<std::size_t>(p)])
        << "\"><path d=\"M";
    h.c(x) << ' ';
    h.c(y - s) << 'l';
    h.c(s) << ' ';
    h.c(s) << ' ';
    h.c(-s) << ' ';
    h.c(s) << ' ';
    h.c(-s) << ' ';
    h.c(-s) << "z\" fill=\"none\" stroke=\"" << kMethod2bColour << "\" stroke-width=\"2.2\"/>";
    h << "<text x=\"";
    h.c(x + r + 6) << "\" y=\"";
    h.c(y + r + 14) << "\" class=\"ml halo\">2b</text></g>\n";
  }

  // Colour bar with its scale, then the key to the two markers.
  constexpr double kBarX = 500.0;
  constexpr double kBarTop = 40.0;
  constexpr double kBarBottom = 280.0;
  text_at(h, kBarX, 22, "", "lt", ordinal(fx.jnth) + "-highest value (dv)");
  h << "<rect x=\"";
  h.c(kBarX) << "\" y=\"";
  h.c(kBarTop) << "\" width=\"16\" height=\"";
  h.c(kBarBottom - kBarTop)
      << "\" fill=\"url(#viridis)\" stroke=\"#8a94a3\" stroke-width=\"0.5\"/>\n";
  const Scale bar{ev.lo, ev.hi, kBarBottom, kBarTop};
  auto bar_label = [&](double value, const std::string& label) {
    const double y = ev.hi > ev.lo ? bar(value) : (kBarTop + kBarBottom) / 2;
    h << "<path class=\"ax\" d=\"M";
    h.c(kBarX + 16) << ' ';
    h.c(y) << "h4\"/>";
    text_at(h, kBarX + 24, y + 3.5, "", "", label);
  };
  if (ev.hi > ev.lo) {
    bar_label(ev.hi, value_text(ev.hi) + " (max)");
    bar_label(ev.lo, value_text(ev.lo) + " (min)");
    const Ticks t = nice_ticks(ev.lo, ev.hi, 5);
    for (const double c : t.at) {
      if (c <= ev.lo || c >= ev.hi) continue;
      const double y = bar(c);
      if (y - kBarTop < 16 || kBarBottom - y < 16) continue;
      bar_label(c, tick_text(c, t.step));
    }
  } else {
    bar_label(ev.lo, value_text(ev.lo) + " (all)");
  }
  double ky = 318;
  auto key = [&](bool ring, const std::string& line1, const std::string& line2) {
    if (ring) {
      h << "<circle cx=\"";
      h.c(kBarX + 8) << "\" cy=\"";
      h.c(ky) << "\" r=\"6\" fill=\"none\" stroke=\"" << kMethod2aColour
              << "\" stroke-width=\"2\"/>";
    } else {
      h << "<path d=\"M";
      h.c(kBarX + 8) << ' ';
      h.c(ky - 7) << "l7 7-7 7-7-7z\" fill=\"none\" stroke=\"" << kMethod2bColour
                  << "\" stroke-width=\"2\"/>";
    }
    text_at(h, kBarX + 24, ky + 4, "", "lt", line1);
    text_at(h, kBarX + 24, ky + 19, "", "", line2);
    ky += 46;
  };
  key(true, "Method 2a maximum",
      "receptor " + int_text(v.results.m2a->irecpt98_m2a) + ", " +
          value_text(v.results.m2a->dv98_m2a) + " dv");
  key(false, "Method 2b maximum",
      "receptor " + int_text(v.results.m2b->irecpt98_m2b) + ", " +
          value_text(v.results.m2b->dv98_m2b) + " dv");
  h << "</svg>\n<figcaption>Every receptor at its coordinates (";
  h.integer(n) << (n == 1 ? " receptor" : " receptors") << "), coloured by its " << ordinal(fx.jnth)
               << "-highest daily value. The largest of these is the Method 2a result "
                  "(ring); the diamond marks the receptor of the Method 2b result.";
  if (n > 1 && !(span > 0.0)) h << " All receptors have the same coordinates.";
  h << "</figcaption>\n</figure>\n";
}

// ---------------------------------------------------------------------------------------------
// The species of the key records.

namespace {

// The species are the value columns after the total, each with its colour from the table.
constexpr std::size_t kSpeciesCount = kValueColumns - 1;
// The name and colour of species k (0-based, after the total).
constexpr std::string_view species_name(std::size_t k) { return kValueColumnTable[k + 1].name; }
constexpr std::string_view species_colour(std::size_t k) { return kValueColumnTable[k + 1].colour; }
// A count as the figure's texts write it: "the six species", "the seven values".
constexpr std::string_view kCountWords[] = {"zero", "one",    "two",   "three", "four",
                                            "five", "six",    "seven", "eight", "nine",
                                            "ten",  "eleven", "twelve"};
static_assert(kValueColumns < std::size(kCountWords), "a word for the count of values");

// One row of the species figure: which key record, and its record.
struct KeyRow {
  std::string what;
  const KeyRecord* key;
};

}  // namespace

void key_species(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
  if (v.key_records.empty()) return;
  // The Method 1 day's record, and the largest change's unless it is the same record.
  std::vector<KeyRow> rows;
  const KeyRecord& first = v.key_records.front();
  const bool same = v.key_records.size() > 1 && v.key_records[1].day_pos == first.day_pos;
  rows.push_back({same ? "Method 1 day and largest change" : "Method 1 day", &first});
  if (v.key_records.size() > 1 && !same) rows.push_back({"Largest change", &v.key_records[1]});

  // One scale for every bar: the largest of the totals and of the stacked positive parts.
  Extent e;
  e.add(0.0);
  bool negative = false;
  for (const KeyRow& r : rows) {
    const RecordValues& rec = r.key->record;
    e.add(rec.values[0]);
    double stacked = 0.0;
    for (std::size_t k = 1; k < rec.values.size(); ++k) {
      if (rec.values[k] > 0.0) stacked += rec.values[k];
      negative = negative || rec.values[k] < 0.0;
    }
    e.add(stacked);
  }
  const Ticks t = nice_ticks(0.0, e.hi, 5);
  constexpr double kX0 = 16.0;
  constexpr double kX1 = kRight;
  const Scale xs{t.lo, t.hi, kX0, kX1};
  constexpr double kRowStep = 46.0;
  const double top = 44.0;
  const double height = top + kRowStep * static_cast<double>(rows.size()) + 24.0;

  h << "<figure class=\"species\" id=\"key-species\">\n<h2>Species on the key days</h2>\n";
  open_svg(h, height, "species-bars",
           "The " + std::string(kCountWords[kSpeciesCount]) +
               " species of the key days' records, stacked");
  std::vector<LegendItem> items;
  for (std::size_t k = 0; k < kSpeciesCount; ++k) {
    items.push_back({Swatch::kBox, species_colour(k), std::string(species_name(k))});
  }
  items.push_back({Swatch::kLine, "#1c2430", "Total"});
  legend(h, 14, items);
  const double axis_y = top + kRowStep * static_cast<double>(rows.size()) - 8.0;
  h << "<path class=\"grid\" d=\"";
  for (const double c : t.at) {
    h << 'M';
    h.c(xs(c)) << ' ';
    h.c(top - 4) << 'V';
    h.c(axis_y);
  }
  h << "\"/>\n";
  for (const double c : t.at) text_at(h, xs(c), axis_y + 13, "middle", "", tick_text(c, t.step));
  text_at(h, kX1, axis_y + 13 + 12, "end", "at", "delta-deciview (dv)");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RecordValues& rec = rows[i].key->record;
    const double y = top + kRowStep * static_cast<double>(i);
    text_at(h, kX0, y + 8, "", "lt",
            rows[i].what + ": receptor " + int_text(rec.recpt) + ", day " +
                date_text(rec.date.day, rec.date.year) + ", total " + value_text(rec.values[0]) +
                " dv");
    double at = 0.0;
    h << "<g class=\"stack\" data-total=\"" << value_text(rec.values[0]) << "\">";
    for (std::size_t k = 1; k < rec.values.size(); ++k) {
      const double part = rec.values[k];
      if (!(part > 0.0)) continue;
      const double x0 = xs(at);
      at += part;
      h << "<rect x=\"";
      h.c(x0) << "\" y=\"";
      h.c(y + 14) << "\" width=\"";
      h.c(std::max(xs(at) - x0, 0.0))
          << "\" height=\"16\" fill=\"" << species_colour(k - 1) << "\" data-species=\""
          << species_name(k - 1) << "\"><title>";
      h << species_name(k - 1) << ": " << value_text(part) << " dv</title></rect>";
    }
    // The total: a line across the bar, 2 units beyond it each way, clear of the label above.
    h << "<path d=\"M";
    h.c(xs(rec.values[0])) << ' ';
    h.c(y + 12) << "v20\" stroke=\"#1c2430\" stroke-width=\"2\"/></g>\n";
  }
  h << "</svg>\n<table class=\"species\"><thead><tr><th class=\"l\">Record</th><th>Receptor</th>"
       "<th>Day</th><th>Total</th>";
  for (std::size_t k = 0; k < kSpeciesCount; ++k) h << "<th>" << species_name(k) << "</th>";
  h << "</tr></thead>\n<tbody>\n";
  for (const KeyRow& r : rows) {
    const RecordValues& rec = r.key->record;
    h << "<tr><td class=\"l\">";
    h.esc(r.what) << "</td><td>";
    h.integer(rec.recpt) << "</td><td>" << date_text(rec.date.day, rec.date.year) << "</td>";
    for (const double x : rec.values) h << "<td>" << value_text(x) << "</td>";
    h << "</tr>\n";
  }
  h << "</tbody></table>\n<figcaption>The " << kCountWords[kValueColumns]
    << " values of each record as the input gives them, in deciviews: the total and the "
    << kCountWords[kSpeciesCount]
    << " species. The bars stack the species; the dark line marks the total.";
  if (negative) h << " Negative species values are not drawn.";
  h << "</figcaption>\n</figure>\n";
}

}  // namespace dv98::page
