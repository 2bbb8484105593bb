// dv98 --html --summary FILE.html end to end: the overview page of a study is well-formed, has
// one table row per directory given, marks the directory that failed, and links each run that
// wrote its page to that page, by a path that resolves from the overview's directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_dir.h"

namespace dv98::test {
namespace {

TEST(SummaryPageRun, StudyPageLinksEachRunsPage) {
  RunDir dir;
  for (const std::string sub : {"area a", "b&c"}) {
    std::filesystem::create_directory(dir.path() + "/" + sub);
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(DV98_SOURCE_DIR) + "/examples/basic")) {
      std::filesystem::copy_file(e.path(),
                                 dir.path() + "/" + sub + "/" + e.path().filename().string());
    }
  }
  // A run directory without its input files: the run stops.
  std::filesystem::create_directory(dir.path() + "/missing");
  const RunResult r = dir.run({"--html", "--summary", "study.html", "area a", "missing", "b&c"});
  EXPECT_EQ(r.status, 1) << r.err;  // the missing options file
  ASSERT_EQ(r.files.count("study.html"), 1U);
  const std::string& page = r.files.at("study.html");

  const std::string body = page.substr(page.find("<tbody>"));
  EXPECT_EQ(body.find("<tr class=\"run\" id=\"run-1\""), body.find("<tr"));
  EXPECT_NE(body.find("<tr class=\"run failed\" id=\"run-2\""), std::string::npos);
  for (const auto& [href, file] :
       {std::pair<std::string, std::string>{"area%20a/EXAMPLE_dv_view_ALL.html",
                                            "area a/EXAMPLE_dv_view_ALL.html"},
        {"b%26c/EXAMPLE_dv_view_ALL.html", "b&c/EXAMPLE_dv_view_ALL.html"}}) {
    EXPECT_NE(page.find("<a href=\"" + href + "\">"), std::string::npos) << href;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() + "/" + file)) << file;
  }
  EXPECT_EQ(page.find("<a href=\"missing"), std::string::npos);

  // An overview written into another directory links the same pages from there.
  std::filesystem::create_directory(dir.path() + "/out");
  ASSERT_EQ(dir.run({"--html", "--summary", "out/study.html", "area a"}).status, 0);
  const std::string elsewhere = read_file(dir.path() + "/out/study.html");
  EXPECT_NE(elsewhere.find("<a href=\"../area%20a/EXAMPLE_dv_view_ALL.html\">"), std::string::npos);

  // Through a symbolic link to a directory elsewhere, the link is the one that resolves from
  // the overview's address as given (lnk/), not from where the link leads.
  std::filesystem::create_directories(dir.path() + "/deep/er/out");
  std::filesystem::create_directory_symlink("deep/er/out", dir.path() + "/lnk");
  ASSERT_EQ(dir.run({"--html", "--summary", "lnk/study.html", "area a"}).status, 0);
  const std::string linked = read_file(dir.path() + "/lnk/study.html");
  EXPECT_NE(linked.find("<a href=\"../area%20a/EXAMPLE_dv_view_ALL.html\">"), std::string::npos);
  EXPECT_EQ(linked.find("../../"), std::string::npos);

  if (!on_path("xmllint")) GTEST_SKIP() << "xmllint not installed (Debian package libxml2-utils)";
  const auto [st, out] = run_shell("xmllint --noout '" + dir.path() + "/study.html' 2>&1");
  EXPECT_EQ(st, 0) << out;
  const auto [cst, rows] = run_shell(
      "xmllint --xpath "
      "'count(//*[local-name()=\"tbody\"]/*[local-name()=\"tr\"][starts-with(@class,\"run\")])' '" +
      dir.path() + "/study.html'");
  EXPECT_EQ(cst, 0);
  EXPECT_EQ(rows.substr(0, rows.find('\n')), "3");
}

}  // namespace
}  // namespace dv98::test
