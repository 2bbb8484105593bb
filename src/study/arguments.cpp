#include "study/arguments.h"

#include <getopt.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>
#include <string_view>

#include "base/warnings.h"

namespace dv98 {
namespace {

// The directory's lexical form: "runs/a/", "./runs/a" and "runs//a" are all "runs/a".
std::string path_key(const std::string& dir) {
  std::string s = std::filesystem::path(dir).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// An argument as a message shows it: control bytes as \xNN, so that the message stays one line.
std::string shown(const std::string& arg) { return shown_text(arg, false); }

enum Code : int {
  kOperand = 1,  // a non-option argument, in its place among the options
  kHelp = 'h',
  kJobs = 'j',
  kThreads = 't',
  kHtml = 256,
  kSummary,
  kStudy,
  kByYear,
  kVersion,
  kBaseline,
  kPart,
};

constexpr option kLong[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"html", no_argument, nullptr, kHtml},
    {"jobs", required_argument, nullptr, kJobs},
    {"threads", required_argument, nullptr, kThreads},
    {"summary", required_argument, nullptr, kSummary},
    {"study", required_argument, nullptr, kStudy},
    {"by-year", no_argument, nullptr, kByYear},
    {"baseline", required_argument, nullptr, kBaseline},
    {"part", required_argument, nullptr, kPart},
    {nullptr, 0, nullptr, 0},
};
// '-': the operands come back in their places; ':': a missing value is told apart.
constexpr const char* kShort = "-:hj:t:";

// The long options whose name starts with `name` (an abbreviation getopt_long accepts when
// it names one option).
std::vector<std::string> long_matches(const std::string& name) {
  std::vector<std::string> out;
  for (const option* o = kLong; o->name != nullptr; ++o) {
    const std::string n = o->name;
    if (n == name) return {n};
    if (n.compare(0, name.size(), name) == 0) out.push_back(n);
  }
  return out;
}

// A whole positive number of at most int's range.
bool positive(const char* text, int& n) {
  const std::string v = text;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  return r.ec == std::errc() && r.ptr == v.data() + v.size() && n >= 1;
}

// A whole number of digits alone (no sign, no blank) of at most int's range.
bool whole(std::string_view text, int& n) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// `--part K/N`: false, with the message in `error`, unless K and N are whole numbers with
// 1 <= K <= N.
bool read_part(const std::string& spelled, const std::string& text, StudyPart& part,
               std::string& error) {
  const std::size_t slash = text.find('/');
  const std::string_view v = text;
  if (slash == std::string::npos || !whole(v.substr(0, slash), part.k) ||
      !whole(v.substr(slash + 1), part.n)) {
    error =
        spelled + " needs K/N, two whole numbers (the K-th of N parts), not '" + shown(text) + "'";
    return false;
  }
  if (part.k < 1) {
    error = spelled + " " + shown(text) + ": K counts the parts from 1";
    return false;
  }
  if (part.k > part.n) {
    error = spelled + " " + shown(text) + ": K is above N, the number of parts";
    return false;
  }
  return true;
}

}  // namespace

SummaryForm summary_form_of(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".csv") return SummaryForm::kCsv;
  if (ext == ".json") return SummaryForm::kJson;
  if (ext == ".html") return SummaryForm::kHtml;
  return SummaryForm::kNone;
}

bool parse_arguments(const std::vector<std::string>& args, Arguments& out, std::string& error) {
  out = Arguments{};
  error.clear();
  // getopt_long reads a C argument vector of its own.
  std::vector<std::string> store;
  store.reserve(args.size() + 1);
  store.push_back("dv98");
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(store.size());

  std::set<std::string> seen_options;
  std::set<std::string> seen_dirs;
  std::set<std::string> seen_summaries;
  auto once = [&](const std::string& name) {
    if (!seen_options.insert(name).second) {
      error = "option " + name + " given twice (try dv98 --help)";
      return false;
    }
    return true;
  };
  auto add_dir = [&](const std::string& a) {
    if (a.empty()) {
      error = "an empty run directory name (try dv98 --help)";
      return false;
    }
    if (!seen_dirs.insert(path_key(a)).second) {
      error = "run directory '" + shown(a) + "' given twice";
      return false;
    }
    out.dirs.push_back(a);
    return true;
  };

  ::opterr = 0;
  ::optind = 0;  // a fresh scan, whatever an earlier call left
  for (;;) {
    const int at = ::optind == 0 ? 1 : ::optind;
    const int c = ::getopt_long(argc, argv.data(), kShort, kLong, nullptr);
    if (c == -1) break;
    // The argument being read, and the option's name as spelled there: "--jobs" for
    // "--jobs=2" or "--jo 2", "-j" for "-j2".
    const std::string arg = at < argc ? store[static_cast<std::size_t>(at)] : "";
    std::string spelled;
    if (arg.rfind("--", 0) == 0) {
      const std::string name =
          arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
      const std::vector<std::string> m = long_matches(name);
      spelled = m.size() == 1 ? "--" + m[0] : arg;
    } else if (c != kOperand) {
      spelled = std::string("-") + static_cast<char>(c == '?' || c == ':' ? ::optopt : c);
    }
    switch (c) {
      case kOperand:
        if (!add_dir(::optarg)) return false;
        break;
      case kHelp:
      case kVersion:
        if (args.size() != 1) {
          error = shown(spelled) + " takes no other argument (try dv98 --help)";
          return false;
        }
        (c == kHelp ? out.help : out.version) = true;
        break;
      case kHtml:
        if (!once("--html")) return false;
        out.html = true;
        break;
      case kByYear:
        if (!once("--by-year")) return false;
        out.by_year = true;
        break;
      case kJobs:
        if (!once("--jobs")) return false;
        if (!positive(::optarg, out.jobs)) {
          error = shown(spelled) + " needs a whole number of runs of at least 1, not '" +
                  shown(::optarg) + "'";
          return false;
        }
        break;
      case kThreads:
        if (!once("--threads")) return false;
        if (!positive(::optarg, out.threads)) {
          error = shown(spelled) + " needs a whole number of threads of at least 1, not '" +
                  shown(::optarg) + "'";
          return false;
        }
        break;
      case kSummary: {
        SummaryFile f{::optarg, summary_form_of(::optarg)};
        if (f.form == SummaryForm::kNone) {
          error = "summary file '" + shown(f.path) +
                  "' has an unknown ending: use .csv, .json or .html";
          return false;
        }
        if (!seen_summaries.insert(path_key(f.path)).second) {
          error = "summary file '" + shown(f.path) + "' given twice";
          return false;
        }
        out.summaries.push_back(std::move(f));
        break;
      }
      case kStudy:
        if (!once("--study")) return false;
        out.study = ::optarg;
        if (out.study.empty()) {
          error = "--study needs a sheet file name (try dv98 --help)";
          return false;
        }
        break;
      case kBaseline: {
        if (!once("--baseline")) return false;
        const std::string v = ::optarg;
        const std::size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0) {
          error =
              "--baseline needs LABEL=VALUE, a label column of the sheet and its value in "
              "the baseline runs, not '" +
              shown(v) + "'";
          return false;
        }
        out.baseline = BaselineChoice{v.substr(0, eq), v.substr(eq + 1)};
        break;
      }
      case kPart:
        if (!once("--part")) return false;
        out.part.emplace();
        if (!read_part("--part", ::optarg, *out.part, error)) return false;
        break;
      case ':': {
        const char* what = "a file name";
        if (spelled == "--jobs" || spelled == "-j") what = "a number of runs";
        if (spelled == "--threads" || spelled == "-t") what = "a number of threads";
        if (spelled == "--study") what = "a sheet file name";
        if (spelled == "--baseline") what = "LABEL=VALUE";
        if (spelled == "--part") what = "K/N";
        error = shown(spelled) + " needs " + what + " (try dv98 --help)";
        return false;
      }
      default: {
        if (arg.rfind("--", 0) == 0) {
          const std::string name = arg.substr(2, arg.find('=') - 2);
          if (long_matches(name).size() > 1) {
            error = "option '" + shown(arg) + "' is ambiguous (try dv98 --help)";
            return false;
          }
          if (long_matches(name).size() == 1 && arg.find('=') != std::string::npos) {
            error = "option '--" + long_matches(name)[0] + "' takes no value (try dv98 --help)";
            return false;
          }
          error = "unknown option '" + shown(arg) + "' (try dv98 --help)";
        } else {
          error = "unknown option '" + shown(arg) + "' (try dv98 --help)";
        }
        return false;
      }
    }
  }
  // After "--", every argument is a directory.
  for (int i = ::optind; i < argc; ++i) {
    if (!add_dir(store[static_cast<std::size_t>(i)])) return false;
  }
  if (!out.study.empty() && !out.dirs.empty()) {
    error = shown(out.study) + ": a sample sheet names the run directories; give no DIR with " +
            "--study (here '" + shown(out.dirs.front()) + "')";
    return false;
  }
  if (out.baseline && out.study.empty()) {
    error = "--baseline needs --study: its LABEL is a label column of the sample sheet";
    return false;
  }
  if (out.baseline && out.part) {
    error =
        "--part cannot take --baseline (a run and its baseline may fall in different "
        "parts): give --baseline to --merge of the parts' summaries";
    return false;
  }
  return true;
}

}  // namespace dv98
