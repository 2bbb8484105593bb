// Where the reading takes an input's bytes from: the file itself, or any other source that
// gives the same bytes the same way. Each pass over the input opens its own source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/errors.h"
#include "format/line_source.h"

namespace dv98 {

// Lines are read up to column 128: no field of the file reaches further.
inline constexpr std::size_t kLineCap = 128;

// What tells one version of a file from another: its identity, size and modification time.
struct FileStamp {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::int64_t size = 0;
  std::int64_t mtime_s = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stop for a file that is no longer the one counted, or that changed between passes.
FileLayerError changed_file(const std::string& name);

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The size in bytes, or 0 when the input is not a regular file.
  virtual std::uint64_t size() const = 0;
  // Whether the last line has no line end: the last byte other than CR is not an LF.
  virtual bool ends_open() const = 0;
  // The version the source holds.
  virtual FileStamp stamp() const = 0;
  // The lines from the start; the source must outlive them.
  virtual LineSource lines() = 0;
  // `n` bytes at `offset`, or fewer at the end.
  virtual std::string read_at(std::uint64_t offset, std::size_t n) = 0;

  // Every pass over a file must see the version the first one saw: stopping is the only way
  // not to mix two versions (the producing model may still be writing the file).
  void expect(const FileStamp& first, const std::string& name) const {
    if (stamp() != first) throw changed_file(name);
  }
};

// The file at `path`; throws FileLayerError when it cannot be opened.
std::unique_ptr<InputSource> open_input_file(const std::string& path);

}  // namespace dv98
