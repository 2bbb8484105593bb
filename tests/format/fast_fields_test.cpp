// The compile-time-width writers and the plain-form readers are shortcuts of the general field
// routines: on every input they must give exactly what the general routine gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/value_code.h"
#include "format/fixed_fast.h"
#include "format/fixed_write.h"
#include "format/plain_fields.h"
#include "format/text_read.h"
#include "support/field_forms.h"

namespace dv98 {
namespace {

#ifdef DV98_SANITIZED
constexpr int kRounds = 20000;
#else
constexpr int kRounds = 400000;
#endif

// Doubles that exercise the writers: plain decimals, values near rounding and overflow
// boundaries, exact halfway cases, tiny and huge magnitudes, signed zeros, random bit patterns.
double draw(std::mt19937_64& rng, int d) {
  std::uniform_int_distribution<int> kind(0, 7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  switch (kind(rng)) {
    case 0:
      return unit(rng) * 10.0;
    case 1:
      return unit(rng) * 1.0e7;
    case 2: {  // k + 0.5 units of the last decimal, often exact in binary
      const double k = std::floor(unit(rng) * 1.0e6);
      return (k + 0.5) / std::pow(10.0, d);
    }
    case 3: {  // a few units of the last decimal
      return std::floor(unit(rng) * 2000.0) / std::pow(10.0, d + 1);
    }
    case 4:
      return unit(rng) * 1.0e-9;
    case 5: {  // near 10^k - half a unit: the overflow boundaries of every width
      std::uniform_int_distribution<int> e(0, 9);
      const double b = std::pow(10.0, e(rng)) - 0.5 / std::pow(10.0, d);
      return std::nextafter(b, unit(rng) < 0 ? -1e300 : 1e300) * (unit(rng) < 0 ? -1 : 1);
    }
    case 6: {
      const double zeros[] = {0.0,
                              -0.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min()};
      return zeros[rng() % 7];
    }
    default:
      return std::bit_cast<double>(rng());
  }
}

template <int W, int D>
void compare_fixed(std::mt19937_64& rng) {
  for (int i = 0; i < kRounds; ++i) {
    const double x = draw(rng, D);
    char fast[32];
    char slow[32];
    std::memset(fast, '#', sizeof fast);
    std::memset(slow, '#', sizeof slow);
    ASSERT_EQ((put_fixed_w<W, D>(fast, x)), fast + W);
    ASSERT_EQ(put_fixed(slow, x, W, D), slow + W);
    ASSERT_EQ(std::string(fast, sizeof fast), std::string(slow, sizeof slow))
        << "F" << W << "." << D << " of " << std::hexfloat << x;
  }
}

TEST(FastFields, FixedWidthWriterMatchesGeneralWriter) {
  std::mt19937_64 rng(20261231);
  compare_fixed<3, 1>(rng);
  compare_fixed<7, 3>(rng);
  compare_fixed<7, 4>(rng);
  compare_fixed<8, 4>(rng);
  compare_fixed<10, 3>(rng);
  compare_fixed<10, 6>(rng);
  compare_fixed<10, 8>(rng);
}

TEST(FastFields, MillionthsWriterMatchesTheDoubleItStandsFor) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < kRounds; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 9);
    auto m = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(std::pow(10, digits)));
    if ((rng() & 1U) != 0) m = -m;
    if (m % 1000 == 500 || m % 1000 == -500) continue;  // the writer's callers take these apart
    char fast[10];
    char slow[10];
    test::put_micro_f3_w<10>(fast, m);
    put_fixed_w<10, 3>(slow, static_cast<double>(m) / 1e6);
    ASSERT_EQ(std::string(fast, 10), std::string(slow, 10)) << m;
    test::put_micro_f3_w<7>(fast, m);
    put_fixed_w<7, 3>(slow, static_cast<double>(m) / 1e6);
    ASSERT_EQ(std::string(fast, 7), std::string(slow, 7)) << m;
  }
  // Around every change of the whole part's width and of the field's fit.
  for (const std::int64_t base :
       {0LL, 1000000LL, 9999999LL, 99999999LL, 999999999LL, 999500000LL, 100000000LL, 10000000LL}) {
    for (std::int64_t m = base - 1600; m <= base + 1600; ++m) {
      if (m % 1000 == 500 || m % 1000 == -500) continue;
      for (const std::int64_t v : {m, -m}) {
        char fast[10];
        char slow[10];
        test::put_micro_f3_w<10>(fast, v);
        put_fixed_w<10, 3>(slow, static_cast<double>(v) / 1e6);
        ASSERT_EQ(std::string(fast, 10), std::string(slow, 10)) << v;
        test::put_micro_f3_w<7>(fast, v);
        put_fixed_w<7, 3>(slow, static_cast<double>(v) / 1e6);
        ASSERT_EQ(std::string(fast, 7), std::string(slow, 7)) << v;
      }
    }
  }
}

// The table writer of plain counts of millionths: where it writes, it writes what the double
// gives; it declines exactly the 500 endings and the whole parts of 1000 or more (and, in F7.3,
// the negative ones that do not fit).
TEST(FastFields, ThousandthsWriterMatchesOrDeclines) {
  std::mt19937_64 rng(8);
  auto check = [](std::int32_t m) {
    const double v = static_cast<double>(m) / 1e6;
    const std::int64_t q = (std::abs(static_cast<std::int64_t>(m)) + 500) / 1000;
    const bool ends_500 = m % 1000 == 500 || m % 1000 == -500;
    char fast[10];
    char slow[10];
    char* end = put_thousandths_w<10>(fast, m);
    ASSERT_EQ(end == nullptr, ends_500 || q / 1000 >= 1000) << m;
    if (end != nullptr) {
      put_fixed_w<10, 3>(slow, v);
      ASSERT_EQ(std::string(fast, 10), std::string(slow, 10)) << m;
    }
    end = put_thousandths_w<7>(fast, m);
    ASSERT_EQ(end == nullptr, ends_500 || q / 1000 >= 1000 || (m < 0 && q / 1000 >= 100)) << m;
    if (end != nullptr) {
      put_fixed_w<7, 3>(slow, v);
      ASSERT_EQ(std::string(fast, 7), std::string(slow, 7)) << m;
    }
  };
  for (int i = 0; i < kRounds; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 9);
    auto m = static_cast<std::int32_t>(rng() % static_cast<std::uint64_t>(std::pow(10, digits)));
    check((rng() & 1U) != 0 ? -m : m);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (const std::int32_t base : {0, 500, 99999500, 100000000, 999499999, 999999999}) {
    for (std::int32_t m = std::max(base - 1600, -999999999); m <= std::min(base + 1600, 999999999);
         ++m) {
      check(m);
      check(-m);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// A value held as a code: whatever the code (plain, ending in 500 or not, beyond the tables'
// whole parts, or an other-form code), Fw.3 of the value as put_fixed_w<W, 3> writes it.
TEST(FastFields, MillionthsCodeWriterWritesTheValue) {
  std::mt19937_64 rng(9);
  auto check = [](ValueCode code, double value) {
    char fast[10];
    char slow[10];
    ASSERT_EQ(put_millionths_f3_w<10>(fast, code, value), fast + 10);
    put_fixed_w<10, 3>(slow, value);
    ASSERT_EQ(std::string(fast, 10), std::string(slow, 10)) << code << " " << value;
    ASSERT_EQ(put_millionths_f3_w<7>(fast, code, value), fast + 7);
    put_fixed_w<7, 3>(slow, value);
    ASSERT_EQ(std::string(fast, 7), std::string(slow, 7)) << code << " " << value;
  };
  for (int i = 0; i < kRounds; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 9);
    auto m = static_cast<ValueCode>(rng() % static_cast<std::uint64_t>(std::pow(10, digits)));
    if (rng() % 4 == 0) m = m / 1000 * 1000 + 500;  // a tie of the integer rounding
    if ((rng() & 1U) != 0) m = -m;
    check(m, plain_code_value(m, 6));
    // An other-form code: the double alone counts.
    check(other_code(rng() % 1000), draw(rng, 3));
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Around the ties, the whole parts the tables hold and the edges of the plain range.
  for (const ValueCode base : {0, 999500, 99999500, 999999499, 999999999}) {
    for (ValueCode m = std::max(base - 1600, -kPlainLimit); m <= std::min(base + 1600, kPlainLimit);
         ++m) {
      check(m, plain_code_value(m, 6));
      check(-m, plain_code_value(-m, 6));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(FastFields, FixedMemoRepeatsTheSameText) {
  FixedMemo<10, 3> memo;
  char a[10];
  char b[10];
  for (const double x : {1.5, 1.5, -0.0, 0.0, 2.0005, 2.0005, 1e9}) {
    memo.put(a, x);
    put_fixed(b, x, 10, 3);
    EXPECT_EQ(std::string(a, 10), std::string(b, 10)) << x;
  }
}

TEST(FastFields, IntegerWriterMatchesGeneralWriter) {
  std::mt19937_64 rng(7);
  const std::int64_t edges[] = {0,         1,        -1,        9,         10,       -9,   -10,
                                99,        100,      999,       -999,      9999,     -999, 99999999,
                                100000000, -9999999, -10000000, INT64_MIN, INT64_MAX};
  auto check = [](std::int64_t v) {
    char fast[20];
    char slow[20];
    put_int_w<2>(fast, v);
    put_int(slow, v, 2);
    ASSERT_EQ(std::string(fast, 2), std::string(slow, 2)) << v;
    put_int_w<4>(fast, v);
    put_int(slow, v, 4);
    ASSERT_EQ(std::string(fast, 4), std::string(slow, 4)) << v;
    put_int_w<8>(fast, v);
    put_int(slow, v, 8);
    ASSERT_EQ(std::string(fast, 8), std::string(slow, 8)) << v;
  };
  for (const std::int64_t v : edges) check(v);
  for (std::int64_t v = -1000; v <= 10000; ++v) check(v);  // every year and day there is
  for (int i = 0; i < kRounds; ++i) {
    const int digits = static_cast<int>(rng() % 11);
    auto v =
        static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(std::pow(10, digits) + 1));
    check((rng() & 1U) != 0 ? -v : v);
  }
}

// Random field texts in and around the plain forms: blanks, signs, digits, a point, and now
// and then a character the plain readers must refuse.
std::string random_field(std::mt19937_64& rng, int width) {
  static const char kChars[] = "0123456789012345678901234567890123456789 .-+eDx/:\xC9\xFF";
  std::string s(static_cast<std::size_t>(width), ' ');
  const int used = static_cast<int>(rng() % static_cast<std::uint64_t>(width + 1));
  for (int i = width - used; i < width; ++i) {
    s[static_cast<std::size_t>(i)] = kChars[rng() % (sizeof kChars - 1)];
  }
  return s;
}

TEST(FastFields, PlainReadersAgreeWithGeneralReader) {
  std::mt19937_64 rng(11);
  int plain_hits = 0;
  for (int i = 0; i < kRounds; ++i) {
    for (const int d : {3, 6}) {
      std::string s = random_field(rng, 10);
      if (rng() % 2 == 0) {  // the common form: a point where the decimals put it
        const double v = std::uniform_real_distribution<double>(-999.0, 999.0)(rng);
        char buf[16];
        put_fixed(buf, v, 10, d);
        s.assign(buf, 10);
      }
      bool warned = false;
      const double general =
          read_real_text(s, d, [&](std::size_t, unsigned char) { warned = true; });
      double v = 0.0;
      if (plain_real_field(s.data(), s.size(), d, v)) {
        ++plain_hits;
        ASSERT_FALSE(warned) << s;  // a field that warns is never plain
        ASSERT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(general)) << s;
      }
      const bool point =
          d == 3 ? test::point_field<10, 3>(s.data(), v) : test::point_field<10, 6>(s.data(), v);
      if (point) {
        ASSERT_FALSE(warned) << s;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(general)) << s;
      }
    }
    const std::string t = random_field(rng, 8);
    std::int64_t n = 0;
    if (plain_int_field(t.data(), t.size(), n)) {
      bool invalid = false;
      const std::int64_t general =
          read_int_text(t, [&](std::size_t, unsigned char) { invalid = true; });
      ASSERT_FALSE(invalid) << t;
      ASSERT_EQ(n, general) << t;
    }
  }
  EXPECT_GT(plain_hits, kRounds / 4);  // the comparison did reach the plain path
}

// Hand-picked fields at the edges of the plain form. A field the general reader warns on
// (an exponent letter before the digits, a second sign) must go to it; the others must read
// alike wherever a plain reader takes them.
TEST(FastFields, PlainReadersDeclineWhatTheGeneralReaderWarnsOn) {
  struct Case {
    const char* text;
    bool warns;  // in a real field
  };
  const Case cases[] = {
      {"        E5", true},  {"       +E5", true},  {"       -E5", true},  {"         E", true},
      {"        d3", true},  {"        Q1", true},  {"    +-0.50", true},  {"       .E5", false},
      {"    1.5E+2", false}, {"      +1.5", false}, {"   -0.0000", false}, {"    -.5000", false},
      {"  0.000000", false}, {"  -0.00000", false}, {"      12.5", false}, {"1234567890", false},
      {"   -      ", false}, {"          ", false},
  };
  for (const Case& c : cases) {
    const std::string s(c.text);
    ASSERT_EQ(s.size(), 10U) << s;
    for (const int d : {3, 6}) {
      SCOPED_TRACE("field [" + s + "] d=" + std::to_string(d));
      bool warned = false;
      const double general =
          read_real_text(s, d, [&](std::size_t, unsigned char) { warned = true; });
      EXPECT_EQ(warned, c.warns);
      double v = 0.0;
      const bool plain = plain_real_field(s.data(), s.size(), d, v);
      EXPECT_FALSE(c.warns && plain);
      if (plain) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(general));
      }
      const bool point =
          d == 3 ? test::point_field<10, 3>(s.data(), v) : test::point_field<10, 6>(s.data(), v);
      EXPECT_FALSE(c.warns && point);
      if (point) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(general));
      }
    }
    std::int64_t n = 0;
    bool warned = false;
    const std::int64_t general =
        read_int_text(s, [&](std::size_t, unsigned char) { warned = true; });
    if (plain_int_field(s.data(), s.size(), n)) {
      EXPECT_FALSE(warned) << s;
      EXPECT_EQ(n, general) << s;
    }
  }
}

}  // namespace
}  // namespace dv98
