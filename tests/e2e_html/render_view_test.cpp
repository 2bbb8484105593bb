// The shipped example's page rendered by a real browser: tools/render_view.sh runs headless
// Chromium on it, and the screenshot must show a drawn page, not a blank or an error page.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/png_stats.h"
#include "support/run_dir.h"

namespace dv98::test {
namespace {

TEST(HtmlViewRender, ExamplePageRendersInChromium) {
  if (!on_path("chromium-headless-shell") && !on_path("chromium") && !on_path("chromium-browser")) {
    GTEST_SKIP() << "no chromium on PATH (Debian package chromium-headless-shell or chromium)";
  }
  if (!on_path("python3")) GTEST_SKIP() << "python3 not installed";
  RunDir dir;
  dir.copy_from(std::string(DV98_SOURCE_DIR) + "/examples/basic");
  const RunResult r = dir.run({"--html"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.files.count("EXAMPLE_dv_view_ALL.html"), 1U);

  const std::string page = dir.path() + "/EXAMPLE_dv_view_ALL.html";
  const std::string png = dir.path() + "/view.png";
  const auto [st, log] =
      run_shell("bash '" + std::string(DV98_SOURCE_DIR) + "/tools/render_view.sh' '" + page +
                "' '" + png + "' 1000,1400 2>&1");
  ASSERT_EQ(st, 0) << log;
  const std::string bytes = read_file(png);
  EXPECT_GT(bytes.size(), 10000U);

  const PngStats stats = png_stats(dir, png);
  ASSERT_TRUE(stats.ok) << stats.log;
  EXPECT_EQ(stats.width, 1000);
  EXPECT_EQ(stats.height, 1400);
  // Text, the viridis dots and the chart lines give hundreds of colours; a blank or an error
  // page gives a handful. The white background is most of the picture but not all of it.
  EXPECT_GT(stats.colours, 200) << stats.log;
  EXPECT_LT(stats.commonest, 0.95) << stats.log;
}

}  // namespace
}  // namespace dv98::test
