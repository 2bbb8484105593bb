// Console lines and the text of 64-bit and 32-bit reals on them.
#include "format/console.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

namespace dv98 {
namespace {

TEST(ConsoleLine, Examples) {
  struct Case {
    std::function<void(ConsoleLine&)> items;
    const char* expected;
  };
  const Case cases[] = {
      {[](ConsoleLine& l) { l.text("maxrec= ").integer(1234); }, " maxrec=  1234"},
      {[](ConsoleLine& l) { l.text("species= ").text("ALL"); }, " species= ALL"},
      {[](ConsoleLine& l) { l.text(" "); }, "  "},
      {[](ConsoleLine&) {}, " "},
      {[](ConsoleLine& l) { l.text("contribution threshold (dv)= ").real64(0.5); },
       " contribution threshold (dv)=  0.5000000000000000"},
      {[](ConsoleLine& l) { l.text("contribution threshold (dv)= ").real64(0.05); },
       " contribution threshold (dv)=  5.000000000000000E-02"},
      {[](ConsoleLine& l) {
         l.text("mdays,days,np,jnth= ").integer(365).real32(365.0F).integer(357).integer(8);
       },
       " mdays,days,np,jnth=  365 365.000000 357 8"},
      // A number as the first item starts in column 2 with no extra blank.
      {[](ConsoleLine& l) { l.integer(5); }, " 5"},
      {[](ConsoleLine& l) { l.integer(-3).integer(4); }, " -3 4"},
      {[](ConsoleLine& l) { l.integer(0); }, " 0"},
      // A character item after a number follows its separator blank; its own trailing blanks
      // are kept at the end of the line.
      {[](ConsoleLine& l) { l.integer(1).text("x"); }, " 1 x"},
      {[](ConsoleLine& l) { l.text("a ").integer(1).text("b  "); }, " a  1 b  "},
      {[](ConsoleLine& l) { l.text("ab").text("cd"); }, " abcd"},
      {[](ConsoleLine& l) { l.text("n= ").real64(-1.5).text("!"); }, " n=  -1.500000000000000 !"},
      {[](ConsoleLine& l) { l.text("x= ").real64(std::numeric_limits<double>::infinity()); },
       " x=  Infinity"},
  };
  for (const Case& c : cases) {
    ConsoleLine line;
    c.items(line);
    EXPECT_EQ(line.str(), c.expected);
  }
  // The longest line of the program, a blank and an 80-character title, is not wrapped.
  const std::string title(80, 'T');
  EXPECT_EQ(ConsoleLine().text(title).str(), " " + title);
}

TEST(ConsoleRealText, Examples) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case64 {
    double x;
    const char* expected;
  };
  const Case64 cases64[] = {
      {0.5, "0.5000000000000000"},
      {1.5, "1.500000000000000"},
      {0.05, "5.000000000000000E-02"},
      {0.0, "0.000000000000000E+00"},
      {-0.0, "0.000000000000000E+00"},
      {0.1, "0.1000000000000000"},
      // Next to 1.0: the largest double below it (0.99999999999999988898...) keeps the form
      // below 1 with sixteen 9s, as no double below 1.0 lies close enough to round up to it;
      // 1.0 itself has the form with one whole digit.
      {std::nextafter(1.0, 0.0), "0.9999999999999999"},
      {-std::nextafter(1.0, 0.0), "-0.9999999999999999"},
      {1.0, "1.000000000000000"},
      {-2.5, "-2.500000000000000"},
      {123.456, "123.4560000000000"},
      {1.0 / 3.0, "0.3333333333333333"},
      {2.0 / 3.0, "0.6666666666666666"},  // held as 0.66666666666666662965...
      {9999999999999998.0, "9999999999999998."},
      {1e16, "1.000000000000000E+16"},
      {0.09999999999999999, "9.999999999999999E-02"},
      {1e-300, "1.000000000000000E-300"},
      // Held as 9.99999999999999954748...E-07 and 9.99999999999999983222...E+23: rounding to
      // 16 digits carries into a new leading digit, and the exponent moves up with it.
      {1e-6, "1.000000000000000E-06"},
      {1e24, "1.000000000000000E+24"},
      {-1e300, "-1.000000000000000E+300"},
      {1e100, "1.000000000000000E+100"},
      {std::ldexp(1.0, -23), "1.192092895507813E-07"},    // exactly 1.1920928955078125E-07
      {1.0 + std::ldexp(1.0, -16), "1.000015258789063"},  // exactly 1.0000152587890625
      {5e-324, "4.940656458412465E-324"},
      {std::numeric_limits<double>::max(), "1.797693134862316E+308"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const Case64& c : cases64) {
    EXPECT_EQ(real64_text(c.x), c.expected) << std::hexfloat << c.x;
  }
  struct Case32 {
    float x;
    const char* expected;
  };
  const Case32 cases32[] = {
      {365.0F, "365.000000"},
      {0.0F, "0.00000000E+00"},
      {-0.0F, "0.00000000E+00"},
      {0.98F, "0.980000019"},  // held as 0.980000019073486328125
      {0.05F, "5.00000007E-02"},
      {-1.5F, "-1.50000000"},
      {1e9F, "1.00000000E+09"},
      {999999936.0F, "999999936."},
      {0.1F, "0.100000001"},
      // The largest 32-bit real below 1.0 (0.999999940395...) and 1.0.
      {std::nextafter(1.0F, 0.0F), "0.999999940"},
      {1.0F, "1.00000000"},
      {1.0F + std::ldexp(1.0F, -9), "1.00195313"},  // exactly 1.001953125
  };
  for (const Case32& c : cases32) {
    EXPECT_EQ(real32_text(c.x), c.expected) << std::hexfloat << c.x;
  }
}

// ---------------------------------------------------------------------------------------------
// Exact reference: significant digits from the exact decimal expansion of the value.

struct Significant {
  std::string digits;   // exactly n digits, rounded half away from zero
  int exp_exact = 0;    // decimal exponent of the value itself
  int exp_rounded = 0;  // decimal exponent of the rounded value
  bool tie = false;     // the value lay exactly halfway
};

Significant significant(double ax, int n) {
  char buf[1500];
  const auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::fixed, 1100);
  const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t dot = s.find('.');
  std::string all(s.substr(0, dot));
  all.append(s.substr(dot + 1));
  const std::size_t first = all.find_first_not_of('0');
  Significant out;
  out.exp_exact = static_cast<int>(dot) - 1 - static_cast<int>(first);
  out.exp_rounded = out.exp_exact;
  out.digits = all.substr(first, static_cast<std::size_t>(n));
  const std::size_t next = first + static_cast<std::size_t>(n);
  out.tie = all[next] == '5' && all.find_first_not_of('0', next + 1) == std::string::npos;
  if (all[next] >= '5') {
    std::size_t i = out.digits.size();
    while (i > 0 && out.digits[i - 1] == '9') out.digits[--i] = '0';
    if (i == 0) {
      out.digits.insert(out.digits.begin(), '1');
      out.digits.pop_back();
      ++out.exp_rounded;
    } else {
      ++out.digits[i - 1];
    }
  }
  return out;
}

// n significant digits; fixed for 10^-1 <= |x| < 10^bound, otherwise scientific.
std::string reference_real(double x, int n, int bound, bool* tie = nullptr) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  if (x == 0.0) return "0." + std::string(static_cast<std::size_t>(n - 1), '0') + "E+00";
  const Significant s = significant(std::fabs(x), n);
  if (tie != nullptr) *tie = s.tie;
  const std::string sign = x < 0 ? "-" : "";
  const int e = s.exp_rounded;
  if (s.exp_exact >= -1 && s.exp_exact < bound) {
    if (e < 0) return sign + "0." + s.digits;
    const auto int_digits = static_cast<std::size_t>(e + 1);
    return sign + s.digits.substr(0, int_digits) + "." + s.digits.substr(int_digits);
  }
  const int ae = e < 0 ? -e : e;
  return sign + s.digits.substr(0, 1) + "." + s.digits.substr(1) + "E" + (e < 0 ? "-" : "+") +
         (ae < 10 ? "0" : "") + std::to_string(ae);
}

TEST(ConsoleRealTextReference, AgreesWithHandWorkedTexts) {
  EXPECT_EQ(reference_real(0.05, 16, 16), "5.000000000000000E-02");
  EXPECT_EQ(reference_real(1.5, 16, 16), "1.500000000000000");
  EXPECT_EQ(reference_real(std::ldexp(1.0, -23), 16, 16), "1.192092895507813E-07");
  EXPECT_EQ(reference_real(365.0, 9, 9), "365.000000");
  EXPECT_EQ(reference_real(5e-324, 16, 16), "4.940656458412465E-324");
}

#ifdef DV98_SANITIZED
constexpr int kConsoleCases = 10000;
#else
constexpr int kConsoleCases = 200000;
#endif

// Doubles (or floats widened to double) aimed at the fixed/scientific bounds and at exact ties.
template <class Real>
Real draw_real(std::mt19937_64& gen, int i, Real bound) {
  using Bits = std::conditional_t<sizeof(Real) == 8, std::uint64_t, std::uint32_t>;
  constexpr int kMantBits = std::numeric_limits<Real>::digits;
  const auto sign = [&](Real v) { return (gen() & 1U) != 0 ? -v : v; };
  const auto near = [&](Real v) {
    const auto steps = static_cast<std::int64_t>(gen() % 41) - 20;
    return sign(std::bit_cast<Real>(
        static_cast<Bits>(static_cast<std::int64_t>(std::bit_cast<Bits>(v)) + steps)));
  };
  switch (i % 6) {
    case 0: {  // any finite bit pattern
      for (;;) {
        const Real v = std::bit_cast<Real>(static_cast<Bits>(gen()));
        if (std::isfinite(v)) return v;
      }
    }
    case 1: {  // magnitudes around the fixed range
      const double e = std::uniform_real_distribution<double>(-3.0, std::log10(bound) + 2.0)(gen);
      return sign(static_cast<Real>(std::pow(10.0, e)));
    }
    case 2: {  // next to the bounds of the fixed range and to powers of ten
      const Real anchors[] = {static_cast<Real>(0.1),  static_cast<Real>(1),
                              static_cast<Real>(10),   bound,
                              static_cast<Real>(1e-5), static_cast<Real>(1e5)};
      return near(anchors[gen() % std::size(anchors)]);
    }
    case 3:
    case 4: {  // j / 2^k with few bits: often exactly halfway at the last digit kept
      const int bits = 1 + static_cast<int>(gen() % kMantBits);
      const auto j = (gen() >> (64 - bits)) | 1U;
      const int k = static_cast<int>(gen() % 80) - 10;
      return sign(std::ldexp(static_cast<Real>(j), -k));
    }
    default:  // uniform below 1
      return sign(std::uniform_real_distribution<Real>(0, 1)(gen));
  }
}

TEST(ConsoleRealTextRandom, Real64MatchesExactRounding) {
  std::mt19937_64 gen(0xc0501e64U);
  int failures = 0;
  int ties = 0;
  for (int i = 0; i < kConsoleCases && failures < 10; ++i) {
    const double x = draw_real<double>(gen, i, 1e16);
    bool tie = false;
    const std::string expected = reference_real(x, 16, 16, &tie);
    ties += tie ? 1 : 0;
    const std::string got = real64_text(x);
    if (got != expected) {
      ++failures;
      ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << " (" << std::setprecision(17) << x
                    << "): expected " << expected << ", got " << got;
    }
  }
  EXPECT_GT(ties, kConsoleCases / 200) << "the draw must include exact halfway cases";
}

TEST(ConsoleRealTextRandom, Real32MatchesExactRounding) {
  std::mt19937_64 gen(0xc0501e32U);
  int failures = 0;
  int ties = 0;
  for (int i = 0; i < kConsoleCases && failures < 10; ++i) {
    const float x = draw_real<float>(gen, i, 1e9F);
    bool tie = false;
    const std::string expected = reference_real(static_cast<double>(x), 9, 9, &tie);
    ties += tie ? 1 : 0;
    const std::string got = real32_text(x);
    if (got != expected) {
      ++failures;
      ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << " (" << std::setprecision(9) << x
                    << "): expected " << expected << ", got " << got;
    }
  }
  EXPECT_GT(ties, kConsoleCases / 200) << "the draw must include exact halfway cases";
}

}  // namespace
}  // namespace dv98
