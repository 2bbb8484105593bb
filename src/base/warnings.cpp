// Pending warnings and the texts a message shows of bytes. A pending list keeps the first
// kPrintedInvalid messages and counts every one; a shown text is one line, whatever bytes it
// was given.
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

std::string shown_text(std::string_view text, bool ascii_only) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || (ascii_only && c > 0x7E)) {
      out += "\\x";
      out += kHex[c >> 4U];
      out += kHex[c & 0xFU];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string in_quotes(std::string_view path) {
  std::string out = "'";
  out += shown_text(path, false);
  out += '\'';
  return out;
}

}  // namespace dv98
