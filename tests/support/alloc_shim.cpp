// A preload library for the storage tests: the K-th call of malloc fails (once), counting
// from the run's first open of a file in the working directory, so that the program's own
// start-up is left alone. Operator new takes its storage from malloc, so a failed call is a
// std::bad_alloc in the program.
//
//   DV98_ALLOC_FAIL=K     the K-th counted malloc returns null with ENOMEM
//   DV98_FAULT_LOG=PATH   when it does, "malloc <K>" is appended there
//
// Not for the sanitizer builds, whose allocator is their own.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(size_t n);

namespace {

bool loaded = false;
bool started = false;
long fail_at = 0;
long calls = 0;
const char* log_path = nullptr;

void load() {
  if (loaded) return;
  loaded = true;
  if (const char* s = std::getenv("DV98_ALLOC_FAIL"); s != nullptr) {
    fail_at = std::strtol(s, nullptr, 10);
  }
  log_path = std::getenv("DV98_FAULT_LOG");
}

void log_fault(long k) {
  if (log_path == nullptr) return;
  char text[32] = "malloc ";
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + k % 10);
    k /= 10;
  } while (k > 0 && n < 20);
  std::size_t len = std::strlen(text);
  while (n > 0) text[len++] = digits[--n];
  text[len++] = '\n';
  const long fd =
      ::syscall(SYS_openat, AT_FDCWD, log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::syscall(SYS_write, fd, text, len) < 0) {
    // the test then sees no fault reported
  }
  ::syscall(SYS_close, fd);
}

int do_open(const char* path, int flags, mode_t mode) {
  if (std::strchr(path, '/') == nullptr) started = true;
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

mode_t mode_arg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
  if (started) {
    load();
    if (++calls == fail_at) {
      log_fault(calls);
      errno = ENOMEM;
      return nullptr;
    }
  }
  return __libc_malloc(n);
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return do_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return do_open(path, flags, mode);
}

}  // extern "C"
