// An input that another program rewrites between the counting and the loading pass: the
// loading stops with the message that the file changed, whatever tells the two versions
// apart (the size, the modification time, or the file itself), and never mixes them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/errors.h"
#include "input/input_file.h"
#include "support/input_text.h"
#include "support/record_text.h"
#include "support/run_dir.h"

namespace dv98::test {
namespace {

std::string record(int day, int recpt, const std::string& total) {
  return record_text(1990, day, recpt, "100.000", "200.000", {total}) + "\n";
}

// Receptor by receptor: not the usual layout, so the reader counts, then loads.
const std::string kInput = "CH.DAT\nT1\nT2\nT3\n     2\n" + record(1, 1, "0.500000") +
                           record(2, 1, "0.250000") + record(1, 2, "1.250000") +
                           record(2, 2, "0.750000");
// The same size, one value changed.
const std::string kSameSize = "CH.DAT\nT1\nT2\nT3\n     2\n" + record(1, 1, "0.500000") +
                              record(2, 1, "0.250000") + record(1, 2, "9.250000") +
                              record(2, 2, "0.750000");

void set_mtime(const std::string& path, long seconds, long nanoseconds = 0) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ChangingInput, RewrittenBetweenThePasses) {
  struct Case {
    const char* label;
    void (*rewrite)(const RunDir& dir, const std::string& path);
    bool changed;
  };
  const std::vector<Case> cases{
      {"left alone", [](const RunDir&, const std::string&) {}, false},
      // The model appends a record.
      {"grown",
       [](const RunDir& dir, const std::string&) {
         dir.write("deciview24.dat", kInput + record(3, 1, "1.0"));
       },
       true},
      // The same size: only the modification time tells.
      {"same size, later time",
       [](const RunDir& dir, const std::string& path) {
         dir.write("deciview24.dat", kSameSize);
         set_mtime(path, 2000000000);
       },
       true},
      // The same size and the same second: only the nanoseconds of the time tell (a model
      // that rewrites the file within one second).
      {"same size and second, later nanoseconds",
       [](const RunDir& dir, const std::string& path) {
         dir.write("deciview24.dat", kSameSize);
         set_mtime(path, 1000000000, 500000000);
       },
       true},
      // A new file renamed over the old one, with the same size and time: only the file's
      // identity tells.
      {"replaced, same size and time",
       [](const RunDir& dir, const std::string& path) {
         dir.write("new.dat", kSameSize);
         set_mtime(dir.path() + "/new.dat", 1000000000);
         ASSERT_EQ(std::rename((dir.path() + "/new.dat").c_str(), path.c_str()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunDir dir;
    dir.write("deciview24.dat", kInput);
    const std::string path = dir.path() + "/deciview24.dat";
    set_mtime(path, 1000000000);
    LoadPlan plan;
    plan.analysed = 1;
    InputReader reader(path, plan);
    const InputFile& counted = reader.count();
    ASSERT_FALSE(read_in_one_pass(counted));
    EXPECT_EQ(counted.maxrec, 4);
    c.rewrite(dir, path);
    if (HasFatalFailure()) return;
    if (!c.changed) {
      const InputFile& in = reader.load();
      EXPECT_EQ(in.analysed_values, (std::vector<double>{0.5, 0.25, 1.25, 0.75}));
      continue;
    }
    try {
      reader.load();
      ADD_FAILURE() << "the loading took a changed file";
    } catch (const FileLayerError& e) {
      EXPECT_EQ(std::string(e.what()), path + ": the file changed while it was being read");
    }
  }
}

}  // namespace
}  // namespace dv98::test
