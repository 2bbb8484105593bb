// The page's text helpers: escaping for XML, the number and date texts the page shows, and
// the writer that collects the page in chunks.
#include "pages/html_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/decimal.h"
#include "format/fixed_write.h"
#include "format/utf8.h"

namespace dv98::page {

// Walks back from the end to the last byte that starts a character and compares the length it
// announces with the bytes present. A line ending in E2 82 finds E2 at back = 2 with need = 3, so
// both bytes go. A complete four-byte character has three continuation bytes, so the loop runs out
// and cuts nothing.
std::string_view header_line_text(std::string_view line) {
  // The last lead byte among the final three, with only continuation bytes after it.
  const std::size_t n = line.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(line[n - back]);
    if ((c & 0xC0U) == 0x80U) continue;  // a continuation byte: look further back
    // ASCII and bytes that cannot start a character get a need of 1, which is never above back, so
    // they stay for append_escaped to deal with.
    const std::size_t need = c >= 0xF0 && c <= 0xF4   ? 4
                             : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xC2 && c <= 0xDF ? 2
                                                      : 1;
    if (need > back) line = line.substr(0, n - back);
    break;
  }
  return trimmed(line);
}

void append_escaped(std::string& out, std::string_view s) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        case '\t':
          out += ' ';
          break;
        default:
          // Line feed and carriage return land here too, so the escaped text stays on one line.
          if (c < 0x20 || c == 0x7F) {
            out += kReplacement;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // A multi-byte sequence, well-formed and of a code point that XML allows (no U+FFFE or
    // U+FFFF).
    std::uint32_t cp = 0;
    const std::size_t len = utf8_sequence(s, i, cp);
    const bool ok = len > 1 && cp != 0xFFFEU && cp != 0xFFFFU;
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      // Only one byte is consumed, so scanning resumes at the next one and a valid character right
      // after a broken byte survives.
      out += kReplacement;
      ++i;
    }
  }
}

std::string_view trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n");
  // Blank or empty input returns here, which guarantees that the search for the last character
  // below finds one.
  if (b == std::string_view::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string int_text(std::int64_t v) { return std::to_string(v); }

std::string value_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // The bound keeps the text well inside the 24-character field: a sign, at most 13 digits after
  // rounding up, the point and three decimals make 18.
  if (std::fabs(v) < 1e12) {
    char buf[32];
    const char* end = put_fixed(buf, v, 24, 3);
    return std::string(trimmed(std::string_view(buf, static_cast<std::size_t>(end - buf))));
  }
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 3);
  return std::string(buf, r.ptr);
}

std::string shortest_text(double v) {
  return std::isfinite(v) ? round_trip_text(v) : value_text(v);
}

std::string date_text(std::int32_t day, std::int32_t year) {
  return int_text(day) + "(" + int_text(year) + ")";
}

std::string ordinal(std::int64_t n) {
  // The last two digits are tested before the last one: 111 gives t = 11 and so "th", while 121
  // gives t = 21, u = 1 and so "st".
  const std::int64_t t = n % 100;
  const std::int64_t u = n % 10;
  const char* suffix = (t >= 11 && t <= 13) ? "th"
                       : u == 1             ? "st"
                       : u == 2             ? "nd"
                       : u == 3             ? "rd"
                                            : "th";
  return int_text(n) + suffix;
}

}  // namespace dv98::page
