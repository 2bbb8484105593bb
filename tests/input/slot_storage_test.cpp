// A stored record gives back exactly the doubles that were read: plain values travel as
// counts of units, every other value (more decimals, exponent forms, -0.0, huge values) as a
// double beside the table.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "input/input_file.h"
#include "input/tables.h"

namespace dv98 {
namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(SlotStorage, EveryDoubleReadsBackBitForBit) {
  std::mt19937_64 rng(5);
  Tables t;
  std::vector<double> in;
  std::vector<std::int32_t> units;
  std::vector<int> scale;
  const double edge[] = {0.0,         -0.0,        1e-7,  0.1234567,
                         -999.999999, 999.999999,  1e300, -std::numeric_limits<double>::max(),
                         5e-324,      2147.483648, 0.15};
  for (const double v : edge) {
    for (const int s : {3, 6}) {
      in.push_back(v);
      scale.push_back(s);
    }
  }
  for (int i = 0; i < 200000; ++i) {
    const int s = (rng() & 1U) != 0 ? 6 : 3;
    const auto m = static_cast<std::int64_t>(rng() % 2000000000ULL) - 1000000000;
    switch (rng() % 3) {
      case 0:  // a plain value: a count of units, as the reader makes it
        in.push_back(static_cast<double>(m) / (s == 6 ? 1e6 : 1e3));
        break;
      case 1:  // one decimal more than the column holds
        in.push_back(static_cast<double>(m) / (s == 6 ? 1e7 : 1e4));
        break;
      default: {  // random bits with exponents around the columns' magnitudes
        const std::uint64_t exponent = std::uint64_t{1000 + rng() % 40} << 52U;
        in.push_back(std::bit_cast<double>((rng() & ~(std::uint64_t{0x7FF} << 52U)) | exponent));
      }
    }
    scale.push_back(s);
  }
  units.resize(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) units[i] = t.encode(in[i], scale[i]);
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(bits(t.decode(units[i], scale[i] == 6 ? 1e6 : 1e3)), bits(in[i]))
        << std::hexfloat << in[i] << " at scale " << scale[i];
  }
  // Plain values take no room beside the table.
  EXPECT_LT(t.other_values.size(), in.size());
}

TEST(SlotStorage, ReaderKeepsEveryFieldForm) {
  // One receptor, three days, values in plain and other forms; the tables read them back as
  // the general field reader gives them.
  const std::string head = "RUN1.DAT\nt1\nt2\nt3\n     1\n";
  const std::string lines =
      "2016     1          1    300.000  4000.000      0.123456 -0.000000  1.5E-1   .1234567"
      "  1E999    -1E999    12345678\n"
      "2016     2          1  1.23456E2  4000.0001     -0.0005   0.0005    0.00049999 7.-1"
      "    +1.25     - 2.5     1 2 3\n"
      "2016     3          1  -2536.598 -9999.999   999.999999-99.999999  0         -0"
      "        x.5       0.0       0.0\n";
  Records file_order;
  const InputFile in = read_input_text(head + lines, "test", &file_order);
  ASSERT_EQ(in.tables.maxrecpt, 1);
  ASSERT_EQ(in.tables.mdays, 3);
  for (std::size_t d = 0; d < 3; ++d) {
    EXPECT_EQ(bits(in.tables.x(0, d)), bits(file_order.x[d])) << d;
    EXPECT_EQ(bits(in.tables.y(0, d)), bits(file_order.y[d])) << d;
    for (int k = 1; k <= kValueColumns; ++k) {
      EXPECT_EQ(bits(in.tables.value(d, k)),
                bits(file_order.value[static_cast<std::size_t>(k - 1)][d]))
          << "day " << d << " value " << k;
    }
  }
  const Tables rebuilt = build_tables(file_order, 1);
  for (std::size_t d = 0; d < 3; ++d) {
    for (int k = 1; k <= kValueColumns; ++k) {
      EXPECT_EQ(bits(rebuilt.value(d, k)), bits(in.tables.value(d, k)));
    }
  }
  EXPECT_EQ(bits(in.tables.value(0, 2)), bits(-0.0));  // the sign of zero survives
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// Coordinates are kept once per receptor while its records share them; a receptor that
// moves keeps every record's own, before and after the move, whatever form they have.
TEST(SlotStorage, CoordinatesOfEveryRecordOfAMovingReceptor) {
  const std::string head = "RUN1.DAT\nt1\nt2\nt3\n     2\n";
  auto rec = [](int day, int recpt, const char* xy) {
    std::string s = "2016";
    s += std::string(6 - std::to_string(day).size(), ' ') + std::to_string(day);
    s += "   ";
    s += std::string(8 - std::to_string(recpt).size(), ' ') + std::to_string(recpt);
    return s + " " + xy + "\n";
  };
  const char* a = "   300.000  4000.000";
  const char* b = "   301.000  4000.000";
  const char* c = "  3.02E2    4000.000";  // another form
  const std::string lines = rec(1, 1, a) + rec(1, 2, a) + rec(2, 1, a) + rec(2, 2, a) +
                            rec(3, 1, b) + rec(3, 2, a) + rec(4, 1, a) + rec(4, 2, c) +
                            rec(5, 1, c) + rec(5, 2, c);
  Records file_order;
  const InputFile in = read_input_text(head + lines, "test", &file_order);
  const Tables& t = in.tables;
  ASSERT_EQ(t.maxrecpt, 2);
  for (std::int32_t p = 0; p < 2; ++p) {
    for (std::size_t d = 0; d < 5; ++d) {
      const std::size_t slot = t.start[static_cast<std::size_t>(p)] + d;
      const std::size_t i = 2 * d + static_cast<std::size_t>(p);  // file order
      EXPECT_EQ(bits(t.x(p, slot)), bits(file_order.x[i])) << p << " " << d;
      EXPECT_EQ(bits(t.y(p, slot)), bits(file_order.y[i])) << p << " " << d;
    }
  }
  EXPECT_EQ(t.x(0, 2), 301.0);
  EXPECT_EQ(t.x(1, t.start[1] + 3), 302.0);
  // Rebuilt from the records in file order, the tables read the same.
  const Tables rebuilt = build_tables(file_order, 2);
  for (std::int32_t p = 0; p < 2; ++p) {
    for (std::size_t d = 0; d < 5; ++d) {
      const std::size_t slot = t.start[static_cast<std::size_t>(p)] + d;
      EXPECT_EQ(bits(rebuilt.x(p, slot)), bits(t.x(p, slot)));
    }
  }
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// A run that keeps no value column gets the analysed column's cells from the loading pass
// itself: they must be the cells the full tables give, bit for bit, with values in other
// forms, receptors with fewer or more records than mdays, and records out of range.
TEST(SlotStorage, AnalysedCellsFromTheLoadingPassAreTheTablesCells) {
  const std::string head = "RUN1.DAT\nt1\nt2\nt3\n     3\n";
  const std::string lines =
      "2016     1          1    300.000  4000.000      0.123456 -0.000000  1.5E-1   .1234567"
      "  1E999    -1E999    12345678\n"
      "2016     1          2    300.000  4000.000      0.5       0.25      0.125     0.0625"
      "    0.03125   0.015625  0.0078125\n"
      "2016     2          1    300.000  4000.000     -0.0005   0.0005    0.00049999 7.-1"
      "    +1.25     - 2.5     1 2 3\n"
      "2016     2          9    300.000  4000.000      9.0       9.0       9.0       9.0"
      "       9.0       9.0       9.0\n"
      "2016     3          1    300.000  4000.000    999.999999-99.999999  0         -0"
      "        x.5       0.0       0.0\n"
      "2016     4          1    300.000  4000.000      1.000000  2.000000  3.000000  4.000000"
      "  5.000000  6.000000  7.000000\n";
  const InputFile full = read_input_text(head + lines, "test");
  ASSERT_EQ(full.tables.maxrecpt, 2);
  ASSERT_EQ(full.tables.mdays, 2);  // receptor 1 has four records, receptor 2 one
  const CellView cells{&full.tables};
  for (int column = 1; column <= kValueColumns; ++column) {
    LoadPlan plan;
    plan.columns = 0;
    plan.analysed = column;
    const InputFile lean = read_input_text(head + lines, "test", nullptr, plan);
    const std::vector<double> expected = selected_values(cells, column);
    ASSERT_EQ(lean.analysed_values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(bits(lean.analysed_values[i]), bits(expected[i])) << column << " " << i;
    }
    EXPECT_FALSE(lean.tables.has_column(column));
    EXPECT_EQ(lean.tables.day(1), full.tables.day(1));
  }
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// Dates are kept as one code; years and days outside the usual ranges go beside the table.
TEST(SlotStorage, EveryYearAndDayReadsBack) {
  Tables t;
  const std::int32_t years[] = {0, 1, 2016, 4095, 4096, 9999, -1, -999};
  const std::int32_t days[] = {0, 1, 366, 524287, 524288, 999999, -1, -99999};
  for (const std::int32_t y : years) {
    for (const std::int32_t d : days) {
      const std::int32_t code = t.encode_date(y, d);
      EXPECT_EQ(t.date(code).year, y);
      EXPECT_EQ(t.date(code).day, d);
    }
  }
  EXPECT_EQ(t.odd_dates.size(), 64U - 4U * 4U);  // only the usual ranges are coded in place
}

}  // namespace
}  // namespace dv98
