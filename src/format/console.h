// Console lines: a leading blank column, then the items of the line.
//
// Character items are written in full, one after another. A numeric item is preceded by one
// blank when it follows a character item and followed by one blank, except at the end of the
// line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dv98 {

// The text of a 64-bit real: 16 significant digits, fixed for 0.1 <= |x| < 1e16, otherwise
// scientific with a two- or three-digit exponent.
std::string real64_text(double x);
// The text of a 32-bit real: 9 significant digits, fixed for 0.1 <= |x| < 1e9.
std::string real32_text(float x);

class ConsoleLine {
 public:
  ConsoleLine();
  ConsoleLine& text(std::string_view s);
  ConsoleLine& integer(std::int64_t v);
  ConsoleLine& real64(double v);
  ConsoleLine& real32(float v);
  // The finished line, without its line end.
  std::string str() const;

 private:
  ConsoleLine& numeric(std::string_view digits);
  std::string line_;
  bool pending_blank_ = false;  // separator after the last numeric item
};

}  // namespace dv98
