// libFuzzer entry point; DV98_FUZZ_BODY names the target function of targets.h.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "targets.h"

// Runs the chosen target on one input and returns its result; a standard exception that escapes is
// printed and ends in an abort, which the fuzzer counts as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    return dv98fuzz::DV98_FUZZ_BODY(data, size);
  } catch (const dv98fuzz::FuzzInvariantError& e) {
    std::fprintf(stderr, "dv98 fuzz: invariant broken: %s\n", e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dv98 fuzz: unexpected exception: %s\n", e.what());
  }
  std::fflush(stderr);
  std::abort();
}
