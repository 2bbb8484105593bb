// The input file as a source of bytes: one descriptor per source, read line by line or at
// offsets. A read that fails is a FileLayerError naming the file; a file found shorter than it
// was is one that changed while it was read.
#include "input/input_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dv98 {

FileLayerError changed_file(const std::string& name) {
  return FileLayerError(name + ": the file changed while it was being read");
}

namespace {

class FileSource final : public InputSource {
 public:
  explicit FileSource(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      throw FileLayerError(path + ": cannot open the input file: " + std::strerror(errno));
    }
  }
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t size() const override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<std::uint64_t>(st.st_size);
  }

  // False for a file that is not regular. A look at the file that fails is a read failure:
  // the answer would be a guess.
  bool ends_open() const override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) read_failed();
    if (!S_ISREG(st.st_mode)) return false;
    char tail[64];
    for (auto end = static_cast<std::uint64_t>(st.st_size); end > 0;) {
      const std::uint64_t at = end > sizeof tail ? end - sizeof tail : 0;
      const std::size_t want = static_cast<std::size_t>(end - at);
      const std::size_t got = read_into(at, tail, want);
      if (got != want) throw changed_file(path_);  // the file was cut short meanwhile
      for (std::uint64_t k = end - at; k > 0; --k) {
        if (tail[k - 1] != '\r') return tail[k - 1] != '\n';
      }
      end = at;
    }
    return false;
  }

  FileStamp stamp() const override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) read_failed();
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
  }

  LineSource lines() override {
    return LineSource(
        [this](char* buf, std::size_t n) -> std::size_t {
          for (;;) {
            const ssize_t got = ::read(fd_, buf, n);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) read_failed();
          }
        },
        kLineCap);
  }

  std::size_t read_into(std::uint64_t offset, char* buf, std::size_t n) const override {
    std::size_t got = 0;
    while (got < n) {
      const ssize_t k = ::pread(fd_, buf + got, n - got, static_cast<off_t>(offset + got));
      if (k < 0 && errno == EINTR) continue;
      if (k < 0) read_failed();
      if (k == 0) break;
      got += static_cast<std::size_t>(k);
    }
    return got;
  }

 private:
  [[noreturn]] void read_failed() const {
    throw FileLayerError(path_ + ": cannot read the input file: " + std::strerror(errno));
  }

  std::string path_;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<InputSource> open_input_file(const std::string& path) {
  return std::make_unique<FileSource>(path);
}

}  // namespace dv98
