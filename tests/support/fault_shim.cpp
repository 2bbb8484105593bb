// A preload library for the fault tests: it fails chosen write, close and read calls of the
// program it is loaded into, makes writes short, or changes the input while it is read. Only
// calls on files opened by a name in the working directory count (not the console, not
// /dev/null, not /proc), and, when DV98_FAULT_FILE is set, only those on that one file. A
// file written under a temporary name counts, and is named, as the file it becomes.
//
//   DV98_FAULT=write:K       the K-th write (write or pwrite, counted over all threads) fails
//                            with ENOSPC (once)
//   DV98_FAULT=close:K       the K-th close of a file opened for writing fails with ENOSPC
//                            (the file is closed all the same, as close does)
//   DV98_FAULT=read:K        the K-th read (read or pread) fails with EIO (once)
//   DV98_FAULT=read-from:K   the K-th read and every later one fail with EIO (a dead disk)
//   DV98_FAULT=touch:K       before the K-th read, DV98_FAULT_APPEND is appended to the file
//   DV98_FAULT=signal:K      before the K-th write, the process sends itself the signal
//                            numbered DV98_FAULT_SIGNAL
//   DV98_FAULT=hold:K        before the K-th write, the process opens the FIFO DV98_FAULT_HOLD
//                            for reading and reads it to its end: it waits there until the
//                            test has opened the FIFO (the run is then held at that write)
//                            and closed it again
//   DV98_FAULT_SHORT=N       every write moves at most N bytes
//   DV98_FAULT_LOG=PATH      when a fault is injected, "<what> <file name>" is appended there
//
// The calls go straight to the kernel, so that the library needs nothing resolved at load time
// and allocates nothing. Closes of files opened only for reading never fail: nothing of them
// can be lost.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxFd = 1024;
constexpr std::size_t kNameCap = 256;

enum class Op { kNone, kWrite, kClose, kRead, kReadFrom, kTouch, kSignal, kHold };

struct Config {
  bool loaded = false;
  Op op = Op::kNone;
  long at = 0;
  long short_writes = 0;
  const char* file = nullptr;
  const char* log = nullptr;
  const char* append = nullptr;
  long signal = 0;
  const char* hold = nullptr;
};

Config config;
bool counted[kMaxFd];      // the fd is on a file that counts
bool for_writing[kMaxFd];  // ... opened for writing
char names[kMaxFd][kNameCap];
// Writes may come from several threads at once (a table written in parts).
std::atomic<long> writes{0};
long closes = 0;
// Reads may come from several threads of the run at once.
std::atomic<long> reads{0};

bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

const Config& cfg() {
  if (config.loaded) return config;
  config.loaded = true;
  if (const char* f = std::getenv("DV98_FAULT"); f != nullptr) {
    const char* colon = std::strchr(f, ':');
    if (colon != nullptr) {
      config.at = std::strtol(colon + 1, nullptr, 10);
      const auto len = static_cast<std::size_t>(colon - f);
      auto is = [&](const char* w) { return std::strlen(w) == len && starts_with(f, w); };
      if (is("write")) config.op = Op::kWrite;
      if (is("close")) config.op = Op::kClose;
      if (is("read")) config.op = Op::kRead;
      if (is("read-from")) config.op = Op::kReadFrom;
      if (is("touch")) config.op = Op::kTouch;
      if (is("signal")) config.op = Op::kSignal;
      if (is("hold")) config.op = Op::kHold;
    }
  }
  if (const char* s = std::getenv("DV98_FAULT_SHORT"); s != nullptr) {
    config.short_writes = std::strtol(s, nullptr, 10);
  }
  config.file = std::getenv("DV98_FAULT_FILE");
  config.log = std::getenv("DV98_FAULT_LOG");
  config.append = std::getenv("DV98_FAULT_APPEND");
  if (const char* s = std::getenv("DV98_FAULT_SIGNAL"); s != nullptr) {
    config.signal = std::strtol(s, nullptr, 10);
  }
  config.hold = std::getenv("DV98_FAULT_HOLD");
  return config;
}

// The settings are read once, at load, before the run has threads.
__attribute__((constructor)) void load_config() { cfg(); }

long sys_open(const char* path, int flags, mode_t mode) {
  return ::syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

void write_all(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    const long k = ::syscall(SYS_write, fd, s, n);
    if (k <= 0) return;
    s += k;
    n -= static_cast<std::size_t>(k);
  }
}

void log_fault(const char* what, int fd) {
  const int saved = errno;
  if (cfg().log != nullptr) {
    const long l = sys_open(cfg().log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (l >= 0) {
      // One write for the line: threads that fail reads at once do not mix their lines.
      char line[kNameCap + 32];
      std::size_t n = 0;
      for (const char* part : {what, " ", static_cast<const char*>(names[fd]), "\n"}) {
        const std::size_t k = std::min(std::strlen(part), sizeof line - n);
        std::memcpy(line + n, part, k);
        n += k;
      }
      write_all(static_cast<int>(l), line, n);
      ::syscall(SYS_close, l);
    }
  }
  errno = saved;
}

// The name a file is written under: a temporary ".dv98-partial.PID.NAME" (or
// ".dv98-summary.PID.NAME") counts as NAME, the file it becomes.
const char* final_name(const char* path) {
  for (const char* tag : {".dv98-partial.", ".dv98-summary."}) {
    if (!starts_with(path, tag)) continue;
    const char* p = path + std::strlen(tag);
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') return p + 1;
  }
  return path;
}

// A name in the working directory: no directory part.
void note_open(long fd, const char* opened, int flags) {
  if (fd < 0 || fd >= kMaxFd) return;
  const char* path = final_name(opened);
  const bool here = std::strchr(path, '/') == nullptr;
  const bool chosen = cfg().file == nullptr || std::strcmp(cfg().file, path) == 0;
  counted[fd] = here && chosen;
  for_writing[fd] = (flags & O_ACCMODE) != O_RDONLY;
  std::strncpy(names[fd], path, kNameCap - 1);
  names[fd][kNameCap - 1] = '\0';
}

int result(long r) { return static_cast<int>(r); }

int do_open(int dirfd, const char* path, int flags, mode_t mode) {
  const long fd = ::syscall(SYS_openat, dirfd, path, flags, mode);
  if (dirfd == AT_FDCWD) note_open(fd, path, flags);
  return result(fd);
}

mode_t mode_arg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

bool counts(int fd) { return fd >= 0 && fd < kMaxFd && counted[fd]; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return do_open(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return do_open(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return do_open(dirfd, path, flags, mode);
}

// Whether this write of n bytes on fd fails; else the bytes it may move.
bool write_fails(int fd, size_t& n) {
  if (!counts(fd)) return false;
  const Config& c = cfg();
  const long k = writes.fetch_add(1) + 1;
  if (k == c.at && c.op == Op::kWrite) {
    log_fault("write", fd);
    errno = ENOSPC;
    return true;
  }
  if (k == c.at && c.op == Op::kSignal) {
    log_fault("signal", fd);
    ::syscall(SYS_kill, ::syscall(SYS_getpid), c.signal);
  }
  if (k == c.at && c.op == Op::kHold && c.hold != nullptr) {
    log_fault("hold", fd);
    const long h = sys_open(c.hold, O_RDONLY | O_CLOEXEC, 0);
    if (h >= 0) {
      char b[64];
      while (::syscall(SYS_read, h, b, sizeof b) > 0) {
      }
      ::syscall(SYS_close, h);
    }
  }
  if (c.short_writes > 0 && n > static_cast<size_t>(c.short_writes)) {
    n = static_cast<size_t>(c.short_writes);
  }
  return false;
}

ssize_t write(int fd, const void* buf, size_t n) {
  if (write_fails(fd, n)) return -1;
  return ::syscall(SYS_write, fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (write_fails(fd, n)) return -1;
  return ::syscall(SYS_pwrite64, fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) {
  return pwrite(fd, buf, n, offset);
}

int close(int fd) {
  const bool faulted =
      counts(fd) && for_writing[fd] && ++closes == cfg().at && cfg().op == Op::kClose;
  if (fd >= 0 && fd < kMaxFd) counted[fd] = false;
  const long r = ::syscall(SYS_close, fd);
  if (faulted) {
    log_fault("close", fd);
    errno = ENOSPC;
    return -1;
  }
  return result(r);
}

}  // extern "C"

namespace {

// Before a read of a counted file: false, with errno set, where the read is to fail.
bool read_goes_ahead(int fd) {
  if (!counts(fd)) return true;
  const Config& c = cfg();
  const long k = ++reads;
  if ((c.op == Op::kRead && k == c.at) || (c.op == Op::kReadFrom && k >= c.at)) {
    log_fault("read", fd);
    errno = EIO;
    return false;
  }
  if (c.op == Op::kTouch && k == c.at && c.append != nullptr) {
    log_fault("touch", fd);
    const long w = sys_open(names[fd], O_WRONLY | O_APPEND | O_CLOEXEC, 0);
    if (w >= 0) {
      write_all(static_cast<int>(w), c.append, std::strlen(c.append));
      ::syscall(SYS_close, w);
    }
  }
  return true;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t n) {
  if (!read_goes_ahead(fd)) return -1;
  return ::syscall(SYS_read, fd, buf, n);
}

ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
  if (!read_goes_ahead(fd)) return -1;
  return ::syscall(SYS_pread64, fd, buf, n, offset);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t offset) {
  if (!read_goes_ahead(fd)) return -1;
  return ::syscall(SYS_pread64, fd, buf, n, offset);
}

}  // extern "C"
