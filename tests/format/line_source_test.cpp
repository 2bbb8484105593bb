// Input line delimiting: LF and CR LF lines, CR bytes dropped, 0x1A as the end of the file,
// the line cap, and lines that cross the boundaries of the read chunks.
#include "format/line_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace dv98 {
namespace {

struct Read {
  std::vector<std::string> lines;
  std::uint64_t after_mark = 0;
  bool content_after = false;
  bool mark = false;
};

// Reads `bytes` through a LineSource with the given cap and chunk size; each read call hands
// over at most `max_read` bytes, as a pipe or a short read would.
Read read_all(std::string_view bytes, std::size_t cap, std::size_t chunk, std::size_t max_read) {
  std::size_t pos = 0;
  LineSource src(
      [&](char* buf, std::size_t n) {
        const std::size_t k = std::min({n, max_read, bytes.size() - pos});
        std::memcpy(buf, bytes.data() + pos, k);
        pos += k;
        return k;
      },
      cap, chunk);
  Read r;
  std::string_view line;
  while (src.next(line)) {
    r.lines.emplace_back(line);
    EXPECT_EQ(src.line_number(), static_cast<std::int64_t>(r.lines.size()));
  }
  EXPECT_FALSE(src.next(line)) << "the end stays the end";
  r.after_mark = src.bytes_after_eof_mark();
  r.content_after = src.content_after_eof_mark();
  r.mark = src.saw_eof_mark();
  return r;
}

std::string show(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) {
    s += '[';
    for (const char c : l) {
      switch (c) {
        case '\r':
          s += "\\r";
          break;
        case '\n':
          s += "\\n";
          break;
        case '\t':
          s += "\\t";
          break;
        case '\x1A':
          s += "\\x1A";
          break;
        default:
          s += c;
      }
    }
    s += ']';
  }
  return s;
}

TEST(LineSource, Examples) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    bool mark;
    std::uint64_t after_mark;
    bool content_after;
  };
  const Case cases[] = {
      {"", {}, false, 0, false},
      {"a\nb\n", {"a", "b"}, false, 0, false},
      {"a\r\nb\r\n", {"a", "b"}, false, 0, false},
      {"a\nb", {"a", "b"}, false, 0, false},  // a last line without LF
      {"a\r\nb", {"a", "b"}, false, 0, false},
      {"a\r\nb\r", {"a", "b"}, false, 0, false},
      {"\n\n", {"", ""}, false, 0, false},
      {"\r\n", {""}, false, 0, false},
      {"a\rb\r\n", {"ab"}, false, 0, false},  // CR inside a line is dropped
      {"\ra\r\r\nb", {"a", "b"}, false, 0, false},
      {"  x  \n", {"  x  "}, false, 0, false},
      // CR bytes are dropped wherever they stand, so a CR after the last LF adds no line.
      {"a\n\r", {"a"}, false, 0, false},
      {"\r", {}, false, 0, false},
      // 0x1A ends the file; what follows is only counted.
      {std::string("abc\x1A") + "def\n", {"abc"}, true, 4, true},
      {"abc\n\x1A", {"abc"}, true, 0, false},
      {"abc\n\x1A \r\n", {"abc"}, true, 3, false},
      {"abc\n\x1A\t", {"abc"}, true, 1, true},
      {"\x1A", {}, true, 0, false},
      {"\x1Axyz", {}, true, 3, true},
      {"ab\x1A\x1A", {"ab"}, true, 1, true},
      {"x\ny\x1A\n", {"x", "y"}, true, 1, false},
  };
  const std::size_t chunks[] = {1, 2, 3, 7, 64, std::size_t{1} << 22U};
  for (const Case& c : cases) {
    SCOPED_TRACE("bytes " + show({c.bytes}));
    EXPECT_EQ(show(split_lines(c.bytes)), show(c.lines));
    for (const std::size_t chunk : chunks) {
      for (const std::size_t max_read : {chunk, std::size_t{1}, std::size_t{5}}) {
        SCOPED_TRACE(::testing::Message() << "chunk " << chunk << ", reads of " << max_read);
        const Read r = read_all(c.bytes, 1000, chunk, max_read);
        EXPECT_EQ(show(r.lines), show(c.lines));
        EXPECT_EQ(r.mark, c.mark);
        EXPECT_EQ(r.after_mark, c.after_mark);
        EXPECT_EQ(r.content_after, c.content_after);
      }
    }
  }
}

TEST(LineSource, LongLinesKeepTheirFirstCapCharacters) {
  std::string long_line;
  for (int i = 0; i < 100; ++i) long_line += static_cast<char>('0' + i % 10);
  struct Case {
    std::string bytes;
    std::size_t cap;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {long_line + "\nshort\n", 10, {"0123456789", "short"}},
      {long_line + "\r\n" + long_line, 12, {"012345678901", "012345678901"}},
      {long_line + "\nshort\n", 100, {long_line, "short"}},
      // The cap counts characters after CR bytes are dropped.
      {"ab\r\rcdefgh\r\nxy\n", 4, {"abcd", "xy"}},
      {"a\r\r\r\r\r\r\r\r\r\rbcdef\n", 3, {"abc"}},
      {"abc\ndef", 0, {"", ""}},
      {"abc\n\n", 2, {"ab", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cap " << c.cap << ", bytes " << show({c.bytes}));
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4096}}) {
      SCOPED_TRACE(::testing::Message() << "chunk " << chunk);
      EXPECT_EQ(show(read_all(c.bytes, c.cap, chunk, chunk).lines), show(c.lines));
    }
  }
}

TEST(LineSource, CountsEverythingAfterTheEndMark) {
  // More bytes after the mark than any one read takes.
  const std::string bytes = "line\n\x1A" + std::string(200000, ' ') + "x";
  const Read r = read_all(bytes, 100, 7, 7);
  EXPECT_EQ(show(r.lines), "[line]");
  EXPECT_TRUE(r.mark);
  EXPECT_EQ(r.after_mark, 200001U);
  EXPECT_TRUE(r.content_after);
}

// The rules written out plainly: cut at the first 0x1A, drop every CR, split at LF; a last
// piece without LF is a line when it is not empty; each line keeps its first `cap` characters.
Read reference(std::string_view bytes, std::size_t cap) {
  Read r;
  const std::size_t mark = bytes.find('\x1A');
  if (mark != std::string_view::npos) {
    r.mark = true;
    const std::string_view rest = bytes.substr(mark + 1);
    r.after_mark = rest.size();
    r.content_after = rest.find_first_not_of(" \r\n") != std::string_view::npos;
    bytes = bytes.substr(0, mark);
  }
  std::string text;
  for (const char c : bytes) {
    if (c != '\r') text += c;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    r.lines.push_back(text.substr(start, std::min(end - start, cap)));
    start = end + 1;
  }
  return r;
}

TEST(LineSourceRandom, MatchesPlainRules) {
  std::mt19937_64 gen(0x11e50c3eU);
  const char alphabet[] = {'a', 'b', ' ', '\t', '\r', '\r', '\n', '\n'};
#ifdef DV98_SANITIZED
  constexpr int kCases = 3000;
#else
  constexpr int kCases = 30000;
#endif
  int failures = 0;
  for (int i = 0; i < kCases && failures < 10; ++i) {
    std::string bytes(gen() % 60, ' ');
    for (char& c : bytes) c = gen() % 200 == 0 ? '\x1A' : alphabet[gen() % std::size(alphabet)];
    const std::size_t cap = gen() % 13;
    const std::size_t chunk = 1 + gen() % 13;
    const std::size_t max_read = 1 + gen() % chunk;
    const Read want = reference(bytes, cap);
    const Read got = read_all(bytes, cap, chunk, max_read);
    const Read whole = reference(bytes, std::string::npos);
    const std::vector<std::string> split = split_lines(bytes);
    if (show(got.lines) != show(want.lines) || got.mark != want.mark ||
        got.after_mark != want.after_mark || got.content_after != want.content_after ||
        show(split) != show(whole.lines)) {
      ++failures;
      ADD_FAILURE() << "bytes " << show({bytes}) << " cap " << cap << " chunk " << chunk
                    << " reads of " << max_read << ": expected " << show(want.lines) << ", got "
                    << show(got.lines) << ", split_lines gave " << show(split);
    }
  }
}

// The scan for the end of the usual line: every form finds what the portable one finds, at
// every length and offset, with CR, LF, neither or both, and bytes of every value around them.
TEST(LineSource, LineBreakScanFormsAgree) {
  std::mt19937_64 rng(23);
  std::string bytes(160, ' ');
  for (int round = 0; round < 20000; ++round) {
    for (char& c : bytes) c = static_cast<char>(rng() % 256);
    // Mostly few breaks, so that the scan runs long.
    for (char& c : bytes) {
      if (c == '\r' || c == '\n') c = rng() % 8 == 0 ? c : 'x';
    }
    const std::size_t at = rng() % 16;
    const std::size_t n = rng() % (bytes.size() - at);
    const std::size_t expected = find_line_break_portable(bytes.data() + at, n);
    ASSERT_LE(expected, n);
    if (expected < n) {
      ASSERT_TRUE(bytes[at + expected] == '\r' || bytes[at + expected] == '\n');
    }
    for (const VectorLevel level : {VectorLevel::kSse41, VectorLevel::kAvx2}) {
      const LineBreakFinder find = line_break_forms().at(level);
      if (find == nullptr || !runs_here(level)) continue;
      ASSERT_EQ(find(bytes.data() + at, n), expected) << round;
    }
  }
}

}  // namespace
}  // namespace dv98
