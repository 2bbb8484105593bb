// The command line, from one table of the options. Each option is one row of kOptions: its
// long name, short letter, the kind of value it takes, the usage lines that describe it, and
// what it does to Arguments. getopt_long's long table and short string, the missing-value and
// malformed-value messages and the options part of `dv98 --help` all come from the rows; the
// manual page and the README are held to `dv98 --help` by the man_page and readme_options
// tests. Adding an option is one row here and, where it needs one, a field of Arguments.
#include "study/arguments.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>
#include <string_view>

#include "base/value_columns.h"
#include "base/warnings.h"

namespace dv98 {
namespace {

// An argument as a message shows it: control bytes as \xNN, so that the message stays one line.
std::string shown(const std::string& arg) { return shown_text(arg, false); }

// The value an option takes.
enum class Takes {
  kNothing,  // a switch: --html
  kAlone,    // a switch given as the only argument: --help
  kCount,    // a whole number from 1 to the row's `most`: --jobs 4
  kText,     // any text, such as a file name: --summary FILE
};

// An option's value as read: the text given, and for a count its number.
struct Given {
  const std::string& text;
  int number = 0;
};

struct OptionRow {
  const char* name;        // the long name, without "--"
  char letter;             // the short letter, or 0 for none
  Takes takes;             //
  const char* value_name;  // the value as the usage shows it ("N", "FILE"), or ""
  const char* noun;        // kCount: what is counted ("runs"); kText: the value's name in a
                           // message ("a file name")
  int most;                // kCount: the largest number taken
  bool repeatable;         // may be given more than once (otherwise "given twice")
  const char* help;        // the usage's description: lines separated by '\n'
  // What the option does to the arguments read so far. False, with the message in `error`,
  // for a value the option refuses.
  bool (*apply)(Arguments& out, const Given& value, std::string& error);
};

// The most runs at once and threads of a run that are taken. A study's runs at once each hold
// a child process and its pipes, and a run's threads each a share of its day rows' buffers;
// beyond these numbers no machine the program runs on gains, and memory is wasted.
constexpr int kMostJobs = 4096;
constexpr int kMostThreads = 4096;

// A whole number of digits alone (no sign, no blank) of at most int's range.
bool whole(std::string_view text, int& n) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// `--part K/N`: false, with the message in `error`, unless K and N are whole numbers with
// 1 <= K <= N.
bool read_part(const std::string& text, StudyPart& part, std::string& error) {
  const std::size_t slash = text.find('/');
  const std::string_view v = text;
  if (slash == std::string::npos || !whole(v.substr(0, slash), part.k) ||
      !whole(v.substr(slash + 1), part.n)) {
    error = "--part needs K/N, two whole numbers (the K-th of N parts), not '" + shown(text) + "'";
    return false;
  }
  if (part.k < 1) {
    error = "--part '" + shown(text) + "': K counts the parts from 1";
    return false;
  }
  if (part.k > part.n) {
    error = "--part '" + shown(text) + "': K is above N, the number of parts";
    return false;
  }
  return true;
}

// The options, in the order the usage lists them.
constexpr std::array kOptions = {
    OptionRow{"html", 0, Takes::kNothing, "", "", 0, false,
              "also write PREFIX_dv_view_SP.html, a page of the results",
              [](Arguments& out, const Given&, std::string&) { return out.html = true; }},
    OptionRow{"jobs", 'j', Takes::kCount, "N", "runs", kMostJobs, false,
              "run at most N directories at once (default: the cores);\n"
              "a run the limits on open files or processes leave no\n"
              "room for fails: then give a smaller N",
              [](Arguments& out, const Given& v, std::string&) {
                out.jobs = v.number;
                return true;
              }},
    OptionRow{"threads", 't', Takes::kCount, "N", "threads", kMostThreads, false,
              "threads of each run (default: the cores shared among\n"
              "the runs at once)",
              [](Arguments& out, const Given& v, std::string&) {
                out.threads = v.number;
                return true;
              }},
    OptionRow{"summary", 0, Takes::kText, "FILE", "a file name", 0, true,
              "write one row per run to FILE (.csv, .json or .html, in\n"
              "any case); may be given several times, each file once",
              [](Arguments& out, const Given& v, std::string& error) {
                SummaryFile f{v.text, summary_form_of(v.text)};
                if (f.form == SummaryForm::kNone) {
                  error = "summary file '" + shown(f.path) +
                          "' has an unknown ending: use .csv, .json or .html";
                  return false;
                }
                for (const SummaryFile& s : out.summaries) {
                  if (path_key(s.path) == path_key(f.path)) {
                    error = "summary file '" + shown(f.path) + "' given twice";
                    return false;
                  }
                }
                out.summaries.push_back(std::move(f));
                return true;
              }},
    OptionRow{"study", 0, Takes::kText, "SHEET.csv", "a sheet file name", 0, false,
              "take the run directories from the sheet's column\n"
              "'directory' and copy its other columns, as labels, into\n"
              "every summary row of the run",
              [](Arguments& out, const Given& v, std::string& error) {
                if (v.text.empty()) {
                  error = "--study needs a sheet file name (try dv98 --help)";
                  return false;
                }
                out.study = v.text;
                return true;
              }},
    OptionRow{"by-year", 0, Takes::kNothing, "", "", 0, false,
              "after each run's summary row, one row for each year of\n"
              "its records (the run's own row has period 'all')",
              [](Arguments& out, const Given&, std::string&) { return out.by_year = true; }},
    OptionRow{"baseline", 0, Takes::kText, "LABEL=VALUE", "LABEL=VALUE", 0, false,
              "with --study: each summary row also holds its run's\n"
              "improvement over its baseline (the baseline's value minus\n"
              "the run's), the run of the same other labels whose LABEL\n"
              "is VALUE",
              [](Arguments& out, const Given& v, std::string& error) {
                const std::size_t eq = v.text.find('=');
                if (eq == std::string::npos || eq == 0) {
                  error =
                      "--baseline needs LABEL=VALUE, a label column of the sheet and its value "
                      "in the baseline runs, not '" +
                      shown(v.text) + "'";
                  return false;
                }
                out.baseline = BaselineChoice{v.text.substr(0, eq), v.text.substr(eq + 1)};
                return true;
              }},
    OptionRow{"part", 0, Takes::kText, "K/N", "K/N", 0, false,
              "run only the K-th of N contiguous parts of the runs\n"
              "(of M runs, runs (K-1)M/N+1 to KM/N, each rounded\n"
              "down); not with --baseline",
              [](Arguments& out, const Given& v, std::string& error) {
                out.part.emplace();
                return read_part(v.text, *out.part, error);
              }},
    OptionRow{"resume", 0, Takes::kNothing, "", "", 0, false,
              "reuse the rows of the first --summary .csv or .json file\n"
              "whose runs are up to date, and run only the others",
              [](Arguments& out, const Given&, std::string&) { return out.resume = true; }},
    OptionRow{"merge", 0, Takes::kNothing, "", "", 0, false,
              "run nothing: write the --summary files from the CSV\n"
              "summaries of parts of a study, given in their order\n"
              "as the arguments (PART.csv ...)",
              [](Arguments& out, const Given&, std::string&) { return out.merge = true; }},
    OptionRow{"help", 'h', Takes::kAlone, "", "", 0, false, "this text",
              [](Arguments& out, const Given&, std::string&) { return out.help = true; }},
    OptionRow{"version", 0, Takes::kAlone, "", "", 0, false, "dv98's version",
              [](Arguments& out, const Given&, std::string&) { return out.version = true; }},
};

// getopt_long's code of a non-option argument, in its place among the options; the rows' codes
// are kFirstRow + their index, above every byte.
constexpr int kOperand = 1;
constexpr int kFirstRow = 256;

constexpr bool takes_value(const OptionRow& row) {
  return row.takes == Takes::kCount || row.takes == Takes::kText;
}

// getopt_long's long table, from the rows, ending in the zero row.
std::array<option, kOptions.size() + 1> long_table() {
  std::array<option, kOptions.size() + 1> out{};
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    out[i] = {kOptions[i].name, takes_value(kOptions[i]) ? required_argument : no_argument, nullptr,
              kFirstRow + static_cast<int>(i)};
  }
  return out;
}

// getopt_long's short string, from the rows' letters. '-': the operands come back in their
// places; ':': a missing value is told apart.
std::string short_string() {
  std::string out = "-:";
  for (const OptionRow& row : kOptions) {
    if (row.letter == 0) continue;
    out += row.letter;
    if (takes_value(row)) out += ':';
  }
  return out;
}

// The row of a getopt_long code (a row's code or a short letter), or null.
const OptionRow* row_of(int code) {
  if (code >= kFirstRow && code < kFirstRow + static_cast<int>(kOptions.size())) {
    return &kOptions[static_cast<std::size_t>(code - kFirstRow)];
  }
  for (const OptionRow& row : kOptions) {
    if (row.letter != 0 && row.letter == code) return &row;
  }
  return nullptr;
}

// The long options whose name starts with `name` (an abbreviation getopt_long accepts when
// it names one option).
std::vector<std::string> long_matches(const std::string& name) {
  std::vector<std::string> out;
  for (const OptionRow& row : kOptions) {
    const std::string n = row.name;
    if (n == name) return {n};
    if (n.compare(0, name.size(), name) == 0) out.push_back(n);
  }
  return out;
}

// A count's value: true with `n` for a whole number from 1 to `most`; otherwise false with the
// message. A number of digits too large to read is too large, as one above `most` is.
bool read_count(const OptionRow& row, const std::string& spelled, const std::string& text, int& n,
                std::string& error) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  const bool digits = r.ptr == text.data() + text.size() && !text.empty();
  if (digits && text[0] != '-' &&
      (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && n > row.most))) {
    error = shown(spelled) + " needs a whole number of " + row.noun + " of at most " +
            std::to_string(row.most) + "; '" + shown(text) + "' is too large";
    return false;
  }
  if (!digits || r.ec != std::errc() || n < 1) {
    error = shown(spelled) + " needs a whole number of " + row.noun + " of at least 1, not '" +
            shown(text) + "'";
    return false;
  }
  return true;
}

}  // namespace

std::string path_key(const std::string& dir) {
  std::string s = std::filesystem::path(dir).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

SummaryForm summary_form_of(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".csv") return SummaryForm::kCsv;
  if (ext == ".json") return SummaryForm::kJson;
  if (ext == ".html") return SummaryForm::kHtml;
  return SummaryForm::kNone;
}

std::string usage_text() {
  std::string out =
      "usage: dv98            (in the directory holding the input files)\n"
      "       dv98 [options] [DIR ...]\n"
      "                       (a study: the run of each DIR, as if started there)\n"
      "       dv98 [options] --study SHEET.csv\n"
      "                       (a study of the run directories a sample sheet names)\n"
      "       dv98 --merge --summary FILE ... PART.csv ...\n"
      "                       (the summaries of a study from those of its parts)\n"
      "       dv98 --help | -h | --version\n"
      "\n"
      "Options (a value also as in --jobs=4 or -j4; -- ends the options):\n";
  // Each option: "  -j N, --jobs N" padded to the description's column, its first line, and
  // the others under it.
  constexpr std::size_t kColumn = 22;
  for (const OptionRow& row : kOptions) {
    const std::string value = *row.value_name != '\0' ? std::string(" ") + row.value_name : "";
    std::string label = "  ";
    if (row.letter != 0) label += std::string("-") + row.letter + value + ", ";
    label += std::string("--") + row.name + value;
    // A label that reaches the column has its description start on the next line.
    if (label.size() + 1 > kColumn) label += "\n";
    label.resize(label.back() == '\n' ? label.size() + kColumn : kColumn, ' ');
    out += label;
    for (const char* c = row.help; *c != '\0'; ++c) {
      out += *c;
      if (*c == '\n') out += std::string(kColumn, ' ');
    }
    out += '\n';
  }
  // The species codes of the value columns: "ALL/SO4/.../PMF".
  std::string codes;
  for (const ValueColumn& c : kValueColumnTable) {
    codes.append(codes.empty() ? "" : "/").append(trimmed_code(c.code));
  }
  out += "\nReads nephel_options.txt (three values: species " + codes + ",\n";
  out +=
      "contribution threshold in deciviews, and y or n for the QA files) and\n"
      "deciview24.dat (daily delta-deciview values by receptor from CALPOST).\n"
      "Writes PREFIX_dv_report_SP.txt and PREFIX_Method1_1st-High_SP.txt, and with\n"
      "answer y six QA tables; PREFIX comes from the input's first line, SP is the\n"
      "species. Progress lines go to standard output, warnings and errors to\n"
      "standard error.\n"
      "\n"
      "A study shows each run's console under a line '==> DIR <==' in the order\n"
      "given.\n"
      "\n"
      "Exit status: 0 normal end, 1 the program's own stops (invalid options,\n"
      "no records), 2 a file or storage failure or a refused command line; for a\n"
      "study, the highest of its runs' statuses, or 130 (143) when SIGINT\n"
      "(SIGTERM) interrupted it.\n";
  return out;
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
  const auto long_options = long_table();
  const std::string short_options = short_string();

  std::set<std::string> seen_options;
  std::set<std::string> seen_dirs;
  std::string twice;  // the first DIR given twice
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
    const int c =
        ::getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
    if (c == -1) break;
    if (c == kOperand) {
      if (!add_dir(::optarg)) return false;
      continue;
    }
    // The argument being read, and the option's name as spelled there: "--jobs" for
    // "--jobs=2" or "--jo 2", "-j" for "-j2".
    const std::string arg = at < argc ? store[static_cast<std::size_t>(at)] : "";
    std::string spelled;
    if (arg.rfind("--", 0) == 0) {
      const std::string name =
          arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
      const std::vector<std::string> m = long_matches(name);
      spelled = m.size() == 1 ? "--" + m[0] : arg;
    } else {
      spelled = std::string("-") + static_cast<char>(c == '?' || c == ':' ? ::optopt : c);
    }
    if (c == ':') {
      const OptionRow* row = row_of(::optopt);
      const std::string what = row == nullptr ? "a value"
                               : row->takes == Takes::kCount
                                   ? std::string("a number of ") + row->noun
                                   : std::string(row->noun);
      error = shown(spelled) + " needs " + what + " (try dv98 --help)";
      return false;
    }
    const OptionRow* row = row_of(c);
    if (row == nullptr) {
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
      }
      error = "unknown option '" + shown(arg) + "' (try dv98 --help)";
      return false;
    }
    if (row->takes == Takes::kAlone && args.size() != 1) {
      error = shown(spelled) + " takes no other argument (try dv98 --help)";
      return false;
    }
    if (!row->repeatable && !seen_options.insert(row->name).second) {
      error = std::string("option --") + row->name + " given twice (try dv98 --help)";
      return false;
    }
    const std::string text = takes_value(*row) ? ::optarg : "";
    Given value{text};
    if (row->takes == Takes::kCount && !read_count(*row, spelled, text, value.number, error)) {
      return false;
    }
    if (!row->apply(out, value, error)) return false;
  }
  // After "--", every argument is a directory.
  for (int i = ::optind; i < argc; ++i) {
    if (!add_dir(store[static_cast<std::size_t>(i)])) return false;
  }
  if (!twice.empty()) {
    error =
        std::string(out.merge ? "part" : "run directory") + " '" + shown(twice) + "' given twice";
    return false;
  }
  if (out.merge) {
    for (const char* other : {"study", "resume", "part", "html", "by-year", "jobs", "threads"}) {
      if (seen_options.count(other) != 0) {
        error = std::string("option --") + other +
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
    error = "'" + shown(out.study) +
            "': a sample sheet names the run directories; give no DIR with --study (here '" +
            shown(out.dirs.front()) + "')";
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
  if (out.by_year && out.summaries.empty()) {
    error = "--by-year adds year rows to a summary: give it with --summary FILE (try dv98 --help)";
    return false;
  }
  return true;
}

}  // namespace dv98
