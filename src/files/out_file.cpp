// The buffered output file: its page-aligned buffer, the writes in whole pages while it is
// filled, the parts written by several threads at their offsets, and its ends (finished and
// put in place, or given up). Every failure throws a FileLayerError naming the file.
#include "files/out_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/errors.h"
#include "base/warnings.h"

namespace dv98 {
namespace {
constexpr std::size_t kBufferSize = std::size_t{1} << 18U;
// The buffer is page-aligned and written out in whole pages while the file is being filled,
// so that every write starts at a page boundary of the file: the kernel copies aligned data
// several times faster.
constexpr std::size_t kPage = 4096;

char* new_buffer(std::size_t n) {
  return static_cast<char*>(::operator new[](n, std::align_val_t{kPage}));
}
}  // namespace

void OutFile::PageFree::operator()(char* p) const {
  ::operator delete[](p, std::align_val_t{kPage});
}

OutFile::~OutFile() {
#ifndef NDEBUG
  // Bytes that were written and never closed and put in place (or given up) would be lost
  // without a word: a file of the set that its closing left out.
  if ((fd_ >= 0 || !temporary_.empty()) && !failed_ && (used_ > 0 || written_ > 0)) {
    std::fprintf(stderr, "dv98: %s: written and never closed\n", name_.c_str());
    std::abort();
  }
#endif
  discard();
}

void OutFile::fail(const char* verb, const std::string& why) const {
  const bool place = std::string_view(verb) == "put";
  if (summary_) {
    throw FileLayerError("cannot " + std::string(verb) + " the summary file " + in_quotes(name_) +
                         (place ? " in place" : "") + ": " + why);
  }
  throw FileLayerError(name_ + ": cannot " + std::string(verb) + " the output file" +
                       (place ? " in place" : "") + ": " + why);
}

void OutFile::open(const std::string& name, std::string_view tag) {
  discard();
  name_ = name;
  summary_ = tag == kSummaryTemporary;
  target_ = name;
  failed_ = false;
  written_ = 0;
  replaces_ = false;
  struct stat st {};
  mode_t mode = 0;
  bool straight = false;
  if (::stat(name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) fail("create", std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) {
      straight = true;  // a device or another special file: nothing there to keep
    } else {
      // A file this process may not write is not replaced, as opening it would be refused.
      if (::access(name.c_str(), W_OK) != 0) fail("create", std::strerror(errno));
      replaces_ = true;
      mode = st.st_mode & 07777;
      struct stat link {};
      if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(name.c_str(), real) == nullptr) fail("create", std::strerror(errno));
        target_ = real;
      }
    }
  } else if (errno != ENOENT) {
    fail("create", std::strerror(errno));
  }
  if (straight) {
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) fail("create", std::strerror(errno));
  } else {
    const std::string temporary = temporary_name(target_, tag);
    std::string why;
    slot_ = note_temporary(temporary, why);
    if (slot_ < 0) fail("create", why);
    temporary_ = temporary;
    for (int attempt = 0; fd_ < 0; ++attempt) {
      fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) break;
      const int err = errno;
      // One left by a killed process that had this id: nothing of it is worth keeping.
      if (err == EEXIST && attempt == 0 && ::unlink(temporary_.c_str()) == 0) continue;
      forget_temporary(slot_);
      slot_ = -1;
      temporary_.clear();
      fail("create", std::strerror(err));
    }
    // The file keeps the permissions of the one it replaces.
    if (replaces_) (void)::fchmod(fd_, mode);
  }
  buf_.reset(new_buffer(kBufferSize));
  size_ = kBufferSize;
  used_ = 0;
}

void OutFile::write_out() { write_front(used_); }

void OutFile::write_front(std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, buf_.get() + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      written_ += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const std::string why = n < 0 ? std::strerror(errno) : "no progress";
    failed_ = true;
    fail("write", why);
  }
  // The bytes after the written part move to the front.
  std::memmove(buf_.get(), buf_.get() + count, used_ - count);
  used_ -= count;
}

void OutFile::make_room(std::size_t n) {
  if (n > size_ / 2) {
    write_out();
    buf_.reset(new_buffer(n));
    size_ = n;
    return;
  }
  write_front(used_ / kPage * kPage);  // keeps fewer than kPage bytes, so n now fits
}

bool OutFile::begin_parts(std::size_t n) {
  if (fd_ < 0 || n == 0) return false;
  write_out();
  parts_base_ = written_;
  parts_size_ = n;
  in_parts_ = true;
  return true;
}

void OutFile::put_part(std::size_t offset, const char* data, std::size_t size) {
  const std::uint64_t at = parts_base_ + offset;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(at + done));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const std::string why = n < 0 ? std::strerror(errno) : "no progress";
    fail("write", why);
  }
}

void OutFile::end_parts() {
  in_parts_ = false;
  written_ = parts_base_ + parts_size_;
  // pwrite leaves the file offset where it was: later bytes follow the parts.
  if (::lseek(fd_, static_cast<off_t>(written_), SEEK_SET) < 0) {
    failed_ = true;
    fail("write", std::strerror(errno));
  }
}

void OutFile::abandon_parts() noexcept {
  if (!in_parts_) return;
  in_parts_ = false;
  // Parts after a failed one may have reached the file: it keeps only what was written
  // before the parts, a start of its whole text.
  (void)::ftruncate(fd_, static_cast<off_t>(parts_base_));
  failed_ = true;
}

void OutFile::misplaced_part() { fail("write", "a record of another width"); }

void OutFile::close() {
  finish();
  place();
}

void OutFile::finish() {
  if (fd_ < 0) return;
  write_out();
  const int fd = fd_;
  fd_ = -1;
  // Where the file replaces an earlier one, its bytes reach the storage before the rename
  // can make them the file's: a power cut then leaves the earlier file or the whole new one.
  // (A new name has nothing to lose, and is spared the wait.)
  const bool synced = temporary_.empty() || !replaces_ || ::fdatasync(fd) == 0 || errno == EINVAL;
  const int err = errno;
  if (::close(fd) != 0 || !synced) {
    failed_ = true;
    fail("finish", std::strerror(synced ? errno : err));
  }
}

void OutFile::place() {
  if (fd_ >= 0 || temporary_.empty()) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    failed_ = true;
    fail("put", std::strerror(errno));
  }
  forget_temporary(slot_);
  slot_ = -1;
  temporary_.clear();
  used_ = 0;
  written_ = 0;
}

void OutFile::discard() noexcept {
  abandon_parts();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    forget_temporary(slot_);
    slot_ = -1;
    temporary_.clear();
  }
  used_ = 0;
  written_ = 0;
}

}  // namespace dv98
