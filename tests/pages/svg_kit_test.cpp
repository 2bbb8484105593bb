// The chart kit: tick choice and tick labels, scales at and beyond their ends, extents, the
// colour map and the wrapping of legends.
#include "pages/svg_kit.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "files/out_file.h"
#include "pages/html_text.h"
#include "support/page_written.h"

namespace dv98::page {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

using test::written;

TEST(SvgKit, TicksAreRoundStepsCoveringTheRange) {
  struct Case {
    double lo;
    double hi;
    std::string labels;  // the tick labels, blank-separated
    double wide_lo;      // the range widened to whole steps
    double wide_hi;
    double step;  // 0 when there is no grid
  };
  const std::vector<Case> cases = {
      {0, 10, "0 2 4 6 8 10", 0, 10, 2},
      {0, 1, "0.0 0.2 0.4 0.6 0.8 1.0", 0, 1, 0.2},
      {-3, 7, "-4 -2 0 2 4 6 8", -4, 8, 2},
      {0.13, 0.77, "0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8", 0.1, 0.8, 0.1},
      {0, 4.2, "0 1 2 3 4 5", 0, 5, 1},
      {0, 3000, "0 500 1000 1500 2000 2500 3000", 0, 3000, 500},
      {-0.5, 0, "-0.5 -0.4 -0.3 -0.2 -0.1 0.0", -0.5, 0, 0.1},
      {0, 5e9, "0.0e+00 1.0e+09 2.0e+09 3.0e+09 4.0e+09 5.0e+09", 0, 5e9, 1e9},
      // An empty range: its one value, without a grid.
      {3, 3, "3", 3, 3, 0},
      {1234567, 1234567, "1.23457e+06", 1234567, 1234567, 0},
      // Too wide or too narrow for a grid: the two ends.
      {-kMax, kMax, "-1.79769e+308 1.79769e+308", -kMax, kMax, 0},
      {0, 1e-301, "0 1e-301", 0, 1e-301, 0},
  };
  for (const Case& c : cases) {
    const Ticks t = nice_ticks(c.lo, c.hi, 5);
    std::string labels;
    for (const double v : t.at) {
      if (!labels.empty()) labels += ' ';
      labels += tick_text(v, t.step);
    }
    EXPECT_EQ(labels, c.labels) << "range " << c.lo << " " << c.hi;
    EXPECT_DOUBLE_EQ(t.lo, c.wide_lo) << "range " << c.lo << " " << c.hi;
    EXPECT_DOUBLE_EQ(t.hi, c.wide_hi) << "range " << c.lo << " " << c.hi;
    EXPECT_DOUBLE_EQ(t.step, c.step) << "range " << c.lo << " " << c.hi;
  }
}

TEST(SvgKit, TickLabels) {
  struct Case {
    double v;
    double step;
    std::string want;
  };
  const std::vector<Case> cases = {
      {1500, 500, "1500"},
      {0.25, 0.05, "0.25"},
      {0.5, 0.1, "0.5"},
      {7, 1, "7"},
      {0.001, 0.001, "0.001"},
      {3e-7, 1e-7, "3.0e-07"},
      {2e9, 1e9, "2.0e+09"},
      {1e9, 1, "1.0e+09"},
      {-1e-12, 0.5, "0.0"},
      {-0.0, 0.1, "0.0"},
      {-0.0, 0, "0"},
      {-2, 1, "-2"},
      {0.1234567, 0, "0.123457"},
      {kInf, 1, "Infinity"},
      {-kInf, 1, "-Infinity"},
      {kNaN, 1, "NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tick_text(c.v, c.step), c.want) << "value " << c.v << " step " << c.step;
  }
}

TEST(SvgKit, ScalesClampToTheChart) {
  // A value axis: 0..10 onto 100 (bottom) .. 0 (top).
  const Scale ys{0, 10, 100, 0};
  const Scale flat{3, 3, 0, 10};
  const Scale widest{-kMax, kMax, 0, 1};
  struct Case {
    const Scale& s;
    double v;
    double want;
  };
  const std::vector<Case> cases = {
      {ys, 0, 100},     {ys, 10, 0},      {ys, 2.5, 75},     {ys, -5, 100},
      {ys, 20, 0},      {ys, kInf, 0},    {ys, -kInf, 100},  {ys, kNaN, 100},
      {ys, kMax, 0},    {ys, -kMax, 100}, {flat, 3, 5},      {flat, -1e300, 5},
      {flat, kInf, 10}, {widest, 0, 0.5}, {widest, kMax, 1}, {widest, -kMax, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.s(c.v), c.want) << "value " << c.v;
  }
}

TEST(SvgKit, ExtentsKeepOnlyFiniteValues) {
  Extent e;
  EXPECT_TRUE(e.empty());
  for (const double v : {kNaN, kInf, -kInf}) e.add(v);
  EXPECT_TRUE(e.empty());
  for (const double v : {2.5, -1.0, kInf, 7.0, kNaN, 0.0}) e.add(v);
  EXPECT_FALSE(e.empty());
  EXPECT_EQ(e.lo, -1.0);
  EXPECT_EQ(e.hi, 7.0);
}

TEST(SvgKit, ColourMapRunsFromPurpleToYellow) {
  struct Case {
    double t;
    std::string want;
  };
  const std::vector<Case> cases = {
      {0.0, "#440154"},  {0.5, "#21918c"}, {1.0, "#fde725"},  {0.1, "#482475"},
      {0.05, "#461365"},  // halfway between the first two entries
      {-1.0, "#440154"}, {2.0, "#fde725"}, {kNaN, "#440154"}, {kInf, "#fde725"},
  };
  for (const Case& c : cases) EXPECT_EQ(viridis(c.t), c.want) << "t " << c.t;
}

// A label beside a mark keeps clear of the lines and boxes in its way: above the mark where
// that is clear, else below, else a row further out, centred on the mark, else beside it, always
// within the plot; nowhere when everything is covered.
TEST(SvgKit, MarkLabelsKeepClearOfWhatTheChartCovers) {
  struct Case {
    const char* what;
    double mark;
    std::vector<double> lines;  // across the plot
    std::vector<Box> boxes;
    bool above_only;
    std::optional<LabelAt> want;
  };
  const double x = 300;
  const std::vector<Case> cases = {
      {"nothing in the way: just above", 100, {}, {}, false, LabelAt{x, 90, "middle"}},
      {"a line through the label above: below", 100, {85}, {}, false, LabelAt{x, 118, "middle"}},
      {"both in the way: a row higher", 100, {85, 112}, {}, false, LabelAt{x, 78, "middle"}},
      {"over a bar: only higher", 100, {85}, {}, true, LabelAt{x, 78, "middle"}},
      {"no room above the plot's top (10): below", 15, {}, {}, false, LabelAt{x, 33, "middle"}},
      {"a series point left of the mark: beside it, to the right",
       100,
       {},
       {{x - 20, 85, x - 10, 86}},
       false,
       LabelAt{x + 8, 90, ""}},
      {"a spike through both sides: below",
       100,
       {},
       {{x - 30, 70, x + 30, 95}},
       false,
       LabelAt{x, 118, "middle"}},
      {"everything covered", 100, {}, {{0, 0, 700, 400}}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Covered covered;
    for (const double l : c.lines) covered.add_hline(l, 0.0);
    for (const Box& b : c.boxes) covered.add(b);
    const std::optional<LabelAt> got = label_beside(x, c.mark, "Method 1, 10(2020)", covered,
                                                    Box{kLeft, 10, kRight, 300}, c.above_only);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->x, c.want->x);
    EXPECT_EQ(got->y, c.want->y);
    EXPECT_EQ(got->anchor, c.want->anchor);
    const Box b = label_box(got->x, got->y, got->anchor, "Method 1, 10(2020)");
    for (const double l : c.lines) EXPECT_TRUE(l < b.y0 || l > b.y1) << l;
    EXPECT_TRUE(covered.clear(b));
  }
}

TEST(SvgKit, LongerLabelsAreWider) {
  EXPECT_EQ(label_width(""), 0.0);
  EXPECT_LT(label_width("9"), label_width("10"));
  EXPECT_DOUBLE_EQ(label_width("abcd"), 2 * label_width("ab"));
}

TEST(SvgKit, LegendsWrapOntoNewRowsWhenTheChartIsFull) {
  const std::string word(20, 'w');
  struct Case {
    std::vector<LegendItem> items;
    double last_row;
  };
  const std::vector<Case> cases = {
      {{{Swatch::kLine, "#000000", "one"}}, 14},
      {{{Swatch::kLine, "#000000", "one"}, {Swatch::kDot, "#000000", "two"}}, 14},
      {{{Swatch::kBox, "#000000", word + word + word + word}, {Swatch::kRing, "#000000", word}},
       31},
      {{{Swatch::kDashed, "#000000", word + word + word + word},
        {Swatch::kDiamond, "#000000", word + word + word + word},
        {Swatch::kLine, "#000000", word + word + word + word}},
       48},
      // At the boundary. An item takes 24 + 6.6 per character, and 14 more before the next;
      // the chart's row runs from 58 to 668 (610). Two items of 40 and 43 characters end at
      // 58 + 38 + 264 + 24 + 283.8 = 667.8: one row (the gap after the last item does not
      // count). With 44 characters the second would end at 674.4: it wraps.
      {{{Swatch::kLine, "#000000", std::string(40, 'a')},
        {Swatch::kLine, "#000000", std::string(43, 'b')}},
       14},
      {{{Swatch::kLine, "#000000", std::string(40, 'a')},
        {Swatch::kLine, "#000000", std::string(44, 'b')}},
       31},
      // Six items of 10 characters: the last ends at 58 + 5 x 104 + 90 = 668, on the edge
      // exactly, and stays on the row.
      {std::vector<LegendItem>(6, {Swatch::kBox, "#000000", std::string(10, 'c')}), 14},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    double last = 0;
    const std::string svg = written([&](Html& h) { last = legend(h, 14, cases[i].items); });
    EXPECT_EQ(last, cases[i].last_row) << "case " << i;
    for (const LegendItem& it : cases[i].items) {
      EXPECT_NE(svg.find(">" + it.text + "</text>"), std::string::npos) << "case " << i;
    }
  }
  // A single legend entry wider than the chart still goes on the first row.
  double last = 0;
  written([&](Html& h) {
    last = legend(h, 14, {{Swatch::kLine, "#000000", std::string(200, 'w')}});
  });
  EXPECT_EQ(last, 14);
}

TEST(SvgKit, TextsAndAxesEscapeTheirLabels) {
  EXPECT_EQ(written([](Html& h) { text_at(h, 10, 20.25, "end", "at", "a<b"); }),
            "<text x=\"10\" y=\"20.3\" text-anchor=\"end\" class=\"at\">a&lt;b</text>\n");
  EXPECT_EQ(written([](Html& h) { text_at(h, 1, 2, "", "", "&"); }),
            "<text x=\"1\" y=\"2\">&amp;</text>\n");
  const std::string axis = written([](Html& h) {
    value_axis(h, nice_ticks(0, 10, 5), Scale{0, 10, 200, 20}, "dv & more", 20, 200);
  });
  for (const char* label : {">0<", ">2<", ">4<", ">6<", ">8<", ">10<", ">dv &amp; more<"}) {
    EXPECT_NE(axis.find(label), std::string::npos) << label;
  }
}

}  // namespace
}  // namespace dv98::page
