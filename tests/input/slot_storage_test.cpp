// A stored record gives back exactly the doubles that were read: plain values travel as
// counts of units, every other value (more decimals, exponent forms, -0.0, huge values) as a
// double beside the table.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "base/value_code.h"
#include "input/input_file.h"
#include "input/tables.h"
#include "support/input_text.h"
#include "support/tables_from_records.h"

namespace dv98 {
namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Tables of one receptor with one record, whose values are all plain.
Tables one_receptor_tables() {
  Records r;
  r.year.push_back(2016);
  r.day.push_back(1);
  r.recpt.push_back(1);
  r.x.push_back(300.0);
  r.y.push_back(4000.0);
  for (std::vector<double>& v : r.value) v.push_back(0.5);
  return build_tables(r, 1);
}

TEST(SlotStorage, EveryDoubleReadsBackBitForBit) {
  std::mt19937_64 rng(5);
  Tables t = one_receptor_tables();
  ASSERT_EQ(t.maxrecpt, 1);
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
  const ReceptorCells cells = t.receptor(0);
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(bits(cells.decode(units[i], scale[i])), bits(in[i]))
        << std::hexfloat << in[i] << " at scale " << scale[i];
  }
  // Plain values take no room beside the table: each value kept beside it takes the next
  // place there (the one record's values are plain), and fewer values than were encoded are.
  std::size_t beside = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (is_plain(units[i])) continue;
    ASSERT_EQ(other_index(units[i]), beside) << i;
    ++beside;
  }
  EXPECT_LT(beside, in.size());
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
  const Records file_order = file_order_records(head + lines);
  ASSERT_EQ(file_order.size(), 3U);
  const InputFile in = test::read_input_text(head + lines, "test");
  ASSERT_EQ(in.tables.maxrecpt, 1);
  ASSERT_EQ(in.tables.mdays, 3);
  const ReceptorCells cells = in.tables.receptor(0);
  ASSERT_EQ(cells.records(), 3);
  for (std::int32_t d = 0; d < 3; ++d) {
    const auto i = static_cast<std::size_t>(d);
    EXPECT_EQ(bits(cells.x(d)), bits(file_order.x[i])) << d;
    EXPECT_EQ(bits(cells.y(d)), bits(file_order.y[i])) << d;
    for (int k = 1; k <= kValueColumns; ++k) {
      EXPECT_EQ(bits(cells.value(d, k)), bits(file_order.value[static_cast<std::size_t>(k - 1)][i]))
          << "day " << d << " value " << k;
    }
  }
  const Tables rebuilt = build_tables(file_order, 1);
  const ReceptorCells rebuilt_cells = rebuilt.receptor(0);
  ASSERT_EQ(rebuilt_cells.records(), 3);
  for (std::int32_t d = 0; d < 3; ++d) {
    for (int k = 1; k <= kValueColumns; ++k) {
      EXPECT_EQ(bits(rebuilt_cells.value(d, k)), bits(cells.value(d, k)));
    }
  }
  EXPECT_EQ(bits(cells.value(0, 2)), bits(-0.0));  // the sign of zero survives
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
  const Records file_order = file_order_records(head + lines);
  ASSERT_EQ(file_order.size(), 10U);
  const InputFile in = test::read_input_text(head + lines, "test");
  const Tables& t = in.tables;
  ASSERT_EQ(t.maxrecpt, 2);
  for (std::int32_t p = 0; p < 2; ++p) {
    const ReceptorCells cells = t.receptor(p);
    ASSERT_EQ(cells.records(), 5);
    EXPECT_TRUE(cells.moves()) << p;
    for (std::int32_t d = 0; d < 5; ++d) {
      const auto i = static_cast<std::size_t>(2 * d + p);  // file order
      EXPECT_EQ(bits(cells.x(d)), bits(file_order.x[i])) << p << " " << d;
      EXPECT_EQ(bits(cells.y(d)), bits(file_order.y[i])) << p << " " << d;
    }
  }
  EXPECT_EQ(t.receptor(0).x(2), 301.0);
  EXPECT_EQ(t.receptor(1).x(3), 302.0);
  // Rebuilt from the records in file order, the tables read the same.
  const Tables rebuilt = build_tables(file_order, 2);
  ASSERT_EQ(rebuilt.maxrecpt, 2);
  for (std::int32_t p = 0; p < 2; ++p) {
    const ReceptorCells cells = t.receptor(p);
    const ReceptorCells rebuilt_cells = rebuilt.receptor(p);
    ASSERT_EQ(rebuilt_cells.records(), cells.records());
    for (std::int32_t d = 0; d < 5; ++d) {
      EXPECT_EQ(bits(rebuilt_cells.x(d)), bits(cells.x(d)));
      EXPECT_EQ(bits(rebuilt_cells.y(d)), bits(cells.y(d)));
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
  const InputFile full = test::read_input_text(head + lines, "test");
  ASSERT_EQ(full.tables.maxrecpt, 2);
  ASSERT_EQ(full.tables.mdays, 2);  // receptor 1 has four records, receptor 2 one
  for (int column = 1; column <= kValueColumns; ++column) {
    LoadPlan plan;
    plan.columns = 0;
    plan.analysed = column;
    const InputFile lean = test::read_input_text(head + lines, "test", plan);
    const std::vector<double> expected = selected_values(full.tables, column);
    ASSERT_EQ(lean.analysed_values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(bits(lean.analysed_values[i]), bits(expected[i])) << column << " " << i;
    }
    EXPECT_FALSE(lean.tables.has_column(column));
    EXPECT_EQ(lean.tables.receptor(0).date(1).day, full.tables.receptor(0).date(1).day);
    // Every record's date, in every cell of both receptors.
    ASSERT_EQ(lean.tables.maxrecpt, full.tables.maxrecpt);
    for (std::int32_t p = 0; p < full.tables.maxrecpt; ++p) {
      const ReceptorCells a = lean.tables.receptor(p);
      const ReceptorCells b = full.tables.receptor(p);
      ASSERT_EQ(a.records(), b.records()) << p;
      for (std::int32_t d = 0; d < b.records(); ++d) {
        EXPECT_EQ(a.date(d).year, b.date(d).year) << p << " " << d;
        EXPECT_EQ(a.date(d).day, b.date(d).day) << p << " " << d;
      }
    }
  }
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// Dates are kept as one code; years and days outside the usual ranges go beside the table.
TEST(SlotStorage, EveryYearAndDayReadsBack) {
  const std::int32_t years[] = {0, 1, 2016, 4095, 4096, 9999, -1, -999};
  const std::int32_t days[] = {0, 1, 366, 524287, 524288, 999999, -1, -99999};
  // One receptor with a record for every pair, stored as the loading stores them.
  Tables t;
  std::vector<std::uint32_t> per_number{0, 64};
  std::vector<std::int32_t> position;
  t.assign_positions(per_number, position);
  t.allocate_slots();
  ASSERT_EQ(t.maxrecpt, 1);
  ASSERT_EQ(t.size(), 64U);
  ValueCode codes[kSlotFields] = {};
  std::size_t slot = 0;
  std::int32_t beside = 0;  // pairs kept beside the table so far
  for (const std::int32_t y : years) {
    for (const std::int32_t d : days) {
      const std::int32_t code = t.encode_date(y, d);
      // A pair outside the usual ranges takes the next place beside the table.
      if (code < 0) {
        EXPECT_EQ(code, -1 - beside) << y << " " << d;
        ++beside;
      }
      t.store_record(slot, code, codes);
      t.set_coordinates(0, slot, codes[kFieldX], codes[kFieldY]);
      ++slot;
    }
  }
  EXPECT_EQ(beside, 64 - 4 * 4);  // only the usual ranges are coded in place
  const ReceptorCells cells = t.receptor(0);
  std::int32_t i = 0;
  for (const std::int32_t y : years) {
    for (const std::int32_t d : days) {
      EXPECT_EQ(cells.date(i).year, y);
      EXPECT_EQ(cells.date(i).day, d);
      ++i;
    }
  }
}

}  // namespace
}  // namespace dv98
