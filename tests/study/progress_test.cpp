// The study's progress line: its counts, its times and its estimate of the time left.
#include "study/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace dv98 {
namespace {

struct ProgressCase {
  StudyProgress p;
  std::size_t width;
  const char* line;
};

TEST(ProgressText, CountsTimesAndTheTimeLeft) {
  const ProgressCase cases[] = {
      // Nothing done yet: no estimate.
      {{0, 12, 0, 0.4}, 0, "dv98: 0 of 12 runs done, 0 failed, 0:00 elapsed, time left unknown"},
      // 42 s for 3 runs: 14 s a run, 9 runs to go.
      {{3, 12, 1, 42.0}, 0, "dv98: 3 of 12 runs done, 1 failed, 0:42 elapsed, about 2:06 left"},
      // Seconds round to the nearest; minutes carry on past 59 seconds.
      {{1, 2, 0, 59.6}, 0, "dv98: 1 of 2 runs done, 0 failed, 1:00 elapsed, about 1:00 left"},
      // From an hour on, H:MM:SS: one second short of it is still M:SS, and an hour
      // exactly (here 3599.5 s, rounded) is 1:00:00.
      {{1, 2, 0, 3599.4}, 0, "dv98: 1 of 2 runs done, 0 failed, 59:59 elapsed, about 59:59 left"},
      {{1, 2, 0, 3600.0},
       0,
       "dv98: 1 of 2 runs done, 0 failed, 1:00:00 elapsed, about 1:00:00 left"},
      {{1, 2, 0, 3599.5},
       0,
       "dv98: 1 of 2 runs done, 0 failed, 1:00:00 elapsed, about 1:00:00 left"},
      {{1, 3, 0, 3725.0},
       0,
       "dv98: 1 of 3 runs done, 0 failed, 1:02:05 elapsed, about 2:04:10 left"},
      {{5, 5, 5, 7.0}, 0, "dv98: 5 of 5 runs done, 5 failed, 0:07 elapsed, about 0:00 left"},
      {{0, 1, 0, 0.0}, 0, "dv98: 0 of 1 run done, 0 failed, 0:00 elapsed, time left unknown"},
      // Cut to the terminal's width.
      {{3, 12, 1, 42.0}, 23, "dv98: 3 of 12 runs done"},
      {{3, 12, 1, 42.0}, 200, "dv98: 3 of 12 runs done, 1 failed, 0:42 elapsed, about 2:06 left"},
  };
  for (const ProgressCase& c : cases) {
    EXPECT_EQ(progress_text(c.p, c.width), c.line);
  }
}

}  // namespace
}  // namespace dv98
