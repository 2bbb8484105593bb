// Integer and real text reading: hand-worked fields, and random decimal texts against strtod.
#include "format/text_read.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace dv98 {
namespace {

using Invalid = std::vector<std::pair<std::size_t, unsigned char>>;

std::string show(const Invalid& v) {
  std::string s;
  for (const auto& [offset, c] : v) {
    s += '(';
    s += std::to_string(offset);
    s += ",'";
    s += static_cast<char>(c);
    s += "')";
  }
  return s;
}

TEST(TextReadInt, Examples) {
  struct Case {
    const char* text;
    std::int64_t expected;
    Invalid invalid;
  };
  const Case cases[] = {
      {" 1 2", 12, {}},  // blanks anywhere are ignored
      {"    ", 0, {}},
      {"", 0, {}},
      {"+000", 0, {}},
      {"-0", 0, {}},
      {"  -", 0, {}},
      {"365", 365, {}},
      {"  -12", -12, {}},
      {"+7  ", 7, {}},
      {"0042", 42, {}},
      {"1x5", 105, {{1, 'x'}}},  // the bad character reads as the digit 0
      {"1.5", 105, {{1, '.'}}},  // no point in an integer
      {"12-", 120, {{2, '-'}}},  // no sign after the first digit
      {"+-5", 5, {{1, '-'}}},    // one sign only
      {"--5", -5, {{1, '-'}}},
      {"1\t2", 102, {{1, '\t'}}},
      {"ab", 0, {{0, 'a'}, {1, 'b'}}},
      {"  E5", 5, {{2, 'E'}}},  // no exponent in an integer
      {" -d3", -3, {{2, 'd'}}},
      {"2E0", 200, {{1, 'E'}}},
      {"9223372036854775", 9223372036854775, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "field [" << c.text << "]");
    Invalid seen;
    const std::int64_t v = read_int_text(
        c.text, [&](std::size_t off, unsigned char ch) { seen.emplace_back(off, ch); });
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(show(seen), show(c.invalid));
    EXPECT_EQ(read_int_text(c.text), c.expected);
  }
}

TEST(TextReadReal, Examples) {
  const double max = std::numeric_limits<double>::max();
  struct Case {
    const char* text;
    int implied;
    double expected;
    Invalid invalid;
  };
  const Case cases[] = {
      // Implied decimals apply only without a point.
      {"   2500", 3, 2.5, {}},
      {"1234      ", 3, 1.234, {}},
      {"      0.5", 6, 0.5, {}},
      {"5", 3, 0.005, {}},
      {"-25", 3, -0.025, {}},
      {"12E1", 1, 12.0, {}},  // 1.2 with the exponent applied after the implied point
      {"12.E1", 1, 120.0, {}},
      // The numeric values of the options file (d = 0).
      {"0.5", 0, 0.5, {}},
      {".5", 0, 0.5, {}},
      {"5E-1", 0, 0.5, {}},
      {"5", 0, 5.0, {}},
      {"+.5", 0, 0.5, {}},
      {"-1.5D0", 0, -1.5, {}},
      // Exponent letters E, D, Q in either case, or a sign right after the digits.
      {"1.5E3", 0, 1500.0, {}},
      {"1.5e-3", 0, 0.0015, {}},
      {"1.5D2", 0, 150.0, {}},
      {"1.5d+2", 0, 150.0, {}},
      {"1.5Q2", 0, 150.0, {}},
      {"1.5q-2", 0, 0.015, {}},
      {"1.5-3", 0, 0.0015, {}},
      {"1.5+3", 0, 1500.0, {}},
      {"15-3", 1, 0.0015, {}},
      {"1.5E", 0, 1.5, {}},  // a letter with no digits: exponent 0
      {"1.5E+", 0, 1.5, {}},
      {"1.5-", 0, 1.5, {}},
      // Blanks inside a field are ignored; blank fields read as zero.
      {"1 2.5 ", 0, 12.5, {}},
      {"1.2 5", 0, 1.25, {}},
      {"1.5E 2", 0, 150.0, {}},
      {" - 1 . 5 ", 0, -1.5, {}},
      {"          ", 6, 0.0, {}},
      {"", 3, 0.0, {}},
      {"000.000", 0, 0.0, {}},
      // At most 17 significant digits take part; the rest are dropped, not rounded.
      {"0.123456789012345678999", 0, 0.12345678901234567, {}},
      {"123456789012345678999", 0, 123456789012345670000.0, {}},
      {"00000000000000000000000000001.5", 0, 1.5, {}},
      // Beyond the double range: the largest finite double; below it: zero.
      {"1E309", 0, max, {}},
      {"-1E309", 0, -max, {}},
      {"1.7976931348623159E308", 0, max, {}},
      {"1E99999", 0, max, {}},
      {"1E-400", 0, 0.0, {}},
      {"4.9406564584124654E-324", 0, 4.9406564584124654e-324, {}},
      {"2.2250738585072011E-308", 0, 2.2250738585072011e-308, {}},
      // Characters that do not belong read as the digit 0.
      {"1x5", 0, 105.0, {{1, 'x'}}},
      {"+-0.5", 0, 0.5, {{1, '-'}}},
      {"1.2.5", 0, 1.205, {{3, '.'}}},
      {"1.5E-+2", 0, 0.015, {{5, '+'}}},  // "1.5E-02"
      {"1.5E2E", 0, 1.5e20, {{5, 'E'}}},
      {"12a", 1, 12.0, {{2, 'a'}}},  // "120" with one implied decimal
      {".-5", 0, 0.05, {{1, '-'}}},
      {"0,5", 0, 5.0, {{1, ','}}},
      // An exponent follows the digits or the point: a letter before both reads as the
      // digit 0 ("00000005" in F10.6), after a point it starts the exponent.
      {"        E5", 6, 0.000005, {{8, 'E'}}},
      {"       +E5", 6, 0.000005, {{8, 'E'}}},
      {"       -e5", 6, -0.000005, {{8, 'e'}}},
      {"         E", 6, 0.0, {{9, 'E'}}},
      {"        d3", 6, 0.000003, {{8, 'd'}}},
      {"       D25", 3, 0.025, {{7, 'D'}}},
      {"Q1.5", 0, 1.5, {{0, 'Q'}}},
      {"q-2", 0, 0.0, {{0, 'q'}}},  // "0-2": the sign after the digit starts the exponent
      {"EE5", 0, 0.0, {{0, 'E'}}},  // the second letter follows a digit: exponent 5 of 0
      {".E5", 0, 0.0, {}},
      {"   .E5", 6, 0.0, {}},
      {"-.e5", 0, -0.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "field [" << c.text << "] d=" << c.implied);
    Invalid seen;
    const double v = read_real_text(
        c.text, c.implied, [&](std::size_t off, unsigned char ch) { seen.emplace_back(off, ch); });
    EXPECT_EQ(v, c.expected) << std::setprecision(17) << v;
    EXPECT_EQ(show(seen), show(c.invalid));
    EXPECT_EQ(read_real_text(c.text, c.implied), c.expected);
  }
}

TEST(TextReadReal, ZeroKeepsItsSign) {
  EXPECT_TRUE(std::signbit(read_real_text("-1E-400", 0)));
  EXPECT_FALSE(std::signbit(read_real_text("1E-400", 0)));
  EXPECT_FALSE(std::signbit(read_real_text("    ", 3)));
}

// ---------------------------------------------------------------------------------------------
// Random real texts. Each text is built from its parts so that the exact decimal value is known
// independently of the reader; strtod converts that value to the nearest double.

struct RealText {
  std::string sign;                       // "", "+" or "-"
  std::string mant;                       // every mantissa digit, integer part first
  std::size_t point = std::string::npos;  // digits before the point; npos: no point
  std::string letter;                     // "", or one of E e D d Q q
  std::string exp_sign;                   // "", "+" or "-" (alone it is the exponent's start)
  std::string exp_digits;

  std::string compact() const {
    std::string s = sign;
    if (point == std::string::npos) {
      s += mant;
    } else {
      s += mant.substr(0, point) + "." + mant.substr(point);
    }
    return s + letter + exp_sign + exp_digits;
  }

  // Index in compact() of mantissa digit i, and of exponent digit j.
  std::size_t mant_index(std::size_t i) const {
    return sign.size() + i + (point != std::string::npos && i >= point ? 1 : 0);
  }
  std::size_t exp_index(std::size_t j) const {
    return sign.size() + mant.size() + (point != std::string::npos ? 1 : 0) + letter.size() +
           exp_sign.size() + j;
  }

  // The nearest double; beyond the range the largest finite double of the sign.
  double reference(int implied) const {
    long e = 0;
    for (const char c : exp_digits) e = e * 10 + (c - '0');
    if (exp_sign == "-") e = -e;
    const std::size_t frac =
        point == std::string::npos ? static_cast<std::size_t>(implied) : mant.size() - point;
    e -= static_cast<long>(frac);
    const std::string canonical = (sign == "-" ? "-" : "") + mant + "e" + std::to_string(e);
    const double v = std::strtod(canonical.c_str(), nullptr);
    if (std::isinf(v)) return std::copysign(std::numeric_limits<double>::max(), v);
    return v;
  }
};

class RealTextDraw {
 public:
  explicit RealTextDraw(std::uint64_t seed) : gen_(seed) {}

  RealText next() {
    RealText t;
    t.sign = pick_of({"", "", "+", "-", "-"});
    const auto lead = pick(4);
    const auto trail = pick(4);
    const auto sig = pick(10) == 0 ? 0 : 1 + pick(17);  // 0: a mantissa of zeros only
    t.mant.assign(lead, '0');
    for (std::uint64_t i = 0; i < sig; ++i) {
      t.mant += static_cast<char>('0' + (i == 0 ? 1 + pick(9) : pick(10)));
    }
    t.mant.append(trail, '0');
    if (t.mant.empty()) t.mant = "0";
    if (pick(3) != 0) t.point = pick(t.mant.size() + 1);
    switch (pick(5)) {
      case 0:
      case 1:
        break;  // no exponent
      case 2:
      case 3:
        t.letter = pick_of({"E", "e", "D", "d", "Q", "q"});
        t.exp_sign = pick_of({"", "+", "-"});
        t.exp_digits = exponent_digits(pick(8) == 0 ? 0 : 1 + pick(3));
        break;
      default:
        t.exp_sign = pick_of({"+", "-"});
        t.exp_digits = exponent_digits(pick(8) == 0 ? 0 : 1 + pick(3));
        break;
    }
    return t;
  }

  // The text with blanks before, after and between its characters; `offsets` receives the
  // position of each compact character.
  std::string spaced(const std::string& compact, std::vector<std::size_t>& offsets) {
    std::string s(pick(3), ' ');
    offsets.clear();
    for (const char c : compact) {
      if (pick(10) == 0) s += ' ';
      offsets.push_back(s.size());
      s += c;
    }
    s.append(pick(3), ' ');
    return s;
  }

  int implied() { return static_cast<int>(pick(9)); }
  std::uint64_t pick(std::uint64_t n) { return gen_() % n; }

 private:
  std::string pick_of(std::initializer_list<const char*> options) {
    return *(options.begin() + pick(options.size()));
  }
  // Mostly small exponents; a third reach the ends of the double range.
  std::string exponent_digits(std::uint64_t n) {
    if (n == 0) return "";
    if (pick(3) == 0) return std::to_string(290 + pick(50));
    std::string s;
    for (std::uint64_t i = 0; i < n; ++i) s += static_cast<char>('0' + pick(10));
    return s;
  }

  std::mt19937_64 gen_;
};

#ifdef DV98_SANITIZED
constexpr int kRealCases = 20000;
#else
constexpr int kRealCases = 300000;
#endif

TEST(TextReadRealRandom, MatchesNearestDouble) {
  RealTextDraw draw(0x7e47ead1U);
  int failures = 0;
  int overflow = 0;
  int underflow = 0;
  int subnormal = 0;
  for (int i = 0; i < kRealCases && failures < 10; ++i) {
    const RealText t = draw.next();
    std::vector<std::size_t> offsets;
    const std::string compact = t.compact();
    const std::string text = draw.pick(2) == 0 ? compact : draw.spaced(compact, offsets);
    const int implied = draw.implied();
    const double expected = t.reference(implied);
    Invalid seen;
    const double got = read_real_text(
        text, implied, [&](std::size_t off, unsigned char c) { seen.emplace_back(off, c); });
    if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(expected) ||
        !seen.empty()) {
      ++failures;
      ADD_FAILURE() << "field [" << text << "] d=" << implied << ": expected "
                    << std::setprecision(17) << expected << ", got " << got
                    << ", invalid characters " << show(seen);
    }
    const double a = std::fabs(expected);
    overflow += a == std::numeric_limits<double>::max() ? 1 : 0;
    underflow += a == 0.0 && t.mant.find_first_not_of('0') != std::string::npos ? 1 : 0;
    subnormal += a != 0.0 && a < std::numeric_limits<double>::min() ? 1 : 0;
  }
  // The draw must reach both ends of the range and the subnormals.
  EXPECT_GT(overflow, kRealCases / 1000);
  EXPECT_GT(underflow, kRealCases / 1000);
  EXPECT_GT(subnormal, kRealCases / 10000);
}

TEST(TextReadRealRandom, InvalidCharacterReadsAsZero) {
  RealTextDraw draw(0xbadc4a75U);
  const std::string bad = "xX#*,;:!/?@gGzZ\t";
  int failures = 0;
  for (int i = 0; i < kRealCases / 4 && failures < 10; ++i) {
    RealText t = draw.next();
    // One digit of the mantissa or the exponent becomes a bad character.
    const std::size_t digits = t.mant.size() + t.exp_digits.size();
    const std::size_t k = draw.pick(digits);
    std::size_t index = 0;
    if (k < t.mant.size()) {
      index = t.mant_index(k);
      t.mant[k] = '0';
    } else {
      index = t.exp_index(k - t.mant.size());
      t.exp_digits[k - t.mant.size()] = '0';
    }
    std::vector<std::size_t> offsets;
    std::string text = draw.spaced(t.compact(), offsets);
    const char c = bad[draw.pick(bad.size())];
    text[offsets[index]] = c;
    const int implied = draw.implied();
    const double expected = t.reference(implied);
    Invalid seen;
    const double got = read_real_text(
        text, implied, [&](std::size_t off, unsigned char ch) { seen.emplace_back(off, ch); });
    const Invalid want = {{offsets[index], static_cast<unsigned char>(c)}};
    if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(expected) ||
        show(seen) != show(want)) {
      ++failures;
      ADD_FAILURE() << "field [" << text << "] d=" << implied << ": expected "
                    << std::setprecision(17) << expected << " and " << show(want) << ", got " << got
                    << " and " << show(seen);
    }
  }
}

}  // namespace
}  // namespace dv98
