// The page's texts: what XML may carry of the input's text, the number and date texts, and
// the writer's coordinates and chunking.
#include "pages/html_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "files/out_file.h"
#include "support/page_written.h"

namespace dv98::page {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD, in place of what XML cannot carry

using test::written;

TEST(HtmlText, EscapesMarkupAndReplacesWhatXmlCannotCarry) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"plain text 123", "plain text 123"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
      {"tab\there", "tab here"},
      {std::string("nul\0end", 7), "nul" + kBad + "end"},
      {"\x01\x1F\x7F", kBad + kBad + kBad},
      {"a\x7Fz~", "a" + kBad + "z~"},  // DEL, the one control character above the blank
      {"\r\n", kBad + kBad},
      // Valid UTF-8 of two, three and four bytes stays as it is.
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last code point
      // Broken UTF-8: every byte of it is replaced on its own.
      {"\xC3", kBad},                                    // cut short at the end
      {"\xE2\x82", kBad + kBad},                         // cut short at the end
      {"\xC3x", kBad + "x"},                             // no continuation byte
      {"\x80\xBF", kBad + kBad},                         // lone continuation bytes
      {"\xC0\xAF", kBad + kBad},                         // overlong two-byte form
      {"\xE0\x80\xAF", kBad + kBad + kBad},              // overlong three-byte form
      {"\xE0\x82\xA9", kBad + kBad + kBad},              // U+00A9 in three bytes: overlong too
      {"\xC2\xA9\xE0\xA0\x80", "\xC2\xA9\xE0\xA0\x80"},  // U+00A9 and U+0800, shortest
      {"\xF0\x80\x80\xAF", kBad + kBad + kBad + kBad},   // overlong four-byte form
      {"\xED\xA0\x80", kBad + kBad + kBad},              // a surrogate
      {"\xEF\xBF\xBE\xEF\xBF\xBF", kBad + kBad + kBad + kBad + kBad + kBad},  // U+FFFE, U+FFFF
      {"\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},                        // beyond U+10FFFF
      {"\xF5\xFF", kBad + kBad},                                              // never a lead byte
  };
  for (const Case& c : cases) {
    std::string out = "[";
    append_escaped(out, c.in);
    EXPECT_EQ(out, "[" + c.out) << "input: " << c.in;
  }
}

TEST(HtmlText, TrimsBlanksAroundATitle) {
  EXPECT_EQ(trimmed("  Title one \t\r\n"), "Title one");
  EXPECT_EQ(trimmed("a  b"), "a  b");
  EXPECT_EQ(trimmed(" \t\r\n "), "");
  EXPECT_EQ(trimmed(""), "");
}

// A header line is cut at column 80; a character the cut leaves incomplete loses its start on
// the page, and nothing else does.
TEST(HtmlText, HeaderLinesLoseOnlyACharacterCutAtTheirEnd) {
  const std::string a79(79, 'a');
  const std::string a78(78, 'a');
  struct Case {
    std::string line;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {a79 + "\xE2", a79},      // first byte of a three-byte character
      {a78 + "\xE2\x82", a78},  // two of its three bytes
      {std::string(77, 'a') + "\xF0\x9F\x98", std::string(77, 'a')},  // three of four
      {a78 + "\xC3\xA9", a78 + "\xC3\xA9"},  // a whole character at the end stays
      {a79 + "\xA9", a79 + "\xA9"},          // a stray continuation byte is no cut
      {"bad \xE9 byte" + std::string(67, ' '), "bad \xE9 byte"},  // nor a byte before blanks
      {"  Title  ", "Title"},
  };
  for (const Case& c : cases) EXPECT_EQ(header_line_text(c.line), c.shown) << c.line;
}

TEST(HtmlText, NumberAndDateTexts) {
  struct Case {
    std::string got;
    std::string want;
  };
  const std::vector<Case> cases = {
      // Result values: three decimals, halfway away from zero on the exact binary value.
      {value_text(0.0), "0.000"},
      {value_text(2.5), "2.500"},
      {value_text(0.0625), "0.063"},
      {value_text(-0.0625), "-0.063"},
      {value_text(-1234.5), "-1234.500"},
      {value_text(999999999999.0), "999999999999.000"},
      {value_text(1e12), "1.000e+12"},
      {value_text(-2.5e15), "-2.500e+15"},
      {value_text(kNaN), "NaN"},
      {value_text(kInf), "Infinity"},
      {value_text(-kInf), "-Infinity"},
      // The threshold: the shortest text that reads back.
      {shortest_text(0.5), "0.5"},
      {shortest_text(3.0), "3"},
      {shortest_text(0.1), "0.1"},
      {shortest_text(2.5e-7), "2.5e-07"},
      {shortest_text(kInf), "Infinity"},
      {shortest_text(kNaN), "NaN"},
      {int_text(-42), "-42"},
      {int_text(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {date_text(5, 2020), "5(2020)"},
      {date_text(0, 0), "0(0)"},
      {ordinal(0), "0th"},
      {ordinal(1), "1st"},
      {ordinal(2), "2nd"},
      {ordinal(3), "3rd"},
      {ordinal(4), "4th"},
      {ordinal(11), "11th"},
      {ordinal(12), "12th"},
      {ordinal(13), "13th"},
      {ordinal(21), "21st"},
      {ordinal(22), "22nd"},
      {ordinal(23), "23rd"},
      {ordinal(101), "101st"},
      {ordinal(111), "111th"},
      {ordinal(112), "112th"},
      {ordinal(1003), "1003rd"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  }
}

TEST(HtmlText, CoordinatesHaveAtMostOneDecimalAndStayFinite) {
  struct Case {
    double v;
    std::string_view want;
  };
  const std::vector<Case> cases = {
      {0.0, "0"},      {2.0, "2"},   {2.5, "2.5"}, {12.34, "12.3"},       {12.36, "12.4"},
      {-3.25, "-3.3"}, {-0.04, "0"}, {0.96, "1"},  {1e9, "100000"},       {-1e9, "-100000"},
      {kInf, "0"},     {-kInf, "0"}, {kNaN, "0"},  {99999.94, "99999.9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written([&](Html& h) { h.c(c.v); }), c.want) << "value " << c.v;
  }
}

TEST(HtmlText, WriterKeepsEveryPieceInOrder) {
  EXPECT_EQ(written([](Html& h) {
              h << "<p a=\"";
              h.integer(-7) << "\">";
              h.esc("x<y") << '!' << "</p>";
            }),
            "<p a=\"-7\">x&lt;y!</p>");
  // Far more than one chunk, in pieces of every kind.
  std::string expected;
  const std::string out = written([&](Html& h) {
    for (int i = 0; i < 40000; ++i) {
      h << "<g>";
      h.integer(i) << ' ';
      h.esc("&") << '\n';
      expected += "<g>" + std::to_string(i) + " &amp;\n";
    }
  });
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace dv98::page
