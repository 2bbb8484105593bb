#include "base/warnings.h"

#include <cstdio>

namespace dv98 {

void PendingWarnings::add(std::string message) {
  if (first.size() < static_cast<std::size_t>(kPrintedInvalid)) first.push_back(std::move(message));
  ++total;
}

std::string describe_byte(unsigned char c) {
  if (c >= 0x21 && c <= 0x7E) return std::string("'") + static_cast<char>(c) + "'";
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", c);
  return buf;
}

}  // namespace dv98
