// The console (standard output) and the warnings and error reports (standard error).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/warnings.h"
#include "format/console.h"

namespace dv98 {

// Writes all of `text` to the file descriptor, retrying after interruptions; a failure leaves
// nowhere to report it, and ends the writing.
void write_fd(int fd, std::string_view text);

// "1 record", "2 records": a count and its noun, in the singular for 1.
std::string counted(std::int64_t n, std::string_view noun);

// A standard-error line without the program's name in front ("dv98: "), as a study's rows
// give it.
std::string without_program_name(const std::string& line);

class Terminal {
 public:
  Terminal();
  // A terminal that writes nothing, for the lines a run would write (a year's cut, say).
  enum Silent { kSilent };
  explicit Terminal(Silent);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // One console line on standard output.
  void line(const ConsoleLine& items);
  // A line whose only item is a single blank.
  void blank_item_line();
  // A line with no items.
  void empty_line();
  void text_line(std::string_view text);

  // An invalid character in a numeric field: the first five of a run are printed.
  void invalid_character(const std::string& message);
  // Warnings of a reading pass, under the same limit.
  void replay(const PendingWarnings& pending);
  // A warning that is always printed.
  void warning(const std::string& message);
  // An error report of the file or storage layer.
  void error(const std::string& message);
  // Beside the console lines of one of the program's own stops: what was read, and what is
  // likely wrong.
  void stop_reason(const std::string& message);
  // The closing count of invalid-character warnings, if there were any.
  void finish_warnings();
  void flush();

  // A console line that ends the run with one of its own stops.
  void stop_line(std::string_view text);
  // What ended the run other than normally: the stop's reason line (or, before one is
  // written, its stop line) or the error report, as written (without the program's name).
  const std::string& end_message() const { return end_message_; }

  // The warning lines written so far, as standard error shows them (without the line end),
  // and the closing count that finish_warnings() is to write, if there is one: once the run's
  // last warning is out, every warning line of the run.
  std::vector<std::string> warning_lines() const;
  // The same lines as a run started inside the run directory `dir` (a path ending in '/', or
  // "") writes them: every warning line names its file first, and such a run names it without
  // the directory.
  std::vector<std::string> warning_lines_inside(std::string_view dir) const;
  // How many lines warning_lines() gives.
  std::int64_t warning_count() const {
    return static_cast<std::int64_t>(warnings_.size()) + (invalid_total_ > 0 ? 1 : 0);
  }

 private:
  // Writes one standard-error line; returns it as written, without its line end.
  std::string to_stderr(const std::string& text);
  std::string closing_count() const;
  std::string out_;
  std::vector<std::string> warnings_;  // the warning lines written
  std::int64_t invalid_total_ = 0;
  std::string end_message_;
  bool silent_ = false;
};

}  // namespace dv98
