// The SVG chart kit: ticks and their texts, axes, legends, labels placed where nothing else
// is drawn, and the colour map. Everything is drawn from its inputs alone, so that the same
// results give the same bytes.
#include "pages/svg_kit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace dv98::page {

// Works out where the parts of a chart go and writes them as SVG text into the caller's Html. The
// ticks built here carry their step to value_axis, which places them through a Scale and words
// them with tick_text. For labels, the caller first adds what it has drawn to a Covered;
// label_beside then lists places and first_clear tests the box of each against it. A chosen place
// is not added to the Covered, so the caller does that before placing the next label. open_svg
// comes before the other pieces, and its closing tag is left to the caller.
Ticks nice_ticks(double lo, double hi, int target) {
  Ticks t;
  t.lo = lo;
  t.hi = hi;
  if (!(hi > lo)) {
    t.at.push_back(lo);
    return t;
  }
  // Both ends are halved before subtracting because the full difference can overflow, as from
  // -1e308 to 1e308; halving `target` cancels that out.
  const double raw = (hi * 0.5 - lo * 0.5) / (target * 0.5);
  if (!(raw > 0.0) || !std::isfinite(raw) || raw < 1e-300) {
    // `step` stays 0 here, which makes tick_text use six significant digits.
    t.at = {lo, hi};
    return t;
  }
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / mag;
  // For 0 to 97 with target 5, raw is 19.4, mag 10 and norm 1.94, so the step is 20 and the ticks
  // run from 0 to 100.
  const double nice = norm < 1.5 ? 1.0 : norm < 3.0 ? 2.0 : norm < 7.0 ? 5.0 : 10.0;
  const double step = nice * mag;
  const double k0 = std::floor(lo / step);
  const double k1 = std::ceil(hi / step);
  if (!std::isfinite(step) || !std::isfinite(k0 * step) || !std::isfinite(k1 * step) ||
      k1 - k0 > 4.0 * target) {
    t.at = {lo, hi};
    return t;
  }
  t.step = step;
  t.lo = k0 * step;
  t.hi = k1 * step;
  // Each tick is a multiple of the step, not a running sum, so rounding errors don't add up.
  // Adding 0.0 turns a negative zero into plain zero.
  for (double k = k0; k <= k1; k += 1.0) t.at.push_back(k * step + 0.0);
  return t;
}

std::string tick_text(double v, double step) {
  if (!std::isfinite(v)) return value_text(v);
  const double big = std::max(std::fabs(v), std::fabs(step));
  char buf[64];
  std::to_chars_result r{};
  if (!(step > 0)) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  } else if (big >= 1e9 || step < 1e-6) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 1);
  } else {
    // A step of 0.05 has a logarithm of about -1.3, floored to -2, giving 2 decimals; a step of 20
    // gives 0. The 1e-9 keeps a power of ten such as 0.001 from getting an extra decimal when its
    // logarithm rounds to just under -3.
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 6);
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  }
  std::string s(buf, r.ptr);
  // A small negative value can round to "-0.0"; its sign is dropped.
  if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

std::string viridis(double t) {
  // NaN is replaced first, since clamp would let it through to the integer cast below.
  t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
  const double pos = t * static_cast<double>(kViridis.size() - 1);
  // Stopping at the last but one entry keeps i + 1 in the table: t = 1 gives i = 9 and f = 1, the
  // last colour exactly. For t = 0.25, pos is 2.5 and the result is #3b528a.
  const auto i = std::min(static_cast<std::size_t>(pos), kViridis.size() - 2);
  const double f = pos - static_cast<double>(i);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "#";
  for (std::size_t k = 0; k < 3; ++k) {
    const double v = kViridis[i][k] + f * (kViridis[i + 1][k] - kViridis[i][k]);
    const int b = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

void open_svg(Html& h, double height, std::string_view id, std::string_view label, double width) {
  h << "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" << id << "\" viewBox=\"0 0 ";
  h.c(width) << ' ';
  h.c(height) << "\" role=\"img\" aria-label=\"";
  h.esc(label) << "\">\n";
}

void text_at(Html& h, double x, double y, std::string_view anchor, std::string_view cls,
             std::string_view text) {
  h << "<text x=\"";
  h.c(x) << "\" y=\"";
  h.c(y) << '"';
  if (!anchor.empty()) h << " text-anchor=\"" << anchor << '"';
  if (!cls.empty()) h << " class=\"" << cls << '"';
  h << '>';
  h.esc(text) << "</text>\n";
}

void hline(Html& h, double y, std::string_view colour, bool dashed, std::string_view name,
           const std::string& value, double right) {
  h << "<path d=\"M";
  h.c(kLeft) << ' ';
  h.c(y) << 'H';
  h.c(right) << "\" stroke=\"" << colour << "\" stroke-width=\"1.5\" fill=\"none\"";
  if (dashed) h << " stroke-dasharray=\"6 4\"";
  h << " data-line=\"" << name << "\" data-value=\"" << value << "\"/>\n";
}

Box label_box(double x, double y, std::string_view anchor, std::string_view text) {
  const double w = label_width(text);
  const double x0 = anchor == "middle" ? x - w / 2 : anchor == "end" ? x - w : x;
  return {x0, y - 9.0, x0 + w, y + 3.0};
}

// A slanted segment takes up its whole bounding box, so a long diagonal also keeps labels out of
// the empty corners beside it.
void Covered::add_segment(double x0, double y0, double x1, double y1, double width) {
  const double pad = width / 2;
  boxes_.push_back({std::min(x0, x1) - pad, std::min(y0, y1) - pad, std::max(x0, x1) + pad,
                    std::max(y0, y1) + pad});
}

bool Covered::clear(const Box& b) const {
  constexpr double kGap = 1.5;
  const Box wide{b.x0 - kGap, b.y0 - kGap, b.x1 + kGap, b.y1 + kGap};
  for (const Box& o : boxes_) {
    if (wide.meets(o)) return false;
  }
  return true;
}

bool Covered::clear_of_segment(double x0, double y0, double x1, double y1) const {
  constexpr double kGap = 1.5;
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  for (const Box& o : boxes_) {
    // The segment clipped against the box's four sides (Liang-Barsky): it meets the box when
    // some part of it is left.
    double t0 = 0.0;
    double t1 = 1.0;
    bool meets = true;
    for (const auto& [p, q] :
         {std::pair{-dx, x0 - (o.x0 - kGap)}, std::pair{dx, (o.x1 + kGap) - x0},
          std::pair{-dy, y0 - (o.y0 - kGap)}, std::pair{dy, (o.y1 + kGap) - y0}}) {
      // The segment runs parallel to this side: it is either outside it for its whole length or
      // not limited by it.
      if (p == 0.0) {
        if (q < 0.0) meets = false;
        continue;
      }
      const double t = q / p;
      // A negative p means the segment enters across this side, a positive one that it leaves.
      // From x = 0 to 10 past a box from 4 to 6, widened to 2.5 and 7.5, t runs from 0.25 to 0.75,
      // so they meet.
      if (p < 0.0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
    }
    if (meets && t0 <= t1) return false;
  }
  return true;
}

// The order of `candidates` is the order of preference. A box may touch the edge of `bounds`, as
// the gap applies just to covered things.
std::optional<LabelAt> first_clear(const std::vector<LabelAt>& candidates, std::string_view text,
                                   const Covered& covered, const Box& bounds) {
  for (const LabelAt& c : candidates) {
    const Box b = label_box(c.x, c.y, c.anchor, text);
    if (b.x0 >= bounds.x0 && b.x1 <= bounds.x1 && b.y0 >= bounds.y0 && b.y1 <= bounds.y1 &&
        covered.clear(b)) {
      return c;
    }
  }
  return std::nullopt;
}

std::optional<LabelAt> label_beside(double x, double y, std::string_view text,
                                    const Covered& covered, const Box& bounds, bool above_only) {
  std::vector<LabelAt> candidates;
  auto at_height = [&](double b) {
    candidates.push_back({x, b, "middle"});
    candidates.push_back({x + 8, b, ""});
    candidates.push_back({x - 8, b, "end"});
  };
  for (int k = 0; k < 8; ++k) {
    // Rows are 12 units apart, the height of a label box. The first box above ends 7 units over y,
    // and the first below starts 9 units under it.
    at_height(y - 10.0 - 12.0 * k);
    if (!above_only) at_height(y + 18.0 + 12.0 * k);
  }
  return first_clear(candidates, text, covered, bounds);
}

void axes_path(Html& h, double base, double top, double bottom, double right) {
  h << "<path class=\"ax\" d=\"M";
  h.c(kLeft) << ' ';
  h.c(base) << 'H';
  h.c(right) << 'M';
  h.c(kLeft) << ' ';
  h.c(top) << 'V';
  h.c(bottom);
}

// Horizontal grid lines and labels of a value axis.
void value_axis(Html& h, const Ticks& t, const Scale& ys, std::string_view title, double top,
                double bottom, double right) {
  // The scale clamps, so it should span t.lo to t.hi; a tick outside it would be drawn at the
  // plot's edge with its own value as the label.
  h << "<path class=\"grid\" d=\"";
  for (const double v : t.at) {
    h << 'M';
    h.c(kLeft) << ' ';
    h.c(ys(v)) << 'H';
    h.c(right);
  }
  h << "\"/>\n";
  for (const double v : t.at) text_at(h, kLeft - 6, ys(v) + 3.5, "end", "", tick_text(v, t.step));
  h << "<text transform=\"translate(14 ";
  h.c((top + bottom) / 2) << ") rotate(-90)\" text-anchor=\"middle\" class=\"at\">";
  h.esc(title) << "</text>\n";
}

double legend(Html& h, double y, const std::vector<LegendItem>& items, double right) {
  double x = kLeft;
  for (const LegendItem& it : items) {
    const double w = 24.0 + label_width(it.text) + 14.0;
    // The 14 units of space after an entry don't count towards the fit. An entry too wide for a
    // whole row stays on the row it starts, without a blank row before it.
    if (x > kLeft && x + w - 14.0 > right) {
      x = kLeft;
      y += 17.0;
    }
    switch (it.swatch) {
      case Swatch::kLine:
      case Swatch::kDashed:
        h << "<path d=\"M";
        h.c(x) << ' ';
        h.c(y) << "h18\" stroke=\"" << it.colour << "\" stroke-width=\"2\"";
        if (it.swatch == Swatch::kDashed) h << " stroke-dasharray=\"5 3\"";
        h << "/>\n";
        break;
      case Swatch::kDot:
        h << "<path d=\"M";
        h.c(x + 9) << ' ';
        // The path has no length; its round caps alone draw the dot, 6 units across.
        h.c(y) << "h0\" stroke=\"" << it.colour
               << "\" stroke-width=\"6\" stroke-linecap=\"round\"/>\n";
        break;
      case Swatch::kBox:
        h << "<rect x=\"";
        h.c(x + 2) << "\" y=\"";
        h.c(y - 5) << "\" width=\"14\" height=\"10\" fill=\"" << it.colour << "\"/>\n";
        break;
      case Swatch::kRing:
        h << "<circle cx=\"";
        h.c(x + 9) << "\" cy=\"";
        h.c(y) << "\" r=\"5\" fill=\"none\" stroke=\"" << it.colour << "\" stroke-width=\"2\"/>\n";
        break;
      case Swatch::kDiamond:
        h << "<path d=\"M";
        h.c(x + 9) << ' ';
        h.c(y - 6) << "l6 6-6 6-6-6z\" fill=\"none\" stroke=\"" << it.colour
                   << "\" stroke-width=\"2\"/>\n";
        break;
    }
    text_at(h, x + 24, y + 4, "", "lg", it.text);
    x += w;
  }
  return y;
}

}  // namespace dv98::page
