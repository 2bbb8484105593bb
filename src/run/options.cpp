#include "run/options.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "format/line_source.h"
#include "format/list_read.h"

namespace dv98 {
namespace {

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
    "For line1: ALL, SO4, NO3, EC, OC, PMC, PMF",
    "For line2: specify a delta-deciview threshold",
    "For line3: y or n",
    " ",
    "********************************************",
};

constexpr std::array<const char*, 7> kSpeciesLines = {
    "species=ALL to process all CALPOST visibility species",
    "species=SO4 to process only SO4",
    "species=NO3 to process only NO3",
    "species=OC  to process only OC",
    "species=EC  to process only EC",
    "species=PMC to process only PMC",
    "species=PMF to process only PMF",
};

// Whole content of the options file, or false when it cannot be opened.
bool load_options_text(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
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

}  // namespace

int species_column(const std::string& species) {
  struct Code {
    const char* a;
    const char* b;
    int column;
  };
  static constexpr Code kCodes[] = {{"ALL", "All", 1}, {"SO4", "so4", 2}, {"NO3", "no3", 3},
                                    {"OC ", "oc ", 4}, {"EC ", "ec ", 5}, {"PMC", "pmc", 6},
                                    {"PMF", "pmf", 7}};
  for (const Code& c : kCodes) {
    if (species == c.a || species == c.b) return c.column;
  }
  return 0;
}

RunOptions read_run_options(Terminal& term, const std::string& path) {
  RunOptions opt;
  std::string text;
  if (load_options_text(path, text)) {
    const std::vector<std::string> lines = split_lines(text);
    ListTarget targets[3];
    targets[0] = {ListTarget::Kind::kChars, &opt.species, 3, nullptr, "species"};
    targets[1] = {ListTarget::Kind::kReal, nullptr, 0, &opt.threshold, "threshold"};
    targets[2] = {ListTarget::Kind::kChars, &opt.answer, 1, nullptr, "answer"};
    read_value_list(
        lines, targets, path, [&](std::size_t line, std::size_t column, unsigned char c) {
          term.invalid_character(path + ": line " + std::to_string(line) +
                                 ", column " + std::to_string(column) + ": invalid character " +
                                 describe_byte(c) + " in the threshold, read as the digit 0");
        });
  } else {
    for (const char* l : kHelpBox) term.text_line(l);
  }

  for (const char* l : kSpeciesLines) term.text_line(l);
  term.text_line("Select a value for species: ");
  term.line(ConsoleLine().text("species= ").text(opt.species));
  opt.ispec = species_column(opt.species);
  if (opt.ispec == 0) {
    term.stop_line("invalid species name");
    term.text_line("choices: All,ALL,SO4,NO3,OC,EC,PMC,PMF");
    throw RunStop{1};
  }

  term.empty_line();
  term.text_line("specify contribution threshold in deciviews");
  term.text_line("(e.g., 0.5): ");
  term.line(ConsoleLine().text("contribution threshold (dv)= ").real64(opt.threshold));
  if (!(opt.threshold > 0.0)) {
    term.stop_line("**error** threshold must be >0.0");
    throw RunStop{1};
  }

  term.empty_line();
  term.text_line("Output Method2 QA files?");
  term.text_line("(large files with receptor-by-receptor method2 data)");
  term.text_line("Answer (y or n): ");
  term.line(ConsoleLine().text("Answer= ").text(opt.answer));
  if (opt.answer != "y" && opt.answer != "n") {
    term.stop_line("**error** valid answers: y or n");
    throw RunStop{1};
  }
  return opt;
}

}  // namespace dv98
