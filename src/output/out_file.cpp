/*
 * Gathers output in memory and hands it to the system in large writes. After open, callers reserve
 * room and commit what they wrote; the buffer goes out when room runs short, on flush or on close.
 */
#include "output/out_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "format/errors.h"

namespace dv98 {
namespace {
constexpr std::size_t kBufferSize = std::size_t{1} << 20U;
}

// Bytes still buffered are dropped here, so close() must run first to keep them.
OutFile::~OutFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutFile::open(const std::string& name) {
  name_ = name;
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    throw FileLayerError(name + ": cannot create the output file: " + std::strerror(errno));
  }
  buf_.reset(new char[kBufferSize]);
  size_ = kBufferSize;
  used_ = 0;
}

void OutFile::write_out() {
  std::size_t done = 0;
  while (done < used_) {
    const ssize_t n = ::write(fd_, buf_.get() + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileLayerError(name_ + ": cannot write the output file: " + std::strerror(errno));
    }
    if (n == 0) throw FileLayerError(name_ + ": cannot write the output file: no progress");
    // A write may take only part of the bytes; the loop resumes after them.
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

void OutFile::make_room(std::size_t n) {
  write_out();
  // The buffer is already written out, so replacing it loses nothing.
  if (size_ < n) {
    buf_.reset(new char[n]);
    size_ = n;
  }
}

void OutFile::close() {
  if (fd_ < 0) return;
  write_out();
  const int fd = fd_;
  // Cleared first, so a throw below cannot make the destructor close the descriptor again.
  fd_ = -1;
  if (::close(fd) != 0) {
    throw FileLayerError(name_ + ": cannot finish the output file: " + std::strerror(errno));
  }
}

void OutFile::close_quietly() noexcept {
  if (fd_ < 0) return;
  try {
    write_out();
  } catch (const FileLayerError&) {
    // the failure was reported when it happened
  }
  ::close(fd_);
  fd_ = -1;
}

}  // namespace dv98
