// UTF-8 as the standard defines it: the length of the well-formed sequence at a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dv98 {

// The length of the well-formed UTF-8 sequence that starts at s[i] (1 for an ASCII byte), with
// its code point in `cp`; 0 where the bytes there are no such sequence: a stray continuation
// byte, a lead byte without its continuations, an overlong form, a surrogate or a code point
// above U+10FFFF.
inline std::size_t utf8_sequence(std::string_view s, std::size_t i, std::uint32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t len = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1FU;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0FU;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07U;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0U) != 0x80U) return 0;
    cp = (cp << 6U) | (cc & 0x3FU);
  }
  const std::uint32_t least = len == 2 ? 0x80U : len == 3 ? 0x800U : 0x10000U;
  if (cp < least || cp > 0x10FFFFU || (cp >= 0xD800U && cp <= 0xDFFFU)) return 0;
  return len;
}

// Whether every byte of `s` belongs to a well-formed UTF-8 sequence.
inline bool valid_utf8(std::string_view s) {
  std::uint32_t cp = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = utf8_sequence(s, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace dv98
