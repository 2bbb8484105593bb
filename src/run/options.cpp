// The options file: its reading as a value list, the dialogue the console shows for it, and
// the three tests (species, threshold, answer) in their order. The species is resolved here,
// once, by species_of; each refusal ends with one reason line naming the file.
#include "run/options.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/value_columns.h"
#include "format/decimal.h"
#include "format/line_source.h"
#include "format/list_read.h"

namespace dv98 {
namespace {

// The help box names the species codes in its own order.
static_assert(kValueColumns == 7, "the help box lists seven species codes");
constexpr std::array<const char*, 24> kHelpBox = {
    "********************************************",
    "***Problem with file \"nephel_options.txt\"***",
    "It is missing or messed up.",
    "Nephel_options.txt:",
    "It should contain 3 variables on separate lines",
    "that specify the species to process,",
    "the contribution threshold,",
    "and an answer about whether \"method 2\"",
    "QA files should be generated.",
    "For subject-to-HALO modeling, use these 3 lines:",
    "ALL",
    "0.5",
    "n",
    " ",
    "For 5-step process, use these 3 lines:",
    "ALL",
    "0.5",
    "y",
    "The options for each line are:",
    "For line1: ALL, SO4, NO3, EC, OC, PMC, PMF",  // the value columns, EC before OC
    "For line2: specify a delta-deciview threshold",
    "For line3: y or n",
    " ",
    "********************************************",
};

// The dialogue's line for each species code: "species=SO4 to process only SO4", and for the
// total "species=ALL to process all CALPOST visibility species".
std::string species_line(const ValueColumn& c) {
  std::string s = "species=";
  s.append(c.code);
  if (c.column == 1) return s.append(" to process all CALPOST visibility species");
  return s.append(" to process only ").append(c.name);
}

// The accepted codes as the species message lists them: "ALL, All, SO4, ..., or a lower-case
// so4, ...", and as the stop lists them: "All,ALL,SO4,...".
std::string codes_in_message() {
  const ValueColumn& total = kValueColumnTable[0];
  std::string upper;
  upper.append(total.code).append(", ").append(total.other);
  std::string lower;
  for (int k = 1; k < kValueColumns; ++k) {
    upper.append(", ").append(trimmed_code(kValueColumnTable[k].code));
    if (k > 1) lower.append(", ");
    lower.append(trimmed_code(kValueColumnTable[k].other));
  }
  return upper.append(", or a lower-case ").append(lower);
}
std::string codes_in_stop() {
  const ValueColumn& total = kValueColumnTable[0];
  std::string s;
  s.append(total.other).append(",").append(total.code);
  for (int k = 1; k < kValueColumns; ++k)
    s.append(",").append(trimmed_code(kValueColumnTable[k].code));
  return s;
}

// Whole content of the options file, or false when it cannot be opened (`open_error` then
// holds the errno).
bool load_options_text(const std::string& path, std::string& text, int& open_error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    open_error = errno;
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw FileLayerError(path + ": cannot read: " + std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // The three values stand at the start; a 0x1A ends the file anyway.
    if (text.size() > (std::size_t{64} << 20U)) break;
  }
  ::close(fd);
  return true;
}

// A value as read, in quotes, with every byte outside the printable ASCII range as \xNN.
std::string quoted(std::string_view text) {
  std::string s(1, '\'');
  s += shown_text(text, true);
  s += '\'';
  return s;
}

std::string trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// What the options file held, for the line that tells why a test failed: the text of each of
// the three values as the reading took it (the same reading, into texts), and what stands
// around them.
struct OptionsSeen {
  std::string path;    // the options file, as the messages name it
  bool found = false;  // the file was opened
  int open_error = 0;
  std::vector<std::string> lines;
  std::string value_text[3];  // blanks cut off; empty for a value not given
  bool given[3] = {false, false, false};
  std::int64_t invalid_in_threshold = 0;
};

void read_value_texts(OptionsSeen& seen) {
  // A value's text is kept in full (up to this length), whatever its kind.
  constexpr std::size_t kLongest = 256;
  const std::string unset(kLongest, '\0');
  std::string texts[3] = {unset, unset, unset};
  ListTarget targets[3];
  for (int i = 0; i < 3; ++i) {
    targets[i] = {ListTarget::Kind::kChars, &texts[i], kLongest, nullptr, "value"};
  }
  try {
    read_value_list(seen.lines, targets, seen.path, [](std::size_t, std::size_t, unsigned char) {});
  } catch (const FileLayerError&) {
    // Cannot happen after the reading of the values succeeded; the texts stay as far as read.
  }
  for (int i = 0; i < 3; ++i) {
    seen.given[i] = texts[i] != unset;
    if (seen.given[i]) seen.value_text[i] = trimmed(texts[i]);
  }
}

// The line of the options file that holds `text` first, 1-based, or 0.
std::size_t line_holding(const OptionsSeen& seen, std::string_view text) {
  for (std::size_t i = 0; i < seen.lines.size(); ++i) {
    if (!text.empty() && seen.lines[i].find(text) != std::string::npos) return i + 1;
  }
  return 0;
}

bool comment_mark(char c) { return c == '#' || c == '!' || c == ';'; }

// The likely cause shared by the three tests, when there is one: a byte-order mark, a comment
// line, or no value at all where value `k` stands. Empty otherwise.
std::string common_cause(const OptionsSeen& seen, int k, const char* name) {
  const std::string file = seen.path + ": ";
  if (!seen.lines.empty() && seen.lines[0].rfind("\xEF\xBB\xBF", 0) == 0) {
    return file + "the file starts with a UTF-8 byte-order mark (bytes EF BB BF), read as the " +
           name + " " + quoted(seen.value_text[k].substr(0, k == 0 ? 3 : std::string::npos)) +
           ": save it as plain text, without the mark";
  }
  const std::string& text = seen.value_text[k];
  if (seen.given[k] && !text.empty() && comment_mark(text[0])) {
    std::size_t line = 0;
    for (std::size_t i = 0; i < seen.lines.size() && line == 0; ++i) {
      if (seen.lines[i].find(text[0]) != std::string::npos) line = i + 1;
    }
    return file + "line " + std::to_string(line) + " (" +
           quoted(line > 0 ? trimmed(seen.lines[line - 1]) : text) +
           ") looks like a comment, and " + quoted(text) + " was read as the " + name +
           ": the file takes no comments; its first three values are the species, the threshold "
           "and the answer";
  }
  if (!seen.given[k]) {
    return file + "no " + name +
           " was read: a '/' ends the reading, and a comma with no value before it leaves a value "
           "unset; give the species, the threshold and the answer in this order, e.g. ALL 0.5 n";
  }
  return {};
}

std::string species_reason(const OptionsSeen& seen, const std::string& species) {
  if (!seen.found) {
    // The run's directory: the working directory, or the one the path names.
    std::string where = " in the working directory";
    if (const std::size_t slash = seen.path.rfind('/'); slash != std::string::npos) {
      where = " in the run directory " + seen.path.substr(0, slash);
    } else if (char buf[4096]; ::getcwd(buf, sizeof buf) != nullptr) {
      where += std::string(" (") + buf + ")";
    }
    return seen.path + ": cannot open it" + where + ": " + std::strerror(seen.open_error) +
           "; the run needs " + kOptionsFile +
           " (species, threshold and answer, e.g. ALL 0.5 n) and " + "deciview24.dat there";
  }
  if (std::string cause = common_cause(seen, 0, "species"); !cause.empty()) return cause;
  std::string s = seen.path + ": the species read is " + quoted(trimmed(species));
  if (seen.value_text[0].size() > 3) {
    s += " (the first 3 characters of " + quoted(seen.value_text[0]) + ")";
  }
  std::string upper;
  for (const char c : species)
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "ALL") return s + ": `all` in lower case is not accepted: write ALL or All";
  if (species_of(upper)) {
    std::string lower;
    for (const char c : upper)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s + ": write " + trimmed(upper) + " or " + trimmed(lower) +
           ", in capitals or in lower case throughout";
  }
  return s + ": not a species code; write one of " + codes_in_message();
}

std::string threshold_reason(const OptionsSeen& seen, double threshold) {
  if (std::string cause = common_cause(seen, 1, "threshold"); !cause.empty()) return cause;
  const std::string& text = seen.value_text[1];
  std::string s = seen.path + ": the threshold read is " + round_trip_text(threshold) + " (text " +
                  quoted(text) + ")";
  // A decimal comma: the comma ends the value, and the digits after it are the next value.
  const std::string& next = seen.value_text[2];
  if (!next.empty() && std::isdigit(static_cast<unsigned char>(next[0])) != 0) {
    const std::string comma = text + "," + next.substr(0, next.find_first_not_of("0123456789"));
    if (line_holding(seen, comma) > 0) {
      return s + ": a comma separates values, so " + quoted(comma) + " reads as " + text + " and " +
             comma.substr(text.size() + 1) + ": write " + text + "." +
             comma.substr(text.size() + 1);
    }
  }
  if (seen.invalid_in_threshold > 0) {
    return s +
           ": it is not a number, and each character that does not belong in one reads as "
           "the digit 0; write a number greater than 0, e.g. 0.5";
  }
  return s + ": the threshold must be greater than 0, e.g. 0.5";
}

std::string answer_reason(const OptionsSeen& seen, const std::string& answer) {
  if (std::string cause = common_cause(seen, 2, "answer"); !cause.empty()) return cause;
  std::string s = seen.path + ": the answer read is " + quoted(answer);
  if (seen.value_text[2].size() > 1) {
    s += " (the first character of " + quoted(seen.value_text[2]) + ")";
  }
  if (answer == "Y" || answer == "N") {
    return s + ": write " +
           std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])))) +
           " in lower case";
  }
  return s + ": write y (the QA tables as well) or n";
}

}  // namespace

RunOptions read_run_options(Terminal& term, const std::string& path) {
  RunOptions opt;
  std::string species(3, '\0');  // three characters exactly as read
  std::string text;
  OptionsSeen seen;
  seen.path = path;
  seen.found = load_options_text(path, text, seen.open_error);
  if (seen.found) {
    seen.lines = split_lines(text);
    const std::vector<std::string>& lines = seen.lines;
    ListTarget targets[3];
    targets[0] = {ListTarget::Kind::kChars, &species, 3, nullptr, "species"};
    targets[1] = {ListTarget::Kind::kReal, nullptr, 0, &opt.threshold, "threshold"};
    targets[2] = {ListTarget::Kind::kChars, &opt.answer, 1, nullptr, "answer"};
    read_value_list(
        lines, targets, path, [&](std::size_t line, std::size_t column, unsigned char c) {
          ++seen.invalid_in_threshold;
          term.invalid_character(path + ": line " + std::to_string(line) + ", column " +
                                 std::to_string(column) + ": invalid character " +
                                 describe_byte(c) + " in the threshold, read as the digit 0");
        });
    read_value_texts(seen);
  } else {
    for (const char* l : kHelpBox) term.text_line(l);
  }

  for (const ValueColumn& c : kValueColumnTable) term.text_line(species_line(c));
  term.text_line("Select a value for species: ");
  term.line(ConsoleLine().text("species= ").text(species));
  const std::optional<Species> resolved = species_of(species);
  if (!resolved) {
    term.stop_line("invalid species name");
    term.text_line("choices: " + codes_in_stop());
    term.stop_reason(species_reason(seen, species));
    throw RunStop{1};
  }
  opt.species = *resolved;

  term.empty_line();
  term.text_line("specify contribution threshold in deciviews");
  term.text_line("(e.g., 0.5): ");
  term.line(ConsoleLine().text("contribution threshold (dv)= ").real64(opt.threshold));
  if (!(opt.threshold > 0.0)) {
    term.stop_line("**error** threshold must be >0.0");
    term.stop_reason(threshold_reason(seen, opt.threshold));
    throw RunStop{1};
  }

  term.empty_line();
  term.text_line("Output Method2 QA files?");
  term.text_line("(large files with receptor-by-receptor method2 data)");
  term.text_line("Answer (y or n): ");
  term.line(ConsoleLine().text("Answer= ").text(opt.answer));
  if (opt.answer != "y" && opt.answer != "n") {
    term.stop_line("**error** valid answers: y or n");
    term.stop_reason(answer_reason(seen, opt.answer));
    throw RunStop{1};
  }
  return opt;
}

}  // namespace dv98
