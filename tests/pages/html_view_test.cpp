// The results page, written from small record sets run through the same steps as a run:
// escaping of the input's text, the marks and tables against the results, the size of the
// page in receptors and days, and the edge cases of scaling (one point, equal values, equal
// coordinates, negative, huge and infinite values).
#include "pages/html_view.h"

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

#include "files/out_file.h"
#include "input/input_file.h"
#include "input/tables.h"
#include "pages/svg_kit.h"
#include "stats/methods.h"
#include "stats/sources.h"
#include "support/tables_from_records.h"
#include "support/text_find.h"

namespace dv98 {
namespace {

using dv98::test::between;
using dv98::test::count;
using page::Box;
using page::label_box;
using page::value_text;

struct Rec {
  std::int32_t year = 2020;
  std::int32_t day = 1;
  std::int32_t recpt = 1;
  double x = 0.0;
  double y = 0.0;
  double v = 0.0;
  std::vector<double> species;  // the six species after the total; empty: each equal to it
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
      for (std::size_t c = 0; c < records_.value.size(); ++c) {
        records_.value[c].push_back(c == 0 || r.species.empty() ? r.v : r.species.at(c - 1));
      }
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
    v.results = ResultsView{.header = &header_,
                            .species = *species_of("ALL"),
                            .threshold = threshold_,
                            .tables = &tables_,
                            .rank = &rank_,
                            .m1 = &m1_,
                            .ranking = &ranking_,
                            .m2a = &m2a_,
                            .m2b = &m2b_};
    v.warnings = warnings;
    v.by_year = results_by_year(tables_, *source_, 1, threshold_);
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
  EXPECT_EQ(html_view_name(pad80("CALPOST.DAT"), *species_of("ALL")), "CALPOST_dv_view_ALL.html");
  EXPECT_EQ(html_view_name(pad80("RUN1.DAT"), *species_of("ec ")), "RUN1_dv_view_ec.html");
  EXPECT_EQ(html_view_name(pad80(""), *species_of("SO4")), "CALPOST_dv_view_SO4.html");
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
std::vector<Rec> four_peaks() {
  return grid(3, 51, [](int r, int d) {
    if (r == 2 && d == 10) return 2.0;
    if (r == 2 && d == 20) return 1.5;
    if (r == 3 && d == 30) return 1.8;
    if (r == 3 && d == 40) return 1.2;
    return 0.1;
  });
}

// The four peaks, threshold 1.2:
//   Daily maxima ranked: 2.0 (day 10), 1.8 (day 30), 1.5 (day 20), 1.2 (day 40), then 0.1.
//   Method 1 = rank 2 = 1.8 at receptor 3, day 30.
//   Rank-2 values by receptor: 0.1, 1.5, 1.2, so Method 2a = 1.5 at receptor 2 and the map
//   colours receptor 2 with the top of the scale and receptor 1 with its bottom.
//   Method 2b, 51 days: rank 1's fraction 51/52 lies above 0.98, rank 2's 50/52 below, so each
//   receptor interpolates between its two highest values with the 32-bit fractions
//   a = 0.98076922, b = 0.96153843 and t = 0.98000002: the weight of rank 1 is
//   (t - b) / (a - b) = 0.96000, of rank 2 0.04000. Receptor 1 gets 0.1, receptor 2
//   0.04 x 1.5 + 0.96 x 2.0 = 1.980, receptor 3 0.04 x 1.2 + 0.96 x 1.8 = 1.776: Method 2b is
//   1.980 at receptor 2.
TEST(HtmlView, MarksAndColoursFollowTheResults) {
  const std::vector<Rec> recs = four_peaks();
  const Results res(recs, 3, 1.2);
  const std::string page = res.page();
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-value"), "1.800");
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-day"), "30");
  EXPECT_EQ(attr(page, "data-mark=\"m1\"", "data-recpt"), "3");
  EXPECT_EQ(attr(page, "data-mark=\"jnth\"", "data-rank"), "2");
  EXPECT_EQ(attr(page, "data-mark=\"jnth\"", "data-value"), "1.800");
  EXPECT_EQ(attr(page, "data-mark=\"m2a\"", "data-recpt"), "2");
  EXPECT_EQ(attr(page, "data-mark=\"m2a\"", "data-value"), "1.500");
  EXPECT_EQ(attr(page, "data-mark=\"m2b\"", "data-recpt"), "2");
  EXPECT_EQ(attr(page, "data-mark=\"m2b\"", "data-value"), "1.980");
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

// The four peaks, threshold 1.5 (receptor r at x = 100 + r, y = 200): each row of the highest
// days holds its rank, the day's maximum, the receptor, day and year, the receptor's x and y,
// and the marks: Method 1 on rank jnth = 2 alone, the threshold mark on every maximum at or
// above 1.5 (the 1.500 of rank 3 included), none below it. The 0.1 days follow in file order,
// each at receptor 1.
TEST(HtmlView, TopDaysTableShowsEachRankWithItsMarks) {
  const std::vector<Rec> recs = four_peaks();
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

// Species may be negative while the total is not: every record's total 0.5 is SO4 2.0 plus
// NO3 -1.5. The stack draws the positive parts only, so its scale must reach their sum, 2.0,
// not the sum of all parts (0.5): the SO4 bar ends on the tick of 2.0, four times as far from
// the axis as the total's mark, and NO3 has no bar.
TEST(HtmlView, KeySpeciesScaleReachesThePositivePartsNotTheTotal) {
  std::vector<Rec> recs;
  for (int day = 1; day <= 3; ++day) {
    Rec r;
    r.day = day;
    r.v = 0.5;
    r.species = {2.0, -1.5, 0.0, 0.0, 0.0, 0.0};
    recs.push_back(r);
  }
  const Results res(recs, 1, 0.2);
  const std::string page = res.page();
  const std::string svg = chart(page, "species-bars");
  const std::string stack = between(svg, "<g class=\"stack\"", "</g>");
  EXPECT_EQ(count(stack, "<rect"), 1U) << stack;
  EXPECT_EQ(count(stack, "data-species=\"NO3\""), 0U);
  const std::string so4 = stack.substr(stack.rfind("<rect", stack.find("data-species=\"SO4\"")));
  const double x0 = std::stod(tag_attr(so4, "x"));
  const double width = std::stod(tag_attr(so4, "width"));
  const double total_x = numbers(between(stack, "<path d=\"", "\"")).at(0);
  EXPECT_EQ(x0, 16.0);
  EXPECT_NEAR(width, 4.0 * (total_x - x0), 0.05);
  // The axis's last tick is 2.0 (0, 0.5, ..., 2.0), at the bar's end.
  EXPECT_NE(svg.find(">2.0</text>"), std::string::npos) << svg;
  EXPECT_EQ(svg.find(">2.5</text>"), std::string::npos) << svg;
  EXPECT_NEAR(x0 + width, 668.0, 0.05);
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

// The day axis of the daily chart: a run of more than 730 days has a tick at the first day of
// each year (and at its first day, where the first year is long enough to leave room); a
// shorter run has about eight evenly spaced ticks. Each tick is labelled day over year, as
// the file gives them.
TEST(HtmlView, DayTicksOfLongRunsStandAtTheYears) {
  struct Span {
    std::int32_t year;
    std::int32_t first_day;
    std::int32_t days;
  };
  struct Case {
    const char* what;
    std::vector<Span> years;
    std::vector<std::string> ticks;  // "day/year" of each tick, in axis order
  };
  const std::vector<Case> cases = {
      // 1096 days, the first year starts at the run's first day: ticks there and at each
      // following year's first day.
      {"three whole years",
       {{2020, 1, 366}, {2021, 1, 365}, {2022, 1, 365}},
       {"1/2020", "1/2021", "1/2022"}},
      // 741 days; the first year holds only 10 of them (fewer than a twelfth of the run), so
      // the run's first day has no tick of its own.
      {"a short first year",
       {{2019, 356, 10}, {2020, 1, 366}, {2021, 1, 365}},
       {"1/2020", "1/2021"}},
      // 730 days: not more than 730, so every 122nd day, across the year boundary.
      {"730 days",
       {{2020, 1, 366}, {2021, 1, 364}},
       {"1/2020", "123/2020", "245/2020", "1/2021", "123/2021", "245/2021"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Rec> recs;
    double v = 0.0;
    for (const Span& y : c.years) {
      for (std::int32_t d = y.first_day; d < y.first_day + y.days; ++d) {
        for (std::int32_t r = 1; r <= 2; ++r) {
          Rec rec;
          rec.year = y.year;
          rec.day = d;
          rec.recpt = r;
          rec.x = 10.0 * r;
          rec.y = 5.0;
          v = v < 2.0 ? v + 0.001 : 0.0;
          rec.v = v;
          recs.push_back(rec);
        }
      }
    }
    const Results res(recs, 2, 0.5);
    const std::string daily = chart(res.page(), "daily");
    // Tick labels: a centred text of the day with the year in a tspan below it.
    std::vector<std::string> ticks;
    const std::string open = "text-anchor=\"middle\">";
    for (std::size_t at = daily.find(open); at != std::string::npos;
         at = daily.find(open, at + 1)) {
      const std::size_t from = at + open.size();
      const std::string text = daily.substr(from, daily.find("</text>", from) - from);
      const std::size_t tspan = text.find("<tspan");
      if (tspan == std::string::npos) continue;
      ticks.push_back(text.substr(0, tspan) + "/" + between(text, "class=\"yl\">", "</tspan>"));
    }
    EXPECT_EQ(ticks, c.ticks);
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

// The result cards: a flag leading to the data-quality box on each, when the run wrote
// warnings; under the Method 2a day counts, what they count.
// The values are 0.00 to 0.39, so no day reaches 1.0 dv under Method 2a: its count is 0.
TEST(HtmlView, CardsFlagTheWarningsAndSayWhatMethod2aCounts) {
  const Results res(grid(3, 51, [](int r, int d) { return 0.01 * ((r * 7 + d) % 40); }), 3, 0.2);
  ASSERT_EQ(res.rank().jnth, 2);
  struct Case {
    std::vector<std::string> warnings;
    std::string flag;  // "" for none
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"dv98: warning: deciview24.dat: one"}, "The run wrote 1 warning line: see Data quality"},
      {{"dv98: warning: a", "dv98: warning: b"}, "The run wrote 2 warning lines: see Data quality"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    const std::string page = res.page(c.warnings);
    const std::string cards = between(page, "<section class=\"results\"", "</section>");
    EXPECT_EQ(count(cards, "<div class=\"card"), 4U);
    if (c.flag.empty()) {
      EXPECT_EQ(count(page, "href=\"#data-quality\""), 0U);
      EXPECT_EQ(page.find("id=\"data-quality\""), std::string::npos);
    } else {
      EXPECT_EQ(count(cards, "<p class=\"flag\"><a href=\"#data-quality\">&#9888; " + c.flag +
                                 "</a></p></div>"),
                4U);
      EXPECT_EQ(count(page, "id=\"data-quality\""), 1U);
    }
    // The note stands in the Method 2a card alone, after its two counts.
    EXPECT_EQ(count(page, "<p class=\"cn\">"), 1U);
    const std::string m2a = between(cards, "<div class=\"card m2a\">", "</div>");
    EXPECT_NE(m2a.find("Number of days with delta-deciview =&gt; 1.00: 0"
                       "</p><p class=\"cn\">These count the distinct days on which any receptor "
                       "reaches the level with one of its values of ranks 2 to 51 (its highest "
                       "left out), not the days whose maximum over all receptors reaches it, as "
                       "Method 1 counts.</p>"),
              std::string::npos)
        << m2a;
  }
}

// The Method 2a note names the ranks its counts take, jnth to mdays, and how many of the
// highest it leaves out: jnth = mdays - trunc(0.98 x mdays) in 32-bit reals.
TEST(HtmlView, Method2aNoteNamesTheRanksLeftOut) {
  struct Case {
    int days;
    std::int32_t jnth;
    std::string ranks;
  };
  const std::vector<Case> cases = {
      {2, 1, "ranks 1 to 2"},                               // 1.96: np 1
      {51, 2, "ranks 2 to 51 (its highest left out)"},      // 49.98: np 49
      {101, 3, "ranks 3 to 101 (its 2 highest left out)"},  // 98.98: np 98
      {365, 8, "ranks 8 to 365 (its 7 highest left out)"},  // 357.7: np 357
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    const Results res(grid(2, c.days, [](int r, int d) { return 0.01 * ((r + d) % 50); }), 2, 0.2);
    ASSERT_EQ(res.rank().jnth, c.jnth);
    const std::string page = res.page();
    EXPECT_EQ(between(page, "<p class=\"cn\">", "</p>"),
              "These count the distinct days on which any receptor reaches the level with one of "
              "its values of " +
                  c.ranks +
                  ", not the days whose maximum over all receptors reaches it, as Method 1 "
                  "counts.");
  }
}

// The numbers of the first tag holding `marker` in `svg`, attribute `name`.
std::vector<double> attr_numbers(const std::string& svg, const std::string& marker,
                                 const std::string& name) {
  return numbers(attr(svg, marker, name));
}

// A chart's plot: the axes path "M left base H right M left top V bottom".
struct Plot {
  double base;
  double top;
  double bottom;
};
Plot plot_of(const std::string& svg) {
  const std::vector<double> n = attr_numbers(svg, "class=\"ax\"", "d");
  return {n.at(1), n.at(4), n.at(5)};
}

// The <text> labels of a chart whose tag holds `marker`: their boxes, as the chart font's rough
// width gives them.
std::vector<Box> label_boxes(const std::string& svg, const std::string& marker) {
  std::vector<Box> out;
  for (std::size_t at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
    const std::size_t open = svg.rfind('<', at);
    if (svg.compare(open, 6, "<text ") != 0) continue;  // a tick label's second line, say
    const std::string tag = svg.substr(open, svg.find('>', at) - open);
    const std::size_t body = svg.find('>', at) + 1;
    const std::string text = svg.substr(body, svg.find('<', body) - body);
    std::string anchor = tag_attr(tag, "text-anchor");
    if (anchor == "start") anchor.clear();
    out.push_back(
        label_box(std::stod(tag_attr(tag, "x")), std::stod(tag_attr(tag, "y")), anchor, text));
  }
  return out;
}

// Whether the segment (x0, y0)-(x1, y1) passes through the box (clipped against its four sides).
bool crosses(const Box& b, double x0, double y0, double x1, double y1) {
  double t0 = 0.0;
  double t1 = 1.0;
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  for (const auto& [p, q] : {std::pair{-dx, x0 - b.x0}, std::pair{dx, b.x1 - x0},
                             std::pair{-dy, y0 - b.y0}, std::pair{dy, b.y1 - y0}}) {
    if (p == 0.0) {
      if (q < 0.0) return false;
      continue;
    }
    const double t = q / p;
    if (p < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

// Every label in the two plots is clear of the data: the Method 1 label of the daily chart
// meets no stretch of the series, no marked day and no reference line; the rank's label of the
// ranked chart meets no bar and no reference line; the year labels and the values above a cut
// axis stand above the plots, where nothing is drawn.
TEST(HtmlView, NoLabelIsCrossedByADataLineOrASpike) {
  struct Case {
    std::string name;
    int receptors;
    int days;
    std::function<double(int, int)> value;
    double threshold;
  };
  const std::vector<Case> cases = {
      {"spikes beside the Method 1 day", 3, 51,
       [](int r, int d) {
         return r == 2 && d >= 24 && d <= 28 ? (d == 26 ? 1.4 : 1.5 + 0.1 * d) : 0.3;
       },
       0.5},
      {"a dense noisy year", 2, 365,
       [](int r, int d) { return 0.001 * ((r * 389 + d * 577) % 1000); }, 0.4},
      {"all equal", 2, 40, [](int, int) { return 0.5; }, 0.5},
      {"five days", 1, 5, [](int, int d) { return 0.2 * d; }, 0.5},
      // The plot is crossed everywhere, so the Method 1 label stands above it, tied to its
      // mark (day 107, rank 8 below seven spikes) by a line that must pass the spikes' values.
      {"a crowded plot, its Method 1 day beside spikes above a cut axis", 1, 365,
       [](int, int d) {
         if (d >= 100 && d <= 106) return 20.0 + d - 100;
         if (d == 107) return 1.95;
         return d % 2 == 0 ? 1.94 : 0.02;
       },
       0.5},
      {"spikes above a cut axis, over three years", 2, 1096,
       [](int r, int d) {
         return d % 97 == 0 ? 20.0 + r + d % 7 : 0.002 * ((r * 131 + d * 17) % 400);
       },
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rec> recs = grid(c.receptors, c.days, c.value);
    for (Rec& r : recs) {  // 365 days a year from 2020 on
      r.year = 2020 + (r.day - 1) / 365;
      r.day = (r.day - 1) % 365 + 1;
    }
    const Results res(recs, c.receptors, c.threshold);
    const std::string page = res.page();

    const std::string daily = chart(page, "daily");
    const Plot dp = plot_of(daily);
    const std::vector<Box> m1 = label_boxes(daily, "data-label=\"m1\"");
    ASSERT_EQ(m1.size(), 1U);
    const std::vector<double> pts = numbers(between(daily, "class=\"series\" d=\"", "\""));
    for (std::size_t i = 0; i + 3 < pts.size(); i += 2) {
      EXPECT_FALSE(crosses(m1[0], pts[i], pts[i + 1], pts[i + 2], pts[i + 3])) << "day " << i / 2;
    }
    const std::vector<double> dots = numbers(between(daily, "class=\"over\" d=\"", "\""));
    for (std::size_t i = 0; i + 1 < dots.size(); i += 2) {  // "M x y h0", 5 wide
      EXPECT_FALSE(crosses(Box{m1[0].x0 - 2.5, m1[0].y0 - 2.5, m1[0].x1 + 2.5, m1[0].y1 + 2.5},
                           dots[i], dots[i + 1], dots[i], dots[i + 1]));
    }
    for (const char* line : {"data-line=\"threshold\"", "data-line=\"one\"", "data-line=\"m1\""}) {
      const std::vector<double> l = attr_numbers(daily, line, "d");
      EXPECT_FALSE(crosses(m1[0], l.at(0), l.at(1), l.at(2), l.at(1))) << line;
    }
    for (const char* above : {"class=\"yl\">", "class=\"cv\""}) {
      for (const Box& b : label_boxes(daily, above)) EXPECT_LE(b.y1, dp.top) << above;
    }
    // The line that ties a Method 1 label above the plot to its mark crosses no label there.
    if (daily.find("class=\"ld\"") != std::string::npos) {
      const std::vector<double> ld = attr_numbers(daily, "class=\"ld\"", "d");
      ASSERT_EQ(ld.size(), 4U);
      for (const char* above : {"class=\"yl\">", "class=\"cv\""}) {
        for (const Box& b : label_boxes(daily, above)) {
          EXPECT_FALSE(crosses(b, ld[0], ld[1], ld[2], ld[3])) << above << " at " << b.x0;
        }
      }
    }

    const std::string ranked = chart(page, "ranked");
    const Plot rp = plot_of(ranked);
    const std::vector<Box> jnth = label_boxes(ranked, "data-label=\"jnth\"");
    ASSERT_EQ(jnth.size(), 1U);
    // Each bar "M x0 base V top h width V base z", the rank's own among them.
    std::string bars = between(ranked, "class=\"bars\"", "/>") +
                       between(between(ranked, "data-mark=\"jnth\"", "</g>"), " d=\"", "\"");
    for (std::size_t m = bars.find('M'); m != std::string::npos; m = bars.find('M', m + 1)) {
      const std::vector<double> b = numbers(bars.substr(m, bars.find('z', m) - m));
      const Box bar{b.at(0), std::min(b.at(2), b.at(1)), b.at(0) + b.at(3),
                    std::max(b.at(2), b.at(1))};
      EXPECT_FALSE(jnth[0].meets(bar)) << "bar at " << b.at(0);
    }
    for (const char* line : {"data-line=\"threshold\"", "data-line=\"one\""}) {
      const std::vector<double> l = attr_numbers(ranked, line, "d");
      EXPECT_FALSE(crosses(jnth[0], l.at(0), l.at(1), l.at(2), l.at(1))) << line;
    }
    for (const Box& b : label_boxes(ranked, "class=\"cv\"")) {
      EXPECT_LE(b.y1, rp.top);
      EXPECT_FALSE(b.meets(jnth[0]));
    }
    (void)rp.base;
    (void)dp.bottom;
  }
}

// When the largest value is more than 4 times the largest of the threshold, 1.0 dv and the
// Method 1 value, both charts cut their value axis a round step above those: the reference
// lines stay in the upper part of the plot, every value above the cut is a mark at the top
// carrying its value, and the caption says so. Up to 4 times, the axis covers every value.
TEST(HtmlView, ChartsCutTheirValueAxisAboveTheLinesThatMatter) {
  struct Case {
    std::string name;
    int days;                    // of one receptor: 51 (jnth = 2) or 365 (jnth = 8)
    std::vector<double> spikes;  // on days 10, 20, ...; the other days below 0.6
    double threshold;
    std::string cut;  // the cut level, "" for none
  };
  const std::vector<Case> cases = {
      {"3.9 times the 1.0 line", 51, {3.9}, 0.5, ""},
      {"exactly 4 times", 51, {4.0}, 0.5, ""},
      {"just over 4 times", 51, {4.01}, 0.5, "1.400"},
      {"above 4 times a threshold of 3", 51, {13.0}, 3.0, "4.000"},
      {"a second spike makes Method 1 large", 51, {30.0, 9.0}, 0.5, ""},
      {"five spikes above the cut", 365, {9.0, 12.5, 40.0, 7.25, 8.0}, 0.5, "1.400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> above;  // the values above the cut, highest first
    const Results res(grid(1, c.days,
                           [&](int, int d) {
                             if (d % 10 == 0 && d / 10 <= static_cast<int>(c.spikes.size())) {
                               return c.spikes[static_cast<std::size_t>(d / 10 - 1)];
                             }
                             return 0.2 + 0.001 * d;
                           }),
                      1, c.threshold);
    const std::string page = res.page();
    for (const double v : c.spikes) {
      if (!c.cut.empty() && v > std::stod(c.cut)) above.push_back(v);
    }
    std::sort(above.rbegin(), above.rend());
    for (const std::string id : {"daily", "ranked"}) {
      SCOPED_TRACE(id);
      const std::string svg = chart(page, id);
      const std::string caption =
          between(page.substr(page.find("id=\"" + id + "\"")), "<figcaption>", "</figcaption>");
      if (c.cut.empty()) {
        EXPECT_EQ(svg.find("class=\"cut\""), std::string::npos);
        EXPECT_EQ(caption.find("cut"), std::string::npos);
        continue;
      }
      EXPECT_EQ(attr(svg, "class=\"cut\"", "data-cut"), c.cut);
      EXPECT_EQ(attr(svg, "class=\"cut\"", "data-count"), std::to_string(above.size()));
      const Plot p = plot_of(svg);
      // The marks, highest first, each at the top of the plot with its value.
      const std::string group = between(svg, "class=\"cut\"", "</g>");
      std::vector<double> marked;
      for (std::size_t at = group.find("data-value=\""); at != std::string::npos;
           at = group.find("data-value=\"", at + 1)) {
        marked.push_back(std::stod(group.substr(at + 12)));
        const std::size_t open = group.rfind("<path", at);
        const std::vector<double> d = numbers(tag_attr(group.substr(open, at - open), "d"));
        EXPECT_EQ(d.at(1), p.top + 8);
      }
      EXPECT_EQ(marked, above);
      // The highest value's label stands above the plot; every label shown is one of them.
      EXPECT_NE(svg.find("data-cut-value=\"" + value_text(above.front()) + "\""),
                std::string::npos);
      for (std::size_t at = svg.find("data-cut-value=\""); at != std::string::npos;
           at = svg.find("data-cut-value=\"", at + 1)) {
        const double v = std::stod(svg.substr(at + 16));
        EXPECT_NE(std::find(above.begin(), above.end(), v), above.end()) << v;
      }
      // The highest reference line in the upper part of the plot (y grows downwards).
      double highest_line = p.bottom;
      for (const char* line :
           {"data-line=\"threshold\"", "data-line=\"one\"", "data-line=\"m1\""}) {
        if (svg.find(line) == std::string::npos) continue;  // no Method 1 line on the ranks
        highest_line = std::min(highest_line, attr_numbers(svg, line, "d").at(1));
      }
      EXPECT_GT(highest_line, p.top);
      EXPECT_LT(highest_line, (p.top + p.bottom) / 2);
      EXPECT_NE(caption.find("The value axis is cut at " + c.cut +
                             " dv so that the threshold, "
                             "1.0 dv and the Method 1 value stay readable: " +
                             std::to_string(above.size())),
                std::string::npos)
          << caption;
    }
    expect_sane_geometry(page);
    expect_points_inside_plots(page);
    expect_scales_keep_order(page, res);
  }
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
