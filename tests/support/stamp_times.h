// Summaries with the times of change in their file stamps masked: two calls over the same
// files write the same summary but for those times, which the runs' own writing sets.
#pragma once

#include <cctype>
#include <string>

namespace dv98::test {

// The text with each stamp's "SIZE SECONDS.NANOSECONDS " written "SIZE T ": a run of digits,
// a space, a run of digits, a point, nine digits and a space. (A hand scan rather than
// std::regex, whose code GCC 12 warns of under the sanitizers.)
inline std::string masked_times(const std::string& text) {
  const auto digits = [&](std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
    return end;
  };
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t size_end = digits(i);
    if (size_end > i && size_end < text.size() && text[size_end] == ' ') {
      const std::size_t seconds_end = digits(size_end + 1);
      if (seconds_end > size_end + 1 && seconds_end < text.size() && text[seconds_end] == '.') {
        const std::size_t nanos_end = digits(seconds_end + 1);
        if (nanos_end == seconds_end + 10 && nanos_end < text.size() && text[nanos_end] == ' ') {
          out.append(text, i, size_end - i).append(" T ");
          i = nanos_end + 1;
          continue;
        }
      }
    }
    // No stamp starts here: the whole run of digits (or the one character) passes unchanged.
    const std::size_t next = size_end > i ? size_end : i + 1;
    out.append(text, i, next - i);
    i = next;
  }
  return out;
}

}  // namespace dv98::test
