// Runs the built dv98 in a fresh temporary working directory and collects what it left:
// standard output, standard error, exit status and every file of the directory.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dv98::test {

struct RunResult {
  int status = -1;                           // exit status, or 128 + signal number
  std::string out;                           // standard output
  std::string err;                           // standard error
  std::map<std::string, std::string> files;  // every regular file after the run: name -> bytes
  // Each of those files' modification time, in nanoseconds since the epoch.
  std::map<std::string, long long> mtimes;
};

class RunDir {
 public:
  RunDir();
  ~RunDir();
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file into the directory (bytes as given), making the directories of its path.
  void write(const std::string& name, const std::string& bytes) const;
  // Copies every file of a fixture directory into the directory.
  void copy_from(const std::string& dir) const;
  // Runs dv98 there with the given arguments. `setup` runs in the child before exec (for
  // resource limits); it must only call async-signal-safe functions.
  RunResult run(const std::vector<std::string>& args = {}, void (*setup)() = nullptr) const;
  // Runs dv98 as a user whom permissions stop, for a test of a file it may not read or a
  // directory it may not write in: the tests' own user, or, where they run as root (whom
  // permissions do not stop), nobody (uid and gid kUnprivileged). The directory's whole tree
  // is given to that user first, so that, as for a user's own files, the permission bits
  // decide. Files are read back as the tests' user.
  RunResult run_unprivileged(const std::vector<std::string>& args = {}) const;

 private:
  RunResult run_binary(const std::string& bin, const std::vector<std::string>& args,
                       void (*setup)()) const;
  std::string path_;
};

// The user and group nobody, whom a run started by root is taken to by run_unprivileged.
inline constexpr unsigned kUnprivileged = 65534;

// Sets a file's modification (and access) time, in nanoseconds since the epoch.
void set_mtime(const std::string& path, long long ns);

// Reads a whole file; throws std::runtime_error when it cannot.
std::string read_file(const std::string& path);

// Reads a descriptor (a pipe's end) until its end of file or an error, all that came.
std::string read_all(int fd);

// Path of the built dv98.
std::string dv98_binary();

// The argument vector execv takes for `bin` with `args`, ended by a null pointer; it points
// into both, which must outlive it.
std::vector<char*> argv_of(const std::string& bin, const std::vector<std::string>& args);

using Files = std::map<std::string, std::string>;  // file name -> bytes

// Expects the working directory after the run to hold exactly these files, byte for byte.
void expect_files(const RunResult& r, const Files& expected);

// The thread counts every whole-run table runs at, as arguments: --threads 1, 2, 3 and 7, and
// none (the default, the process's cores); the label of each for a trace.
struct ThreadCount {
  std::vector<std::string> args;
  std::string label;
};
const std::vector<ThreadCount>& thread_counts();

// Expects a run to have ended as another did: status, console, standard error and every file.
void expect_same_run(const RunResult& r, const RunResult& expected);

// Whether a command is on PATH.
bool on_path(const std::string& tool);

// Runs a shell command; its exit status (-1 when it did not exit) and standard output.
std::pair<int, std::string> run_shell(const std::string& cmd);

}  // namespace dv98::test
