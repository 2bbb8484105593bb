// Failures of the file and storage layer: a file that cannot be opened, read or written, a
// read that runs out of data, storage that cannot be had. They end the run with status 2.
#pragma once

#include <stdexcept>
#include <string>

namespace dv98 {

class FileLayerError : public std::runtime_error {
 public:
  explicit FileLayerError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace dv98
