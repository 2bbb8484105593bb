// Summaries with the times of change in their file stamps masked: two calls over the same
// files write the same summary but for those times, which the runs' own writing sets.
#pragma once

#include <regex>
#include <string>

namespace dv98::test {

// The text with each stamp's "SIZE SECONDS.NANOSECONDS " written "SIZE T ".
inline std::string masked_times(const std::string& text) {
  static const std::regex kStamp("([0-9]+) [0-9]+\\.[0-9]{9} ");
  return std::regex_replace(text, kStamp, "$1 T ");
}

}  // namespace dv98::test
