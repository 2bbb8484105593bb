// The CSV reader: the forms RFC 4180 allows (and LF line ends), each record with the line it
// starts on.
#include "format/csv_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dv98 {
namespace {

TEST(CsvRead, RecordsFieldsAndTheirLines) {
  struct Case {
    std::string text;
    std::vector<std::vector<std::string>> records;
    std::vector<std::int64_t> lines;
  };
  const std::vector<Case> cases = {
      {"", {}, {}},
      {"a", {{"a"}}, {1}},
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {",\r\n\r\n", {{"", ""}, {""}}, {1, 2}},
      {"\"a,b\",\"say \"\"hi\"\"\",\"\"\r\nx", {{"a,b", "say \"hi\"", ""}, {"x"}}, {1, 2}},
      {"\"two\r\nlines\",\"and\nmore\"\r\nnext", {{"two\r\nlines", "and\nmore"}, {"next"}}, {1, 4}},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9,\xE2\x82\xAC",
       {{"caf\xC3\xA9", "\xE2\x82\xAC"}},
       {1}},
      {"a\"b\"", {}, {}},  // refused: a quote inside an unquoted field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<CsvRecord> out;
    CsvFault fault;
    const bool ok = read_csv(c.text, out, fault);
    EXPECT_EQ(ok, c.text != "a\"b\"");
    if (!ok) continue;
    ASSERT_EQ(out.size(), c.records.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].fields, c.records[i]);
      EXPECT_EQ(out[i].line, c.lines[i]);
    }
  }
}

}  // namespace
}  // namespace dv98
