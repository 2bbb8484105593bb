// Warnings gathered before they can be reported, and the description of a byte in a message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// A text as a one-line message shows it: control bytes (and DEL) as \xNN, and with
// `ascii_only` every byte above 0x7E too; the rest as it stands.
std::string shown_text(std::string_view text, bool ascii_only);

// A path (or another name) as a message names it: in single quotes, as shown_text shows it,
// so that a leading or trailing blank shows.
std::string in_quotes(std::string_view path);

}  // namespace dv98
