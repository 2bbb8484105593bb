// A reader of CSV text as RFC 4180 defines it: records of fields separated by commas, ended
// by CR LF (or LF alone), a field quoted when it holds a comma, a quote (doubled) or a line
// break. The text must be UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dv98 {

struct CsvRecord {
  std::int64_t line = 0;  // the line the record starts on, from 1
  std::vector<std::string> fields;
  std::vector<bool> quoted;  // for each field, whether it was written in quotes
};

struct CsvFault {
  std::int64_t line = 0;  // the line of the fault, from 1
  std::string what;       // what is wrong there, e.g. "a quote inside an unquoted field"
  bool unended = false;   // the text ends inside a quoted field
};

// The records of `text`, in order. A byte-order mark at the start is skipped; the line end
// after the last record may be missing. False, with the first fault, for text that is not
// UTF-8 or not CSV: a quote inside an unquoted field, text after a closing quote, a quoted
// field that does not end, a CR without its LF, a NUL byte.
bool read_csv(std::string_view text, std::vector<CsvRecord>& out, CsvFault& fault);

}  // namespace dv98
