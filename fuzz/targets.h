// Fuzz target bodies, shared by the libFuzzer entry points (fuzz/entry.cpp) and the replay test
// that runs the saved corpus and regression inputs in the normal test build.
//
// Each function takes arbitrary bytes, feeds them to one part of the program and checks what
// must hold whatever the bytes are. An expected refusal of the input (FileLayerError) is a
// normal outcome. A broken invariant throws FuzzInvariantError; anything else that escapes is
// a fault as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace dv98fuzz {

struct FuzzInvariantError : std::logic_error {
  explicit FuzzInvariantError(const std::string& what) : std::logic_error(what) {}
};

// The options file content: line splitting and the free-form value list.
int fuzz_options(const std::uint8_t* data, std::size_t size);

// A whole input file: both reading passes, the tables and every statistic.
int fuzz_input(const std::uint8_t* data, std::size_t size);

// A whole run in a scratch directory: options file and input file, split at the first 0xFF,
// or at the first 0xFE for a run that also writes the HTML page.
int fuzz_run(const std::uint8_t* data, std::size_t size);

// Field writers and readers: put_fixed / put_int / put_alpha and their fixed-width forms, the
// plain-field readers against the general ones, and the console number texts.
int fuzz_format(const std::uint8_t* data, std::size_t size);

// Inputs larger than this are skipped by every target (the seeds are a few KB).
inline constexpr std::size_t kMaxInputBytes = std::size_t{1} << 20U;

// The run target's separator between the options file and the input file.
inline constexpr std::uint8_t kRunSeparator = 0xFF;
inline constexpr std::uint8_t kRunSeparatorHtml = 0xFE;

}  // namespace dv98fuzz
