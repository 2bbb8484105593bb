#include "study/arguments.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>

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
  kMerge,
  kResume,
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
    {"merge", no_argument, nullptr, kMerge},
    {"resume", no_argument, nullptr, kResume},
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
  std::string twice;  // the first DIR given twice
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
    // A name given twice is reported once every option is known: with --merge it is a part.
    if (!seen_dirs.insert(path_key(a)).second && twice.empty()) twice = a;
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
      case kMerge:
        if (!once("--merge")) return false;
        out.merge = true;
        break;
      case kResume:
        if (!once("--resume")) return false;
        out.resume = true;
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
      case ':': {
        const char* what = "a file name";
        if (spelled == "--jobs" || spelled == "-j") what = "a number of runs";
        if (spelled == "--threads" || spelled == "-t") what = "a number of threads";
        if (spelled == "--study") what = "a sheet file name";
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
  if (!twice.empty()) {
    error = std::string(out.merge ? "part" : "run directory") + " '" + shown(twice) +
            "' given twice";
    return false;
  }
  if (out.merge) {
    for (const char* other : {"--study", "--resume", "--html", "--by-year", "--jobs", "--threads"}) {
      if (seen_options.count(other) != 0) {
        error = std::string("option ") + other +
                " cannot be given with --merge, which runs nothing and writes what its parts "
                "hold";
        return false;
      }
    }
    if (out.dirs.empty()) {
      error = "--merge needs the CSV summaries to merge, in their order (try dv98 --help)";
      return false;
    }
    if (out.summaries.empty()) {
      error = "--merge needs a --summary FILE to write (try dv98 --help)";
      return false;
    }
    return true;
  }
  if (out.resume &&
      std::none_of(out.summaries.begin(), out.summaries.end(), [](const SummaryFile& f) {
        return f.form == SummaryForm::kCsv || f.form == SummaryForm::kJson;
      })) {
    error = "--resume needs a .csv or .json --summary file, whose rows it reuses";
    return false;
  }
  if (!out.study.empty() && !out.dirs.empty()) {
    error = shown(out.study) + ": a sample sheet names the run directories; give no DIR with " +
            "--study (here '" + shown(out.dirs.front()) + "')";
    return false;
  }
  return true;
}

}  // namespace dv98
