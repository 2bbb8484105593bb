// The file layer built as a debug build (without NDEBUG, whatever the build type of the rest):
// a file that was written and is neither closed and put in place nor given up aborts the
// program when it goes, naming the file, instead of losing its bytes without a word (as a
// file of the set left out of the set's closing would).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "files/out_file.h"

namespace dv98 {
namespace {

std::string scratch() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "dv98-debug-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return "";
  return tmpl;
}

void write_some(OutFile& f) {
  char* p = f.room(16);
  std::memcpy(p, "some bytes\r\n", 12);
  f.commit(p + 12);
}

TEST(OutFileDebug, AFileWrittenAndNeverClosedAborts) {
  const std::string dir = scratch();
  ASSERT_FALSE(dir.empty());
  const std::string name = dir + "/lost.txt";
  // Bytes still in the buffer.
  EXPECT_DEATH(
      {
        OutFile f;
        f.open(name);
        write_some(f);
      },
      "lost.txt: written and never closed");
  // Bytes written out, the file closed but never put in place.
  EXPECT_DEATH(
      {
        OutFile f;
        f.open(name);
        write_some(f);
        f.finish();
      },
      "lost.txt: written and never closed");
  std::filesystem::remove_all(dir);
}

TEST(OutFileDebug, AFileClosedGivenUpOrNeverWrittenGoesQuietly) {
  const std::string dir = scratch();
  ASSERT_FALSE(dir.empty());
  {
    OutFile f;
    f.open(dir + "/placed.txt");
    write_some(f);
    f.close();
  }
  {
    OutFile f;
    f.open(dir + "/given-up.txt");
    write_some(f);
    f.discard();
  }
  {
    OutFile f;
    f.open(dir + "/empty.txt");
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"placed.txt"});
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dv98
