// The report's three decimals against the summary's exact values, on real runs: each result
// is the double itself rounded to three decimals at its exact binary value, an exact halfway
// value away from zero, and a value that rounds to zero without a sign. The inputs hold exact
// halfway values (odd sixteenths, the only three-decimal halfway points a double holds),
// decimal halfway points whose doubles lie just below or above them, and neighbours of
// halfway points; the expected texts are worked out by hand from the exact values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/fixed_write.h"
#include "support/exact_fixed.h"
#include "support/record_text.h"
#include "support/run_dir.h"

namespace dv98::test {
namespace {

// The number after `"key":` in a JSON text, as the double it reads back as.
double json_number(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return -999.0;
  return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

// The report line's F7.3 field that follows `lead`.
std::string field_after(const std::string& report, const std::string& lead) {
  const std::size_t at = report.find(lead);
  if (at == std::string::npos) return "<no line>";
  return report.substr(at + lead.size(), 7);
}

TEST(ReportRounding, ThreeDecimalsOfTheExactValueHalfwayAwayFromZero) {
  struct Case {
    std::string value;     // every value of the input, as its field holds it
    std::string expected;  // the report's F7.3 field
  };
  const std::vector<Case> cases = {
      // Exact halfway values: up, away from zero.
      {"0.0625", "  0.063"},
      {"0.1875", "  0.188"},
      {"0.3125", "  0.313"},
      {"0.4375", "  0.438"},
      {"0.6875", "  0.688"},
      {"0.9375", "  0.938"},
      {"1.0625", "  1.063"},
      {"2.4375", "  2.438"},
      {"-0.0625", " -0.063"},
      {"-1.4375", " -1.438"},
      // Neighbours of a halfway point, 10^-8 below and above it.
      {"0.06249999", "  0.062"},
      {"0.06250001", "  0.063"},
      // Decimal halfway points that a double cannot hold: 1.0005 is held as
      // 1.000499999999999944..., 1.1115 as 1.111499999999999932..., 9.9995 as
      // 9.999499999999999388...: down; 2.0005 as 2.000500000000000166..., 0.0005 as
      // 0.000500000000000000010...: up.
      {"1.0005", "  1.000"},
      {"1.1115", "  1.111"},
      {"9.9995", "  9.999"},
      {"2.0005", "  2.001"},
      {"0.0005", "  0.001"},
      // Rounding to zero: no sign.
      {"-0.0004", "  0.000"},
      {"0.0004999", "  0.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    RunDir dir;
    // One receptor, 10 days of one value: the largest change and Methods 1, 2a and 2b are all
    // computed from it (2b by its interpolation between two equal values).
    std::string input = "ROUND.DAT\r\n t1\r\n t2\r\n t3\r\n     1\r\n";
    const std::vector<std::string> values(7, c.value);
    for (int d = 1; d <= 10; ++d) {
      input += record_fields("2021", std::to_string(d), "1", "1.000", "2.000", values) + "\r\n";
    }
    dir.write("r/deciview24.dat", input);
    dir.write("r/nephel_options.txt", "ALL\r\n0.5\r\nn\r\n");
    const RunResult r = dir.run({"--summary", "s.json", "r"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string report = read_file(dir.path() + "/r/ROUND_dv_report_ALL.txt");
    const std::string& json = r.files.at("s.json");
    const std::string m1 = field_after(report, "value from the model is:");
    const std::string m2a =
        field_after(report.substr(report.find("Method 2a")), "value from the model is:");
    const std::string m2b = field_after(report, "using a weighted averaging method is:  ");
    const std::string max = field_after(report, "The largest delta-deciview change is:   ");
    // The input's value itself, read as the double nearest to its text.
    EXPECT_EQ(max, c.expected);
    EXPECT_EQ(m1, c.expected);
    EXPECT_EQ(m2a, c.expected);
    // Each field is the summary's double rounded by the rule.
    EXPECT_EQ(max, reference_fixed(json_number(json, "max_dv"), 7, 3));
    EXPECT_EQ(m1, reference_fixed(json_number(json, "m1_dv"), 7, 3));
    EXPECT_EQ(m2a, reference_fixed(json_number(json, "m2a_dv"), 7, 3));
    EXPECT_EQ(m2b, reference_fixed(json_number(json, "m2b_dv"), 7, 3));
    EXPECT_EQ(json_number(json, "m1_dv"), std::strtod(c.value.c_str(), nullptr));
  }
}

// The neighbours of the exact halfway values, one unit in the last place away, which no input
// field of ten columns can hold: the report's field writer rounds the one below down and the
// one above up (for negative values: toward and away from zero).
TEST(ReportRounding, NeighboursOfHalfwayValuesRoundToTheNearer) {
  struct Case {
    double tie;
    std::string below;  // the field of the double next to `tie` toward zero
    std::string tie_text;
    std::string above;  // the next one away from zero
  };
  const std::vector<Case> cases = {
      {0.0625, "  0.062", "  0.063", "  0.063"},  {0.1875, "  0.187", "  0.188", "  0.188"},
      {0.8125, "  0.812", "  0.813", "  0.813"},  {1.0625, "  1.062", "  1.063", "  1.063"},
      {2.4375, "  2.437", "  2.438", "  2.438"},  {-0.0625, " -0.062", " -0.063", " -0.063"},
      {-1.4375, " -1.437", " -1.438", " -1.438"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tie);
    const double below = std::nextafter(c.tie, 0.0);
    const double above = std::nextafter(c.tie, c.tie > 0 ? 10.0 : -10.0);
    char buf[8] = {};
    put_fixed(buf, below, 7, 3);
    EXPECT_EQ(std::string(buf, 7), c.below);
    put_fixed(buf, c.tie, 7, 3);
    EXPECT_EQ(std::string(buf, 7), c.tie_text);
    put_fixed(buf, above, 7, 3);
    EXPECT_EQ(std::string(buf, 7), c.above);
    EXPECT_EQ(reference_fixed(below, 7, 3), c.below);
  }
}

}  // namespace
}  // namespace dv98::test
