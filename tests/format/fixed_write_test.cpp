// Fixed-column output fields: Iw, Fw.d and Aw, checked on hand-worked examples and, for every
// Fw.d descriptor the program writes, against an exact decimal reference on random doubles.
#include "format/fixed_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "format/fixed_fast.h"
#include "support/exact_fixed.h"

namespace dv98 {
namespace {

constexpr char kGuard = '#';
constexpr int kPad = 8;

// Runs a writer on a guarded buffer and returns what it wrote; fails when it writes outside
// its w columns or returns anything but the end of the field.
template <class Write>
std::string written(int w, Write&& write) {
  std::vector<char> buf(static_cast<std::size_t>(w + 2 * kPad), kGuard);
  char* const start = buf.data() + kPad;
  char* const end = write(start);
  EXPECT_EQ(end - start, w) << "the writer must return the end of its field";
  for (int i = 0; i < kPad; ++i) {
    EXPECT_EQ(buf[static_cast<std::size_t>(i)], kGuard) << "wrote before the field";
    EXPECT_EQ(buf[static_cast<std::size_t>(kPad + w + i)], kGuard) << "wrote past the field";
  }
  return std::string(start, static_cast<std::size_t>(w));
}

std::string fixed(double x, int w, int d) {
  return written(w, [&](char* p) { return put_fixed(p, x, w, d); });
}

TEST(FormatPutInt, Examples) {
  struct Case {
    std::int64_t value;
    int w;
    const char* expected;
  };
  const Case cases[] = {
      {1, 2, " 1"},
      {365, 4, " 365"},
      {-5, 2, "-5"},
      {-10, 2, "**"},  // the sign needs a column too
      {123, 2, "**"},
      {12345678, 8, "12345678"},
      {123456789, 8, "********"},
      {0, 1, "0"},
      {0, 4, "   0"},
      {-1, 1, "*"},
      {99, 2, "99"},
      {-99, 3, "-99"},
      {std::numeric_limits<std::int64_t>::max(), 19, "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), 20, "-9223372036854775808"},
      {std::numeric_limits<std::int64_t>::min(), 19, "*******************"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " in I" << c.w);
    EXPECT_EQ(written(c.w, [&](char* p) { return put_int(p, c.value, c.w); }), c.expected);
  }
}

TEST(FormatPutFixed, Examples) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int w;
    int d;
    const char* expected;
  };
  const Case cases[] = {
      // Rounding on the exact binary value, halfway away from zero.
      {0.125, 5, 2, " 0.13"},
      {-0.125, 5, 2, "-0.13"},
      {0.35, 4, 1, " 0.3"},    // 0.35 is held as 0.34999999999999997779...
      {2.375, 5, 2, " 2.38"},  // exactly halfway
      {-2.375, 5, 2, "-2.38"},
      {2.675, 5, 2, " 2.67"},  // held as 2.67499999999999982236...
      {2.365, 5, 2, " 2.37"},  // held as 2.36500000000000021316...
      {0.0625, 10, 3, "     0.063"},
      {-0.0625, 10, 3, "    -0.063"},
      // A negative value that rounds to zero carries no sign.
      {-0.0004, 7, 3, "  0.000"},
      {-0.04, 3, 1, "0.0"},
      {-0.05, 3, 1, "-.1"},  // held as -0.05000000000000000277..., rounds to -0.1
      // The leading 0 only when a column is left for it.
      {0.5, 4, 3, ".500"},
      {0.5, 5, 3, "0.500"},
      {-0.5, 5, 3, "-.500"},
      {-0.5, 6, 3, "-0.500"},
      {0.999, 4, 3, ".999"},
      {0.9995, 4, 3, "****"},  // held as 0.99950000000000005507..., rounds to 1.000
      // A carry into a new integer digit that still fits.
      {0.9996, 5, 3, "1.000"},
      {9.9996, 7, 3, " 10.000"},
      {-9.9996, 7, 3, "-10.000"},
      {99.99996, 8, 4, "100.0000"},
      // Past 16 significant digits the carry of the significance rounding: 1e24 is held as
      // 999999999999999983222784.
      {1e24, 27, 1, "1000000000000000000000000.0"},
      // Asterisks when the text does not fit.
      {1000.0, 7, 3, "*******"},
      {99.99996, 7, 4, "*******"},  // rounds to 100.0000
      {999.9994, 7, 3, "999.999"},
      {-99.9994, 7, 3, "-99.999"},
      {-99.9996, 7, 3, "*******"},
      // The threshold field of the summary report.
      {0.5, 3, 1, "0.5"},
      {1.0, 3, 1, "1.0"},
      {0.05, 3, 1, "0.1"},  // held as 0.05000000000000000277...
      {0.04, 3, 1, "0.0"},
      {9.94, 3, 1, "9.9"},
      {9.96, 3, 1, "***"},
      {10.0, 3, 1, "***"},
      {-0.9, 3, 1, "-.9"},
      {-1.0, 3, 1, "***"},
      // F10.3, F7.4 and F8.4 columns of the tables.
      {0.0, 10, 3, "     0.000"},
      {-0.0, 10, 3, "     0.000"},
      {-0.0005, 10, 3, "    -0.001"},  // held as -0.00050000000000000001...
      {123456.7894, 10, 3, "123456.789"},
      {1234567.0, 10, 3, "**********"},
      {-123456.7894, 10, 3, "**********"},
      {-12345.6789, 10, 3, "-12345.679"},
      {0.05, 7, 4, " 0.0500"},
      {12.34567, 7, 4, "12.3457"},
      {-1.5, 7, 4, "-1.5000"},
      {-10.0, 7, 4, "*******"},
      {1.5, 8, 4, "  1.5000"},
      {0.98, 10, 8, "0.98000000"},
      {-0.98, 10, 8, "-.98000000"},
      {1.0 / 3.0, 10, 6, "  0.333333"},
      // Zero: the point and d zeros, a 0 before them when there is room, asterisks below d+1.
      {0.0, 4, 3, ".000"},
      {0.0, 5, 3, "0.000"},
      {0.0, 3, 3, "***"},
      {-0.0, 4, 3, ".000"},
      {0.0, 2, 0, "0."},
      // d = 0 keeps the point.
      {2.5, 3, 0, " 3."},
      {-2.5, 3, 0, "-3."},
      {-0.4, 3, 0, " 0."},
      // Extremes of the double range.
      {5e-324, 10, 3, "     0.000"},
      {-5e-324, 10, 3, "     0.000"},
      {1e300, 10, 3, "**********"},
      {-1e300, 10, 3, "**********"},
      // At most 16 significant digits; later positions are written as 0.
      {123456789012345678.0, 22, 1, "  123456789012345700.0"},
      {0.1, 22, 20, "0.10000000000000000000"},
      {2.0 / 3.0, 22, 20, "0.66666666666666660000"},
      {1e-10, 22, 20, "0.00000000010000000000"},
      {-1e-10, 22, 20, "-.00000000010000000000"},
      // Inf and NaN are left-justified, with the sign bit shown.
      {inf, 7, 3, "Inf    "},
      {-inf, 7, 3, "-Inf   "},
      {inf, 3, 1, "Inf"},
      {-inf, 3, 1, "***"},
      {nan, 10, 3, "NaN       "},
      {-nan, 4, 1, "-NaN"},
      {nan, 2, 0, "**"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hexfloat << c.value << std::defaultfloat << " ("
                                      << c.value << ") in F" << c.w << '.' << c.d);
    EXPECT_EQ(fixed(c.value, c.w, c.d), c.expected);
  }
}

TEST(FormatPutAlpha, Examples) {
  struct Case {
    std::string_view text;
    int w;
    const char* expected;
  };
  const std::string title(80, 'T');
  const Case cases[] = {
      {"ABC", 2, "AB"},                            // cut to the first w characters
      {"ABC", 3, "ABC"},     {"ABC", 5, "  ABC"},  // right-justified
      {"AB  ", 4, "AB  "},                         // trailing blanks are characters like any other
      {"AB  ", 6, "  AB  "}, {"", 3, "   "},      {"x", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" in A" << c.w);
    EXPECT_EQ(written(c.w, [&](char* p) { return put_alpha(p, c.text, c.w); }), c.expected);
  }
  EXPECT_EQ(written(80, [&](char* p) { return put_alpha(p, title, 80); }), title);
}

TEST(FormatRecord, FieldsFollowEachOtherInColumns) {
  // "CALPOST species: ", A3, 2X, I4, F7.3: each writer continues where the last one ended.
  char buf[64];
  std::memset(buf, kGuard, sizeof buf);
  char* p = put_text(buf, "CALPOST species: ");
  p = put_alpha(p, "ALL", 3);
  p = put_blanks(p, 2);
  p = put_int(p, 8, 4);
  p = put_fixed(p, -0.0625, 7, 3);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(p - buf)),
            "CALPOST species: ALL     8 -0.063");
  EXPECT_EQ(*p, kGuard);
}

// ---------------------------------------------------------------------------------------------
// Exact reference for Fw.d.

using dv98::test::reference_fixed;

TEST(FormatPutFixedReference, AgreesWithHandWorkedFields) {
  // The reference itself, on fields derived by hand above.
  EXPECT_EQ(reference_fixed(0.125, 5, 2), " 0.13");
  EXPECT_EQ(reference_fixed(-0.0004, 7, 3), "  0.000");
  EXPECT_EQ(reference_fixed(-0.5, 5, 3), "-.500");
  EXPECT_EQ(reference_fixed(99.99996, 7, 4), "*******");
  EXPECT_EQ(reference_fixed(123456789012345678.0, 22, 1), "  123456789012345700.0");
  EXPECT_EQ(reference_fixed(-std::numeric_limits<double>::infinity(), 7, 3), "-Inf   ");
}

// Doubles for an Fw.d field, from distributions that each aim at one rule.
class FixedDraw {
 public:
  FixedDraw(int w, int d, std::uint64_t seed) : w_(w), d_(d), gen_(seed) {
    half_unit_ = 0.5 * std::pow(10.0, -d);
    top_ = std::pow(10.0, w - d - 1);
    // The last magnitudes that still fit, positive and negative, the step from 0.99.. to 1.0
    // where the leading 0 goes, and the step from 0 to one unit.
    const std::string tail = "5e-" + std::to_string(d + 1);
    const int pos_digits = w - d - 1;
    const int neg_digits = pos_digits - 1;
    boundaries_ = {decimal(std::string(static_cast<std::size_t>(pos_digits), '9') + "." +
                           std::string(static_cast<std::size_t>(d), '9') + "5"),
                   decimal("0." + std::string(static_cast<std::size_t>(d), '9') + "5"),
                   decimal(tail)};
    if (neg_digits > 0) {
      boundaries_.push_back(decimal(std::string(static_cast<std::size_t>(neg_digits), '9') + "." +
                                    std::string(static_cast<std::size_t>(d), '9') + "5"));
    }
  }

  double next(std::size_t i) {
    switch (i % 9) {
      case 0:  // anywhere in and just beyond the field's range
        return uniform(-1.1 * top_, 1.1 * top_);
      case 1:  // below 1 in magnitude: the leading-0 rule
        return uniform(-1.0, 1.0);
      case 2: {  // every magnitude from far below one unit to beyond the field
        const double e = uniform(-(d_ + 4.0), w_ - d_ + 1.0);
        return signed_(std::pow(10.0, e));
      }
      case 3: {  // within a few thousand ulps of a boundary
        const double b = boundaries_[pick(boundaries_.size())];
        const auto steps = static_cast<std::int64_t>(pick(4001)) - 2000;
        return signed_(std::bit_cast<double>(std::bit_cast<std::int64_t>(b) + steps));
      }
      case 4: {  // the double nearest to a decimal halfway point, and its neighbours
        const auto k = pick(static_cast<std::uint64_t>(1.1 * top_ / (2 * half_unit_)) + 1);
        const double h = decimal(std::to_string(k) + "5e-" + std::to_string(d_ + 1));
        const auto steps = static_cast<std::int64_t>(pick(5)) - 2;
        return signed_(std::bit_cast<double>(std::bit_cast<std::int64_t>(h) + steps));
      }
      case 5: {  // m / 2^n: exactly halfway when n = d+1, exactly representable below that
        const int n = static_cast<int>(pick(static_cast<std::uint64_t>(d_) + 2));
        const double limit = std::min(std::ldexp(1.1 * top_, n), std::ldexp(1.0, 52));
        const std::uint64_t m = pick(static_cast<std::uint64_t>(limit) / 2) * 2 + 1;
        return signed_(std::ldexp(static_cast<double>(m), -n));
      }
      case 6:  // negative values that round to zero, and just beyond
        return -uniform(0.0, 1.05 * half_unit_);
      case 7:  // any bit pattern: subnormals, huge values, Inf, NaN
        return std::bit_cast<double>(gen_());
      default: {  // short decimals such as 12.34567
        const auto k = pick(static_cast<std::uint64_t>(std::pow(10.0, w_ - 1)));
        const auto j = pick(static_cast<std::uint64_t>(d_) + 3);
        return signed_(decimal(std::to_string(k) + "e-" + std::to_string(j)));
      }
    }
  }

 private:
  static double decimal(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(gen_);
  }
  std::uint64_t pick(std::uint64_t n) { return gen_() % n; }
  double signed_(double v) { return (gen_() & 1U) != 0 ? -v : v; }

  int w_;
  int d_;
  std::mt19937_64 gen_;
  double half_unit_ = 0;
  double top_ = 0;
  std::vector<double> boundaries_;
};

struct Descriptor {
  int w;
  int d;
  char* (*fast)(char*, double);  // the compile-time form used by the table writers
};

std::string descriptor_name(const ::testing::TestParamInfo<Descriptor>& info) {
  std::ostringstream name;
  name << 'F' << info.param.w << '_' << info.param.d;
  return name.str();
}

class FormatPutFixedRandom : public ::testing::TestWithParam<Descriptor> {};

#ifdef DV98_SANITIZED
constexpr std::size_t kFixedCases = 40000;
#else
constexpr std::size_t kFixedCases = 1000000;
#endif

TEST_P(FormatPutFixedRandom, MatchesExactReference) {
  const Descriptor desc = GetParam();
  FixedDraw draw(desc.w, desc.d, 0x5eed0000U + static_cast<unsigned>(desc.w * 100 + desc.d));
  int failures = 0;
  char buf[32];
  char fast_buf[32];
  for (std::size_t i = 0; i < kFixedCases && failures < 10; ++i) {
    const double x = draw.next(i);
    const std::string expected = reference_fixed(x, desc.w, desc.d);
    char* end = put_fixed(buf, x, desc.w, desc.d);
    char* fast_end = desc.fast(fast_buf, x);
    const std::string got(buf, static_cast<std::size_t>(end - buf));
    const std::string fast_got(fast_buf, static_cast<std::size_t>(fast_end - fast_buf));
    if (got != expected || fast_got != expected) {
      ++failures;
      ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << " (" << std::setprecision(17) << x
                    << ") in F" << desc.w << '.' << desc.d << ": expected [" << expected
                    << "], put_fixed gave [" << got << "], put_fixed_w gave [" << fast_got << "]";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FormatDescriptors, FormatPutFixedRandom,
                         ::testing::Values(Descriptor{3, 1, &put_fixed_w<3, 1>},
                                           Descriptor{7, 3, &put_fixed_w<7, 3>},
                                           Descriptor{7, 4, &put_fixed_w<7, 4>},
                                           Descriptor{8, 4, &put_fixed_w<8, 4>},
                                           Descriptor{10, 3, &put_fixed_w<10, 3>},
                                           Descriptor{10, 6, &put_fixed_w<10, 6>},
                                           Descriptor{10, 8, &put_fixed_w<10, 8>}),
                         descriptor_name);

}  // namespace
}  // namespace dv98
