// The helpers that run dv98 in a temporary directory (compiled into the test program; the
// file name makes the glob pick it up).
#include "support/run_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace dv98::test {

// Runs a program in a temporary directory and turns what it leaves into a RunResult for tests to
// compare. The constructor makes the directory, write and copy_from fill it, and the destructor
// removes it. Both run and run_unprivileged go through run_binary, which forks, reads two pipes to
// their end, waits for the child and only then reads the directory's files. Failures in the parent
// throw std::runtime_error, while the child can report its own only by exit status: 125, 126 or
// 127.
std::string read_all(int fd) {
  std::string s;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal that interrupts the read is no end of data, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
  }
  return s;
}

std::string dv98_binary() { return DV98_BINARY; }

std::string read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::string s = read_all(fd);
  ::close(fd);
  return s;
}

// With args {"--version"} the result is bin, "--version", null. The const_cast is there because
// execv's signature wants char*, though it leaves the strings unchanged.
std::vector<char*> argv_of(const std::string& bin, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(bin.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

RunDir::RunDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so tmpl must be writable
  // and holds the real name afterwards.
  std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dv98-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

RunDir::~RunDir() {
  std::error_code ec;
  // Restore permissions a test may have taken away, then remove everything.
  for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
    // The iterator yields a directory before entering it, so the bits added here let it go in.
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

void RunDir::write(const std::string& name, const std::string& bytes) const {
  const std::string p = path_ + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + p);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from done. Empty bytes skip the
    // loop and leave an empty file.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("cannot write " + p);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void RunDir::copy_from(const std::string& dir) const {
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Subdirectories are skipped, and each file lands directly in the run directory under its bare
    // name.
    if (e.is_regular_file()) write(e.path().filename().string(), read_file(e.path().string()));
  }
}

RunResult RunDir::run(const std::vector<std::string>& args, void (*setup)()) const {
  return run_binary(dv98_binary(), args, setup);
}

RunResult RunDir::run_binary(const std::string& bin, const std::vector<std::string>& args,
                             void (*setup)()) const {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  // Built before the fork, so that the child has nothing to allocate between fork and exec.
  const std::vector<char*> argv = argv_of(bin, args);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // A run that reads standard input meets end of file at once instead of waiting on the tests'
    // terminal.
    const int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    // _exit skips the exit handlers and stdio buffers inherited from the test program. 126 means
    // the directory could not be entered, 127 that exec failed.
    if (::chdir(path_.c_str()) != 0) ::_exit(126);
    // Comes after the chdir and the redirections, so limits or a change of user made by setup do
    // not affect those steps.
    if (setup != nullptr) setup();
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // The parent's write ends had to be closed first: a pipe reaches end of file only when no writer
  // is left, and read_all waits for that.
  RunResult r;
  // Standard error is small; read standard output first, then standard error.
  r.out = read_all(out_pipe[0]);
  r.err = read_all(err_pipe[0]);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    if (e.is_regular_file()) {
      try {
        r.files[e.path().filename().string()] = read_file(e.path().string());
      } catch (const std::runtime_error&) {
        // The placeholder keeps the file's name in the map, so comparisons of names still see it.
        r.files[e.path().filename().string()] = "<unreadable>";
      }
      struct stat st {};
      if (::stat(e.path().c_str(), &st) == 0) {
        // 2 s and 5 ns become 2000000005.
        r.mtimes[e.path().filename().string()] =
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
      }
    }
  }
  return r;
}

namespace {

// A run's setup: from root, to nobody, all its groups dropped (each call async-signal-safe);
// a run that cannot be taken there ends at once with status 125 instead of running as root.
void drop_to_unprivileged() {
  if (::geteuid() != 0) return;
  // The order matters: groups and gid go first, because after setuid the process no longer has the
  // right to change them.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivileged) != 0 ||
      ::setuid(kUnprivileged) != 0 || ::geteuid() == 0) {
    ::_exit(125);
  }
}

// A copy of dv98 that the unprivileged user can run: the build tree may lie under a
// directory only root may enter (a clone in /root, say). Made once, in a directory of its own
// under the system's temporary directory, and removed when the test program ends.
class UnprivilegedBinary {
 public:
  UnprivilegedBinary() {
    std::string dir =
        (std::filesystem::temp_directory_path() / "dv98-unprivileged-XXXXXX").string();
    // mkdtemp makes the directory for its owner alone; 0755 lets the other user enter it.
    if (::mkdtemp(dir.data()) == nullptr || ::chmod(dir.c_str(), 0755) != 0) {
      throw std::runtime_error("cannot make a directory for the unprivileged run's dv98");
    }
    dir_ = dir;
    path_ = dir_ + "/dv98";
    std::filesystem::copy_file(dv98_binary(), path_);
    std::filesystem::permissions(
        path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
  }
  ~UnprivilegedBinary() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // A copy would remove the same directory a second time, while the other object still used it.
  UnprivilegedBinary(const UnprivilegedBinary&) = delete;
  UnprivilegedBinary& operator=(const UnprivilegedBinary&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace

RunResult RunDir::run_unprivileged(const std::vector<std::string>& args) const {
  if (::geteuid() != 0) return run(args);
  const auto give = [](const std::filesystem::path& p) {
    // lchown changes a symbolic link itself, so a target outside the directory keeps its owner.
    if (::lchown(p.c_str(), kUnprivileged, kUnprivileged) != 0) {
      throw std::runtime_error("cannot give " + p.string() + " to the unprivileged user");
    }
  };
  // The recursive iterator does not yield its starting directory, which therefore needs its own
  // call.
  give(path_);
  for (const auto& e : std::filesystem::recursive_directory_iterator(path_)) give(e.path());
  static const UnprivilegedBinary binary;
  const RunResult r = run_binary(binary.path(), args, drop_to_unprivileged);
  EXPECT_NE(r.status, 125) << "the run could not be taken to the unprivileged user";
  return r;
}

void set_mtime(const std::string& path, long long ns) {
  // 1500000000 splits into 1 s and 500000000 ns. ns must not be negative, as the remainder would
  // be too, and utimensat rejects that.
  const struct timespec t {
    static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)
  };
  const struct timespec times[2] = {t, t};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + path);
  }
}

void expect_files(const RunResult& r, const Files& expected) {
  // Joining the names shows missing and extra files in one message; both maps are sorted, so equal
  // sets give equal text.
  auto names = [](const Files& f) {
    std::string s;
    for (const auto& [name, bytes] : f) s += name + "\n";
    return s;
  };
  EXPECT_EQ(names(r.files), names(expected));
  for (const auto& [name, bytes] : expected) {
    const auto it = r.files.find(name);
    if (it == r.files.end()) continue;  // already reported by the name list
    EXPECT_EQ(it->second, bytes) << "file " << name;
  }
}

const std::vector<ThreadCount>& thread_counts() {
  static const std::vector<ThreadCount> counts = {{{"--threads", "1"}, "threads 1"},
                                                  {{"--threads", "2"}, "threads 2"},
                                                  {{"-t", "3"}, "threads 3"},
                                                  {{"--threads", "7"}, "threads 7"},
                                                  {{}, "default threads"}};
  return counts;
}

// Modification times are left out, since two runs write their files at different moments.
void expect_same_run(const RunResult& r, const RunResult& expected) {
  EXPECT_EQ(r.status, expected.status);
  EXPECT_EQ(r.out, expected.out);
  EXPECT_EQ(r.err, expected.err);
  expect_files(r, expected.files);
}

bool on_path(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::pair<int, std::string> run_shell(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return {-1, out};
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose waits for the shell and returns a wait status: exit 3 gives 3, while a shell ended by a
  // signal gives -1, unlike run_binary's 128 plus the number.
  const int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

TEST(RunDirHarness, RunsTheBinaryAndCollectsFiles) {
  RunDir dir;
  dir.write("a.txt", "x");
  const RunResult r = dir.run({"--version"});
  EXPECT_EQ(r.status, 0);
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(r.out.rfind("dv98 ", 0), 0U);
  // ASSERT ends the test here when the file is missing, before at() would throw.
  ASSERT_EQ(r.files.count("a.txt"), 1U);
  EXPECT_EQ(r.files.at("a.txt"), "x");
}

}  // namespace dv98::test
