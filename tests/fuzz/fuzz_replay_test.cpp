// Runs every saved fuzz input (the seed corpus and the inputs that once found a fault) through
// the fuzz target bodies, in the normal test build: a fault fixed once stays fixed even where
// no fuzzer runs. The bodies check their own invariants and throw FuzzInvariantError.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../fuzz/targets.cpp"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*body)(const std::uint8_t*, std::size_t);
};

std::vector<fs::path> files_below(const fs::path& dir) {
  std::vector<fs::path> out;
  if (!fs::is_directory(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, CorpusAndRegressionsPass) {
  const Target t = GetParam();
  const fs::path fuzz_dir = fs::path(DV98_SOURCE_DIR) / "fuzz";
  const std::vector<fs::path> corpus = files_below(fuzz_dir / "corpus" / t.name);
  // An empty corpus would make this test pass on nothing (a wrong path, a lost directory).
  ASSERT_FALSE(corpus.empty()) << "no seed inputs in " << (fuzz_dir / "corpus" / t.name);
  std::vector<fs::path> inputs = corpus;
  for (const fs::path& p : files_below(fuzz_dir / "regressions" / t.name)) inputs.push_back(p);
  for (const fs::path& p : inputs) {
    const std::vector<std::uint8_t> bytes = read_bytes(p);
    try {
      t.body(bytes.data(), bytes.size());
    } catch (const dv98fuzz::FuzzInvariantError& e) {
      ADD_FAILURE() << p << ": " << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << p << ": unexpected exception: " << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values(Target{"options", dv98fuzz::fuzz_options},
                                           Target{"input", dv98fuzz::fuzz_input},
                                           Target{"run", dv98fuzz::fuzz_run},
                                           Target{"format", dv98fuzz::fuzz_format}),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
