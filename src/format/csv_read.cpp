// The CSV reader. The text is checked to be UTF-8 first (a leading byte-order mark skipped),
// and the first byte that is not is reported with its line; each record keeps the line it
// starts on, so that every fault found later can name it.
#include "format/csv_read.h"

#include "format/utf8.h"

namespace dv98 {
namespace {

std::string hex_byte(unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[c >> 4U] + kHex[c & 15U];
}

// The first byte that is no part of well-formed UTF-8, with its line; false where there is
// none.
bool first_non_utf8(std::string_view text, CsvFault& fault) {
  std::int64_t line = 1;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    const std::size_t n = utf8_sequence(text, i, cp);
    if (n == 0) {
      fault = {line, "not UTF-8 text (the byte " + hex_byte(static_cast<unsigned char>(text[i])) +
                         "); save the sheet as UTF-8 CSV"};
      return true;
    }
    if (cp == '\n') ++line;
    i += n;
  }
  return false;
}

}  // namespace

bool read_csv(std::string_view text, std::vector<CsvRecord>& out, CsvFault& fault) {
  out.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (first_non_utf8(text, fault)) return false;
  std::int64_t line = 1;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Reads a line end at i (CR LF or LF); false where there is none.
  auto line_end = [&]() {
    if (i < n && text[i] == '\n') {
      ++i;
      ++line;
      return true;
    }
    if (i + 1 < n && text[i] == '\r' && text[i + 1] == '\n') {
      i += 2;
      ++line;
      return true;
    }
    return false;
  };
  while (i < n) {
    CsvRecord rec;
    rec.line = line;
    for (;;) {
      std::string field;
      const bool quoted = i < n && text[i] == '"';
      if (quoted) {
        const std::int64_t opened = line;
        ++i;
        for (;;) {
          if (i >= n) {
            fault = {opened, "a quoted field that does not end (its closing quote is missing)",
                     true};
            return false;
          }
          const char c = text[i];
          if (c == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (c == '\n') ++line;
          if (c == '\0') {
            fault = {line, "a NUL byte"};
            return false;
          }
          field += c;
          ++i;
        }
        if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          fault = {line,
                   "text after the closing quote of a field (a quote inside a field is "
                   "written twice)"};
          return false;
        }
      } else {
        while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          if (text[i] == '"') {
            fault = {line,
                     "a quote inside an unquoted field (a field with quotes is quoted, "
                     "its quotes written twice)"};
            return false;
          }
          if (text[i] == '\0') {
            fault = {line, "a NUL byte"};
            return false;
          }
          field += text[i];
          ++i;
        }
      }
      rec.fields.push_back(std::move(field));
      rec.quoted.push_back(quoted);
      if (i < n && text[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    if (i < n && !line_end()) {
      fault = {line, "a carriage return without its line feed"};
      return false;
    }
    out.push_back(std::move(rec));
  }
  return true;
}

}  // namespace dv98
