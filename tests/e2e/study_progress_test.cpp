// The study's progress line: on a terminal it is drawn in place, taken away while the runs'
// blocks are shown and cleared at the end, leaving exactly what standard error carries when
// it is not a terminal (which the other study tests compare byte for byte).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "support/run_dir.h"

namespace dv98::test {
namespace {

// What the terminal shows without the progress line's drawings ("\r" and the line, with
// blanks and backspaces over a longer one before) and clearings ("\r", blanks, "\r").
std::string without_progress(const std::string& shown) {
  std::string out;
  for (std::size_t i = 0; i < shown.size();) {
    if (shown[i] != '\r') {
      out += shown[i++];
      continue;
    }
    if (shown.compare(i + 1, 6, "dv98: ") == 0 &&
        shown.find(" runs done", i) != std::string::npos &&
        shown.find(" runs done", i) < shown.find_first_of("\r\n", i + 1)) {
      i = std::min(shown.size(), shown.find_first_of("\r\n", i + 1));
      continue;
    }
    const std::size_t blanks = shown.find_first_not_of(' ', i + 1);
    if (blanks != std::string::npos && blanks > i + 1 && shown[blanks] == '\r') {
      i = blanks + 1;
      continue;
    }
    out += shown[i++];
  }
  return out;
}

// dv98 run in `dir` with `args`, its standard error a terminal 100 columns wide and its
// standard output the file `out_file`: its exit status (-1 when it did not exit) and what
// the terminal was sent. False in `had` when no pseudo-terminal can be had.
struct OnTerminal {
  bool had = false;
  int status = -1;
  std::string shown;
};

OnTerminal run_on_terminal(const std::string& dir, const std::vector<const char*>& args,
                           const std::string& out_file) {
  OnTerminal t;
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 24;
  // A system without pseudo-terminals (a chroot without /dev/pts) cannot show the line.
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return t;
  t.had = true;
  termios raw{};
  if (::tcgetattr(slave, &raw) != 0) ADD_FAILURE() << "tcgetattr";
  ::cfmakeraw(&raw);  // the bytes as written, without line-end translation
  if (::tcsetattr(slave, TCSANOW, &raw) != 0) ADD_FAILURE() << "tcsetattr";
  const std::string bin = dv98_binary();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(bin.c_str()));
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork";
    return t;
  }
  if (pid == 0) {
    ::close(master);
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(slave);
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once dv98 has ended and closed the terminal
    t.shown.append(buf, static_cast<std::size_t>(n));
  }
  ::close(master);
  int st = 0;
  if (::waitpid(pid, &st, 0) == pid && WIFEXITED(st)) t.status = WEXITSTATUS(st);
  return t;
}

TEST(StudyProgress, OnATerminalTheLineIsKeptInPlaceAndClearedAtTheEnd) {
  const std::string input =
      read_file(std::string(DV98_SOURCE_DIR) + "/examples/basic/deciview24.dat");
  RunDir top;
  top.write("a/nephel_options.txt", "ALL\n0.5\nn\n");
  top.write("a/deciview24.dat", input);
  top.write("b/nephel_options.txt", "xx\n0.5\nn\n");  // stops: a failed run
  top.write("b/deciview24.dat", input);
  const RunResult plain = top.run({"-j", "1", "a", "b"});
  ASSERT_EQ(plain.status, 1);
  ASSERT_NE(plain.err, "");

  const std::string out_file = top.path() + "/out.txt";
  const OnTerminal t = run_on_terminal(top.path(), {"-j", "1", "a", "b"}, out_file);
  if (!t.had) GTEST_SKIP() << "no pseudo-terminal to be had here (openpty failed)";
  const std::string& shown = t.shown;
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(read_file(out_file), plain.out);  // standard output is as before

  SCOPED_TRACE(shown);
  EXPECT_EQ(shown.rfind("\rdv98: 0 of 2 runs done, 0 failed, 0:00 elapsed, time left unknown", 0),
            0U);
  EXPECT_NE(shown.find("\rdv98: 1 of 2 runs done, 0 failed, "), std::string::npos);
  const std::string last = "\rdv98: 2 of 2 runs done, 1 failed, ";
  const std::size_t at = shown.rfind(last);
  ASSERT_NE(at, std::string::npos);
  // The last line drawn is cleared by as many blanks as it is long, and only the study's
  // closing line follows.
  const std::size_t cr = shown.find('\r', at + 1);
  ASSERT_NE(cr, std::string::npos);
  std::string clearing(cr - at + 1, ' ');
  clearing.front() = '\r';
  clearing.back() = '\r';
  EXPECT_EQ(shown.substr(cr), clearing + "dv98: 2 runs: 1 ended normally, 1 stopped (status 1)\n");
  // Without its drawings and clearings, the terminal shows what standard error holds
  // elsewhere.
  EXPECT_EQ(without_progress(shown), plain.err);
}

// A study of one run has no progress line: on a terminal its standard error is exactly what
// it is elsewhere, without a carriage return.
TEST(StudyProgress, AStudyOfOneRunDrawsNoLine) {
  const std::string input =
      read_file(std::string(DV98_SOURCE_DIR) + "/examples/basic/deciview24.dat");
  RunDir top;
  top.write("b/nephel_options.txt", "xx\n0.5\nn\n");  // stops, with a line on standard error
  top.write("b/deciview24.dat", input);
  const RunResult plain = top.run({"b"});
  ASSERT_EQ(plain.status, 1);
  ASSERT_NE(plain.err, "");
  const std::string out_file = top.path() + "/out.txt";
  const OnTerminal t = run_on_terminal(top.path(), {"b"}, out_file);
  if (!t.had) GTEST_SKIP() << "no pseudo-terminal to be had here (openpty failed)";
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(read_file(out_file), plain.out);
  EXPECT_EQ(t.shown, plain.err);
}

}  // namespace
}  // namespace dv98::test
