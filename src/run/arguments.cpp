/*
 * Turns the argument list into an Arguments value in one pass from left to right, and stops at the
 * first fault with its message in `error`. A leading '-' marks an option, and other arguments are
 * run directories. Two sets that live for one call catch repeats, one holding option names and one
 * the lexical keys of directories. The checks work on the text alone, without looking at the disk.
 */
#include "run/arguments.h"

#include <charconv>
#include <filesystem>
#include <set>

#include "base/warnings.h"

namespace dv98 {
namespace {

// The match is case-sensitive, and a bare ".csv" has no extension to the library, so both
// "out.CSV" and ".csv" give kNone.
SummaryForm form_of(const std::string& file) {
  const std::string ext = std::filesystem::path(file).extension().string();
  if (ext == ".csv") return SummaryForm::kCsv;
  if (ext == ".json") return SummaryForm::kJson;
  if (ext == ".html") return SummaryForm::kHtml;
  return SummaryForm::kNone;
}

// The directory's lexical form: "runs/a/", "./runs/a" and "runs//a" are all "runs/a".
std::string dir_key(const std::string& dir) {
  // Normalising leaves a trailing '/', which the loop removes; the size test keeps the root "/"
  // from becoming empty.
  std::string s = std::filesystem::path(dir).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// An argument as a message shows it: control bytes as \xNN, so that the message stays one line.
std::string shown(const std::string& arg) { return shown_text(arg, false); }

}  // namespace

bool parse_arguments(const std::vector<std::string>& args, Arguments& out, std::string& error) {
  out = Arguments{};
  std::set<std::string> seen_options;
  std::set<std::string> seen_dirs;
  bool options_end = false;
  // Both spellings pass the long name, so "-j 2 --jobs 3" counts as a repeat.
  auto once = [&](const std::string& name) {
    if (!seen_options.insert(name).second) {
      error = "option " + name + " given twice (try dv98 --help)";
      return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" falls in here and is refused as unknown. After "--", even "-x" or a second "--"
    // is a directory.
    if (!options_end && !a.empty() && a[0] == '-') {
      if (a == "--") {
        options_end = true;
      } else if (a == "--help" || a == "--version") {
        if (args.size() != 1) {
          error = shown(a) + " takes no other argument (try dv98 --help)";
          return false;
        }
        (a == "--help" ? out.help : out.version) = true;
      } else if (a == "--html") {
        if (!once("--html")) return false;
        out.html = true;
      } else if (a == "--jobs" || a == "-j" || a == "--threads" || a == "-t") {
        const bool jobs = a == "--jobs" || a == "-j";
        const char* what = jobs ? "runs" : "threads";
        if (!once(jobs ? "--jobs" : "--threads")) return false;
        if (i + 1 >= args.size()) {
          error = shown(a) + " needs a number of " + what + " (try dv98 --help)";
          return false;
        }
        const std::string& v = args[++i];
        int n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        // Parsing stops at the first character that is not a digit, so the end test refuses "4x";
        // overflow sets `ec`. Refusing 0 keeps it free to mean "not given".
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1) {
          error = shown(a) + " needs a whole number of " + what + " of at least 1, not '" +
                  shown(v) + "'";
          return false;
        }
        (jobs ? out.jobs : out.threads) = n;
      } else if (a == "--summary") {
        if (!once("--summary")) return false;
        if (i + 1 >= args.size()) {
          error = "--summary needs a file name (try dv98 --help)";
          return false;
        }
        out.summary = args[++i];
        out.summary_form = form_of(out.summary);
        if (out.summary_form == SummaryForm::kNone) {
          error = "summary file '" + shown(out.summary) +
                  "' has an unknown ending: use .csv, .json or .html";
          return false;
        }
      } else {
        error = "unknown option '" + shown(a) + "' (try dv98 --help)";
        return false;
      }
      continue;
    }
    if (a.empty()) {
      error = "an empty run directory name (try dv98 --help)";
      return false;
    }
    // The key serves the comparison only; the directory is stored as typed.
    if (!seen_dirs.insert(dir_key(a)).second) {
      error = "run directory '" + shown(a) + "' given twice";
      return false;
    }
    out.dirs.push_back(a);
  }
  return true;
}

}  // namespace dv98
