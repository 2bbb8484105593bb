// The smallest run a study test lays out in each of its directories: answer n and one
// receptor over two days of 2016, its first day's total 0.1 and its second's 0.3.
#pragma once

#include <string>

namespace dv98::test {

inline const std::string kTwoDayOptions = "ALL\n0.5\nn\n";
inline const std::string kTwoDayInput =
    "RUN1.DAT\nt1\nt2\nt3\n     1\n"
    "2016     1          1    300.000  4000.000      0.100000  0.100000  0.000000  0.000000"
    "  0.000000  0.000000  0.000000\n"
    "2016     2          1    300.000  4000.000      0.300000  0.100000  0.000000  0.000000"
    "  0.000000  0.000000  0.000000\n";

}  // namespace dv98::test
