// The page's text: escaping for XML, the number and date texts the page shows, and the
// writer that collects the page in chunks.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "files/out_file.h"

namespace dv98::page {

// Appends `s` as XML text or attribute content: the five markup characters as references,
// valid UTF-8 as it is, and every byte that XML cannot carry (controls, broken UTF-8) as
// U+FFFD. A tab becomes a blank.
void append_escaped(std::string& out, std::string_view s);

// A title line without its leading and trailing blanks.
std::string_view trimmed(std::string_view s);

// A header line of the input as the page shows it: the line is cut at column 80, which may
// fall inside a UTF-8 character; the start of a character that the cut leaves incomplete is
// dropped (the text files keep every byte), then the blanks around the text.
std::string_view header_line_text(std::string_view line);

std::string int_text(std::int64_t v);

// A result value as the report prints it, with three decimals (rounded on the exact binary
// value, halfway away from zero), without the padding of its field. Beyond 1e12 the fixed
// form would be a long run of digits, so such values are written as 1.234e+15.
std::string value_text(double v);

// The threshold as the user gave it (the shortest text that reads back to the same value).
std::string shortest_text(double v);

// "day(year)" as the report writes a date, without the padding of its fields.
std::string date_text(std::int32_t day, std::int32_t year);

// n with its English ordinal suffix: 1st, 2nd, 3rd, 4th, ..., 11th, 12th, 13th, ..., 21st.
std::string ordinal(std::int64_t n);

// Collects the page in chunks and hands them to the output file, or appends them to a
// string.
class Html {
 public:
  explicit Html(OutFile& f) : f_(&f) { buf_.reserve(kChunk + 4096); }
  explicit Html(std::string& out) : s_(&out) { buf_.reserve(kChunk + 4096); }
  Html(const Html&) = delete;
  Html& operator=(const Html&) = delete;

  Html& operator<<(std::string_view s) {
    buf_.append(s);
    spill();
    return *this;
  }
  Html& operator<<(char c) {
    buf_ += c;
    return *this;
  }
  // Escaped text or attribute content.
  Html& esc(std::string_view s) {
    append_escaped(buf_, s);
    spill();
    return *this;
  }
  Html& integer(std::int64_t v) {
    char tmp[24];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf_.append(tmp, r.ptr);
    return *this;
  }
  // An SVG coordinate with at most one decimal. Callers pass chart positions, which the
  // scales keep finite and small; anything else is pinned to 0 or the clamp bounds.
  Html& c(double v) {
    if (!std::isfinite(v)) v = 0.0;
    v = std::clamp(v, -1e5, 1e5);
    long long t = std::llround(v * 10.0);
    if (t < 0) {
      buf_ += '-';
      t = -t;
    }
    integer(t / 10);
    if (t % 10 != 0) {
      buf_ += '.';
      buf_ += static_cast<char>('0' + t % 10);
    }
    return *this;
  }
  void finish() { flush(); }

 private:
  static constexpr std::size_t kChunk = 1U << 16U;
  void spill() {
    if (buf_.size() >= kChunk) flush();
  }
  void flush() {
    if (buf_.empty()) return;
    if (s_ != nullptr) {
      s_->append(buf_);
    } else {
      char* p = f_->room(buf_.size());
      std::memcpy(p, buf_.data(), buf_.size());
      f_->commit(p + buf_.size());
    }
    buf_.clear();
  }

  OutFile* f_ = nullptr;
  std::string* s_ = nullptr;
  std::string buf_;
};

}  // namespace dv98::page
