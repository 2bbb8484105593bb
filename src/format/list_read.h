// Free-form reading of a list of values (the options file).
//
// Values are separated by blanks, tabs, commas or line ends. Two commas with only blanks
// between them give a null value (the variable keeps its value); a slash ends the read;
// r*v repeats a value and r* gives r null values. Character values may be delimited by
// apostrophes or quotation marks (a doubled delimiter stands for one) and are cut or padded
// to their variable's length.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace dv98 {

struct ListTarget {
  enum class Kind { kChars, kReal };
  Kind kind = Kind::kChars;
  std::string* chars = nullptr;  // kChars: receives exactly `length` characters
  std::size_t length = 0;
  double* real = nullptr;  // kReal
  const char* name = "";   // for messages
};

// An invalid character in a numeric value: 1-based line and column, and the byte.
using ListInvalidFn = std::function<void(std::size_t line, std::size_t column, unsigned char c)>;

// Reads the targets in order from `lines`. Throws FileLayerError (naming `file`) when the
// lines end before every target has a value, or a delimited text stands where a number is
// expected.
void read_value_list(const std::vector<std::string>& lines, std::span<ListTarget> targets,
                     const std::string& file, const ListInvalidFn& on_invalid);

}  // namespace dv98
