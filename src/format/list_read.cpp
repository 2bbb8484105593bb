// The free-form list reader of the options file. It reads the lines in order, one value per
// target: a null value leaves its target as it was, lines that end before the last target
// are a FileLayerError, and an invalid character in a number is reported and read as 0.
#include "format/list_read.h"

#include "base/errors.h"
#include "format/text_read.h"

namespace dv98 {
namespace {

class Cursor {
 public:
  explicit Cursor(const std::vector<std::string>& lines) : lines_(&lines) {}
  bool at_end() const { return line_ >= lines_->size(); }
  bool at_line_end() const { return !at_end() && col_ >= (*lines_)[line_].size(); }
  char peek() const { return (*lines_)[line_][col_]; }
  void advance() { ++col_; }
  void next_line() {
    ++line_;
    col_ = 0;
  }
  std::size_t line() const { return line_ + 1; }
  std::size_t column() const { return col_ + 1; }

 private:
  const std::vector<std::string>* lines_;
  std::size_t line_ = 0;
  std::size_t col_ = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_token(char c) { return is_blank(c) || c == ',' || c == '/'; }

struct Value {
  bool delimited = false;
  std::string text;
  std::size_t line = 0;
  std::size_t column = 0;  // of the first character of an undelimited text
};

// Reads a delimited value; the cursor stands on the opening delimiter.
bool read_delimited(Cursor& cur, Value& v) {
  const char delim = cur.peek();
  cur.advance();
  v.delimited = true;
  for (;;) {
    if (cur.at_end()) return false;
    if (cur.at_line_end()) {
      cur.next_line();
      continue;
    }
    const char c = cur.peek();
    cur.advance();
    if (c == delim) {
      if (!cur.at_end() && !cur.at_line_end() && cur.peek() == delim) {
        v.text.push_back(delim);
        cur.advance();
        continue;
      }
      return true;
    }
    v.text.push_back(c);
  }
}

void read_undelimited(Cursor& cur, Value& v) {
  v.line = cur.line();
  v.column = cur.column();
  while (!cur.at_line_end() && !ends_token(cur.peek())) {
    v.text.push_back(cur.peek());
    cur.advance();
  }
}

void assign(const ListTarget& t, const Value& v, const std::string& file,
            const ListInvalidFn& on_invalid) {
  if (t.kind == ListTarget::Kind::kChars) {
    std::string s = v.text.substr(0, t.length);
    s.resize(t.length, ' ');
    *t.chars = s;
    return;
  }
  if (v.delimited) {
    throw FileLayerError(file + ": line " + std::to_string(v.line) + ": the " + t.name +
                         " is a quoted text, a number is expected");
  }
  *t.real = read_real_text(v.text, 0, [&](std::size_t offset, unsigned char c) {
    on_invalid(v.line, v.column + offset, c);
  });
}

}  // namespace

void read_value_list(const std::vector<std::string>& lines, std::span<ListTarget> targets,
                     const std::string& file, const ListInvalidFn& on_invalid) {
  Cursor cur(lines);
  std::size_t next = 0;
  bool separator_pending = false;  // a value was read and its comma not yet seen
  while (next < targets.size()) {
    if (cur.at_end()) {
      throw FileLayerError(file + ": the file ends before the " + targets[next].name + " (value " +
                           std::to_string(next + 1) + " of " + std::to_string(targets.size()) +
                           ")");
    }
    if (cur.at_line_end()) {
      cur.next_line();
      continue;
    }
    const char c = cur.peek();
    if (is_blank(c)) {
      cur.advance();
      continue;
    }
    if (c == ',') {
      cur.advance();
      if (separator_pending) {
        separator_pending = false;
      } else {
        ++next;  // null value: the variable keeps its value
      }
      continue;
    }
    if (c == '/') return;  // every remaining variable keeps its value
    // A value, possibly with a repeat count r*.
    std::size_t repeat = 1;
    bool repeated = false;
    {
      std::size_t digits = 0;
      std::size_t r = 0;
      const std::size_t line_no = cur.line();
      Cursor probe = cur;
      while (!probe.at_line_end() && probe.peek() >= '0' && probe.peek() <= '9') {
        r = r * 10 + static_cast<std::size_t>(probe.peek() - '0');
        if (r > 1000000) r = 1000000;
        probe.advance();
        ++digits;
      }
      if (digits > 0 && r > 0 && !probe.at_line_end() && probe.peek() == '*' &&
          probe.line() == line_no) {
        probe.advance();
        cur = probe;
        repeat = r;
        repeated = true;
      }
    }
    if (repeated && (cur.at_line_end() || ends_token(cur.peek()))) {
      next += repeat;  // r* : r null values
      separator_pending = true;
      continue;
    }
    Value v;
    v.line = cur.line();
    if (cur.peek() == '\'' || cur.peek() == '"') {
      if (!read_delimited(cur, v)) {
        throw FileLayerError(file + ": the file ends inside a quoted value (line " +
                             std::to_string(v.line) + ")");
      }
    } else {
      read_undelimited(cur, v);
    }
    for (std::size_t i = 0; i < repeat && next < targets.size(); ++i) {
      assign(targets[next], v, file, on_invalid);
      ++next;
    }
    separator_pending = true;
  }
}

}  // namespace dv98
