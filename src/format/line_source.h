// Input lines of a text file.
//
// A line ends at LF. CR bytes are dropped wherever they stand, so CR LF and LF files read the
// same. A byte 0x1A ends the file. Only the first `cap` characters of a line are kept: nothing
// of this program's input is read beyond that, and lines of any length cost no memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/cpu.h"

namespace dv98 {

// Offset of the first CR or LF in p[0, n), or n when there is none. One scan finds both: a
// line of the usual kind ends at its first CR, followed by its LF.
using LineBreakFinder = std::size_t (*)(const char* p, std::size_t n);

// The portable scan, plain scalar code, the reference of the vector one.
std::size_t find_line_break_portable(const char* p, std::size_t n);

// Every form of the scan: the portable one and, where the build targets an x86 processor, one
// that tests 16 bytes at a time.
const VectorForms<LineBreakFinder>& line_break_forms();

class LineSource {
 public:
  // `read` fills the buffer and returns the bytes read, 0 at end of file; it throws on failure.
  using ReadFn = std::function<std::size_t(char*, std::size_t)>;
  LineSource(ReadFn read, std::size_t cap, std::size_t chunk = std::size_t{1} << 18U);

  // The next line, valid until the next call; false at the end of the file.
  bool next(std::string_view& line);
  // From here on, an end-of-file byte 0x1A no longer ends the file: the bytes handed out by
  // next() are searched for it instead (mark_in_lines()), and the caller checks those it
  // takes through peek() itself. For a reader that sends any file holding the byte another
  // way. Must come before the first line is read.
  void leave_mark_to_caller() { scan_for_mark_ = false; }
  bool mark_in_lines() const { return mark_in_lines_; }
  // The next n bytes of the file as they stand, when they are at hand in the buffer and no
  // line is in progress; nullptr otherwise. They are not consumed, and may hold a line break.
  const char* peek(std::size_t n) const {
    return carry_active_ || end_ - pos_ < n ? nullptr : buf_.get() + pos_;
  }
  // Consumes a line the caller found in peek()ed bytes: `length` characters with no CR or LF
  // among them, then its LF or CR LF (`ending` bytes). It counts as one line returned.
  void skip_line(std::size_t length, std::size_t ending) {
    pos_ += length + ending;
    ++line_number_;
  }
  // Bytes of the file before the next unread one, while no line is in progress.
  std::uint64_t position() const { return delivered_ - (end_ - pos_); }
  // Number of lines returned so far.
  std::int64_t line_number() const { return line_number_; }
  // After the end: bytes that followed an end-of-file byte 0x1A, and whether any of them is
  // something other than a blank, CR or LF.
  std::uint64_t bytes_after_eof_mark() const { return after_mark_bytes_; }
  bool content_after_eof_mark() const { return after_mark_content_; }
  bool saw_eof_mark() const { return saw_mark_; }

 private:
  bool refill();
  void append_carry(const char* p, std::size_t n);
  std::string_view finish_carry();
  void drain_after_mark(const char* p, std::size_t n);
  // Notes an end-of-file byte among n bytes next() hands out, when the caller asked.
  void note_mark(const char* p, std::size_t n) {
    if (!scan_for_mark_ && !mark_in_lines_ && n > 0 && std::memchr(p, 0x1A, n) != nullptr) {
      mark_in_lines_ = true;
    }
  }

  ReadFn read_;
  LineBreakFinder find_line_break_;
  std::size_t cap_;
  // Page-aligned and left unset: read() fills what is used. The kernel copies into a buffer
  // aligned like its page-cache pages several times faster than into one that is not.
  struct PageFree {
    void operator()(char* p) const;
  };
  std::unique_ptr<char[], PageFree> buf_;
  std::size_t buf_size_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t delivered_ = 0;  // bytes read into the buffer, up to the end of the last chunk
  bool eof_ = false;
  std::string carry_;          // the kept part of a line that spans a chunk boundary
  bool carry_active_ = false;  // some bytes of the current line were seen
  std::string scratch_;        // a line with inner CR bytes, compacted
  std::int64_t line_number_ = 0;
  bool saw_mark_ = false;
  bool scan_for_mark_ = true;
  bool mark_in_lines_ = false;
  bool after_mark_content_ = false;
  std::uint64_t after_mark_bytes_ = 0;
};

// All lines of a text held in memory, by the same rules (uncapped).
std::vector<std::string> split_lines(std::string_view text);

}  // namespace dv98
