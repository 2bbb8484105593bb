// What the run says of its input on standard error: the warnings of the count and the
// loading, of records with unequal counts and of an end mark, and the reasons of the stops for
// an input without records or receptors. Each message names the input file and, where there
// is one, its line.
#include "run/input_notes.h"

#include <map>
#include <optional>
#include <string>

#include "input/record_layout.h"

namespace dv98 {
namespace {

// Of the receptors whose record count is not the common one, this many are named.
constexpr std::int32_t kNamedReceptors = 5;

std::string date_text(const Date& d) {
  return "year " + std::to_string(d.year) + " day " + std::to_string(d.day);
}

constexpr const char* kByPosition = "days are matched by position in the file, not by date";

// Receptors whose record counts differ from the count most of them share (at a tie, the one
// reached first in receptor order).
void report_unequal_counts(Terminal& term, const std::string& input, const Tables& t) {
  // One pass finds the common count, and `sharing` stays equal to the tally of `common`
  // throughout. The strict comparison settles ties: for counts 3, 2, 2, 3 the count 2 reaches two
  // receptors first, so the later second 3 does not replace it.
  std::map<std::int32_t, std::int32_t> tally;
  std::int32_t common = t.count(0);
  std::int32_t sharing = 0;
  for (std::int32_t p = 0; p < t.maxrecpt; ++p) {
    const std::int32_t n = ++tally[t.count(p)];
    if (n > sharing) {
      sharing = n;
      common = t.count(p);
    }
  }
  std::string others;
  std::int32_t named = 0;
  for (std::int32_t p = 0; p < t.maxrecpt && named < kNamedReceptors; ++p) {
    if (t.count(p) == common) continue;
    others += (named++ == 0 ? "" : ", ") + std::string("receptor ") + std::to_string(t.recpt(p)) +
              " has " + counted(t.count(p), "record");
  }
  // Receptors that do not share the common count, whether named or not. With 10 receptors, 3 of
  // them sharing, 7 differ; 5 are named and the text ends in "and 2 more".
  const std::int32_t differing = t.maxrecpt - sharing;
  if (differing > named) others += ", and " + std::to_string(differing - named) + " more";
  term.warning(input + ": receptors have unequal record counts: " + counted(sharing, "receptor") +
               (sharing == 1 ? " has " : " have ") + counted(common, "record") + ", but " + others +
               " (" + counted(differing, "receptor") + " with another count); " + kByPosition +
               ", and " + counted(t.mdays, "day") + (t.mdays == 1 ? " is" : " are") +
               " used for every receptor");
}

// The receptor numbers found outside 1..nrecpt: "7", or "-1 to 99".
std::string outside_numbers(const InputFile& in) {
  // Only the two extremes are known, so "-1 to 99" does not say that the numbers between them
  // occur. The callers use this only after finding at least one record outside the range that is
  // not blank.
  return in.outside_low == in.outside_high
             ? std::to_string(in.outside_low)
             : std::to_string(in.outside_low) + " to " + std::to_string(in.outside_high);
}

}  // namespace

void report_eof_mark(Terminal& term, const std::string& input, const InputFile& in) {
  if (!in.content_after_mark) return;
  term.warning(input + ": " + counted(in.bytes_after_mark, "byte") +
               " after the end-of-file byte 0x1A (after line " +
               std::to_string(in.lines_before_mark) + ")" +
               (in.bytes_after_mark == 1 ? " was" : " were") + " ignored");
}

// Line numbers start at 1, so 0 stands for no short last line.
void report_short_last_line(Terminal& term, const std::string& input, const InputFile& in) {
  if (in.short_last_line == 0) return;
  term.warning(input + ": the last line (line " + std::to_string(in.short_last_line) +
               ") has no line end and only " + std::to_string(in.short_last_length) + " of the " +
               std::to_string(kRecordWidth) +
               " columns of a record: the file may be cut short (the missing columns read as "
               "blanks)");
}

// The warning on counts comes first because the one on dates depends on it: the note that days are
// matched by position is added to the second only when the first has not already given it. Day
// positions are held from 0 and shown from 1, and the dates are compared with those of the
// receptor at position 0.
void report_record_warnings(Terminal& term, const std::string& input, const Tables& t) {
  if (t.unequal) report_unequal_counts(term, input, t);
  if (const std::optional<DateMismatch> m = t.first_date_mismatch()) {
    term.warning(input + ": at day position " + std::to_string(m->day + 1) + ", receptor " +
                 std::to_string(t.recpt(m->position)) + " has " + date_text(m->other) +
                 " where receptor " + std::to_string(t.recpt(0)) + " has " + date_text(m->first) +
                 " (the first day position whose dates differ)" +
                 (t.unequal ? std::string() : std::string("; ") + kByPosition));
  }
}

// A fresh silent terminal applies the same wording and print limit as a real run, but starts its
// count of invalid characters at zero for this year. The count's warnings must be replayed before
// the load's, since both draw on one limit: with 4 and then 3, the first 4 and one of the load's
// are kept, and the closing count says 7. warning_lines() adds that closing count itself, so
// finish_warnings() is not needed here.
std::vector<std::string> year_warning_lines(const std::string& input, const YearInvalid& invalid,
                                            const Tables& cut) {
  Terminal year(Terminal::kSilent);
  year.replay(invalid.count);
  year.replay(invalid.load);
  report_record_warnings(year, input, cut);
  return year.warning_lines();
}

void report_table_warnings(Terminal& term, const std::string& input, const InputFile& in) {
  const Tables& t = in.tables;
  const std::string file = input + ": ";
  report_record_warnings(term, input, t);
  // The blank lines among the records, then those after the last record.
  const std::int64_t among = in.blank_lines - in.trailing_blank_lines;
  // Taking the first entry relies on `first_blank_lines` being in file order, with the blank lines
  // among the records ahead of the trailing ones.
  if (among == 1) {
    term.warning(file + "line " + std::to_string(in.first_blank_lines[0]) +
                 " is a blank line among the records: it counts as a record line (maxrec) but "
                 "enters no table");
  } else if (among > 1) {
    std::string lines;
    std::int64_t named = 0;
    for (const std::int64_t n : in.first_blank_lines) {
      if (named == among) break;
      lines += (lines.empty() ? "" : ", ") + std::to_string(n);
      ++named;
    }
    if (among > named) lines += ", ...";
    term.warning(file + std::to_string(among) + " blank lines among the records (lines " + lines +
                 "): they count as record lines (maxrec) but enter no table");
  }
  const std::int64_t trailing = in.trailing_blank_lines;
  if (trailing == 1) {
    term.warning(file + "line " + std::to_string(in.first_trailing_blank) +
                 " is a blank line at the end of the file: it counts as a record line (maxrec) "
                 "but enters no table");
  } else if (trailing > 1) {
    term.warning(file + std::to_string(trailing) + " blank lines at the end of the file (lines " +
                 std::to_string(in.first_trailing_blank) + " to " +
                 std::to_string(in.first_trailing_blank + trailing - 1) +
                 "): they count as record lines (maxrec) but enter no table");
  }
  // `outside` counts the blank lines too, and these have had their own warnings above. With 5
  // outside and 3 blank, 2 records are reported here.
  const std::int64_t others = t.outside - in.blank_lines;
  if (others > 0) {
    const std::string numbers = outside_numbers(in);
    term.warning(file + counted(others, "record") + (others == 1 ? " has" : " have") +
                 " a receptor number outside 1.." + std::to_string(in.header.nrecpt) + " (" +
                 numbers + ") and " + (others == 1 ? "is" : "are") + " left out of the tables");
  }
}

// Builds one sentence from up to three parts: why no number could match, which numbers the records
// hold instead, and how many lines are blank. It is meant for an input that has record lines but
// none in the tables, as the wording for blank lines depends on that.
std::string no_receptor_reason(const std::string& input, const InputFile& in) {
  const std::string count = std::to_string(in.header.nrecpt);
  std::string s = input + ": ";
  if (in.header.nrecpt < 1) {
    s += "header line 5 gives the receptor count " + count + ", so no receptor number lies in 1.." +
         count;
  } else {
    s += "no record has a receptor number in 1.." + count +
         " (1 to the receptor count of header line 5)";
  }
  // Blank lines are taken out first, so that receptor numbers are quoted only when a record that
  // is not blank supplied them.
  const std::int64_t others = in.tables.outside - in.blank_lines;
  if (others > 0) {
    s += std::string("; the records hold receptor ") +
         (in.outside_low == in.outside_high ? "number " : "numbers ") + outside_numbers(in);
  }
  // With no other record outside the range and none in the tables, the blank lines are all there
  // is, which is why the text can say that every record line is blank. Otherwise they are counted
  // as an addition, as in "; the records hold receptor number 99, and 2 record lines are blank".
  if (in.blank_lines > 0) {
    s += others > 0 ? ", and " : "; ";
    s += others > 0 ? counted(in.blank_lines, "record line") +
                          (in.blank_lines == 1 ? " is" : " are") + " blank"
                    : std::string("every record line is blank");
  }
  return s;
}

// An end-of-file byte straight after the header hides any records behind it, so the message
// mentions the byte when content follows it; otherwise the file would seem to contradict the
// message.
std::string no_record_reason(const std::string& input, const InputFile& in) {
  return input +
         ": no record lines after the 5 header lines: the run needs one line per receptor and "
         "day after them" +
         (in.content_after_mark ? " (the lines after the end-of-file byte 0x1A are not read)" : "");
}

}  // namespace dv98
