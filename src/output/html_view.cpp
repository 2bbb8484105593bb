// The results page. It is one XHTML-compatible file (well-formed XML, so any XML parser can
// check it) with inline CSS and three inline SVG charts: the daily first-high series, the
// ranked daily maxima, and the receptor map coloured by each receptor's Method 2a value.
//
// Cost: every day and every receptor is visited a fixed number of times, plus one ranking of
// the daily maxima. A series is one <path> whatever the number of days, and the map has one
// element per receptor, so the page stays small (about 90 bytes per receptor and 12 per day).
//
// Every coordinate written into the SVG comes out of a scale that clamps to the chart, so no
// value of the input (huge, negative, all equal, infinite) can put inf or nan into the page.
#include "output/html_view.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "format/fixed_write.h"
#include "output/file_set.h"
#include "stats/sort.h"

namespace dv98 {

// The footer builds the report's name from the same two helpers, with "_dv_report_" and ".txt", so
// a change to the pattern here should be made there too, or the two names stop matching.
std::string html_view_name(const std::string& hdrname, const std::string& species) {
  return name_prefix(hdrname) + "_dv_view_" + species_part(species) + ".html";
}

namespace {

// ---------------------------------------------------------------------------------------------
// Text.

// Appends `s` as XML text or attribute content: the five markup characters as references,
// valid UTF-8 as it is, and every byte that XML cannot carry (controls, broken UTF-8) as
// U+FFFD. A tab becomes a blank.
void append_escaped(std::string& out, std::string_view s) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::size_t i = 0;
  while (i < s.size()) {
    // The cast matters where plain char is signed: a byte such as 0xE2 would otherwise compare as
    // negative and take the ASCII branch.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        case '\t':
          out += ' ';
          break;
        default:
          // Line feeds and carriage returns land here as well, since tab is the one control
          // character with its own case. Input lines should therefore pass through trimmed()
          // first, or a trailing line end shows up as U+FFFD.
          if (c < 0x20 || c == 0x7F) {
            out += kReplacement;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // A multi-byte sequence: its length from the lead byte, then the continuation bytes, the
    // shortest form, and a code point that XML allows (no surrogates, no U+FFFE / U+FFFF).
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // The lead ranges already rule out some bad input: 0xC0 and 0xC1 could only start an overlong
    // form, and bytes from 0xF5 up would exceed U+10FFFF. Those, and a stray continuation byte
    // 0x80 to 0xBF, leave len at 0 and so fail the next test.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1FU;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0FU;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07U;
    }
    // The length test has to come before the loop, which reads s[i + k] without a bounds check of
    // its own.
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0U) != 0x80U) {
        ok = false;
      } else {
        // Each continuation byte adds six bits. For E2 82 AC the lead gives 0x2, the next byte
        // makes 0x82 and the last 0x20AC, the euro sign.
        cp = (cp << 6U) | (cc & 0x3FU);
      }
    }
    if (ok) {
      // The smallest code point allowed for the length catches overlong forms that the lead byte
      // lets through: E0 80 80 decodes to 0, below 0x800, and is rejected.
      const std::uint32_t min_cp = len == 2 ? 0x80U : len == 3 ? 0x800U : 0x10000U;
      ok = cp >= min_cp && cp <= 0x10FFFFU && !(cp >= 0xD800U && cp <= 0xDFFFU) && cp != 0xFFFEU &&
           cp != 0xFFFFU;
    }
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += kReplacement;
      // Skipping one byte rather than len lets the decoder find its place again without losing
      // good text. E2 82 41 gives two replacement characters and then the letter A.
      ++i;
    }
  }
}

// A title line without its leading and trailing blanks.
std::string_view trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n");
  // A line that is empty or all blank ends here; otherwise b would be npos and substr would throw.
  // The result is a view into s, so the caller's string has to outlive it.
  if (b == std::string_view::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string int_text(std::int64_t v) { return std::to_string(v); }

// A result value as the report prints it, with three decimals (rounded on the exact binary
// value, halfway away from zero), without the padding of its field. Beyond 1e12 the fixed
// form would be a long run of digits, so such values are written as 1.234e+15.
std::string value_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Below the limit the longest text is a sign, 13 integer digits after rounding up, the point and
  // three decimals, 18 characters in all, so the field of 24 holds it.
  if (std::fabs(v) < 1e12) {
    char buf[32];
    const char* end = put_fixed(buf, v, 24, 3);
    return std::string(trimmed(std::string_view(buf, static_cast<std::size_t>(end - buf))));
  }
  char buf[40];
  // The longest result has the shape of -1.234e-308, well inside the buffer, so the error code is
  // not looked at.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 3);
  return std::string(buf, r.ptr);
}

// The threshold as the user gave it (the shortest text that reads back to the same value).
std::string shortest_text(double v) {
  // Infinity and NaN take the words of value_text, so a threshold and a result of that kind read
  // the same on the page.
  if (!std::isfinite(v)) return value_text(v);
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// "day(year)" as the report writes a date, without the padding of its fields.
std::string date_text(std::int32_t day, std::int32_t year) {
  return int_text(day) + "(" + int_text(year) + ")";
}

// An axis label for tick value v on a grid of spacing `step`: as many decimals as the step
// needs, scientific form for very large or very small magnitudes; six significant digits
// when there is no grid (a single tick, or the two ends of a range).
std::string tick_text(double v, double step) {
  if (!std::isfinite(v)) return value_text(v);
  // The step counts as well as the value, so that 0 on a grid of 2e9 is written in scientific form
  // like its neighbours.
  const double big = std::max(std::fabs(v), std::fabs(step));
  char buf[64];
  std::to_chars_result r{};
  // The test is written as a negation so that a NaN step also counts as having no grid.
  if (!(step > 0)) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  } else if (big >= 1e9 || step < 1e-6) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 1);
  } else {
    // A step of 0.5 has log10 of about -0.3, whose floor is -1, giving one decimal; 0.02 gives
    // two, and 20 is clamped to none. The 1e-9 guards exact powers of ten: if log10(0.1) came out
    // a hair below -1, the floor would be -2 and labels would gain a needless zero.
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 6);
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  }
  std::string s(buf, r.ptr);
  // A small negative value can round to "-0.0"; the minus is dropped when nothing but zeros and
  // the point follow it.
  if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Output.

// Collects the page in chunks and hands them to the output file.
class Html {
 public:
  // The buffer is flushed once it reaches kChunk, so the extra 4096 bytes let the append that
  // crosses the limit finish without a reallocation in the usual case. A longer text still works,
  // the string just grows.
  explicit Html(OutFile& f) : f_(f) { buf_.reserve(kChunk + 4096); }
  // A copy would hold the same unflushed text and the same file, and both would write it.
  Html(const Html&) = delete;
  Html& operator=(const Html&) = delete;

  Html& operator<<(std::string_view s) {
    // This operator appends the text raw. Anything that comes from the input has to go through
    // esc() instead, or a "<" or "&" in a title would break the markup.
    buf_.append(s);
    spill();
    return *this;
  }
  Html& operator<<(char c) {
    // Single characters, integers and coordinates skip the size check. The buffer may pass kChunk
    // by the few bytes they add until the next text append flushes it.
    buf_ += c;
    return *this;
  }
  // Escaped text or attribute content.
  Html& esc(std::string_view s) {
    append_escaped(buf_, s);
    spill();
    return *this;
  }
  Html& integer(std::int64_t v) {
    char tmp[24];
    // The longest 64-bit integer has 20 characters with its sign, so the buffer cannot be too
    // small.
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf_.append(tmp, r.ptr);
    return *this;
  }
  // An SVG coordinate with at most one decimal. Callers pass chart positions, which the
  // scales keep finite and small; anything else is pinned to 0 or the clamp bounds.
  Html& c(double v) {
    // This has to precede the clamp, which passes NaN through, and llround has no defined result
    // for NaN. An infinite value becomes 0 here rather than a clamp bound.
    if (!std::isfinite(v)) v = 0.0;
    v = std::clamp(v, -1e5, 1e5);
    // Rounding to whole tenths first keeps the text short and exact: 12.34 becomes 123 and prints
    // as 12.3, and 12.0 prints as 12. The sign is written apart because t / 10 loses it for -0.5,
    // while -0.04 rounds to 0 and gets no minus.
    long long t = std::llround(v * 10.0);
    if (t < 0) {
      buf_ += '-';
      t = -t;
    }
    integer(t / 10);
    if (t % 10 != 0) {
      buf_ += '.';
      buf_ += static_cast<char>('0' + t % 10);
    }
    return *this;
  }
  // There is no destructor that flushes, so without this call the last part of the page, up to a
  // whole chunk, would not reach the file.
  void finish() { flush(); }

 private:
  static constexpr std::size_t kChunk = 1U << 16U;
  void spill() {
    if (buf_.size() >= kChunk) flush();
  }
  void flush() {
    if (buf_.empty()) return;
    // The order is fixed: room() gives the space for the bytes, they are copied, and commit() is
    // told where they end. Clearing the string afterwards keeps its capacity for the next chunk.
    char* p = f_.room(buf_.size());
    std::memcpy(p, buf_.data(), buf_.size());
    f_.commit(p + buf_.size());
    buf_.clear();
  }

  OutFile& f_;
  std::string buf_;
};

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
    // NaN goes to the low end and infinities to the end of their sign, before any arithmetic that
    // could turn them into NaN.
    if (std::isnan(v)) return 0.0;
    if (std::isinf(v)) return v > 0 ? 1.0 : 0.0;
    const double half_span = hi * 0.5 - lo * 0.5;
    // Written as a negation, so reversed or NaN bounds count as an empty range too and no division
    // by zero follows.
    if (!(half_span > 0.0)) return 0.5;
    // On a range from 2 to 6 the value 3 gives (1.5 - 1) / (3 - 1) = 0.25.
    const double t = (v * 0.5 - lo * 0.5) / half_span;
    return std::isnan(t) ? 0.5 : std::clamp(t, 0.0, 1.0);
  }
  // a0 may be larger than a1. Vertical scales use this, since SVG's y grows downwards: with a0 =
  // 280 and a1 = 40 the lowest value lies at 280, the highest at 40 and the middle one at 160.
  double operator()(double v) const { return a0 + unit(v) * (a1 - a0); }
};

// The charts build their Scale from lo and hi, so grid and data share one range. A step of 0 means
// there is no regular grid, and tick_text then picks its own precision.
struct Ticks {
  double lo = 0.0;  // the range, widened to whole steps where that stays finite
  double hi = 1.0;
  double step = 0.0;
  std::vector<double> at;
};

// Round tick values (1, 2 or 5 times a power of ten) covering [lo, hi], about `target` of
// them. A range too wide or too narrow for that gets its two ends as ticks.
Ticks nice_ticks(double lo, double hi, int target) {
  Ticks t;
  t.lo = lo;
  t.hi = hi;
  if (!(hi > lo)) {
    t.at.push_back(lo);
    return t;
  }
  // This is the spacing that would give about `target` intervals, with both range and target
  // halved so that a very wide range does not overflow. The range 0 to 7.6 with target 5 gives
  // 1.52.
  const double raw = (hi * 0.5 - lo * 0.5) / (target * 0.5);
  if (!(raw > 0.0) || !std::isfinite(raw) || raw < 1e-300) {
    // The step stays 0 here, so the two ends are labelled with six significant digits. The lower
    // limit on raw keeps the power of ten below from sinking to zero and being divided by.
    t.at = {lo, hi};
    return t;
  }
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / mag;
  // norm is the leading factor of the raw spacing, from 1 up to 10, and is rounded to a neat one.
  // 1.52 becomes 2, so 0 to 7.6 gets ticks at 0, 2, 4, 6 and 8; the value 10 stands for 1 in the
  // next decade.
  const double nice = norm < 1.5 ? 1.0 : norm < 3.0 ? 2.0 : norm < 7.0 ? 5.0 : 10.0;
  const double step = nice * mag;
  const double k0 = std::floor(lo / step);
  const double k1 = std::ceil(hi / step);
  if (!std::isfinite(step) || !std::isfinite(k0 * step) || !std::isfinite(k1 * step) ||
      k1 - k0 > 4.0 * target) {
    t.at = {lo, hi};
    return t;
  }
  // The range is widened only on this path. Its ends are then whole steps at or beyond the data,
  // so the data itself is not clamped at the edge of the plot.
  t.step = step;
  t.lo = k0 * step;
  t.hi = k1 * step;
  for (double k = k0; k <= k1; k += 1.0) t.at.push_back(k * step + 0.0);
  return t;
}

// The finite minimum and maximum of some values (and of extra reference values).
struct Extent {
  // The bounds start reversed, so the first finite value sets both of them, and a range with lo
  // above hi means that nothing finite was added.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    // Infinite values must not stretch an axis. They are left out here and later pinned to the
    // edge of the plot by Scale.
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return lo > hi; }
};

// ---------------------------------------------------------------------------------------------
// Colours: viridis, a perceptually uniform scale that also reads in grey print.

constexpr std::array<std::array<int, 3>, 11> kViridis = {{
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
std::string viridis(double t) {
  // NaN is replaced before the clamp, which would let it through and make the table index below
  // meaningless.
  t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
  const double pos = t * static_cast<double>(kViridis.size() - 1);
  // The index stops one short of the last entry because i + 1 is read too. For t = 1, pos is 10, i
  // stays 9 and f becomes 1, which gives exactly the last colour.
  const auto i = std::min(static_cast<std::size_t>(pos), kViridis.size() - 2);
  const double f = pos - static_cast<double>(i);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "#";
  for (std::size_t k = 0; k < 3; ++k) {
    // For t = 0.25, pos is 2.5, so the result lies halfway between entries 2 and 3: 59, 82 and
    // 138, written as #3b528a.
    const double v = kViridis[i][k] + f * (kViridis[i + 1][k] - kViridis[i][k]);
    const int b = std::clamp(static_cast<int>(std::lround(v)), 0, 255);
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

// The series, Method 1 and Method 2b colours also appear as literals in kStyle, for the cards and
// the table. A change here must be repeated there or charts and cards no longer match.
constexpr std::string_view kSeriesColour = "#1f5a96";
constexpr std::string_view kThresholdColour = "#e08214";
constexpr std::string_view kOneColour = "#c0392b";
constexpr std::string_view kMethod1Colour = "#6a3d9a";
constexpr std::string_view kMethod2bColour = "#e4572e";

// Rough width of a label in the chart font (11 px), to lay out legends without overlaps.
double label_width(std::string_view s) { return 6.6 * static_cast<double>(s.size()); }

// ---------------------------------------------------------------------------------------------
// What the charts share.

struct Facts {
  // This is a reference, so the ViewData must outlive the Facts. It is set before the constructor
  // body runs, which reads everything through it.
  const ViewData& v;
  std::int32_t maxrecpt = 0;
  std::int32_t mdays = 0;
  std::int32_t jnth = 0;
  // The size is exactly mdays, so charts can index it by any day position; a day without an entry
  // in m1->daily keeps the value 0.
  std::vector<double> maxima;        // daily maximum by day position
  std::vector<std::uint32_t> order;  // day positions by rank of their maximum
  // A position of -1 means that the rank or receptor was not found, and the charts then leave out
  // the marker.
  std::int32_t m1_day_pos = -1;      // day position of the Method 1 value
  std::int32_t m2a_pos = -1;         // receptor positions of the Method 2a and 2b maxima
  std::int32_t m2b_pos = -1;

  explicit Facts(const ViewData& data) : v(data) {
    maxrecpt = v.cells->tables->maxrecpt;
    mdays = v.cells->tables->mdays;
    jnth = v.rank->jnth;
    const auto md = static_cast<std::size_t>(mdays);
    maxima.resize(md);
    for (std::size_t d = 0; d < md && d < v.m1->daily.size(); ++d) maxima[d] = v.m1->daily[d].value;
    order = rank_order(std::span<const double>(maxima));
    // jnth counts from 1 and order from 0, so rank 8 is order[7]. The test also covers a rank of 0
    // or one beyond the number of days. It needs order, so the ranking has to come first.
    if (jnth >= 1 && static_cast<std::size_t>(jnth) <= order.size()) {
      m1_day_pos = static_cast<std::int32_t>(order[static_cast<std::size_t>(jnth - 1)]);
    }
    for (std::int32_t p = 0; p < maxrecpt; ++p) {
      // The results carry receptor numbers while the arrays are indexed by position, so the
      // position is searched for once here. If a number occurs twice, the last position wins.
      if (v.cells->recpt(p) == v.m2a->irecpt98_m2a) m2a_pos = p;
      if (v.cells->recpt(p) == v.m2b->irecpt98_m2b) m2b_pos = p;
    }
  }

  std::int32_t daily_pos(std::int32_t d) const {
    // d must be the position of a day that has an entry in m1->daily; there is no check. The
    // lookups below all go through this receptor position.
    return v.m1->daily[static_cast<std::size_t>(d)].recpt_pos;
  }
  // Day and year are stored per receptor and day, so they are read from the receptor that gave
  // that day's maximum.
  std::int32_t daily_day(std::int32_t d) const { return v.cells->day(daily_pos(d), d); }
  std::int32_t daily_year(std::int32_t d) const { return v.cells->year(daily_pos(d), d); }
  std::int32_t daily_recpt(std::int32_t d) const { return v.cells->recpt(daily_pos(d)); }
  // The rank is passed counting from 0, hence jnth - 1, as with order above.
  double m2a_value(std::int32_t p) const { return ranked_value(*v.sel, *v.ranking, p, jnth - 1); }
};

std::string ordinal(std::int64_t n) {
  // The last two digits are looked at first because 11, 12 and 13 take "th": 21 gives 21st, but
  // 111 gives 111th.
  const std::int64_t t = n % 100;
  const std::int64_t u = n % 10;
  const char* suffix = (t >= 11 && t <= 13) ? "th"
                       : u == 1             ? "st"
                       : u == 2             ? "nd"
                       : u == 3             ? "rd"
                                            : "th";
  return int_text(n) + suffix;
}

// ---------------------------------------------------------------------------------------------
// Chart pieces.

constexpr double kWidth = 680.0;  // SVG user units: 18 cm at 96 px per inch
// The space left of this edge holds the axis: tick labels end 6 units before it and the turned
// title sits at x = 14. All three charts use the same edge.
constexpr double kLeft = 58.0;
constexpr double kRight = 668.0;

void open_svg(Html& h, double height, std::string_view id, std::string_view label) {
  // The namespace lets an XML parser see the drawing as SVG. Only a viewBox is given and no width,
  // so the style sheet can scale the drawing to the column; all coordinates stay in these units.
  h << "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" << id << "\" viewBox=\"0 0 ";
  h.c(kWidth) << ' ';
  h.c(height) << "\" role=\"img\" aria-label=\"";
  h.esc(label) << "\">\n";
}

void text_at(Html& h, double x, double y, std::string_view anchor, std::string_view cls,
             std::string_view text) {
  h << "<text x=\"";
  h.c(x) << "\" y=\"";
  h.c(y) << '"';
  // An empty anchor or class leaves the attribute out, so the text starts at x and takes the plain
  // style. Both are written unescaped and have to be literals of the program; the text itself is
  // escaped.
  if (!anchor.empty()) h << " text-anchor=\"" << anchor << '"';
  if (!cls.empty()) h << " class=\"" << cls << '"';
  h << '>';
  h.esc(text) << "</text>\n";
}

// A horizontal line across the plot, e.g. the threshold.
void hline(Html& h, double y, std::string_view colour, bool dashed, std::string_view name,
           const std::string& value) {
  h << "<path d=\"M";
  h.c(kLeft) << ' ';
  h.c(y) << 'H';
  h.c(kRight) << "\" stroke=\"" << colour << "\" stroke-width=\"1.5\" fill=\"none\"";
  if (dashed) h << " stroke-dasharray=\"6 4\"";
  // The line's height is clamped to the plot, so the value is also stored as an attribute in its
  // printed form.
  h << " data-line=\"" << name << "\" data-value=\"" << value << "\"/>\n";
}

// Horizontal grid lines and labels of a value axis.
void value_axis(Html& h, const Ticks& t, const Scale& ys, std::string_view title, double top,
                double bottom) {
  // The grid is one path for all lines, so the labels need a second pass over the ticks after this
  // element is closed.
  h << "<path class=\"grid\" d=\"";
  for (const double v : t.at) {
    h << 'M';
    h.c(kLeft) << ' ';
    h.c(ys(v)) << 'H';
    h.c(kRight);
  }
  h << "\"/>\n";
  // The 3.5 units move the baseline down so that the 11 px digits look centred on their grid line.
  for (const double v : t.at) text_at(h, kLeft - 6, ys(v) + 3.5, "end", "", tick_text(v, t.step));
  h << "<text transform=\"translate(14 ";
  // The text is moved to the middle of the axis first and then turned about that point, which
  // makes it read upwards and stay centred.
  h.c((top + bottom) / 2) << ") rotate(-90)\" text-anchor=\"middle\" class=\"at\">";
  h.esc(title) << "</text>\n";
}

// One legend entry: a swatch and its text.
enum class Swatch { kLine, kDashed, kDot, kBox, kRing, kDiamond };
struct LegendItem {
  Swatch swatch;
  // The colour is a view and has to point at text that outlives the item, as the colour constants
  // do. The label is an owned string because some labels are put together on the spot.
  std::string_view colour;
  std::string text;
};

// The legend rows above a chart; returns the y of the last row.
double legend(Html& h, double y, const std::vector<LegendItem>& items) {
  double x = kLeft;
  for (const LegendItem& it : items) {
    // An entry takes 24 units for the swatch, its text, and a gap of 14 before the next one.
    const double w = 24.0 + label_width(it.text) + 14.0;
    // The gap after the last entry may run over the edge, so it is not counted. The first part of
    // the test stops an over-wide entry from leaving an empty row. In the daily chart, with
    // threshold 0.5, the third entry ends at 666.2 and still fits; the fourth starts row two.
    if (x > kLeft && x + w - 14.0 > kRight) {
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
        // A line of zero length with round caps is painted as a dot as wide as the stroke. The
        // daily chart draws its marked days the same way.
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

// ---------------------------------------------------------------------------------------------
// Figure 1: the daily first-high series.

void daily_chart(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
  const std::int32_t n = fx.mdays;
  const std::string thr = shortest_text(v.threshold);
  const std::string m1 = value_text(v.m1->dv98_m1);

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
  // The plot starts below the last legend row, so a legend that wraps makes the plot lower rather
  // than overlapping it: two rows end at y = 31 and the top is then 51.
  const double top = legend_y + 20;
  const double bottom = kHeight - 52;

  Extent e;
  for (const double x : fx.maxima) e.add(x);
  // Zero and the reference values join the range so that their lines lie where they belong and are
  // not pushed to the edge. With all maxima below 0.3 and a threshold of 0.5 the axis still
  // reaches 1.
  e.add(0.0);
  e.add(v.threshold);
  e.add(1.0);
  e.add(v.m1->dv98_m1);
  const Ticks t = nice_ticks(e.lo, e.hi, 5);
  const Scale ys{t.lo, t.hi, bottom, top};
  // A run without days would divide by zero, hence the lower limit of 1. A year of 365 days gets
  // about 1.67 units per day, and a day's point sits in the middle of its slot.
  const double slot = (kRight - kLeft) / std::max(n, 1);
  auto xs = [&](std::int32_t d) { return kLeft + (d + 0.5) * slot; };

  value_axis(h, t, ys, "delta-deciview (dv)", top, bottom);

  // Year boundaries, when there are few enough to label.
  std::vector<std::int32_t> year_starts;
  // The search stops at the thirteenth boundary, since more than twelve are not drawn at all.
  for (std::int32_t d = 1; d < n && year_starts.size() <= 12; ++d) {
    const std::int32_t y0 = fx.daily_year(d - 1);
    const std::int32_t y1 = fx.daily_year(d);
    // A year of 0 counts as missing. In a run 2001, 0, 2002 neither pair of neighbours has two
    // real years, so no boundary is set there.
    if (y0 != 0 && y1 != 0 && y0 != y1) year_starts.push_back(d);
  }
  if (year_starts.size() <= 12) {
    for (const std::int32_t d : year_starts) {
      // The line stands at the left edge of the day's slot, between the last day of one year and
      // the first of the next, while points stand at slot centres.
      const double x = kLeft + d * slot;
      h << "<path class=\"yr\" d=\"M";
      h.c(x) << ' ';
      h.c(top) << 'V';
      h.c(bottom) << "\"/>\n";
      text_at(h, x + 3, top + 10, "", "yl", int_text(fx.daily_year(d)));
    }
  }

  // Day ticks: at the first day of each year for runs of several years, else about eight
  // evenly spaced; labelled with day and year as the file gives them.
  std::vector<std::int32_t> ticks;
  if (n > 730 && !year_starts.empty() && year_starts.size() <= 12) {
    // The very first day gets its own label only when the first boundary is more than a twelfth of
    // the run away, or the two would collide. With 1096 days the limit is 91, so a boundary at 365
    // leaves room.
    if (year_starts.front() > n / 12) ticks.push_back(0);
    ticks.insert(ticks.end(), year_starts.begin(), year_starts.end());
  } else {
    static constexpr std::array<std::int32_t, 15> kSteps = {1,  2,  5,  7,   10,  14,  20, 30,
                                                            50, 60, 91, 122, 183, 365, 730};
    std::int32_t step = kSteps.back();
    for (const std::int32_t s : kSteps) {
      // The quotient is rounded up and gives the number of ticks. For 365 days a step of 30 would
      // need 13, but 50 needs 8 and is taken, giving days 0, 50 and so on to 350.
      if ((n + s - 1) / s <= 8) {
        step = s;
        break;
      }
    }
    while ((n + step - 1) / step > 8) step *= 2;
    // Runs beyond 5840 days exceed eight ticks even at a step of 730, which is why the step is
    // doubled before this. With no days the loop adds nothing.
    for (std::int32_t d = 0; d < n; d += step) ticks.push_back(d);
  }
  h << "<path class=\"ax\" d=\"M";
  h.c(kLeft) << ' ';
  h.c(bottom) << 'H';
  h.c(kRight) << 'M';
  h.c(kLeft) << ' ';
  h.c(top) << 'V';
  h.c(bottom);
  for (const std::int32_t d : ticks) {
    h << 'M';
    h.c(xs(d)) << ' ';
    h.c(bottom) << "v4";
  }
  h << "\"/>\n";
  for (const std::int32_t d : ticks) {
    const std::int32_t day = fx.daily_day(d);
    const std::int32_t year = fx.daily_year(d);
    // Labels are kept clear of the plot's ends, while the tick marks above stay at their true
    // place.
    const double x = std::clamp(xs(d), kLeft + 10, kRight - 14);
    h << "<text x=\"";
    h.c(x) << "\" y=\"";
    h.c(bottom + 16) << "\" text-anchor=\"middle\">";
    // A date of 0(0) means the day has none, so a dash is shown. It is a numeric reference because
    // XML knows just five named entities.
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

  // SVG paints in document order. The reference lines come before the series, so the data stays
  // visible where they cross.
  hline(h, ys(v.threshold), kThresholdColour, false, "threshold", thr);
  hline(h, ys(1.0), kOneColour, false, "one", "1.000");
  hline(h, ys(v.m1->dv98_m1), kMethod1Colour, true, "m1", m1);

  // The series: one path, implicit line segments after the first point.
  h << "<path class=\"series\" d=\"M";
  for (std::int32_t d = 0; d < n; ++d) {
    if (d > 0) h << ' ';
    h.c(xs(d)) << ' ';
    h.c(ys(fx.maxima[static_cast<std::size_t>(d)]));
  }
  // A path with a single point paints nothing. The zero-length segment, together with the round
  // caps, turns a one-day run into a dot.
  if (n == 1) h << "h0";
  h << "\" fill=\"none\" stroke=\"" << kSeriesColour
    << "\" stroke-width=\"1.3\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";

  // Days at or above the threshold: one path of dots.
  std::int32_t marked = 0;
  h << "<path class=\"over\" d=\"";
  for (std::int32_t d = 0; d < n; ++d) {
    // The negated comparison makes a NaN maximum, or a NaN threshold, count as not reaching it; a
    // value equal to the threshold is marked.
    if (!(fx.maxima[static_cast<std::size_t>(d)] >= v.threshold)) continue;
    ++marked;
    h << 'M';
    h.c(xs(d)) << ' ';
    h.c(ys(fx.maxima[static_cast<std::size_t>(d)])) << "h0";
  }
  h << "\" stroke=\"" << kThresholdColour
    << "\" stroke-width=\"5\" stroke-linecap=\"round\" fill=\"none\" data-count=\"";
  // The count is known once the path is finished, so it goes into an attribute after the path
  // data. The caption uses the same number.
  h.integer(marked) << "\"/>\n";

  // The Method 1 day.
  if (fx.m1_day_pos >= 0) {
    const std::int32_t d = fx.m1_day_pos;
    const double x = xs(d);
    const double y = ys(fx.maxima[static_cast<std::size_t>(d)]);
    h << "<g class=\"mark\" data-mark=\"m1\" data-value=\""
      << value_text(fx.maxima[static_cast<std::size_t>(d)]) << "\" data-recpt=\"";
    h.integer(fx.daily_recpt(d)) << "\" data-day=\"";
    h.integer(fx.daily_day(d)) << "\" data-year=\"";
    h.integer(fx.daily_year(d)) << "\"><circle cx=\"";
    h.c(x) << "\" cy=\"";
    h.c(y) << "\" r=\"6\" fill=\"none\" stroke=\"" << kMethod1Colour << "\" stroke-width=\"2\"/>";
    const std::string label = "Method 1, " + date_text(fx.daily_day(d), fx.daily_year(d));
    const double half = label_width(label) / 2 + 4;
    // Half the label's width plus a small margin keeps it inside the plot. "Method 1, 45(2003)"
    // has 18 characters, so half is 63.4 and the label's centre stays at or right of 121.4, even
    // for the first day.
    const double lx = std::clamp(x, kLeft + half, kRight - half);
    h << "<text x=\"";
    h.c(lx) << "\" y=\"";
    // A peak near the top would push the label into the legend; it is then held just below the top
    // edge and may lie over the marker.
    h.c(std::max(y - 10, top + 10)) << "\" text-anchor=\"middle\" class=\"ml halo\">";
    h.esc(label) << "</text></g>\n";
  }
  h << "</svg>\n<figcaption>The highest delta-deciview of each day over all receptors, in the "
       "order of the input file. ";
  h.integer(marked) << (marked == 1 ? " day reaches" : " days reach") << " the threshold of ";
  h.esc(thr) << " dv. The dashed line is the Method 1 value, the " << ordinal(fx.jnth)
             << "-highest daily maximum.</figcaption>\n</figure>\n";
}

// ---------------------------------------------------------------------------------------------
// Figure 2: the highest daily maxima, ranked.

void ranked_chart(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
  // The highest 37, or all days when fewer; rank jnth is always among them.
  const std::int32_t k_max = std::min(fx.mdays, std::max<std::int32_t>(37, fx.jnth));
  const std::string thr = shortest_text(v.threshold);
  // k counts from 0 and must be below the number of days.
  auto value_at = [&](std::int32_t k) { return fx.maxima[fx.order[static_cast<std::size_t>(k)]]; };

  h << "<figure>\n<h2>Ranked daily maxima</h2>\n";
  constexpr double kHeight = 270.0;
  open_svg(h, kHeight, "ranked", "The highest daily maxima, ranked");
  // The guard matters because value_at would read outside the ranking when jnth has no matching
  // day.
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
  e.add(v.threshold);
  e.add(1.0);
  const Ticks t = nice_ticks(e.lo, e.hi, 5);
  const Scale ys{t.lo, t.hi, bottom, top};
  value_axis(h, t, ys, "delta-deciview (dv)", top, bottom);

  const double slot = (kRight - kLeft) / std::max(k_max, 1);
  // Bars stand on the zero line, not on the bottom of the plot, so a negative maximum would hang
  // below it. Zero was added to the range above, which keeps this line inside the plot.
  const double base = ys(0.0);
  auto bar = [&](std::int32_t k) {
    // A bar fills 72 percent of its slot with 14 percent free on either side. The lambda writes
    // path data alone, so the caller must have opened a d attribute and has to close it.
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
    // The percentile's bar is skipped here and drawn later in its own colour. If jnth lies outside
    // the bars, none is skipped.
    if (k != fx.jnth - 1) bar(k);
  }
  h << "\"/>\n";

  // Rank labels every few bars, and the rank of the percentile.
  std::int32_t step = 1;
  for (const std::int32_t s : {1, 5, 10, 20, 50, 100, 200, 500, 1000}) {
    step = s;
    // The first step that gives labels at least 22 units of room is taken. With 37 bars a slot is
    // about 16.5 units, so 1 is too tight and 5 is used; if none is enough, the last step stays.
    if (s * slot >= 22) break;
  }
  auto cx = [&](std::int32_t k) { return kLeft + (k + 0.5) * slot; };
  h << "<path class=\"ax\" d=\"M";
  h.c(kLeft) << ' ';
  h.c(base) << 'H';
  h.c(kRight) << 'M';
  h.c(kLeft) << ' ';
  h.c(top) << 'V';
  h.c(bottom) << "\"/>\n";
  for (std::int32_t r = 1; r <= k_max; ++r) {
    const bool regular = r == 1 || r % step == 0;
    // The percentile's rank is labelled even off the regular step, and a regular label too close
    // to it gives way. With 37 bars and rank 19, rank 20 is 16.5 units away but needs 19.2, so it
    // is left out.
    if (r == fx.jnth) {
      text_at(h, cx(r - 1), bottom + 15, "middle", "ml", int_text(r));
    } else if (regular && std::fabs(cx(r - 1) - cx(fx.jnth - 1)) >=
                              (label_width(int_text(r)) + label_width(int_text(fx.jnth))) / 2 + 6) {
      text_at(h, cx(r - 1), bottom + 15, "middle", "", int_text(r));
    }
  }
  text_at(h, (kLeft + kRight) / 2, kHeight - 6, "middle", "at",
          "Rank among the " + int_text(fx.mdays) + " daily maxima (1 = highest)");

  hline(h, ys(v.threshold), kThresholdColour, false, "threshold", thr);
  hline(h, ys(1.0), kOneColour, false, "one", "1.000");

  if (fx.jnth >= 1 && fx.jnth <= k_max) {
    const std::int32_t k = fx.jnth - 1;
    const auto d = static_cast<std::int32_t>(fx.order[static_cast<std::size_t>(k)]);
    h << "<g class=\"mark\" data-mark=\"jnth\" data-rank=\"";
    h.integer(fx.jnth) << "\" data-value=\"" << value_text(value_at(k)) << "\" data-recpt=\"";
    h.integer(fx.daily_recpt(d)) << "\" data-day=\"";
    h.integer(fx.daily_day(d)) << "\" data-year=\"";
    h.integer(fx.daily_year(d)) << "\"><path fill=\"" << kMethod1Colour << "\" d=\"";
    bar(k);
    // The smaller y is the upper end of the bar, so for a negative value the label sits above the
    // zero line instead of inside the bar.
    const double y = std::min(ys(value_at(k)), base);
    const double half = label_width(value_text(value_at(k))) / 2 + 4;
    h << "\"/><text x=\"";
    h.c(std::clamp(cx(k), kLeft + half, kRight - half)) << "\" y=\"";
    h.c(std::max(y - 5, top - 4)) << "\" text-anchor=\"middle\" class=\"ml halo\">";
    h.esc(value_text(value_at(k))) << "</text></g>\n";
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
  h.integer(fx.jnth) << "; its value is the Method 1 result.</figcaption>\n</figure>\n";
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
    // The map uses the coordinates stored with the first day, whereas the table of highest days
    // uses those of the day in question.
    ex.add(v.cells->x(p, 0));
    ey.add(v.cells->y(p, 0));
    ev.add(fx.m2a_value(p));
  }
  // Without a finite value the bounds are still infinite and reversed. Setting both to 0 keeps the
  // arithmetic below finite and leads to the branches for a range without width.
  if (ex.empty()) ex.lo = ex.hi = 0.0;
  if (ey.empty()) ey.lo = ey.hi = 0.0;
  if (ev.empty()) ev.lo = ev.hi = 0.0;

  // Dot size from the room each receptor would have on a regular grid.
  const double r =
      std::clamp(0.42 * kSide / std::sqrt(static_cast<double>(std::max(n, 1))), 1.3, 13.0);
  // The margin is wider than the markers drawn around edge receptors, whose diamond reaches r + 8.
  // For 100 receptors r is clamped to 13 and 358 of the 404 units remain for the data.
  const double avail = kSide - 2 * (r + 10);
  // Coordinates in halves, so that no difference of two doubles overflows.
  const double hx_c = ex.lo * 0.25 + ex.hi * 0.25;
  // This is half of the midpoint between the bounds, to match unit(), which halves each coordinate
  // before subtracting.
  const double hy_c = ey.lo * 0.25 + ey.hi * 0.25;
  // The wider of the two axes sets one span for both, so the layout keeps its proportions. With x
  // from 0 to 10 and y from 0 to 4, x runs over the full -0.5 to 0.5 and y from -0.2 to 0.2.
  const double span = std::max(ex.hi * 0.5 - ex.lo * 0.5, ey.hi * 0.5 - ey.lo * 0.5);
  auto unit = [&](double c, double centre) {
    // Receptors that all share one place, or have a NaN coordinate, are put at the centre of the
    // plot.
    if (!(span > 0.0) || std::isnan(c)) return 0.0;
    return std::clamp((c * 0.5 - centre) / span, -0.5, 0.5);
  };
  auto px = [&](double x) { return cx0 + unit(x, hx_c) * avail; };
  // The minus turns the axis round, so larger y coordinates lie higher on the page.
  auto py = [&](double y) { return cy0 - unit(y, hy_c) * avail; };
  const Scale colour{ev.lo, ev.hi, 0.0, 1.0};

  h << "<figure>\n<h2>Receptors by their Method 2a value</h2>\n";
  open_svg(
      h, kHeight, "map",
      "Receptors at their coordinates, coloured by their " + ordinal(fx.jnth) + "-highest value");
  // The gradient runs from bottom to top, in step with the bar's scale below, where the lowest
  // value is at the lower end.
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
    // Doubling the halved bounds can overflow for extreme coordinates; the axis then goes without
    // ticks.
    if (!std::isfinite(lo) || !std::isfinite(hi)) return;
    Ticks t = nice_ticks(lo, hi, 5);
    for (const double c : t.at) {
      if (span > 0.0 && (c < lo || c > hi)) continue;
      const std::string label = tick_text(c, t.step);
      if (horizontal) {
        // With no span the one tick goes to the centre, the same place where unit() puts the
        // receptors.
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
  // The array has one place more than there are steps because counts are stored one place up.
  // After the running sum, start[b] is the first slot of step b. Steps 2, 0, 2 give starts 0, 1,
  // 1, so the second receptor is drawn first, then the first and the third.
  std::vector<std::uint32_t> start(kSteps + 1, 0);
  std::vector<std::uint8_t> bucket(static_cast<std::size_t>(n));
  for (std::int32_t p = 0; p < n; ++p) {
    // The highest value has unit 1 and would give step 256, so it is clamped to 255, which also
    // fits the byte it is stored in.
    const int b =
        std::clamp(static_cast<int>(colour.unit(fx.m2a_value(p)) * kSteps), 0, kSteps - 1);
    bucket[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(b);
    ++start[static_cast<std::size_t>(b) + 1];
  }
  for (int b = 0; b < kSteps; ++b)
    start[static_cast<std::size_t>(b) + 1] += start[static_cast<std::size_t>(b)];
  std::vector<std::int32_t> drawn(static_cast<std::size_t>(n));
  // Each placement moves the start of its step on by one, so start no longer holds the beginnings
  // afterwards. Going through p in rising order keeps receptors of the same step in input order.
  for (std::int32_t p = 0; p < n; ++p) drawn[start[bucket[static_cast<std::size_t>(p)]]++] = p;

  h << "<g class=\"receptors\"";
  // On small dots a white outline would cover much of the colour, so it is dropped below a radius
  // of 3, which is reached at about 3200 receptors.
  if (r >= 3.0) h << " stroke=\"#ffffff\" stroke-width=\"0.8\"";
  h << '>';
  std::string rtext;
  for (const std::int32_t p : drawn) {
    h << "\n<circle cx=\"";
    h.c(px(v.cells->x(p, 0))) << "\" cy=\"";
    h.c(py(v.cells->y(p, 0))) << "\" r=\"";
    // The fill comes from the value itself and not from its step, so the 256 steps affect the
    // drawing order alone.
    h.c(r) << "\" fill=\"" << viridis(colour.unit(fx.m2a_value(p))) << "\"><title>";
    h << "Receptor ";
    h.integer(v.cells->recpt(p)) << ": " << value_text(fx.m2a_value(p)) << " dv</title></circle>";
  }
  h << "\n</g>\n";

  // The receptors of the two results.
  if (fx.m2a_pos >= 0) {
    const std::int32_t p = fx.m2a_pos;
    const double x = px(v.cells->x(p, 0));
    const double y = py(v.cells->y(p, 0));
    h << "<g class=\"mark\" data-mark=\"m2a\" data-recpt=\"";
    h.integer(v.cells->recpt(p)) << "\" data-value=\"" << value_text(fx.m2a_value(p))
                                 << "\"><circle cx=\"";
    h.c(x) << "\" cy=\"";
    h.c(y) << "\" r=\"";
    // The ring is 4 units larger than the dot, so the receptor's colour stays visible inside it.
    h.c(r + 4) << "\" fill=\"none\" stroke=\"#111111\" stroke-width=\"2.2\"/>";
    h << "<text x=\"";
    h.c(x + r + 6) << "\" y=\"";
    h.c(y - r - 4) << "\" class=\"ml halo\">2a</text></g>\n";
  }
  if (fx.m2b_pos >= 0) {
    const std::int32_t p = fx.m2b_pos;
    const double x = px(v.cells->x(p, 0));
    const double y = py(v.cells->y(p, 0));
    // The diamond's corners reach 4 units beyond the Method 2a ring, so both can be made out when
    // one receptor holds both results. For the same reason "2a" is written above the dot and "2b"
    // below it.
    const double s = r + 8;
    h << "<g class=\"mark\" data-mark=\"m2b\" data-recpt=\"";
    // The array is indexed by receptor position, like the coordinates, not by the receptor number
    // written just before it.
    h.integer(v.cells->recpt(p)) << "\" data-value=\""
                                 << value_text(v.m2b->dv_max98_by_rec[static_cast<std::size_t>(p)])
                                 << "\"><path d=\"M";
    h.c(x) << ' ';
    h.c(y - s) << 'l';
    // The steps are relative: from the top corner to the right one, down to the bottom, over to
    // the left, and z closes the shape.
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
    // When all values are equal there is nothing to spread along the bar, so the single label goes
    // to its middle.
    const double y = ev.hi > ev.lo ? bar(value) : (kBarTop + kBarBottom) / 2;
    h << "<path class=\"ax\" d=\"M";
    h.c(kBarX + 16) << ' ';
    h.c(y) << "h4\"/>";
    text_at(h, kBarX + 24, y + 3.5, "", "", label);
  };
  if (ev.hi > ev.lo) {
    // The two ends carry the exact extremes, in place of the rounded range that nice_ticks would
    // give.
    bar_label(ev.hi, value_text(ev.hi) + " (max)");
    bar_label(ev.lo, value_text(ev.lo) + " (min)");
    const Ticks t = nice_ticks(ev.lo, ev.hi, 5);
    for (const double c : t.at) {
      // The widened ticks can lie at or outside the ends, where the scale would clamp them onto
      // the extreme labels.
      if (c <= ev.lo || c >= ev.hi) continue;
      const double y = bar(c);
      // Ticks within 16 units of an end are left out so that labels do not overlap. On 0 to 3.1
      // the tick 3.0 lies about 8 units below the top and is dropped, while 0.5 is some 39 units
      // above the bottom and stays.
      if (y - kBarTop < 16 || kBarBottom - y < 16) continue;
      bar_label(c, tick_text(c, t.step));
    }
  } else {
    bar_label(ev.lo, value_text(ev.lo) + " (all)");
  }
  // Each call of key() moves this down by 46, so the order of the calls sets the layout: the ring
  // at 318 and the diamond at 364.
  double ky = 318;
  auto key = [&](bool ring, const std::string& line1, const std::string& line2) {
    if (ring) {
      h << "<circle cx=\"";
      h.c(kBarX + 8) << "\" cy=\"";
      h.c(ky) << "\" r=\"6\" fill=\"none\" stroke=\"#111111\" stroke-width=\"2\"/>";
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
      "receptor " + int_text(v.m2a->irecpt98_m2a) + ", " + value_text(v.m2a->dv98_m2a) + " dv");
  key(false, "Method 2b maximum",
      "receptor " + int_text(v.m2b->irecpt98_m2b) + ", " + value_text(v.m2b->dv98_m2b) + " dv");
  h << "</svg>\n<figcaption>Every receptor at its coordinates (";
  h.integer(n) << (n == 1 ? " receptor" : " receptors") << "), coloured by its " << ordinal(fx.jnth)
               << "-highest daily value. The largest of these is the Method 2a result "
                  "(ring); the diamond marks the receptor of the Method 2b result.";
  // A single receptor has no span either, so the count is tested as well to keep the note for
  // cases where it says something.
  if (n > 1 && !(span > 0.0)) h << " All receptors have the same coordinates.";
  h << "</figcaption>\n</figure>\n";
}

// ---------------------------------------------------------------------------------------------
// The header and the table.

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
figure { margin: 0 0 20px; break-inside: avoid; }
figure h2, section.top10 h2 { font-size: 15px; margin: 0 0 2px; }
figcaption { font-size: 12px; color: #4a5464; margin-top: 2px; }
svg { display: block; width: 100%; height: auto; }
svg text { font-size: 11px; fill: #3d4756; }
svg text.lg { fill: #2b3442; }
svg text.at { fill: #5b6778; }
svg text.yl { fill: #5b6778; font-size: 10px; }
svg text.ml { fill: #2b3442; font-weight: 700; }
svg text.lt { fill: #2b3442; font-weight: 600; }
svg text.halo { paint-order: stroke; stroke: #ffffff; stroke-width: 3px; stroke-linejoin: round; }
svg .ax { stroke: #8a94a3; stroke-width: 1; fill: none; }
svg .grid { stroke: #e6e9ee; stroke-width: 1; fill: none; }
svg .yr { stroke: #b8c0cc; stroke-width: 1; stroke-dasharray: 2 3; fill: none; }
svg .plot { fill: #f3f5f8; stroke: #d5dbe3; stroke-width: 1; }
table { border-collapse: collapse; width: 100%; font-size: 13px; font-variant-numeric: tabular-nums; }
th, td { padding: 3px 8px; border-bottom: 1px solid #e6e9ee; text-align: right; }
th { font-size: 11.5px; color: #5b6778; font-weight: 600; border-bottom: 1.5px solid #8a94a3; }
td.note { text-align: left; color: #6a3d9a; font-weight: 600; }
tr.m1 td { background: #f2edf8; }
tr.ge td.v { color: #b35806; font-weight: 700; }
p.tn { font-size: 12px; color: #4a5464; margin: 4px 0 0; }
footer { font-size: 11px; color: #6b7583; border-top: 1px solid #d5dbe3; padding-top: 6px; margin-top: 20px; }
@media print { main { max-width: none; padding: 0; } }
)";

void fact(Html& h, std::string_view term, const std::string& value) {
  h << "<div><dt>";
  // Both parts are escaped, since the species name comes from the input.
  h.esc(term) << "</dt><dd>";
  h.esc(value) << "</dd></div>\n";
}

// One result card: the report's heading line, its value line split into the words and the
// value, and the lines that follow.
void card(Html& h, std::string_view cls, std::string_view heading, std::string_view lead,
          const std::string& value, const std::vector<std::string>& lines) {
  // The class is written unescaped and picks the border colour in kStyle. "max" has no rule of its
  // own and keeps the default blue.
  h << "<div class=\"card " << cls << "\"><h2>";
  h.esc(heading) << "</h2><p>";
  h.esc(lead) << "</p><p class=\"big\">";
  h.esc(value) << " <span>dv</span></p>";
  for (const std::string& l : lines) {
    h << "<p>";
    h.esc(l) << "</p>";
  }
  h << "</div>\n";
}

void header(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
  const InputHeader& in = *v.header;
  const std::string thr = shortest_text(v.threshold);
  h << "<header class=\"top\">\n<p class=\"kicker\">dv98 &#183; 98th-percentile visibility "
       "impact &#183; Title from CALPOST:</p>\n<h1>";
  const std::string_view t1 = trimmed(in.title1);
  h.esc(t1.empty() ? std::string_view("(no title)") : t1) << "</h1>\n";
  for (const std::string* t : {&in.title2, &in.title3}) {
    h << "<p class=\"t\">";
    h.esc(trimmed(*t)) << "</p>\n";
  }
  h << "<dl class=\"facts\">\n";
  fact(h, "CALPOST species:", v.species);
  fact(h, "Contribution threshold (or user-specified threshold):", thr + " dv");
  fact(h, "Days processed:", int_text(fx.mdays));
  fact(h, "Receptors processed:", int_text(fx.maxrecpt));
  h << "</dl>\n</header>\n";

  const Method1& m1 = *v.m1;
  const Method2a& m2a = *v.m2a;
  const Method2b& m2b = *v.m2b;
  // The results are repeated as attributes, without words around them, so a program can read them
  // from the page without taking the sentences apart.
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
  h.integer(m2b.irecpt98_m2b) << "\" data-jnth=\"";
  h.integer(fx.jnth) << "\" data-mdays=\"";
  h.integer(fx.mdays) << "\" data-maxrecpt=\"";
  h.integer(fx.maxrecpt) << "\">\n";

  std::vector<std::string> largest;
  // The place of the largest value is the first day in the ranking, which does not exist in a run
  // without days. The value itself is taken from m2a.dvmax.
  if (!fx.order.empty()) {
    const auto d = static_cast<std::int32_t>(fx.order[0]);
    largest.push_back("at receptor " + int_text(fx.daily_recpt(d)) + " on day " +
                      date_text(fx.daily_day(d), fx.daily_year(d)));
  }
  largest.push_back("Number of days with delta-deciview => " + thr + ": " +
                    int_text(m1.ndays_max_ge_thr));
  largest.push_back("Number of days with delta-deciview => 1.00: " + int_text(m1.ndays_max_ge_1));
  card(h, "max", "Summary of delta-deciview results:", "The largest delta-deciview change is:",
       value_text(m2a.dvmax), largest);
  const std::string j = int_text(fx.jnth);
  card(h, "m1", "Method 1. DAY-SPECIFIC - closest modeled value:",
       "The '" + j + " High' value from the model is:", value_text(m1.dv98_m1),
       {"at receptor " + int_text(m1.irecpt98_m1) + " on day " +
        date_text(m1.iday98_m1, m1.iyear98_m1)});
  card(h, "m2a", "Method 2a. RECEPTOR-SPECIFIC - closest modeled value:",
       "The 'High " + j + " High' value from the model is:", value_text(m2a.dv98_m2a),
       {"at receptor " + int_text(m2a.irecpt98_m2a) + " on day " +
            date_text(m2a.iday98_m2a, m2a.iyear98_m2a),
        "Number of days with delta-deciview => " + thr + ": " + int_text(m2a.ndays_ge_thr_m2a),
        "Number of days with delta-deciview => 1.00: " + int_text(m2a.ndays_ge_1_m2a)});
  card(h, "m2b", "Method 2b. RECEPTOR-SPECIFIC - Weighted Average at X[(n+1)p]:",
       "The calculated 98th percentile value using a weighted averaging method is:",
       value_text(m2b.dv98_m2b),
       {"at receptor " + int_text(m2b.irecpt98_m2b),
        "using days " + date_text(m2b.iday98hi_m2b, m2b.iyear98hi_m2b) + " and " +
            date_text(m2b.iday98lo_m2b, m2b.iyear98lo_m2b)});
  h << "</section>\n";
}

void top_days(Html& h, const Facts& fx) {
  const ViewData& v = fx.v;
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
    const auto d = static_cast<std::int32_t>(fx.order[k]);
    const std::int32_t p = fx.daily_pos(d);
    const double value = fx.maxima[static_cast<std::size_t>(d)];
    // k counts from 0 and jnth from 1. When jnth is above 10 no row of the table is marked.
    const bool m1 = static_cast<std::int32_t>(k) + 1 == fx.jnth;
    const bool ge = value >= v.threshold;
    h << "<tr";
    // A row can carry both classes: "m1" tints its background and "ge" colours its value, so
    // neither hides the other. The attribute is left out when neither applies.
    if (m1 || ge) h << " class=\"" << (m1 ? (ge ? "m1 ge" : "m1") : "ge") << '"';
    h << "><td>";
    h.integer(static_cast<std::int64_t>(k) + 1)
        << "</td><td class=\"v\">" << value_text(value) << "</td><td>";
    h.integer(v.cells->recpt(p)) << "</td><td>";
    h.integer(fx.daily_day(d)) << "</td><td>";
    h.integer(fx.daily_year(d)) << "</td><td>" << value_text(v.cells->x(p, d)) << "</td><td>"
                                << value_text(v.cells->y(p, d)) << "</td><td class=\"note\">"
                                << (m1 ? "Method 1" : "") << "</td></tr>\n";
  }
  h << "</tbody></table>\n<p class=\"tn\">Daily maxima over all receptors, ranked; equal "
       "maxima keep the order of the program's ranking. Values at or above the threshold of ";
  h.esc(shortest_text(v.threshold)) << " dv are shown in orange.</p>\n</section>\n";
}

}  // namespace

void write_html_view(OutFile& f, const ViewData& v) {
  // The ranking and the marker positions are worked out once here, before anything is written, and
  // the same object is passed to all sections, so charts, cards and table agree on ranks.
  const Facts fx(v);
  Html h(f);
  h << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
       "<meta charset=\"utf-8\"/>\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<title>";
  const std::string_view t1 = trimmed(v.header->title1);
  h << "dv98 results";
  if (!t1.empty()) h << ": ";
  // The style sheet goes in unescaped. It has to stay free of "<" and "&": an XML parser would
  // read them as markup, and as references an HTML browser would not decode them inside a style
  // element.
  h.esc(t1) << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n<main>\n";
  header(h, fx);
  daily_chart(h, fx);
  ranked_chart(h, fx);
  receptor_map(h, fx);
  top_days(h, fx);
  h << "<footer>Written by dv98 from the input whose name line is &#8220;";
  h.esc(trimmed(v.header->hdrname))
      << "&#8221;. Values in deciviews (dv), as in the summary report ";
  h.esc(name_prefix(v.header->hdrname) + "_dv_report_" + species_part(v.species) + ".txt")
      << ".</footer>\n</main>\n</body>\n</html>\n";
  // This must be the last step, because the end of the page is still in the buffer.
  h.finish();
}

}  // namespace dv98
