// The results page's charts rendered by headless Chromium: no data line, reference line, bar
// or leader line passes through a label of values or marks, judged from the rendered text's
// boxes (getBBox) and the drawn paths (sampled along their length), not from the layout's own
// estimates. The runs are generated inputs of several shapes and the shipped example.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/record_text.h"
#include "support/run_dir.h"
#include "support/text_find.h"

namespace dv98::test {
namespace {

// A script that lists every label (the texts `labels` selects in a chart) that a drawn line
// (the paths `lines` selects) passes through, as "chart: label text: line".
std::string measure(const std::string& labels, const std::string& lines) {
  return R"js(<script>
(function () {
  var hits = [], labels = 0;
  document.querySelectorAll('svg').forEach(function (svg) {
    var boxes = [];
    svg.querySelectorAll(')js" +
         labels + R"js(').forEach(function (t) {
      boxes.push({b: t.getBBox(), text: t.textContent});
    });
    labels += boxes.length;
    svg.querySelectorAll(')js" +
         lines + R"js(').forEach(function (p) {
      var len = p.getTotalLength();
      var half = (parseFloat(getComputedStyle(p).strokeWidth) || 1) / 2;
      var seen = {};
      for (var s = 0; s <= len; s += 0.5) {
        var pt = p.getPointAtLength(s);
        boxes.forEach(function (o, i) {
          if (seen[i]) return;
          if (pt.x >= o.b.x - half && pt.x <= o.b.x + o.b.width + half &&
              pt.y >= o.b.y - half && pt.y <= o.b.y + o.b.height + half) {
            seen[i] = 1;
            hits.push(svg.id + ': ' + o.text + ': ' +
                      (p.getAttribute('data-line') || p.getAttribute('data-mark') ||
                       p.getAttribute('class') || 'mark'));
          }
        });
      }
    });
  });
  var pre = document.createElement('pre');
  pre.id = 'measured';
  pre.textContent = 'labels ' + labels + '\nhits ' + hits.length + '\n' + hits.join('\n');
  document.body.appendChild(pre);
})();
</script>)js";
}

// The measure's lines for `page` rendered by `chromium` in `dir`.
std::string measured(const std::string& chromium, const RunDir& dir, std::string page,
                     const std::string& script) {
  page.insert(page.rfind("</body>"), script);
  dir.write("measured.html", page);
  const std::string sandbox = ::geteuid() == 0 ? " --no-sandbox" : "";
  const auto [st, dom] =
      run_shell("timeout 120 " + chromium +
                " --headless --disable-gpu --no-first-run --hide-scrollbars"
                " --disable-background-networking --user-data-dir='" +
                dir.path() + "/profile'" + sandbox + " --window-size=1200,900 --dump-dom 'file://" +
                dir.path() + "/measured.html' 2>/dev/null");
  if (st != 0) return "";
  return between(dom, "<pre id=\"measured\">", "</pre>");
}

std::string chromium_name() {
  for (const char* name : {"chromium-headless-shell", "chromium", "chromium-browser"}) {
    if (on_path(name)) return name;
  }
  return "";
}

std::string generator() {
  return (std::filesystem::path(DV98_BINARY).parent_path() / "tools" / "dv98_gen").string();
}

TEST(HtmlLabels, NoDrawnLineCrossesALabelInChromium) {
  const std::string chromium = chromium_name();
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on PATH (Debian package chromium-headless-shell or chromium)";
  }
  struct Case {
    std::string name;
    std::string gen;  // dv98_gen's arguments, "" for the shipped example, "spike" below
  };
  // 3 receptors over 60 days of small values and one day of 20 dv: the species chart's scale
  // reaches 20, so the Method 1 day's total stands under the start of its label.
  std::string spike = "SPIKE.DAT\r\n t1\r\n t2\r\n t3\r\n     3\r\n";
  for (int d = 1; d <= 60; ++d) {
    for (int r = 1; r <= 3; ++r) {
      char v[16];
      std::snprintf(v, sizeof v, "%.6f",
                    d == 30 && r == 2 ? 20.0 : 0.1 + 0.004 * ((d * 7 + r) % 50));
      const std::vector<std::string> values = {v,          "0.010000", "0.010000", "0.010000",
                                               "0.010000", "0.010000", "0.010000"};
      spike += record_fields("2020", std::to_string(d), std::to_string(r), "1.000",
                             std::to_string(r) + ".000", values) +
               "\r\n";
    }
  }
  const std::vector<Case> cases = {
      {"the shipped example", ""},
      {"plume, 9 receptors, one year", "--receptors 9 --days 365 --seed 3"},
      {"plume, 25 receptors, three years", "--receptors 25 --days 1096 --seed 5"},
      {"plume, low threshold", "--receptors 16 --days 365 --seed 7 --threshold 0.1"},
      {"plume, high threshold", "--receptors 16 --days 731 --seed 11 --threshold 2.0"},
      {"every total above the threshold", "--receptors 4 --days 365 --mode above --seed 2"},
      {"all equal", "--receptors 3 --days 60 --mode equal --value 1.0"},
      {"51 days", "--receptors 5 --days 51 --seed 13"},
      {"one day far above the rest", "spike"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDir dir;
    if (c.gen.empty()) {
      dir.copy_from(std::string(DV98_SOURCE_DIR) + "/examples/basic");
    } else if (c.gen == "spike") {
      dir.write("deciview24.dat", spike);
      dir.write("nephel_options.txt", "ALL\r\n0.5\r\nn\r\n");
    } else {
      const auto [gst, glog] = run_shell("'" + generator() + "' " + c.gen + " --answer n --out '" +
                                         dir.path() + "' 2>&1");
      ASSERT_EQ(gst, 0) << glog;
    }
    const RunResult r = dir.run({"--html"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string page;
    for (const auto& [name, bytes] : r.files) {
      if (name.find("_dv_view_") != std::string::npos) page = bytes;
    }
    ASSERT_FALSE(page.empty());
    const std::string m =
        measured(chromium, dir, page,
                 measure("text[data-label], text.cv, text.ml, text.lt",
                         "path[data-line], path.series, path.ld, path.bars, g.mark path, "
                         "g.cut path, g.stack path"));
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.find("labels 0"), std::string::npos) << m;
    EXPECT_NE(m.find("hits 0\n"), std::string::npos) << m;
  }
}

// The overview's chart: no threshold or 1.0 line, run threshold, mark or year dash passes
// through a run's name, a group's label or the chart's other texts.
TEST(HtmlLabels, NoDrawnLineCrossesALabelOfTheOverviewInChromium) {
  const std::string chromium = chromium_name();
  if (chromium.empty()) {
    GTEST_SKIP() << "no chromium on PATH (Debian package chromium-headless-shell or chromium)";
  }
  RunDir dir;
  std::string sheet = "area,scenario,directory\r\n";
  for (const std::string area : {"Guadalupe Mountains NP", "Big Bend NP"}) {
    for (const std::string scenario : {"base", "control"}) {
      const std::string sub = area.substr(0, 3) + "_" + scenario;
      std::filesystem::create_directory(dir.path() + "/" + sub);
      for (const auto& e :
           std::filesystem::directory_iterator(std::string(DV98_SOURCE_DIR) + "/examples/basic")) {
        std::filesystem::copy_file(e.path(),
                                   dir.path() + "/" + sub + "/" + e.path().filename().string());
      }
      sheet += area + "," + scenario + "," + sub + "\r\n";
    }
  }
  dir.write("sheet.csv", sheet);
  const RunResult r = dir.run({"--by-year", "--study", "sheet.csv", "--summary", "o.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string m = measured(chromium, dir, r.files.at("o.html"),
                                 measure("text", "path[data-line], path[data-mark]"));
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.find("labels 0"), std::string::npos) << m;
  EXPECT_NE(m.find("hits 0\n"), std::string::npos) << m;
}

}  // namespace
}  // namespace dv98::test
