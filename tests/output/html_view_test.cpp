// The results page, written from small record sets run through the same steps as a run:
// escaping of the input's text, the marks and tables against the results, the size of the
// page in receptors and days, and the edge cases of scaling (one point, equal values, equal
// coordinates, negative, huge and infinite values).
#include "output/html_view.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "input/tables.h"
#include "output/out_file.h"
#include "stats/methods.h"
#include "stats/sources.h"
#include "support/tables_from_records.h"
#include "support/text_find.h"

namespace dv98 {
namespace {

using dv98::test::between;
using dv98::test::count;

struct Rec {
  std::int32_t year = 2020;
  std::int32_t day = 1;
  std::int32_t recpt = 1;
  double x = 0.0;
  double y = 0.0;
  double v = 0.0;
};

// A temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "dv98-view-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = t;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string pad80(const std::string& s) {
  return s + std::string(80 - std::min<std::size_t>(80, s.size()), ' ');
}

// Records -> tables -> the results, in the order of a run; page() writes the page.
class Results {
 public:
  Results(const std::vector<Rec>& recs, std::int32_t nrecpt, double threshold,
          const std::string& title1 = "Title one", const std::string& title2 = "Title two",
          const std::string& title3 = "Title three", const std::string& name = "RUN1.DAT")
      : threshold_(threshold) {
    for (const Rec& r : recs) {
      records_.year.push_back(r.year);
      records_.day.push_back(r.day);
      records_.recpt.push_back(r.recpt);
      records_.x.push_back(r.x);
      records_.y.push_back(r.y);
      for (auto& col : records_.value) col.push_back(r.v);
    }
    header_.hdrname = pad80(name);
    header_.title1 = pad80(title1);
    header_.title2 = pad80(title2);
    header_.title3 = pad80(title3);
    header_.nrecpt = nrecpt;
    tables_ = build_tables(records_, nrecpt);
    cells_ = CellView{&tables_};
    source_ = std::make_unique<CellValues>(tables_, selected_values(tables_, 1), 1);
    rank_ = percentile_rank(tables_.mdays);
    m1_ = compute_method1(*source_, rank_, threshold);
    ranking_ = source_->rank(tables_.mdays, 1);
    m2b_ = compute_method2b(tables_, ranking_);
    m2a_ = compute_method2a(*source_, ranking_, rank_, threshold);
  }
  Results(const Results&) = delete;
  Results& operator=(const Results&) = delete;

  std::string page(const std::vector<std::string>& warnings = {}) const {
    TempDir dir;
    const std::string path = dir.file("view.html");
    OutFile f;
    f.open(path);
    ViewData v;
    v.header = &header_;
    v.species = "ALL";
    v.threshold = threshold_;
    v.tables = &tables_;
    v.rank = &rank_;
    v.m1 = &m1_;
    v.ranking = &ranking_;
    v.m2a = &m2a_;
    v.m2b = &m2b_;
    v.warnings = warnings;
    v.by_year = method1_by_year(m1_, tables_, threshold_);
    // The key records, as the run takes them from tables that keep every column.
    for (const std::int32_t d : {m1_.day98_m1, static_cast<std::int32_t>(m1_.day_order[0])}) {
      const ReceptorCells c = tables_.receptor(m1_.daily[static_cast<std::size_t>(d)].recpt_pos);
      KeyRecord k;
      k.day_pos = d;
      k.record.date = c.date(d);
      k.record.recpt = c.number();
      for (int col = 1; col <= kValueColumns; ++col) {
        k.record.values[static_cast<std::size_t>(col - 1)] = c.value(d, col);
      }
      v.key_records.push_back(k);
    }
    v.provenance.version = "9.9.9";
    v.provenance.input_size = 123456;
    v.provenance.input_mtime = 1700000000;  // 2023-11-14 22:13:20 UTC
    v.provenance.answer = "n";
    write_html_view(f, v);
    f.close();
    return slurp(path);
  }
  const Method1& m1() const { return m1_; }
  std::int32_t receptors() const { return tables_.maxrecpt; }
  std::int32_t recpt(std::int32_t p) const { return cells_.recpt(p); }
  double x(std::int32_t p) const { return cells_.x(p, 0); }
  double y(std::int32_t p) const { return cells_.y(p, 0); }
  // The value the map colours receptor position p by.
  double m2a_value(std::int32_t p) const { return ranking_.value(p, rank_.jnth - 1); }
  const Method2a& m2a() const { return m2a_; }
  const Method2b& m2b() const { return m2b_; }
  const PercentileRank& rank() const { return rank_; }

 private:
  double threshold_;
  Records records_;
  InputHeader header_;
  Tables tables_;
  CellView cells_{};
  std::unique_ptr<CellValues> source_;
  PercentileRank rank_;
  Method1 m1_;
  Ranking ranking_;
  Method2a m2a_;
  Method2b m2b_;
};

// `receptors` receptors (numbers 1..n, coordinates from `xy`) on `days` days (day numbers
// 1..days of 2020), day by day; value(r, d) with 1-based r and d.
std::vector<Rec> grid(int receptors, int days, const std::function<double(int, int)>& value,
                      const std::function<std::pair<double, double>(int)>& xy = nullptr) {
  std::vector<Rec> out;
  out.reserve(static_cast<std::size_t>(receptors) * static_cast<std::size_t>(days));
  for (int d = 1; d <= days; ++d) {
    for (int r = 1; r <= receptors; ++r) {
      Rec rec;
      rec.day = d;
      rec.recpt = r;
      if (xy) {
        std::tie(rec.x, rec.y) = xy(r);
      } else {
        rec.x = 100.0 + r % 7;
        rec.y = 200.0 + r / 7;
      }
      rec.v = value(r, d);
      out.push_back(rec);
    }
  }
  return out;
}

// The SVG element of one chart.
std::string chart(const std::string& page, const std::string& id) {
  return between(page, "id=\"" + id + "\"", "</svg>");
}

// The value of attribute `name` in the element that holds `marker` (e.g. data-mark="m1").
std::string attr(const std::string& page, const std::string& marker, const std::string& name) {
  const std::size_t at = page.find(marker);
  if (at == std::string::npos) return "<no " + marker + ">";
  const std::size_t open = page.rfind('<', at);
  const std::size_t close = page.find('>', at);
  const std::string tag = page.substr(open, close - open);
  return between(tag, " " + name + "=\"", "\"");
}

// xmllint's verdict on the page as XML, or "" when xmllint is not installed.
std::string xml_check(const std::string& page) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return "";
  TempDir dir;
  const std::string path = dir.file("p.html");
  std::ofstream(path, std::ios::binary) << page;
  const std::string cmd = "xmllint --noout '" + path + "' >/dev/null 2>&1";
  const int st = std::system(cmd.c_str());
  return (st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0) ? "well-formed" : "malformed";
}

// The numbers of a path or attribute text ("-12.5", "3").
std::vector<double> numbers(const std::string& s) {
  std::vector<double> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const bool neg =
        s[i] == '-' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]));
    if (!neg && !std::isdigit(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    std::size_t j = i + (neg ? 1 : 0);
    while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
    out.push_back(std::stod(s.substr(i, j - i)));
    i = j;
  }
  return out;
}

bool only_chars(const std::string& s, const std::string& allowed) {
  return s.find_first_not_of(allowed) == std::string::npos;
}

// The attributes of the elements in `markup`, as (name, value) pairs in document order.
std::vector<std::pair<std::string, std::string>> attributes(const std::string& markup) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t eq = markup.find("=\""); eq != std::string::npos;
       eq = markup.find("=\"", eq + 2)) {
    std::size_t b = eq;
    while (b > 0 &&
           (std::isalnum(static_cast<unsigned char>(markup[b - 1])) || markup[b - 1] == '-'))
      --b;
    const std::size_t close = markup.find('"', eq + 2);
    out.emplace_back(markup.substr(b, eq - b), markup.substr(eq + 2, close - eq - 2));
    eq = close;
  }
  return out;
}

// The value of attribute `name` within one tag's text.
std::string tag_attr(const std::string& tag, const std::string& name) {
  return between(tag, " " + name + "=\"", "\"");
}

// The receptor dots of the map: receptor number -> (cx, cy).
std::map<std::int32_t, std::pair<double, double>> dots(const std::string& page) {
  const std::string group = between(chart(page, "map"), "class=\"receptors\"", "</g>");
  std::map<std::int32_t, std::pair<double, double>> out;
  for (std::size_t c = group.find("<circle"); c != std::string::npos;
       c = group.find("<circle", c + 1)) {
    const std::string tag = group.substr(c, group.find('>', c) - c);
    const std::string recpt = between(group.substr(c), "<title>Receptor ", ":");
    out[std::stoi(recpt)] = {std::stod(tag_attr(tag, "cx")), std::stod(tag_attr(tag, "cy"))};
  }
  return out;
}

// Every geometric attribute of the three charts holds finite numbers inside the chart (a
// little outside for markers at the edge), whatever the data.
void expect_sane_geometry(const std::string& page) {
  const std::vector<std::string> geometric = {"d", "x",     "y",      "cx",        "cy",
                                              "r", "width", "height", "transform", "viewBox"};
  std::size_t from = page.find("<svg");
  ASSERT_NE(from, std::string::npos);
  int checked = 0;
  for (std::size_t svg = from; svg != std::string::npos; svg = page.find("<svg", svg + 4)) {
    const std::string body = page.substr(svg, page.find("</svg>", svg) - svg);
    for (const auto& [name, value] : attributes(body)) {
      if (std::find(geometric.begin(), geometric.end(), name) == geometric.end()) continue;
      if (name == "d") {
        EXPECT_TRUE(only_chars(value, "-0123456789. MLHVZmlhvz"))
            << name << "=" << value.substr(0, 80);
      } else if (name == "transform") {
        EXPECT_EQ(value.rfind("translate(", 0), 0U) << value;
        EXPECT_TRUE(only_chars(value.substr(10), "-0123456789. )rotate(")) << value;
      } else {
        EXPECT_TRUE(only_chars(value, "-0123456789. ")) << name << "=" << value;
      }
      for (const double v : numbers(value)) {
        ASSERT_TRUE(std::isfinite(v));
        // Relative path steps and absolute positions alike stay within the drawing.
        EXPECT_GE(v, -700.0) << name << "=" << value.substr(0, 80);
        EXPECT_LE(v, 700.0) << name << "=" << value.substr(0, 80);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100);
}

// Every data point lies inside its plot: the series points and bar tops between the plot's
// top and bottom (below the legend, above the axis labels), the receptors inside the map's
// square. A scale that overflows or divides by zero puts them elsewhere.
void expect_points_inside_plots(const std::string& page) {
  const std::vector<double> series =
      numbers(between(chart(page, "daily"), "class=\"series\" d=\"", "\""));
  ASSERT_FALSE(series.empty());
  for (std::size_t i = 0; i + 1 < series.size(); i += 2) {
    EXPECT_GE(series[i], 58.0);
    EXPECT_LE(series[i], 668.0);
    EXPECT_GE(series[i + 1], 34.0);
    EXPECT_LE(series[i + 1], 248.0);
  }
  // Each bar is "M x base V top h width V base z": its top follows the first V.
  const std::string bars = between(chart(page, "ranked"), "class=\"bars\"", "/>");
  for (std::size_t m = bars.find('M'); m != std::string::npos; m = bars.find('M', m + 1)) {
    const std::size_t v = bars.find('V', m);
    const double y = std::stod(bars.substr(v + 1, bars.find('h', v) - v - 1));
    EXPECT_GE(y, 34.0);
    EXPECT_LE(y, 230.0);
  }
  const auto at = dots(page);
  EXPECT_FALSE(at.empty());
  for (const auto& [recpt, xy] : at) {
    EXPECT_GE(xy.first, 58.0);
    EXPECT_LE(xy.first, 462.0);
    EXPECT_GE(xy.second, 14.0);
    EXPECT_LE(xy.second, 418.0);
  }
}

// The fill colour of a receptor's dot on the map.
std::string fill_of(const std::string& page, std::int32_t recpt) {
  const std::string map = chart(page, "map");
  const std::size_t at = map.find("<title>Receptor " + std::to_string(recpt) + ":");
  if (at == std::string::npos) return "<none>";
  const std::size_t open = map.rfind("<circle", at);
  return between(map.substr(open, at - open), "fill=\"", "\"");
}

// The scales keep the order of the values: a higher daily maximum is never drawn lower, the
// highest one is at the top of the plot and the lowest at the bottom when they differ; the
// receptors with the highest and lowest Method 2a values get the two ends of the colour scale.
void expect_scales_keep_order(const std::string& page, const Results& res) {
  const std::vector<double> pts =
      numbers(between(chart(page, "daily"), "class=\"series\" d=\"", "\""));
  const std::vector<DailyMax>& daily = res.m1().daily;
  ASSERT_EQ(pts.size(), 2 * daily.size() + (daily.size() == 1 ? 1 : 0));  // "h0" for one day
  std::size_t top = 0;
  std::size_t low = 0;
  for (std::size_t d = 0; d < daily.size(); ++d) {
    if (daily[d].value > daily[top].value) top = d;
    if (daily[d].value < daily[low].value) low = d;
    for (std::size_t e = 0; e < d; ++e) {
      if (daily[d].value > daily[e].value) {
        EXPECT_LE(pts[2 * d + 1], pts[2 * e + 1]);
      } else if (daily[d].value < daily[e].value) {
        EXPECT_GE(pts[2 * d + 1], pts[2 * e + 1]);
      }
    }
  }
  if (daily[top].value > daily[low].value) {
    EXPECT_LT(pts[2 * top + 1], pts[2 * low + 1]);
  }

  std::int32_t hi = 0;
  std::int32_t lo = 0;
  for (std::int32_t p = 1; p < res.receptors(); ++p) {
    if (res.m2a_value(p) > res.m2a_value(hi)) hi = p;
    if (res.m2a_value(p) < res.m2a_value(lo)) lo = p;
  }
  // Map positions: x to the right, y upwards, the extremes apart when they differ.
  auto at = dots(page);
  ASSERT_EQ(at.size(), static_cast<std::size_t>(res.receptors()));
  for (const bool horizontal : {true, false}) {
    auto coord = [&](std::int32_t p) { return horizontal ? res.x(p) : -res.y(p); };
    auto drawn = [&](std::int32_t p) {
      const auto& xy = at[res.recpt(p)];
      return horizontal ? xy.first : xy.second;
    };
    std::int32_t first = 0;
    std::int32_t last = 0;
    for (std::int32_t p = 0; p < res.receptors(); ++p) {
      if (coord(p) < coord(first)) first = p;
      if (coord(p) > coord(last)) last = p;
      for (std::int32_t q = 0; q < p; ++q) {
        if (coord(p) > coord(q)) {
          EXPECT_GE(drawn(p), drawn(q));
        } else if (coord(p) < coord(q)) {
          EXPECT_LE(drawn(p), drawn(q));
        }
      }
    }
    if (coord(last) > coord(first)) {
      EXPECT_GT(drawn(last), drawn(first) + 50);
    }
  }

  if (!std::isfinite(res.m2a_value(hi)) || !std::isfinite(res.m2a_value(lo))) return;
  if (res.m2a_value(hi) > res.m2a_value(lo)) {
    EXPECT_EQ(fill_of(page, res.recpt(hi)), "#fde725");
    EXPECT_EQ(fill_of(page, res.recpt(lo)), "#440154");
  } else {
    EXPECT_EQ(fill_of(page, res.recpt(hi)), "#21918c");  // one value: the middle of the scale
  }
}

TEST(HtmlView, NameFollowsTheOtherOutputs) {
  EXPECT_EQ(html_view_name(pad80("CALPOST.DAT"), "ALL"), "CALPOST_dv_view_ALL.html");
  EXPECT_EQ(html_view_name(pad80("RUN1.DAT"), "ec "), "RUN1_dv_view_ec.html");
  EXPECT_EQ(html_view_name(pad80(""), "SO4"), "CALPOST_dv_view_SO4.html");
}

// Markup characters, quotes, controls and broken UTF-8 in the input's text come out as text
// that shows what the line held, and the page stays well-formed.
TEST(HtmlView, InputTextIsEscapedAndTrimmed) {
  struct Case {
    std::string title;
    std::string shown;  // as it must appear in the page, between the tags
  };
  const std::vector<Case> cases = {
      {"  A <b>bold</b> & \"quoted\" 'run'  ",
       "A &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot; &#39;run&#39;"},
      {"</h1><script>x</script>", "&lt;/h1&gt;&lt;script&gt;x&lt;/script&gt;"},
      {"caf\xC3\xA9 \xE2\x89\xA5 1", "caf\xC3\xA9 \xE2\x89\xA5 1"},  // valid UTF-8 kept
      {"bad \xE9 byte", "bad \xEF\xBF\xBD byte"},                    // Latin-1 byte
      {"nul\x01"
       "bell\x07",
       "nul\xEF\xBF\xBD"
       "bell\xEF\xBF\xBD"},                                          // controls
      {"cut \xE2\x89", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},              // truncated sequence
      {"over \xC0\xAF long", "over \xEF\xBF\xBD\xEF\xBF\xBD long"},  // overlong form
      {"tab\there", "tab here"},
  };
  const std::vector<Rec> recs = grid(2, 3, [](int r, int d) { return 0.1 * r + 0.01 * d; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const Results res(recs, 2, 0.5, c.title, "second & <line>", "third", "A&B<1>.DAT");
    const std::string page = res.page();
    EXPECT_NE(page.find("<h1>" + c.shown + "</h1>"), std::string::npos)
        << between(page, "<h1>", "</h1>");
    EXPECT_NE(page.find("<p class=\"t\">second &amp; &lt;line&gt;</p>"), std::string::npos);
    EXPECT_NE(page.find("<title>dv98 results: " + c.shown + "</title>"), std::string::npos);
    EXPECT_NE(page.find("&#8220;A&amp;B&lt;1&gt;.DAT&#8221;"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    const std::string verdict = xml_check(page);
    if (!verdict.empty()) {
      EXPECT_EQ(verdict, "well-formed");
    }
  }
}

// Daily maxima 3, 1, 3 on day positions 1, 2, 3: the ranking puts day 3 first, then day 1,
// then day 2 (a later equal element that follows a smaller one goes in front). With 3 days
// jnth is 1, so the Method 1 mark and the first table row are day 3.
TEST(HtmlView, TableAndMarksFollowTheRankingTies) {
  std::vector<Rec> recs;
  const double v[] = {3.0, 1.0, 3.0};
  for (int d = 0; d < 3; ++d) {
    Rec r;
    r.day = 101 + d;
    r.recpt = 7;
    r.x = 5.0;
    r.y = 6.0;
    r.v = v[d];
    recs.push_back(r);
  }
  const Results res(recs, 9, 0.5);
  ASSERT_EQ(res.rank().jnth, 1);
  const std::string page = res.page();
  const std::string body = between(page, "<tbody>", "</tbody>");
  std::vector<std::string> days;  // day:value:receptor of each row
  for (std::size_t tr = body.find("<tr"); tr != std::string::npos; tr = body.find("<tr", tr + 1)) {
    std::vector<std::string> cells;
    for (std::size_t td = body.find("<td", tr); cells.size() < 5; td = body.find("<td", td + 1)) {
      const std::size_t b = body.find('>', td) + 1;
      cells.push_back(body.substr(b, body.find("</td>", b) - b));
    }
    days.push_back(cells[3] + ":" + cells[1] + ":" + cells[2]);
  }
  EXPECT_EQ(days, (std::vector<std::string>{"103:3.000:7", "101:3.000:7", "102:1.000:7"}));
  EXPECT_NE(page.find("<h2>The 3 highest days</h2>"), std::string::npos);
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-day"), "103");
  EXPECT_EQ(attr(page, "data-mark=\"jnth\"", "data-day"), "103");
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-recpt"), "7");
  // The largest change is located by the same ranking.
  EXPECT_NE(page.find("at receptor 7 on day 103(2020)"), std::string::npos);
}

// 3 receptors over 51 days (jnth = 2). Background 0.1 everywhere; receptor 2 has 2.0 on day
// 10 and 1.5 on day 20, receptor 3 has 1.8 on day 30 and 1.2 on day 40.
//   Daily maxima ranked: 2.0 (day 10), 1.8 (day 30), 1.5 (day 20), 1.2 (day 40), then 0.1.
//   Method 1 = rank 2 = 1.8 at receptor 3, day 30.
//   Rank-2 values by receptor: 0.1, 1.5, 1.2, so Method 2a = 1.5 at receptor 2 and the map
//   colours receptor 2 with the top of the scale and receptor 1 with its bottom.
TEST(HtmlView, MarksAndColoursFollowTheResults) {
  const std::vector<Rec> recs = grid(3, 51, [](int r, int d) {
    if (r == 2 && d == 10) return 2.0;
    if (r == 2 && d == 20) return 1.5;
    if (r == 3 && d == 30) return 1.8;
    if (r == 3 && d == 40) return 1.2;
    return 0.1;
  });
  const Results res(recs, 3, 1.2);
  const std::string page = res.page();
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-value"), "1.800");
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-day"), "30");
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-recpt"), "3");
  EXPECT_EQ(attr(page, "data-mark=\"jnth\"", "data-rank"), "2");
  EXPECT_EQ(attr(page, "data-mark=\"jnth\"", "data-value"), "1.800");
  EXPECT_EQ(attr(page, "data-mark=\"m2a\"", "data-recpt"), "2");
  EXPECT_EQ(attr(page, "data-mark=\"m2a\"", "data-value"), "1.500");
  EXPECT_EQ(attr(page, "data-mark=\"m2b\"", "data-recpt"), std::to_string(res.m2b().irecpt98_m2b));
  EXPECT_EQ(attr(page, "data-line=\"m1\"", "data-value"), "1.800");
  // Four days reach the threshold 1.2: days 10, 20, 30 and 40, whose maximum equals it.
  EXPECT_EQ(attr(page, "class=\"over\"", "data-count"), "4");
  EXPECT_EQ(count(between(page, "class=\"over\" d=\"", "\""), "M"), 4U);

  EXPECT_EQ(fill_of(page, 2), "#fde725");  // top of viridis
  EXPECT_EQ(fill_of(page, 1), "#440154");  // bottom
  EXPECT_NE(fill_of(page, 3), "#440154");
  EXPECT_NE(fill_of(page, 3), "#fde725");
}

// The rows of the table that opens with `open`: each row's class ("" for none), then its
// cells, joined by '|'.
std::vector<std::string> table_rows(const std::string& page, const std::string& open) {
  const std::string body = between(page.substr(page.find(open)), "<tbody>", "</tbody>");
  std::vector<std::string> rows;
  for (std::size_t tr = body.find("<tr"); tr != std::string::npos; tr = body.find("<tr", tr + 1)) {
    const std::size_t end = body.find("</tr>", tr);
    const std::string tag = body.substr(tr, body.find('>', tr) - tr);
    std::string row = between(tag, "class=\"", "\"");
    for (std::size_t td = body.find("<td", tr); td < end; td = body.find("<td", td + 1)) {
      const std::size_t b = body.find('>', td) + 1;
      row += '|';
      row.append(body, b, body.find("</td>", b) - b);
    }
    rows.push_back(row);
  }
  return rows;
}

// The same 3 receptors over 51 days, threshold 1.5 (receptor r at x = 100 + r, y = 200): each
// row of the highest days holds its rank, the day's maximum, the receptor, day and year, the
// receptor's x and y, and the marks: Method 1 on rank jnth = 2 alone, the threshold mark on
// every maximum at or above 1.5 (the 1.500 of rank 3 included), none below it. The 0.1 days
// follow in file order, each at receptor 1.
TEST(HtmlView, TopDaysTableShowsEachRankWithItsMarks) {
  const std::vector<Rec> recs = grid(3, 51, [](int r, int d) {
    if (r == 2 && d == 10) return 2.0;
    if (r == 2 && d == 20) return 1.5;
    if (r == 3 && d == 30) return 1.8;
    if (r == 3 && d == 40) return 1.2;
    return 0.1;
  });
  const Results res(recs, 3, 1.5);
  ASSERT_EQ(res.rank().jnth, 2);
  EXPECT_EQ(table_rows(res.page(), "<section class=\"top10\">"),
            (std::vector<std::string>{
                "ge|1|2.000|2|10|2020|102.000|200.000|",
                "m1 ge|2|1.800|3|30|2020|103.000|200.000|Method 1",
                "ge|3|1.500|2|20|2020|102.000|200.000|",
                "|4|1.200|3|40|2020|103.000|200.000|",
                "|5|0.100|1|1|2020|101.000|200.000|",
                "|6|0.100|1|2|2020|101.000|200.000|",
                "|7|0.100|1|3|2020|101.000|200.000|",
                "|8|0.100|1|4|2020|101.000|200.000|",
                "|9|0.100|1|5|2020|101.000|200.000|",
                "|10|0.100|1|6|2020|101.000|200.000|",
            }));
}

// Method 2b brackets its percentile between receptor 2's 2.0 on day 10 of 2020 and its 1.5 on
// day 40 of 2021 (days 31..51 lie in 2021): the card names each day with its own year.
TEST(HtmlView, Method2bCardNamesEachDayWithItsOwnYear) {
  std::vector<Rec> recs = grid(3, 51, [](int r, int d) {
    if (r == 2 && d == 10) return 2.0;
    if (r == 2 && d == 40) return 1.5;
    return 0.1;
  });
  for (Rec& r : recs) {
    if (r.day >= 31) r.year = 2021;
  }
  const Results res(recs, 3, 0.5);
  const std::string card = between(res.page(), "<div class=\"card m2b\">", "</div>");
  EXPECT_NE(card.find("<p>at receptor 2</p><p>using days 10(2020) and 40(2021)</p>"),
            std::string::npos)
      << card;
}

// One receptor over 3 days (jnth = 1): the Method 1 day is the day of the largest change, and
// its record is shown once, under both names.
TEST(HtmlView, KeySpeciesShowARecordOnceWhenBothKeysAreOneDay) {
  std::vector<Rec> recs;
  for (const auto& [day, v] : {std::pair{1, 0.2}, std::pair{2, 0.9}, std::pair{3, 0.4}}) {
    Rec r;
    r.day = day;
    r.recpt = 1;
    r.v = v;
    recs.push_back(r);
  }
  const Results res(recs, 1, 0.5);
  ASSERT_EQ(res.rank().jnth, 1);
  const std::string page = res.page();
  EXPECT_EQ(table_rows(page, "<table class=\"species\">"),
            (std::vector<std::string>{"|Method 1 day and largest change|1|2(2020)|0.900|0.900|"
                                      "0.900|0.900|0.900|0.900|0.900"}));
  EXPECT_EQ(count(page, "<g class=\"stack\""), 1U);
}

// A series is one path, the map one circle per receptor, the bars the highest 37 days (or
// all, or down to rank jnth when that lies further), the table min(10, days) rows.
TEST(HtmlView, ElementCountsFollowTheData) {
  struct Case {
    int receptors;
    int days;
    std::size_t bars;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{4, 20, 20}, Case{30, 400, 37}, Case{2, 2000, 40}}) {
    SCOPED_TRACE(std::to_string(c.receptors) + " x " + std::to_string(c.days));
    const Results res(
        grid(c.receptors, c.days, [](int r, int d) { return 0.001 * ((r * 37 + d * 11) % 1000); }),
        c.receptors, 0.5);
    const std::string page = res.page();
    EXPECT_EQ(count(page, "<svg"), 4U);
    EXPECT_EQ(count(between(page, "class=\"receptors\"", "</g>"), "<circle"),
              static_cast<std::size_t>(c.receptors));
    EXPECT_EQ(count(chart(page, "daily"), "class=\"series\""), 1U);
    EXPECT_LE(count(chart(page, "daily"), "<path"), 40U);
    const std::string bars = between(page, "class=\"bars\"", "/>");
    const std::string jbar = between(between(page, "data-mark=\"jnth\"", "</g>"), " d=\"", "\"");
    EXPECT_EQ(count(bars, "M") + count(jbar, "M"), c.bars);
    EXPECT_EQ(count(between(page, "<tbody>", "</tbody>"), "<tr"),
              static_cast<std::size_t>(std::min(10, c.days)));
  }
}

// The page grows by a bounded number of bytes per receptor and per day (with every day above
// the threshold, its worst case): at these rates 20000 receptors and 1827 days give about
// 20000 * 110 + 1827 * 40 bytes, under 2.5 MB.
TEST(HtmlView, SizeIsLinearInReceptorsAndDays) {
  auto size = [](int receptors, int days) {
    const Results res(
        grid(
            receptors, days, [](int r, int d) { return 0.6 + 0.001 * ((r * 31 + d * 17) % 997); },
            [](int r) { return std::pair<double, double>(1000.0 + r % 97, 2000.0 + r / 97.0); }),
        receptors + 10000, 0.5);
    return static_cast<double>(res.page().size());
  };
  const double base = size(200, 60);
  const double per_receptor = (size(1200, 60) - base) / 1000.0;
  const double per_day = (size(200, 1060) - base) / 1000.0;
  EXPECT_LT(per_receptor, 110.0);
  EXPECT_LT(per_day, 40.0);
  EXPECT_GT(per_receptor, 0.0);
  EXPECT_GT(per_day, 0.0);
}

// Data that leave nothing to scale by, or would overflow it: the page stays well-formed, every
// coordinate finite and inside the drawing, and the numbers still show.
TEST(HtmlView, ScalingEdgeCases) {
  constexpr double kHuge = 1.79e308;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    int receptors;
    int days;
    std::function<double(int, int)> value;
    std::function<std::pair<double, double>(int)> xy;
    std::string shown;  // a text the header must hold
  };
  auto same_xy = [](int) { return std::pair<double, double>(42.0, 42.0); };
  const std::vector<Case> cases = {
      {"one receptor, one day", 1, 1, [](int, int) { return 0.25; }, nullptr, "0.250"},
      {"all zero", 5, 40, [](int, int) { return 0.0; }, nullptr, "0.000"},
      {"identical coordinates", 6, 30, [](int r, int d) { return 0.1 * r + 0.001 * d; }, same_xy,
       "0.630"},
      {"negative values", 4, 60, [](int r, int d) { return -0.5 * r - 0.01 * d; }, nullptr,
       "-0.510"},
      // Daily maxima and receptor values both span -1.79e308 to 1.79e308.
      {"huge values", 3, 20,
       [=](int r, int d) {
         if (r == 1 || d % 4 == 1) return -kHuge;
         return d % 4 == 0 ? kHuge : 1.0 * r;
       },
       nullptr, "1.790e+308"},
      {"huge coordinates", 4, 10, [](int r, int d) { return 0.1 * r * d; },
       [=](int r) {
         return std::pair<double, double>(r % 2 ? kHuge : -kHuge, r < 3 ? -kHuge : kHuge);
       },
       "4.000"},
      {"infinite values", 3, 12,
       [=](int r, int d) { return d == 3 ? (r == 2 ? -inf : inf) : 0.2 * r; }, nullptr, "Infinity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Results res(grid(c.receptors, c.days, c.value, c.xy), c.receptors, 0.5);
    const std::string page = res.page();
    EXPECT_EQ(count(page, "<svg"), 4U);
    EXPECT_NE(between(page, "<section class=\"results\"", "</section>").find(c.shown),
              std::string::npos)
        << between(page, "<section class=\"results\"", "</section>");
    EXPECT_EQ(count(between(page, "class=\"receptors\"", "</g>"), "<circle"),
              static_cast<std::size_t>(c.receptors));
    expect_sane_geometry(page);
    expect_points_inside_plots(page);
    expect_scales_keep_order(page, res);
    const std::string verdict = xml_check(page);
    if (!verdict.empty()) {
      EXPECT_EQ(verdict, "well-formed");
    }
  }
}

}  // namespace
}  // namespace dv98
