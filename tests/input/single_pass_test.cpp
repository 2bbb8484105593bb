// The usual file is read in one pass; the result must be what the counting and loading
// passes give, field for field, and any file that is not of the usual kind must be read the
// usual way. Inputs are built line by line so that each case changes one thing.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "support/input_text.h"
#include "support/record_text.h"
#include "support/tables_from_records.h"

namespace dv98 {
namespace {

// One record line, columns 1-117, in the plain layout.
std::string record(int year, int day, int recpt, double x, double y, double v) {
  return test::record_text(year, day, recpt, x, y, {v, v / 2, v / 3, v / 4, v / 5, v / 6, v / 7});
}

struct Shape {
  int receptors = 3;
  int days = 4;
  std::string eol = "\r\n";
  std::string count = "     3";
  // Changes one record line (0-based index in the file), after it is made.
  std::function<void(int, std::string&)> edit = [](int, std::string&) {};
  // Changes one record line's end, likewise.
  std::function<void(int, std::string&)> end = [](int, std::string&) {};
  std::string tail;  // after the last record
};

std::string input(const Shape& s) {
  std::string text;
  for (const char* head : {"RUN1.DAT", "t1", "t2", "t3"}) {
    text.append(head);
    text.append(s.eol);
  }
  text.append(s.count);
  text.append(s.eol);
  int i = 0;
  for (int d = 1; d <= s.days; ++d) {
    for (int r = 1; r <= s.receptors; ++r, ++i) {
      std::string line = record(2016, d, r, 300.0 + r, 4000.0, 0.001 * (d * 7 % 11) + 0.01 * r);
      s.edit(i, line);
      std::string eol = s.eol;
      s.end(i, eol);
      text.append(line);
      text.append(eol);
    }
  }
  text.append(s.tail);
  return text;
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

void expect_same(const InputFile& a, const InputFile& b) {
  EXPECT_EQ(a.header.hdrname, b.header.hdrname);
  EXPECT_EQ(a.header.title3, b.header.title3);
  EXPECT_EQ(a.header.nrecpt, b.header.nrecpt);
  EXPECT_EQ(a.maxrec, b.maxrec);
  EXPECT_EQ(a.first_day, b.first_day);
  EXPECT_EQ(a.first_recpt, b.first_recpt);
  EXPECT_EQ(a.count_warnings.first, b.count_warnings.first);
  EXPECT_EQ(a.count_warnings.total, b.count_warnings.total);
  EXPECT_EQ(a.load_warnings.first, b.load_warnings.first);
  EXPECT_EQ(a.load_warnings.total, b.load_warnings.total);
  EXPECT_EQ(a.content_after_mark, b.content_after_mark);
  EXPECT_EQ(a.bytes_after_mark, b.bytes_after_mark);
  EXPECT_EQ(a.lines_before_mark, b.lines_before_mark);
  EXPECT_EQ(a.blank_lines, b.blank_lines);
  EXPECT_EQ(a.first_blank_lines, b.first_blank_lines);
  EXPECT_EQ(a.outside_low, b.outside_low);
  EXPECT_EQ(a.outside_high, b.outside_high);
  EXPECT_EQ(a.short_last_line, b.short_last_line);
  EXPECT_EQ(a.short_last_length, b.short_last_length);
  EXPECT_EQ(a.trailing_blank_lines, b.trailing_blank_lines);
  if (b.trailing_blank_lines > 0) {
    EXPECT_EQ(a.first_trailing_blank, b.first_trailing_blank);
  }
  const Tables& s = a.tables;
  const Tables& t = b.tables;
  EXPECT_EQ(s.maxrecpt, t.maxrecpt);
  EXPECT_EQ(s.mdays, t.mdays);
  EXPECT_EQ(s.in_range, t.in_range);
  EXPECT_EQ(s.outside, t.outside);
  EXPECT_EQ(s.unequal, t.unequal);
  EXPECT_EQ(receptor_numbers(s), receptor_numbers(t));
  ASSERT_EQ(s.maxrecpt, t.maxrecpt);
  for (std::int32_t p = 0; p < s.maxrecpt; ++p) {
    EXPECT_EQ(s.first_slot(p), t.first_slot(p)) << p;
    EXPECT_EQ(s.count(p), t.count(p)) << p;
  }
  ASSERT_EQ(s.size(), t.size());
  for (int k = 1; k <= kValueColumns; ++k) ASSERT_EQ(s.has_column(k), t.has_column(k));
  for (std::int32_t p = 0; p < s.maxrecpt; ++p) {
    const ReceptorCells sc = s.receptor(p);
    const ReceptorCells tc = t.receptor(p);
    EXPECT_EQ(sc.number(), tc.number());
    ASSERT_EQ(sc.records(), tc.records());
    for (std::int32_t d = 0; d < sc.records(); ++d) {
      EXPECT_EQ(sc.date(d).year, tc.date(d).year);
      EXPECT_EQ(sc.date(d).day, tc.date(d).day);
      EXPECT_EQ(bits(sc.x(d)), bits(tc.x(d)));
      EXPECT_EQ(bits(sc.y(d)), bits(tc.y(d)));
      for (int k = 1; k <= kValueColumns; ++k) {
        if (s.has_column(k)) {
          EXPECT_EQ(bits(sc.value(d, k)), bits(tc.value(d, k)));
        }
      }
    }
  }
  ASSERT_EQ(a.analysed_values.size(), b.analysed_values.size());
  for (std::size_t i = 0; i < a.analysed_values.size(); ++i) {
    EXPECT_EQ(bits(a.analysed_values[i]), bits(b.analysed_values[i])) << i;
  }
}

// Each plan at 1, 2, 3 and 7 threads. The single pass reads a file of n records in at least
// min(n, 4 * threads) blocks, so that even these small files are cut into blocks read at
// once: at 1 thread each block a day row, at 2 threads two records, at 3 and 7 one.
std::vector<LoadPlan> plans_at_thread_counts(std::initializer_list<LoadPlan> plans) {
  std::vector<LoadPlan> out;
  for (const unsigned threads : {1U, 2U, 3U, 7U}) {
    for (LoadPlan p : plans) {
      p.threads = threads;
      out.push_back(p);
    }
  }
  return out;
}

TEST(SinglePass, GivesWhatTheTwoPassesGive) {
  struct Case {
    const char* what;
    Shape shape;
    bool one_pass;  // whether the single pass takes the file
    // Whether it does so when no value column is kept, and the dates are kept by day
    // position: when not the same as one_pass.
    std::optional<bool> bare_one_pass = std::nullopt;
  };
  auto with = [](auto change) {
    Shape s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"the usual file", Shape{}, true},
      {"LF line ends", with([](Shape& s) { s.eol.assign(1, '\n'); }), true},
      {"one receptor", with([](Shape& s) {
         s.receptors = 1;
         s.count = "     1";
       }),
       true},
      {"a -0.0 value and a moving receptor", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 4) l.replace(47, 10, " -0.000000");
           if (i == 7) l.replace(22, 10, "   999.000");
         };
       }),
       true},
      {"an invalid character in the header count", with([](Shape& s) { s.count = "    x3"; }),
       true},
      {"receptors out of turn", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 4) l.replace(13, 8, "       3");
           if (i == 5) l.replace(13, 8, "       2");
         };
       }),
       false},
      {"a value in another form", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 6) l.replace(57, 10, "  1.5E-01 ");
         };
       }),
       false},
      {"a short record", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 11) l.resize(60);
         };
       }),
       false},
      {"more receptors in the header than in the file", with([](Shape& s) { s.count = "     4"; }),
       false},
      {"a record after the days", with([](Shape& s) {
         s.tail = record(2016, 9, 1, 301.0, 4000.0, 0.5);
         s.tail.append("\r\n");
       }),
       false},
      {"an end-of-file byte", with([](Shape& s) { s.tail = "\x1A"; }), false},
      {"an end-of-file byte in a column no field reads", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 5) l[11] = '\x1A';
         };
       }),
       false},
      // The two lines with LF ends make up for the two bytes more, so the size is right.
      {"an end-of-file byte after the fields of a longer line", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 9) l.append(" \x1A");
         };
         s.end = [](int i, std::string& eol) {
           if (i == 10 || i == 11) eol.assign(1, '\n');
         };
       }),
       false},
      // The size is right, but the records no longer stand where one length puts them.
      {"a longer line and LF ends that make up for it", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 9) l.append("  ");
         };
         s.end = [](int i, std::string& eol) {
           if (i == 10 || i == 11) eol.assign(1, '\n');
         };
       }),
       false},
      {"a last line without its end",
       with([](Shape& s) { s.tail = record(2016, 9, 1, 301.0, 4000.0, 0.5); }), false},
      {"receptors with different dates on one day", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 5) l.replace(4, 6, "    77");
         };
       }),
       true, false},
      // Column 118 holds a CR that is not followed by the LF: the line is one byte longer,
      // and its CR LF still ends it; the LF must not be left to read as an empty record.
      {"a record ending CR CR LF", with([](Shape& s) {
         s.end = [](int i, std::string& eol) {
           if (i == 5) eol = "\r\r\n";
         };
       }),
       false},
      {"a longer record line", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 2) l += "  ";
         };
       }),
       false},
      // Records 5 and 6 stand on either side of the edge between the second and third day
      // rows, where blocks meet at every thread count. Each case keeps the file's size, so that
      // only the records at their places tell it from the usual file.
      {"a line cut at a block edge, the next one longer", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 5) l.resize(116);
           if (i == 6) l += " ";
         };
       }),
       false},
      // The CR ends one block and the LF opens the next, as the usual line end.
      {"a CR LF split across a block edge", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 6) l = "\n" + l;
         };
         s.end = [](int i, std::string& eol) {
           if (i == 5) eol = "\r";
         };
       }),
       true},
      {"an LF line end moved across a block edge", with([](Shape& s) {
         s.eol.assign(1, '\n');
         s.edit = [](int i, std::string& l) {
           if (i == 6) l = "\n" + l.substr(0, 116);
         };
         s.end = [](int i, std::string& eol) {
           if (i == 5) eol = "";
         };
       }),
       false},
      {"an end-of-file byte opening a block", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 6) l[0] = '\x1A';
         };
       }),
       false},
      {"a blank line opening a block", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 6) l.assign(l.size(), ' ');
         };
       }),
       false},
      {"the last record of a block out of turn", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 8) l.replace(13, 8, "       2");
         };
       }),
       false},
      {"receptors that move in later blocks", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 5) l.replace(22, 10, "   999.000");
           if (i == 10) l.replace(32, 10, "     1.500");
           if (i == 11) l.replace(22, 10, "   999.000");
         };
       }),
       true},
      // At 2 threads, record 4 opens a block whose day's receptor 1 stands in the block
      // before; at 3 and 7 threads, every record is a block of its own.
      {"receptor 2 with another date than receptor 1's, opening a block", with([](Shape& s) {
         s.edit = [](int i, std::string& l) {
           if (i == 4) l.replace(4, 6, "    77");
         };
       }),
       true, false},
      {"a file of fewer records than blocks", with([](Shape& s) { s.days = 1; }), true},
      {"a file of one record", with([](Shape& s) {
         s.days = 1;
         s.receptors = 1;
         s.count = "     1";
       }),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = input(c.shape);
    for (const LoadPlan& plan :
         plans_at_thread_counts({LoadPlan{}, LoadPlan{0U, 1}, LoadPlan{0U, 5}})) {
      SCOPED_TRACE("threads " + std::to_string(plan.threads));
      // The reference: the two passes on one thread over a source without a size (as a pipe
      // is), read line after line. The single pass at the plan's threads takes the file where
      // it can; where it cannot, the counting and the loading run in blocks on those threads.
      LoadPlan sequential = plan;
      sequential.threads = 1;
      InputReader two_passes = test::text_reader(text, "test", sequential, false);
      InputReader one_pass = test::text_reader(text, "test", plan, true);
      two_passes.count();
      two_passes.load();
      const InputFile& two = two_passes.file();
      one_pass.count();
      const bool counted_loads = test::read_in_one_pass(one_pass.file());
      // Where the single pass took the file, the records are loaded with the count.
      if (counted_loads) {
        SCOPED_TRACE("after the count");
        expect_same(one_pass.file(), two);
      }
      one_pass.load();  // nothing more to read where the count loaded the records
      const InputFile& one = one_pass.file();
      expect_same(one, two);
      // Both passes in one call, as read_input_text makes them, give the same.
      expect_same(test::read_input_text(text, "test", plan, true), two);
      EXPECT_EQ(test::read_in_one_pass(one), counted_loads);
      EXPECT_EQ(test::read_in_one_pass(one),
                plan.columns == 0 ? c.bare_one_pass.value_or(c.one_pass) : c.one_pass);
      EXPECT_FALSE(test::read_in_one_pass(two));
    }
  }
}

// A plain line whose fields read as -0.0 takes the whole-line path, which holds no sign for
// a count of zero units: the value, its code in the tables and the analysed value must
// still be -0.0, as the field readers give it (the sign decides how equal values rank).
TEST(SinglePass, MinusZeroOnTheWholeLinePathKeepsItsSign) {
  Shape shape;
  shape.edit = [](int i, std::string& l) {
    if (i == 4) {
      l.replace(22, 10, "    -0.000");  // x
      l.replace(47, 10, " -0.000000");  // the total
      l.replace(57, 10, "  -.000000");  // the second column, without the 0
    }
  };
  const std::string text = input(shape);
  for (const bool single : {false, true}) {
    for (const LoadPlan& plan :
         plans_at_thread_counts({LoadPlan{}, LoadPlan{0U, 1}, LoadPlan{0U, 2}})) {
      SCOPED_TRACE(std::string(single ? "single pass" : "two passes") + ", analysed column " +
                   std::to_string(plan.analysed));
      const InputFile in = test::read_input_text(text, "test", plan, single);
      // Record 4 is receptor 2 (position 1) on day 2 (position 1).
      const ReceptorCells cells = in.tables.receptor(1);
      EXPECT_TRUE(std::signbit(cells.x(1)));
      EXPECT_FALSE(std::signbit(cells.x(0)));
      if (in.tables.has_column(1)) {
        EXPECT_TRUE(std::signbit(cells.value(1, 1)));
        EXPECT_TRUE(std::signbit(cells.value(1, 2)));
      }
      if (plan.analysed != 0) {
        ASSERT_FALSE(in.analysed_values.empty());
        const double v = in.analysed_values[1 * static_cast<std::size_t>(in.tables.mdays) + 1];
        EXPECT_EQ(v, 0.0);
        EXPECT_TRUE(std::signbit(v));
      }
    }
  }
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// A sink that keeps every day row it is given, in the order given.
class RecordingSink final : public DayRowSink {
 public:
  void start(std::int32_t receptors, std::int32_t mdays) override {
    receptors_ = receptors;
    mdays_ = mdays;
  }
  bool add_day(std::size_t d, std::int32_t year,
               std::span<const std::int32_t> millionths) override {
    days.push_back(d);
    years.push_back(year);
    rows.emplace_back(millionths.begin(), millionths.end());
    return true;
  }
  void discard() override {
    days.clear();
    years.clear();
    rows.clear();
  }
  std::int32_t receptors_ = 0;
  std::int32_t mdays_ = 0;
  std::vector<std::size_t> days;
  std::vector<std::int32_t> years;
  std::vector<std::vector<std::int32_t>> rows;
};

// The day rows plan hands the sink every day row once, in day order, at any thread count:
// the analysed values the two passes give by cell, as counts of millionths. A file whose
// last block proves it unusual leaves the sink nothing.
TEST(SinglePass, DayRowsGoToTheSinkInDayOrderAtAnyThreadCount) {
  for (const bool usual : {true, false}) {
    Shape shape;
    shape.days = 40;
    if (!usual) {
      shape.edit = [](int i, std::string& l) {
        if (i == 119) l.replace(47, 10, " -0.000000");  // the last record's total
      };
    }
    const std::string text = input(shape);
    const InputFile two = test::read_input_text(text, "test", LoadPlan{0U, 1}, false);
    for (const unsigned threads : {1U, 2U, 3U, 7U}) {
      SCOPED_TRACE(std::string(usual ? "usual" : "unusual") + ", threads " +
                   std::to_string(threads));
      RecordingSink sink;
      const InputFile in =
          test::read_input_text(text, "test", LoadPlan::day_rows(1, sink, threads), true);
      EXPECT_EQ(in.rows_given, usual);
      if (!usual) {
        EXPECT_TRUE(sink.days.empty());
        EXPECT_EQ(in.analysed_values.size(), two.analysed_values.size());
        continue;
      }
      ASSERT_EQ(sink.days.size(), 40U);
      for (std::size_t d = 0; d < 40; ++d) {
        EXPECT_EQ(sink.days[d], d);
        EXPECT_EQ(sink.years[d], 2016);
        ASSERT_EQ(sink.rows[d].size(), 3U);
        for (std::size_t p = 0; p < 3; ++p) {
          EXPECT_EQ(sink.rows[d][p] / 1e6, two.analysed_values[p * 40 + d]) << d << " " << p;
        }
      }
    }
  }
}

// A day rows plan with a value column, or without its sink, is refused: the plan that keeps
// the tables must be named for it.
TEST(SinglePass, TheDayRowsPlanKeepsNoValueColumn) {
  RecordingSink sink;
  LoadPlan plan = LoadPlan::day_rows(1, sink);
  plan.columns = 1U;
  EXPECT_THROW(InputReader("x", plan), std::invalid_argument);
  plan = LoadPlan::day_rows(1, sink);
  plan.rows = nullptr;
  EXPECT_THROW(InputReader("x", plan), std::invalid_argument);
}

}  // namespace
}  // namespace dv98

namespace dv98 {
namespace {

// The counting and loading passes of a file that is not of the usual kind, on several threads:
// the file is cut into blocks of bytes wherever they fall (a few bytes each, for these small
// files), and the results must be those of the lines read one after another: counts,
// warnings with their line numbers in file order, blank lines, receptors outside the range,
// the short last line, the records.
TEST(SinglePass, TheCountingInBlocksGivesWhatTheLineByLineCountingGives) {
  const std::string head = "RUN1.DAT\r\nt1\r\nt2\r\nt3\r\n     3\r\n";
  auto rec = [](int day, int recpt, double v) {
    return record(2016, day, recpt, 300.0, 4000.0, v);
  };
  std::string many_warnings;
  for (int i = 0; i < 12; ++i) {
    std::string l = rec(1 + i / 3, 1 + i % 3, 0.25);
    l[1] = 'x';   // the year
    l[60] = '?';  // a value
    many_warnings += l + "\r\n";
  }
  std::string blanks_and_outside;
  for (int i = 0; i < 9; ++i) {
    blanks_and_outside += rec(1 + i, 1 + i % 3, 0.5) + "\n";
    blanks_and_outside += i % 2 == 0 ? std::string(40, ' ') + "\n" : "\r\n";
    if (i % 3 == 1) blanks_and_outside += rec(1 + i, 7 + i, 0.5) + "\n";
  }
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"receptor by receptor", rec(1, 1, 0.1) + "\r\n" + rec(2, 1, 0.2) + "\r\n" + rec(1, 2, 0.3) +
                                   "\r\n" + rec(2, 2, 0.4) + "\r\n" + rec(1, 3, 0.5) + "\r\n"},
      {"invalid characters in every line", many_warnings},
      {"blank lines and receptors outside the range", blanks_and_outside},
      {"lines longer than the cap", rec(1, 1, 0.1) + std::string(5000, 'z') + "\r\n" +
                                        rec(1, 2, 0.2) + std::string(300, ' ') + "\n" +
                                        rec(1, 3, 0.3) + "\n"},
      {"CR bytes inside lines and CR-only lines", rec(1, 1, 0.1) + "\r\r\n\r\r\r\n" +
                                                      rec(1, 2, 0.2).insert(30, "\r") + "\n\n" +
                                                      rec(1, 3, 0.3) + "\r\n"},
      {"a short last line without its end",
       rec(1, 1, 0.1) + "\n" + rec(1, 2, 0.2) + "\n" + rec(1, 3, 0.3).substr(0, 50)},
      {"a last line without its end, CR bytes after it",
       rec(1, 1, 0.1) + "\n" + rec(1, 2, 0.2) + "\n" + rec(1, 3, 0.3) + "\r\r"},
      {"CR bytes alone after the last line end", rec(1, 1, 0.1) + "\n" + rec(1, 2, 0.2) + "\r\n\r"},
      {"an end-of-file byte after some records",
       rec(1, 1, 0.1) + "\n" + rec(1, 2, 0.2) + "\n\x1A" + rec(1, 3, 0.3) + "\n"},
      {"an end-of-file byte inside a line",
       rec(1, 1, 0.1) + "\n" + rec(1, 2, 0.2).replace(40, 1, "\x1A") + "\n"},
      {"one record", rec(1, 1, 0.1) + "\r\n"},
      {"one byte", "7"},
      {"the header alone", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = head + c.body;
    // Read line after line from a source without a size, as a pipe is.
    const InputFile reference = test::read_input_text(text, "test", LoadPlan{}, false);
    for (const unsigned threads : {2U, 3U, 7U, 64U}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      LoadPlan plan;
      plan.threads = threads;
      expect_same(test::read_input_text(text, "test", plan, true), reference);
    }
  }
}

}  // namespace
}  // namespace dv98
