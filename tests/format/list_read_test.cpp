// List-directed reading of the options file: separators, nulls, slash, repeats, delimiters.
#include "format/list_read.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/errors.h"

namespace dv98 {
namespace {

const std::string kFile = "nephel_options.txt";

using Warning = std::tuple<std::size_t, std::size_t, char>;  // line, column, byte

// The three values of the options file, with values set before the read so that a null value
// shows as the value kept.
struct Options {
  std::string species = "XXX";
  double threshold = -1.0;
  std::string answer = "?";
};

void read_options(const std::vector<std::string>& lines, Options& o,
                  std::vector<Warning>& warnings) {
  ListTarget targets[] = {
      {.kind = ListTarget::Kind::kChars, .chars = &o.species, .length = 3, .name = "species"},
      {.kind = ListTarget::Kind::kReal, .real = &o.threshold, .name = "threshold"},
      {.kind = ListTarget::Kind::kChars, .chars = &o.answer, .length = 1, .name = "answer"},
  };
  read_value_list(lines, targets, kFile,
                  [&](std::size_t line, std::size_t column, unsigned char c) {
                    warnings.emplace_back(line, column, static_cast<char>(c));
                  });
}

TEST(ListReadOptions, Examples) {
  struct Case {
    std::vector<std::string> lines;
    const char* species;
    double threshold;
    const char* answer;
    std::vector<Warning> warnings;
  };
  const Case cases[] = {
      // Blanks, commas, tabs and line ends all separate values.
      {{"ALL 0.5 n"}, "ALL", 0.5, "n", {}},
      {{"'ALL', 0.5, 'n'"}, "ALL", 0.5, "n", {}},
      {{"\"ALL\",0.5,\"n\""}, "ALL", 0.5, "n", {}},
      {{"ALL", "0.5", "n"}, "ALL", 0.5, "n", {}},
      {{"ALL\t0.5\tn"}, "ALL", 0.5, "n", {}},
      {{"  ALL  ,  0.5  ,  n  "}, "ALL", 0.5, "n", {}},
      {{"", "  ALL", "", "0.5 n"}, "ALL", 0.5, "n", {}},
      {{"ALL", ",0.5,", "n"}, "ALL", 0.5, "n", {}},  // a comma after a line end still separates
      // Character values are cut or padded to the variable's length.
      {{"EC 0.5 n"}, "EC ", 0.5, "n", {}},
      {{"ALL 0.5 yes"}, "ALL", 0.5, "y", {}},
      {{"'ALLX' 0.5 'no'"}, "ALL", 0.5, "n", {}},
      {{"'' 0.5 n"}, "   ", 0.5, "n", {}},
      {{"'a b' 0.5 n"}, "a b", 0.5, "n", {}},
      {{"'S,/' 0.5 n"}, "S,/", 0.5, "n", {}},  // separators inside delimiters are characters
      // Null values keep what the variable held.
      {{"ALL,0.5,,"}, "ALL", 0.5, "?", {}},
      {{",0.5,n"}, "XXX", 0.5, "n", {}},
      {{"ALL,,n"}, "ALL", -1.0, "n", {}},
      {{"ALL, ,n"}, "ALL", -1.0, "n", {}},
      // A slash ends the read.
      {{"ALL 0.5 /"}, "ALL", 0.5, "?", {}},
      {{"ALL/", "0.5 n"}, "ALL", -1.0, "?", {}},
      {{"/ ALL 0.5 n"}, "XXX", -1.0, "?", {}},
      // r*v and r*.
      {{"2* y"}, "XXX", -1.0, "y", {}},
      {{"2*,y"}, "XXX", -1.0, "y", {}},
      {{"1*ALL 1*0.5 1*n"}, "ALL", 0.5, "n", {}},
      {{"ALL 2*"}, "ALL", -1.0, "?", {}},
      // Numeric forms, all read as real text with no implied decimals.
      {{"ALL .5 n"}, "ALL", 0.5, "n", {}},
      {{"ALL 5E-1 n"}, "ALL", 0.5, "n", {}},
      {{"ALL 5 n"}, "ALL", 5.0, "n", {}},
      {{"ALL 1.5-1 n"}, "ALL", 0.15, "n", {}},
      {{"ALL +0.25D0 n"}, "ALL", 0.25, "n", {}},
      // After the last value the rest of the input is not read.
      {{"ALL 0.5 n extra 'unclosed"}, "ALL", 0.5, "n", {}},
      {{"ALL 0.5", "n", "'unclosed"}, "ALL", 0.5, "n", {}},
      // A bad character in a number is a warning with its line and column, and reads as 0.
      {{"ALL 0.5x n"}, "ALL", 0.5, "n", {{1, 8, 'x'}}},
      {{"ALL", "  1x5 n"}, "ALL", 105.0, "n", {{2, 4, 'x'}}},
      {{"ALL n n"}, "ALL", 0.0, "n", {{1, 5, 'n'}}},
      {{"ALL E5 n"}, "ALL", 5.0, "n", {{1, 5, 'E'}}},  // an exponent letter before the digits
      {{"ALL .E5 n"}, "ALL", 0.0, "n", {}},
      {{"ALL 2*0.5x"}, "ALL", 0.5, "0", {{1, 10, 'x'}}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& l : c.lines) shown += "[" + l + "]";
    SCOPED_TRACE(shown);
    Options o;
    std::vector<Warning> warnings;
    ASSERT_NO_THROW(read_options(c.lines, o, warnings));
    EXPECT_EQ(o.species, c.species);
    EXPECT_EQ(o.threshold, c.threshold);
    EXPECT_EQ(o.answer, c.answer);
    EXPECT_EQ(warnings, c.warnings);
  }
}

TEST(ListReadOptions, FailuresOfTheFileLayer) {
  const std::vector<std::vector<std::string>> cases = {
      {"ALL 1*'0.5' n"},  // a quoted text where a number is expected
      {"ALL '0.5' n"},   {"ALL \"0.5\" n"},
      {"ALL 0.5"},  // the file ends after its second value
      {"ALL,0.5,"},      {},
      {"  ", ""},        {"'ALL"},  // the file ends inside a quoted value
      {"ALL 0.5 'n"},
  };
  for (const auto& lines : cases) {
    std::string shown;
    for (const std::string& l : lines) shown += "[" + l + "]";
    SCOPED_TRACE(shown);
    Options o;
    std::vector<Warning> warnings;
    try {
      read_options(lines, o, warnings);
      ADD_FAILURE() << "the read must fail";
    } catch (const FileLayerError& e) {
      EXPECT_NE(std::string(e.what()).find(kFile), std::string::npos)
          << "the message names the file: " << e.what();
    }
  }
}

TEST(ListRead, DoubledDelimitersAndRepeats) {
  std::string a(6, '-');
  std::string b(10, '-');
  std::string c(3, '-');
  double x = 0;
  double y = 0;
  ListTarget targets[] = {
      {.kind = ListTarget::Kind::kChars, .chars = &a, .length = 6, .name = "a"},
      {.kind = ListTarget::Kind::kChars, .chars = &b, .length = 10, .name = "b"},
      {.kind = ListTarget::Kind::kChars, .chars = &c, .length = 3, .name = "c"},
      {.kind = ListTarget::Kind::kReal, .real = &x, .name = "x"},
      {.kind = ListTarget::Kind::kReal, .real = &y, .name = "y"},
  };
  const auto ignore = [](std::size_t, std::size_t, unsigned char) {};
  read_value_list({"'it''s' \"say \"\"hi\"\"\" \"it's\" 2*0.25"}, targets, kFile, ignore);
  EXPECT_EQ(a, "it's  ");
  EXPECT_EQ(b, "say \"hi\"  ");
  EXPECT_EQ(c, "it'");
  EXPECT_EQ(x, 0.25);
  EXPECT_EQ(y, 0.25);

  // A repeat count larger than the variables left fills them all.
  read_value_list({"3*'ab' 9*1.5"}, targets, kFile, ignore);
  EXPECT_EQ(a, "ab    ");
  EXPECT_EQ(b, "ab        ");
  EXPECT_EQ(c, "ab ");
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, 1.5);
}

}  // namespace
}  // namespace dv98
