// The buffered output file writes out in whole pages while it fills; whatever the mix of
// record sizes, flushes and large requests, the file must hold exactly the committed bytes.
#include "files/out_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "support/run_dir.h"

namespace dv98 {
namespace {

TEST(OutFile, HoldsExactlyTheCommittedBytes) {
  test::RunDir dir;
  const std::string name = dir.path() + "/out.txt";
  std::mt19937 gen(7);
  std::string expected;
  OutFile f;
  f.open(name);
  for (int i = 0; i < 20000; ++i) {
    // Mostly short records; now and then a request larger than half the buffer (which makes
    // it grow) and a flush in the middle of a page.
    std::size_t n = gen() % 600;
    if (i % 5000 == 4999) n = 700000 + gen() % 5000;
    char* p = f.room(n);
    for (std::size_t k = 0; k < n; ++k) p[k] = static_cast<char>('a' + (i + k) % 26);
    expected.append(p, n);
    f.commit(p + n);
    if (i % 3001 == 0) f.flush();
  }
  f.close();
  EXPECT_EQ(test::read_file(name), expected);
}

}  // namespace
}  // namespace dv98
