// The kit the page's SVG charts are drawn with: scales that clamp to the chart, round tick
// values and their labels, value axes, legends, the viridis colour map and the rough width
// of a label.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/html_text.h"

namespace dv98::page {

// ---------------------------------------------------------------------------------------------
// Scales.

// A linear map from [lo, hi] onto [a0, a1], clamped at both ends. The arithmetic works on
// halves of the values, so even the widest range of doubles gives a finite span; an empty
// range maps everything to the middle.
struct Scale {
  double lo = 0.0;
  double hi = 1.0;
  double a0 = 0.0;
  double a1 = 1.0;

  double unit(double v) const {
    if (std::isnan(v)) return 0.0;
    if (std::isinf(v)) return v > 0 ? 1.0 : 0.0;
    const double half_span = hi * 0.5 - lo * 0.5;
    if (!(half_span > 0.0)) return 0.5;
    const double t = (v * 0.5 - lo * 0.5) / half_span;
    return std::isnan(t) ? 0.5 : std::clamp(t, 0.0, 1.0);
  }
  double operator()(double v) const { return a0 + unit(v) * (a1 - a0); }
};

struct Ticks {
  double lo = 0.0;  // the range, widened to whole steps where that stays finite
  double hi = 1.0;
  double step = 0.0;
  std::vector<double> at;
};

// Round tick values (1, 2 or 5 times a power of ten) covering [lo, hi], about `target` of
// them. A range too wide or too narrow for that gets its two ends as ticks.
Ticks nice_ticks(double lo, double hi, int target);

// An axis label for tick value v on a grid of spacing `step`: as many decimals as the step
// needs, scientific form for very large or very small magnitudes; six significant digits
// when there is no grid (a single tick, or the two ends of a range).
std::string tick_text(double v, double step);

// The finite minimum and maximum of some values (and of extra reference values).
struct Extent {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return lo > hi; }
};

// ---------------------------------------------------------------------------------------------
// Colours. The reference lines and the three methods' marks have the same colours on both
// pages.
inline constexpr std::string_view kThresholdColour = "#e08214";
inline constexpr std::string_view kOneColour = "#c0392b";
inline constexpr std::string_view kMethod1Colour = "#6a3d9a";
inline constexpr std::string_view kMethod2aColour = "#111111";
inline constexpr std::string_view kMethod2bColour = "#e4572e";

// Viridis, a perceptually uniform scale that also reads in grey print.
inline constexpr std::array<std::array<int, 3>, 11> kViridis = {{
    {68, 1, 84},     // 0.0  #440154
    {72, 36, 117},   // 0.1  #482475
    {65, 68, 135},   // 0.2  #414487
    {53, 95, 141},   // 0.3  #355f8d
    {42, 120, 142},  // 0.4  #2a788e
    {33, 145, 140},  // 0.5  #21918c
    {34, 168, 132},  // 0.6  #22a884
    {68, 191, 112},  // 0.7  #44bf70
    {122, 209, 81},  // 0.8  #7ad151
    {189, 223, 38},  // 0.9  #bddf26
    {253, 231, 37},  // 1.0  #fde725
}};

// "#rrggbb" for t in [0, 1], interpolated between the table entries.
std::string viridis(double t);

// Rough width of a label in the chart font (11 px), to lay out legends without overlaps.
inline double label_width(std::string_view s) { return 6.6 * static_cast<double>(s.size()); }

// ---------------------------------------------------------------------------------------------
// Chart pieces.

inline constexpr double kWidth = 680.0;  // SVG user units: 18 cm at 96 px per inch
inline constexpr double kLeft = 58.0;
inline constexpr double kRight = 668.0;

// The opening tag of a chart kWidth wide and `height` high, labelled for screen readers.
// A chart drawn wider than kWidth gives `width` (its plot then ends kWidth - kRight before it).
void open_svg(Html& h, double height, std::string_view id, std::string_view label,
              double width = kWidth);

// A text at (x, y); an empty anchor or class is left out.
void text_at(Html& h, double x, double y, std::string_view anchor, std::string_view cls,
             std::string_view text);

// A horizontal line across the plot, e.g. the threshold.
void hline(Html& h, double y, std::string_view colour, bool dashed, std::string_view name,
           const std::string& value, double right = kRight);

// Horizontal grid lines and labels of a value axis.
void value_axis(Html& h, const Ticks& t, const Scale& ys, std::string_view title, double top,
                double bottom, double right = kRight);

// One legend entry: a swatch and its text.
enum class Swatch { kLine, kDashed, kDot, kBox, kRing, kDiamond };
struct LegendItem {
  Swatch swatch;
  std::string_view colour;
  std::string text;
};

// Opens the path of a chart's axes: the category axis along y = `base` and the value axis
// from `top` down to `bottom`, both at the chart's edges. The caller ends the path data.
void axes_path(Html& h, double base, double top, double bottom, double right = kRight);

// The box a one-line chart label covers: the text at baseline `y`, anchored at x as text_at
// anchors it ("" for start, "middle", "end"), 9 units above its baseline and 3 below.
struct Box {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  bool meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
Box label_box(double x, double y, std::string_view anchor, std::string_view text);

// What a chart's data lines, bars, marks and placed labels cover, so that a label goes where
// none of them crosses it.
class Covered {
 public:
  void add(const Box& b) { boxes_.push_back(b); }
  // A line segment drawn `width` wide (its box, which holds it).
  void add_segment(double x0, double y0, double x1, double y1, double width);
  // A line across the plot at height y.
  void add_hline(double y, double width) { add_segment(kLeft, y, kRight, y, width); }
  // Whether `b` meets nothing added, with a gap of 1.5 units around it.
  bool clear(const Box& b) const;
  // Whether the segment from (x0, y0) to (x1, y1) passes through nothing added, with the
  // same gap.
  bool clear_of_segment(double x0, double y0, double x1, double y1) const;

 private:
  std::vector<Box> boxes_;
};

// A label's place: x, baseline y and anchor.
struct LabelAt {
  double x = 0.0;
  double y = 0.0;
  std::string_view anchor;
};

// The first of `candidates` whose box stays within `bounds` and is clear of everything in
// `covered`; none when every one is crossed.
std::optional<LabelAt> first_clear(const std::vector<LabelAt>& candidates, std::string_view text,
                                   const Covered& covered, const Box& bounds);

// Where a label beside a mark at (x, y) goes: its baseline just above the mark, else just
// below, else a row further out (up to 8 rows each way; with `above_only`, over a bar say,
// above only), at each height centred on x, else starting just right of it, else ending just
// left of it: the first such place within `bounds` that nothing in `covered` crosses.
std::optional<LabelAt> label_beside(double x, double y, std::string_view text,
                                    const Covered& covered, const Box& bounds,
                                    bool above_only = false);

// The legend rows above a chart; returns the y of the last row.
double legend(Html& h, double y, const std::vector<LegendItem>& items, double right = kRight);

}  // namespace dv98::page
