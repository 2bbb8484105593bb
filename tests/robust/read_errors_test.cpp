// A read that fails is never passed off as success: every read of an input whose last line
// has no line end fails in turn (the fault library, once, EIO), the look at its last bytes
// among them, and each run either stops with status 2 naming the input or, having read the
// file again, ends exactly as the clean run with its "may be cut short" warning.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/record_text.h"
#include "support/run_dir.h"

namespace dv98::test {
namespace {

std::string record(int day, int recpt, const std::string& total) {
  return record_text(
      1990, day, recpt, std::to_string(100 * recpt) + ".000", "200.000",
      {total, "0.100000", "0.050000", "0.050000", "0.025000", "0.012500", "0.012500"});
}

// Receptor by receptor (read in two passes), the last record without its line end and one
// column short.
std::string open_ended_input() {
  std::string last = record(2, 2, "0.750000");
  last.pop_back();
  return "FS.DAT\nT1\nT2\nT3\n     2\n" + record(1, 1, "0.500000") + "\n" +
         record(2, 1, "0.250000") + "\n" + record(1, 2, "1.250000") + "\n" + last;
}

RunResult run_with(const std::vector<std::pair<std::string, std::string>>& vars,
                   const std::vector<std::string>& args) {
  RunDir dir;
  dir.write("nephel_options.txt", "ALL\n0.5\nn\n");
  dir.write("deciview24.dat", open_ended_input());
  std::vector<std::pair<std::string, std::optional<std::string>>> old;
  for (const auto& [k, v] : vars) {
    const char* was = std::getenv(k.c_str());
    old.emplace_back(k, was != nullptr ? std::optional<std::string>(was) : std::nullopt);
    ::setenv(k.c_str(), v.c_str(), 1);
  }
  const RunResult r = dir.run(args);
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
  return r;
}

TEST(ReadErrors, AFailedLookAtTheInputsEndIsAFailedRead) {
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(std::string("--threads ") + threads);
    const std::vector<std::string> args = {"--threads", threads};
    const RunResult clean = run_with({}, args);
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_NE(clean.err.find("the file may be cut short"), std::string::npos) << clean.err;
    int met = 0;
    for (int k = 1; k < 200; ++k) {
      SCOPED_TRACE("read " + std::to_string(k));
      RunDir logs;
      std::vector<std::pair<std::string, std::string>> vars = {
          {"LD_PRELOAD", DV98_FAULT_SHIM},
          {"DV98_FAULT", "read:" + std::to_string(k)},
          {"DV98_FAULT_FILE", "deciview24.dat"},
          {"DV98_FAULT_LOG", logs.path() + "/log"}};
#ifdef DV98_SANITIZED
      vars.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
#endif
      const RunResult r = run_with(vars, args);
      std::string log;
      try {
        log = read_file(logs.path() + "/log");
      } catch (const std::runtime_error&) {
      }
      if (log.empty()) break;  // no k-th read
      ++met;
      if (r.status == 0) {
        EXPECT_EQ(r.out, clean.out);
        EXPECT_EQ(r.err, clean.err);
        EXPECT_EQ(r.files, clean.files);
      } else {
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("deciview24.dat: cannot read the input file: Input/output error"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("processing complete"), std::string::npos);
      }
    }
    EXPECT_GE(met, 3);
  }
}

}  // namespace
}  // namespace dv98::test
