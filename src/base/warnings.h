// Warnings gathered before they can be reported, and the description of a byte in a message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dv98 {

// Of the invalid-character warnings of a run, this many are printed; later ones are counted.
inline constexpr int kPrintedInvalid = 5;

// Warnings of a reading pass, kept to be reported when the pass's phase comes.
struct PendingWarnings {
  std::vector<std::string> first;  // the first few messages
  std::int64_t total = 0;
  void add(std::string message);
};

// "'c'" for a printable byte, otherwise "0xNN".
std::string describe_byte(unsigned char c);

}  // namespace dv98
