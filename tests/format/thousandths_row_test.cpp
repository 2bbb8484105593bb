// The row writers give, for each of the seven fields, what the field writer gives, and decline
// a row exactly when some field of it would be declined; the vector form gives what the
// portable one gives. The row of any codes is, field by field, Fw.3 of the values.
#include "format/thousandths_row.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "base/cpu.h"
#include "base/value_code.h"
#include "format/fixed_fast.h"

namespace dv98 {
namespace {

TEST(ThousandthsRow, EveryFieldAsTheFieldWriterWritesIt) {
  std::mt19937_64 rng(17);
  // Counts of millionths of every kind: small, with ties to 500, at the 1000 boundary of the
  // whole part, beyond the plain range, and the other-form codes below it.
  auto draw = [&rng]() -> std::int32_t {
    switch (rng() % 8) {
      case 0:
        return static_cast<std::int32_t>(rng() % 2000) - 1000;
      case 1:
        return static_cast<std::int32_t>(rng() % 4000) * 500 - 1000000;
      case 2:
        return 999999499 - static_cast<std::int32_t>(rng() % 2000);
      case 3:
        return -999999999 + static_cast<std::int32_t>(rng() % 1000);
      case 4:
        return INT32_MIN + static_cast<std::int32_t>(rng() % 100);
      case 5:
        return static_cast<std::int32_t>(rng() % 2000000001) - 1000000000;
      default:
        return static_cast<std::int32_t>(rng() % 10000000) - 5000000;
    }
  };
  for (int round = 0; round < 200000; ++round) {
    std::int32_t micro[7];
    for (std::int32_t& m : micro)
      m = rng() % 4 == 0 ? draw() : static_cast<std::int32_t>(rng() % 300000);
    std::string expected(70, '#');
    bool all = true;
    for (int k = 0; k < 7; ++k) {
      const bool plain = micro[k] >= -999999999 && micro[k] <= 999999999;
      if (!plain || put_thousandths_w<10>(expected.data() + 10 * k, micro[k]) == nullptr)
        all = false;
    }
    std::string portable(70, '#');
    ASSERT_EQ(put_thousandths_row_portable(portable.data(), micro), all) << round;
    if (all) {
      ASSERT_EQ(portable, expected) << round;
    }
    for (const VectorLevel level : {VectorLevel::kSse41, VectorLevel::kAvx2}) {
      const ThousandthsRowWriter put_row = thousandths_row_forms().at(level);
      if (put_row == nullptr || !runs_here(level)) continue;
      std::string vector(70, '#');
      ASSERT_EQ(put_row(vector.data(), micro), all) << round;
      if (all) {
        ASSERT_EQ(vector, expected) << round;
      } else {
        ASSERT_EQ(vector, std::string(70, '#')) << "a declined row is left as it was";
      }
    }
    // Whatever the codes, the whole row: a plain code stands for its count of millionths, an
    // other one for any double.
    double value[7];
    std::string exact(70, '#');
    for (int k = 0; k < 7; ++k) {
      value[k] = is_plain(micro[k]) ? plain_code_value(micro[k], 6)
                                    : std::bit_cast<double>(rng()) * (rng() % 2 == 0 ? 1 : 0);
      put_fixed_w<10, 3>(exact.data() + 10 * k, value[k]);
    }
    for (const VectorLevel level : {VectorLevel::kPortable, VectorLevel::kSse41}) {
      const ThousandthsRowWriter put_row = thousandths_row_forms().at(level);
      if (put_row == nullptr || !runs_here(level)) continue;
      std::string row(70, '#');
      const char* end =
          put_millionths_row(row.data(), put_row, micro, [&](int k) { return value[k]; });
      ASSERT_EQ(end, row.data() + 70) << round;
      ASSERT_EQ(row, exact) << round;
    }
  }
}

}  // namespace
}  // namespace dv98
