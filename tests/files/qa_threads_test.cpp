// Whole runs, in this process, at several thread counts: the files, the console and the
// standard error must be those of the run on one thread, byte for byte. The large tables are
// written in parts at any size here (the least body for parts is set to 0), so that the
// small inputs below take the threaded paths of the statistics and the writing: receptors
// of unequal record counts (unfilled cells), a receptor that moves, fields too narrow for
// their values, negative zero and other value forms, receptor-major order, CR LF line ends,
// and runs of one receptor and of one day.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "run/diagnostics.h"
#include "run/run.h"
#include "support/run_dir.h"

namespace dv98 {
namespace {

std::string rj(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

std::string fixed(double v, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// One record line: year I4, day I6, 3X, receptor I8, 1X, x and y (10 columns each), 5X, the
// seven value texts in 10 columns each.
std::string record(int year, int day, int recpt, const std::string& x, const std::string& y,
                   const std::vector<std::string>& values) {
  std::string s = rj(std::to_string(year), 4) + rj(std::to_string(day), 6) + "   " +
                  rj(std::to_string(recpt), 8) + " " + rj(x, 10) + rj(y, 10) + "     ";
  for (const std::string& v : values) s += rj(v, 10);
  return s;
}

struct Cell {
  int day;    // day position, 0-based
  int recpt;  // receptor number, 1-based
};

struct InputCase {
  const char* what;
  int receptors;
  int days;
  const char* answer;
  bool receptor_major = false;
  const char* eol = "\n";
  // Whether a cell has a record (unfilled cells are left out).
  std::function<bool(const Cell&)> has = [](const Cell&) { return true; };
  // The seven value texts of a cell; `draw` is a random number drawn for it.
  std::function<std::vector<std::string>(const Cell&, unsigned draw)> values;
  // The coordinates of a cell.
  std::function<std::pair<std::string, std::string>(const Cell&)> place = [](const Cell& c) {
    return std::pair<std::string, std::string>{fixed(1000.0 + 25.5 * c.recpt, 3), "-250.125"};
  };
};

std::vector<std::string> seven(const std::string& total) {
  return {total, "0.100000", "0.050000", "0.050000", "0.025000", "0.012500", "0.012500"};
}

// Values with many ties: a few levels, a third of them at or above 1.0.
std::vector<std::string> tied(const Cell&, unsigned draw) {
  return seven(fixed(0.25 * (draw % 7), 6));
}

std::string input_text(const InputCase& c) {
  std::mt19937 gen(3);
  std::vector<std::string> lines = {"QT.DAT", "threads", "t2", "t3",
                                    rj(std::to_string(c.receptors), 6)};
  auto add = [&](int d, int r) {
    const Cell cell{d, r};
    const unsigned draw = gen();
    if (!c.has(cell)) return;
    const auto [x, y] = c.place(cell);
    lines.push_back(record(2016 + d / 365, 1 + d % 365, r, x, y, c.values(cell, draw)));
  };
  if (c.receptor_major) {
    for (int r = 1; r <= c.receptors; ++r) {
      for (int d = 0; d < c.days; ++d) add(d, r);
    }
  } else {
    for (int d = 0; d < c.days; ++d) {
      for (int r = 1; r <= c.receptors; ++r) add(d, r);
    }
  }
  std::string text;
  for (const std::string& l : lines) text += l + c.eol;
  return text;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  test::Files files;
};

// Points a standard stream at a file while it lives.
class Redirect {
 public:
  Redirect(int fd, const std::string& path) : fd_(fd), saved_(::dup(fd)) {
    const int to = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(to, fd);
    ::close(to);
  }
  ~Redirect() {
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int fd_;
  int saved_;
};

// `full` names files of the run that are links to /dev/full, where every write fails.
Outcome run_at(const std::string& input, const char* answer, unsigned threads,
               const std::vector<std::string>& full = {}) {
  test::RunDir dir;
  for (const std::string& name : full) {
    std::filesystem::create_symlink("/dev/full", dir.path() + "/" + name);
  }
  dir.write("deciview24.dat", input);
  dir.write("nephel_options.txt", std::string("ALL\n0.5\n") + answer + "\n");
  test::RunDir logs;
  Outcome o;
  {
    std::fflush(stdout);
    const Redirect out(STDOUT_FILENO, logs.path() + "/out");
    const Redirect err(STDERR_FILENO, logs.path() + "/err");
    Terminal term;
    RunExtras extras;
    extras.dir = dir.path() + "/";
    extras.threads = threads;
    extras.parts_min_bytes = 0;
    o.status = run_program(term, extras);
    term.flush();
  }
  // Messages name the run's directory, which differs from run to run.
  auto relative = [&](std::string text) {
    const std::string path = dir.path() + "/";
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at)) {
      text.replace(at, path.size(), "");
    }
    return text;
  };
  o.out = relative(test::read_file(logs.path() + "/out"));
  o.err = relative(test::read_file(logs.path() + "/err"));
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    if (e.is_symlink()) continue;
    o.files[e.path().filename().string()] = test::read_file(e.path().string());
  }
  return o;
}

TEST(QaFilesThreads, EveryFileConsoleAndStatusAsOnOneThread) {
  std::vector<InputCase> cases;
  cases.push_back({.what = "ties, 5 receptors, 120 days",
                   .receptors = 5,
                   .days = 120,
                   .answer = "y",
                   .values = tied});
  cases.push_back({.what = "the same without QA tables",
                   .receptors = 5,
                   .days = 120,
                   .answer = "n",
                   .values = tied});
  cases.push_back({.what = "receptor after receptor",
                   .receptors = 6,
                   .days = 70,
                   .answer = "y",
                   .receptor_major = true,
                   .values = tied});
  cases.push_back({.what = "CR LF line ends",
                   .receptors = 4,
                   .days = 60,
                   .answer = "y",
                   .eol = "\r\n",
                   .values = tied});
  cases.push_back({.what = "unequal record counts: unfilled cells",
                   .receptors = 7,
                   .days = 55,
                   .answer = "y",
                   .has = [](const Cell& c) { return !(c.recpt % 3 == 0 && c.day >= 30); },
                   .values = tied});
  {
    InputCase moving{
        .what = "a receptor that moves", .receptors = 5, .days = 40, .answer = "y", .values = tied};
    moving.place = [](const Cell& c) {
      const double x = c.recpt == 2 ? 500.0 + c.day : 1000.0 + c.recpt;
      return std::pair<std::string, std::string>{fixed(x, 3), "17.500"};
    };
    cases.push_back(moving);
  }
  {
    InputCase wide{.what = "fields too narrow: asterisks",
                   .receptors = 4,
                   .days = 52,
                   .answer = "y",
                   .values = [](const Cell& c, unsigned draw) {
                     return seven(c.recpt == 1 ? "12345.678" : fixed(0.001 * (draw % 3000), 6));
                   }};
    wide.place = [](const Cell& c) {
      return std::pair<std::string, std::string>{c.recpt == 3 ? "123456789." : "1.000",
                                                 "-99999.999"};
    };
    cases.push_back(wide);
  }
  cases.push_back({.what = "negative zero, negative values, E forms",
                   .receptors = 5,
                   .days = 64,
                   .answer = "y",
                   .values = [](const Cell&, unsigned draw) {
                     const char* forms[] = {"-0.000000", "-0.250000", "2.5E-01",
                                            "1.000000",  "0.0000001", "0.500000"};
                     return seven(forms[draw % 6]);
                   }});
  cases.push_back({.what = "one receptor, 400 days",
                   .receptors = 1,
                   .days = 400,
                   .answer = "y",
                   .values = tied});
  cases.push_back(
      {.what = "one day, 30 receptors", .receptors = 30, .days = 1, .answer = "y", .values = tied});
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = input_text(c);
    const Outcome one = run_at(input, c.answer, 1);
    ASSERT_EQ(one.status, 0) << one.err;
    for (const unsigned threads : {2U, 3U, 7U}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      const Outcome many = run_at(input, c.answer, threads);
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.err, one.err);
      ASSERT_EQ(many.files.size(), one.files.size());
      for (const auto& [name, bytes] : one.files) {
        const auto it = many.files.find(name);
        ASSERT_NE(it, many.files.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << " differs";
      }
    }
  }
}

// Writes that fail in several of the large files at once: the message names the file that
// comes first in the order the files are written on one thread (unranked, ranked, top
// ranks), whichever thread met its failure first, and the run leaves no file of its own: the
// directory holds its inputs alone.
TEST(QaFilesThreads, TheFirstFileInOrderThatFailsIsReported) {
  InputCase c{
      .what = "tables of some size", .receptors = 40, .days = 400, .answer = "y", .values = tied};
  const std::string input = input_text(c);
  const std::string unranked = "QT_dv_unranked_ALL.txt";
  const std::string ranked = "QT_dv_ranked_ALL.txt";
  const std::string top = "QT_dv_top37_ALL.txt";
  struct Case {
    std::vector<std::string> full;
    std::string named;
  };
  const Case cases[] = {
      {{unranked, ranked, top}, unranked},
      {{ranked, top}, ranked},
      {{top, unranked}, unranked},
      {{top}, top},
  };
  for (const Case& f : cases) {
    for (const unsigned threads : {1U, 2U, 7U}) {
      SCOPED_TRACE(f.named + ", threads " + std::to_string(threads));
      const Outcome o = run_at(input, c.answer, threads, f.full);
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.err.rfind("dv98: " + f.named + ": cannot write the output file: ", 0), 0U)
          << o.err;
      EXPECT_EQ(o.out.find("processing complete"), std::string::npos);
      std::vector<std::string> left;
      for (const auto& [name, bytes] : o.files) left.push_back(name);
      EXPECT_EQ(left, (std::vector<std::string>{"deciview24.dat", "nephel_options.txt"}));
    }
  }
}

}  // namespace
}  // namespace dv98
