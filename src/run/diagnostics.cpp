// The run's console and its reports on standard error. Standard output is buffered and
// written out before every line on standard error, so that the two keep their true order on
// a terminal; every message is one line, its control bytes shown as \xNN.
#include "run/diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dv98 {
void write_fd(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report a console failure
    }
    done += static_cast<std::size_t>(n);
  }
}

std::string counted(std::int64_t n, std::string_view noun) {
  std::string s = std::to_string(n) + " ";
  s += noun;
  if (n != 1) s += 's';
  return s;
}

std::string without_program_name(const std::string& line) {
  constexpr std::string_view kHead = "dv98: ";
  return std::string_view(line).starts_with(kHead) ? line.substr(kHead.size()) : line;
}

Terminal::Terminal() = default;
Terminal::Terminal(Silent) : silent_(true) {}
Terminal::~Terminal() { flush(); }

void Terminal::flush() {
  if (!silent_) write_fd(STDOUT_FILENO, out_);
  out_.clear();
}

void Terminal::line(const ConsoleLine& items) {
  out_ += items.str();
  out_ += '\n';
  if (out_.size() > 4096) flush();
}

void Terminal::blank_item_line() { line(ConsoleLine().text(" ")); }
void Terminal::empty_line() { line(ConsoleLine()); }
void Terminal::text_line(std::string_view text) { line(ConsoleLine().text(text)); }

std::string Terminal::to_stderr(const std::string& text) {
  flush();  // keep the true order of the two streams on a terminal
  // Control characters (in a directory's name, say) shown as \xNN: a message stays one line.
  std::string line = "dv98: " + shown_text(text, false);
  if (!silent_) write_fd(STDERR_FILENO, line + "\n");
  return line;
}

void Terminal::stop_line(std::string_view text) {
  text_line(text);
  end_message_ = std::string(text);
}

void Terminal::invalid_character(const std::string& message) {
  if (invalid_total_ < kPrintedInvalid) warnings_.push_back(to_stderr("warning: " + message));
  ++invalid_total_;
}

void Terminal::replay(const PendingWarnings& pending) {
  for (std::int64_t i = 0; i < pending.total; ++i) {
    if (i < static_cast<std::int64_t>(pending.first.size())) {
      invalid_character(pending.first[static_cast<std::size_t>(i)]);
    } else {
      // Past the stored messages every warning is beyond the printed limit.
      invalid_total_ += pending.total - i;
      break;
    }
  }
}

void Terminal::warning(const std::string& message) {
  warnings_.push_back(to_stderr("warning: " + message));
}

void Terminal::error(const std::string& message) {
  end_message_ = shown_text(message, false);
  to_stderr(end_message_);
}

void Terminal::stop_reason(const std::string& message) {
  end_message_ = shown_text(message, false);
  to_stderr(end_message_);
}

std::string Terminal::closing_count() const {
  return counted(invalid_total_, "invalid character") + " in numeric fields read as 0";
}

void Terminal::finish_warnings() {
  if (invalid_total_ > 0) to_stderr(closing_count());
}

std::vector<std::string> Terminal::warning_lines() const {
  std::vector<std::string> lines = warnings_;
  if (invalid_total_ > 0) lines.push_back("dv98: " + closing_count());
  return lines;
}

std::vector<std::string> Terminal::warning_lines_inside(std::string_view dir) const {
  std::vector<std::string> lines = warning_lines();
  if (dir.empty()) return lines;
  const std::string shown_dir = shown_text(dir, false);  // as the lines show it
  dir = shown_dir;
  constexpr std::string_view kLead = "dv98: warning: ";
  for (std::string& line : lines) {
    if (std::string_view(line).starts_with(kLead) &&
        std::string_view(line).substr(kLead.size()).starts_with(dir)) {
      line.erase(kLead.size(), dir.size());
    }
  }
  return lines;
}

}  // namespace dv98
