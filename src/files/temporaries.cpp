// The temporary names and the table of live temporaries that the interrupt handlers read. The
// handlers call only async-signal-safe functions (unlink, sigaction, raise) and read only
// what was stored whole before its slot was marked live.
#include "files/temporaries.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace dv98 {
namespace {

// The table of temporaries. Only plain stores of whole paths before `live` is set, and
// lock-free atomics, so that a handler can read it at any moment.
constexpr int kSlots = 64;
struct Slot {
  std::atomic<bool> live{false};
  char path[PATH_MAX];
};
Slot slots[kSlots];
std::mutex slots_mutex;  // between the threads that note and forget; never in a handler

std::atomic<int> holds{0};
std::atomic<int> noted_signal{0};

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

void remove_all() noexcept {
  for (Slot& s : slots) {
    if (s.live.load(std::memory_order_acquire)) ::unlink(s.path);
  }
}

[[noreturn]] void end_by(int sig) noexcept {
  remove_all();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);  // not reached: the default action of these signals ends the process
}

void on_interrupt(int sig) {
  const int saved = errno;
  if (holds.load() > 0) {
    noted_signal.store(sig);
    errno = saved;
    return;
  }
  // The signal is blocked while its handler runs: the default action comes once the
  // handler returns, after the temporaries are gone.
  remove_all();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  errno = saved;
}

}  // namespace

std::string temporary_name(const std::string& path, std::string_view tag) {
  const std::size_t slash = path.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + std::string(tag) + std::to_string(::getpid()) + "." +
         path.substr(base);
}

bool is_run_temporary(std::string_view entry) {
  if (entry.substr(0, kRunTemporary.size()) != kRunTemporary) return false;
  std::size_t i = kRunTemporary.size();
  const std::size_t digits = i;
  while (i < entry.size() && entry[i] >= '0' && entry[i] <= '9') ++i;
  return i > digits && i + 1 < entry.size() && entry[i] == '.';
}

int note_temporary(const std::string& path, std::string& why) {
  if (path.size() >= PATH_MAX) {
    why = std::strerror(ENAMETOOLONG);
    return -1;
  }
  const std::lock_guard<std::mutex> lock(slots_mutex);
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = slots[i];
    if (s.live.load(std::memory_order_relaxed)) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.live.store(true, std::memory_order_release);
    return i;
  }
  why = "too many files open at once";
  return -1;
}

void forget_temporary(int slot) noexcept {
  if (slot < 0 || slot >= kSlots) return;
  const std::lock_guard<std::mutex> lock(slots_mutex);
  slots[slot].live.store(false, std::memory_order_release);
}

void remove_temporaries_on_interrupt() {
  for (const int sig : kInterrupts) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = on_interrupt;
    sigemptyset(&act.sa_mask);
    for (const int other : kInterrupts) sigaddset(&act.sa_mask, other);
    act.sa_flags = SA_RESTART;
    ::sigaction(sig, &act, nullptr);
  }
}

InterruptsHeld::InterruptsHeld() noexcept { holds.fetch_add(1); }

InterruptsHeld::~InterruptsHeld() {
  if (holds.fetch_sub(1) == 1) {
    const int sig = noted_signal.exchange(0);
    if (sig != 0) end_by(sig);
  }
}

}  // namespace dv98
