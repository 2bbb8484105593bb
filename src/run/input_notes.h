// What the run says of its input on standard error: the warnings of the reading and of the
// tables, and the reasons of the stops for an input without records or receptors. `input` is
// the input file's name as the messages give it.
#pragma once

#include <string>
#include <vector>

#include "input/input_file.h"
#include "run/diagnostics.h"

namespace dv98 {

// Content after an end-of-file byte 0x1A, and a last line cut short.
void report_eof_mark(Terminal& term, const std::string& input, const InputFile& in);
void report_short_last_line(Terminal& term, const std::string& input, const InputFile& in);

// Unequal record counts, dates that differ at a day position, blank lines, and receptor
// numbers outside 1..nrecpt.
void report_table_warnings(Terminal& term, const std::string& input, const InputFile& in);
// Of those, what the tables' records themselves give: unequal record counts and dates that
// differ at a day position (for a year's cut, all that belongs to its records).
void report_record_warnings(Terminal& term, const std::string& input, const Tables& t);

// The warning lines of a run on the input cut to one year's records, as standard error would
// show them (with the closing count of invalid characters): the year's invalid characters,
// then what the cut's tables `cut` give (report_record_warnings). What belongs to no year's
// records (a header fault, blank lines, records outside 1..nrecpt, a last line cut short,
// content after an end-of-file byte) is the whole run's alone.
std::vector<std::string> year_warning_lines(const std::string& input, const YearInvalid& invalid,
                                            const Tables& cut);

// Why the input holds no record line (maxrec = 0), and why no record lies in the tables
// (maxrecpt = 0).
std::string no_record_reason(const std::string& input, const InputFile& in);
std::string no_receptor_reason(const std::string& input, const InputFile& in);

}  // namespace dv98
