// Fixed-column field rendering: Iw, Fw.d and Aw output fields.
//
// Each function writes exactly `w` characters at `dst` and returns dst + w. They never
// allocate on the common paths; they are called tens of millions of times per run.
#pragma once

#include <cstdint>
#include <string_view>

namespace dv98 {

// Iw: right-justified decimal integer, w asterisks when it does not fit.
char* put_int(char* dst, std::int64_t value, int w);

// Fw.d: value rounded to d decimals on its exact binary value, halfway away from zero; no sign
// on a value that rounds to zero; a leading 0 before the point only when a column is free;
// w asterisks when it does not fit; Inf / NaN left-justified.
char* put_fixed(char* dst, double value, int w, int d);

// Aw: the first w characters of `text`, or `text` right-justified in w columns.
char* put_alpha(char* dst, std::string_view text, int w);

// w blanks (the nX descriptor).
char* put_blanks(char* dst, int w);

// A literal text.
char* put_text(char* dst, std::string_view text);

}  // namespace dv98
