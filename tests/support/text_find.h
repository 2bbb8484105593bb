// Finding pieces of a written text, for the tests of the pages.
#pragma once

#include <cstddef>
#include <string>

namespace dv98::test {

// The text between the first `open` at or after `from` and the following `close` ("" when
// either is missing).
inline std::string between(const std::string& s, const std::string& open, const std::string& close,
                           std::size_t from = 0) {
  const std::size_t b = s.find(open, from);
  if (b == std::string::npos) return {};
  const std::size_t e = s.find(close, b + open.size());
  if (e == std::string::npos) return {};
  return s.substr(b + open.size(), e - b - open.size());
}

// How often `what` stands in `s`, without overlaps.
inline std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

}  // namespace dv98::test
