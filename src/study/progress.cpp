// The progress line's text and its drawing. The line is cut to the terminal's width, so that
// it never wraps and can be rewritten in place.
#include "study/progress.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace dv98 {
namespace {

// Whole seconds as M:SS, or H:MM:SS from an hour on.
std::string clock_text(double seconds) {
  const auto s = static_cast<std::int64_t>(std::llround(std::max(0.0, seconds)));
  char buf[48];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  } else {
    std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
  }
  return buf;
}

}  // namespace

std::string progress_text(const StudyProgress& p, std::size_t width) {
  std::string line = "dv98: " + std::to_string(p.done) + " of " + std::to_string(p.total) +
                     (p.total == 1 ? " run" : " runs") + " done, " + std::to_string(p.failed) +
                     " failed, " + clock_text(p.elapsed) + " elapsed, ";
  if (p.done == 0) {
    line += "time left unknown";
  } else {
    const double left = p.elapsed / static_cast<double>(p.done) *
                        static_cast<double>(p.total - std::min(p.done, p.total));
    line += "about " + clock_text(left) + " left";
  }
  if (width > 0 && line.size() > width) line.resize(width);
  return line;
}

std::size_t terminal_columns(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

}  // namespace dv98
