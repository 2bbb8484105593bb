// Taking a run directory's lock and clearing what a killed run left there. The lock is held
// on the directory's own descriptor for as long as the RunLock lives; the stale temporaries
// are removed only while it is held.
#include "files/run_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/temporaries.h"

namespace dv98 {
namespace {

// The process id of a holder of the record lock, or 0 when none is found.
pid_t lock_holder(int fd) {
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &l) != 0 || l.l_type == F_UNLCK) return 0;
  return l.l_pid;
}

}  // namespace

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool RunLock::take(const std::string& dir, std::string& error) {
  const std::string path = dir.empty() ? "." : dir;
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return true;  // the run itself reports a directory it cannot use
  for (int attempt = 0;; ++attempt) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      // No locks on this file system: the run goes on unguarded.
      ::close(fd_);
      fd_ = -1;
      return true;
    }
    const pid_t other = lock_holder(fd_);
    // The other run may just have ended between the two looks: one more try.
    if (other == 0 && attempt < 3) continue;
    std::string shown = dir.empty() ? std::string(".") : dir;
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    error = shown + ": another dv98" +
            (other > 0 ? " (process " + std::to_string(other) + ")" : std::string()) +
            " is running in this directory; run this one again when it has ended";
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // Before the record lock: the look at the directory opens and closes it.
  remove_stale_temporaries(dir);
  struct flock l {};
  l.l_type = F_RDLCK;
  l.l_whence = SEEK_SET;
  (void)::fcntl(fd_, F_SETLK, &l);
  return true;
}

void remove_stale_temporaries(const std::string& dir) {
  const std::string path = dir.empty() ? "." : dir;
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    if (!is_run_temporary(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(dfd, e->d_name, 0);
    }
  }
  ::closedir(d);
}

}  // namespace dv98
