// The line reader: its buffer refills, the scan for line breaks (portable and on vectors, the
// same answers), and the carry of a line that spans two reads. A line is kept up to its cap
// only, so that the memory used does not grow with the length of a line.
#include "format/line_source.h"

#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dv98 {

std::size_t find_line_break_portable(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\r' || p[i] == '\n') return i;
  }
  return n;
}

namespace {

constexpr std::size_t kPageAlign = 4096;

#if defined(__x86_64__)
// The scan on 16 bytes at a time. Its instructions are SSE2 ones, which every processor with
// SSE4.1 has: it is the form of that level.
__attribute__((target("sse4.1"))) std::size_t find_line_break_sse41(const char* p, std::size_t n) {
  std::size_t i = 0;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  return i + find_line_break_portable(p + i, n - i);
}
#endif

}  // namespace

const VectorForms<LineBreakFinder>& line_break_forms() {
#if defined(__x86_64__)
  static constexpr VectorForms<LineBreakFinder> kForms{find_line_break_portable,
                                                       find_line_break_sse41};
#else
  static constexpr VectorForms<LineBreakFinder> kForms{find_line_break_portable};
#endif
  return kForms;
}

LineSource::LineSource(ReadFn read, std::size_t cap, std::size_t chunk)
    : read_(std::move(read)),
      find_line_break_(choose_form(line_break_forms())),
      cap_(cap),
      buf_(static_cast<char*>(::operator new[](chunk, std::align_val_t{kPageAlign}))),
      buf_size_(chunk) {}

void LineSource::PageFree::operator()(char* p) const {
  ::operator delete[](p, std::align_val_t{kPageAlign});
}

void LineSource::drain_after_mark(const char* p, std::size_t n) {
  after_mark_bytes_ += n;
  for (std::size_t i = 0; i < n && !after_mark_content_; ++i) {
    const char c = p[i];
    if (c != ' ' && c != '\r' && c != '\n') after_mark_content_ = true;
  }
}

bool LineSource::refill() {
  if (eof_) return false;
  pos_ = 0;
  end_ = read_(buf_.get(), buf_size_);
  delivered_ += end_;
  if (end_ == 0) {
    eof_ = true;
    return false;
  }
  if (const void* mark = scan_for_mark_ ? std::memchr(buf_.get(), 0x1A, end_) : nullptr) {
    const auto at = static_cast<std::size_t>(static_cast<const char*>(mark) - buf_.get());
    saw_mark_ = true;
    drain_after_mark(buf_.get() + at + 1, end_ - at - 1);
    // Everything after the mark is ignored; read it only to report it.
    std::vector<char> rest(std::size_t{1} << 16U);
    for (;;) {
      const std::size_t n = read_(rest.data(), rest.size());
      if (n == 0) break;
      drain_after_mark(rest.data(), n);
    }
    end_ = at;
    eof_ = true;
    return end_ != 0;
  }
  return true;
}

void LineSource::append_carry(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\r') continue;
    carry_active_ = true;  // a line exists once it holds a byte other than CR
    if (carry_.size() >= cap_) break;
    carry_.push_back(p[i]);
  }
}

std::string_view LineSource::finish_carry() {
  scratch_.swap(carry_);
  carry_.clear();
  carry_active_ = false;
  ++line_number_;
  return scratch_;
}

bool LineSource::next(std::string_view& line) {
  for (;;) {
    if (pos_ >= end_ && !refill()) {
      if (carry_active_) {
        line = finish_carry();
        return true;
      }
      return false;
    }
    const char* start = buf_.get() + pos_;
    const std::size_t avail = end_ - pos_;
    if (!carry_active_) {
      // The usual line: no CR before its end, then LF or CR LF.
      const std::size_t at = find_line_break_(start, avail);
      std::size_t after = 0;
      if (at < avail && start[at] == '\n') {
        after = at + 1;
      } else if (at + 1 < avail && start[at] == '\r' && start[at + 1] == '\n') {
        after = at + 2;
      }
      if (after != 0) {
        note_mark(start, after);
        pos_ += after;
        line = std::string_view(start, at < cap_ ? at : cap_);
        ++line_number_;
        return true;
      }
    }
    const void* nl = std::memchr(start, '\n', avail);
    if (nl == nullptr) {
      note_mark(start, avail);
      append_carry(start, avail);
      pos_ = end_;
      continue;
    }
    const auto len = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
    note_mark(start, len + 1);
    pos_ += len + 1;
    if (carry_active_) {
      append_carry(start, len);
      line = finish_carry();
      return true;
    }
    std::size_t n = len;
    while (n > 0 && start[n - 1] == '\r') --n;
    const std::size_t window = n < cap_ ? n : cap_;
    if (std::memchr(start, '\r', window) != nullptr) {
      scratch_.clear();
      for (std::size_t i = 0; i < n && scratch_.size() < cap_; ++i) {
        if (start[i] != '\r') scratch_.push_back(start[i]);
      }
      line = scratch_;
    } else {
      line = std::string_view(start, window);
    }
    ++line_number_;
    return true;
  }
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  const auto mark = text.find('\x1A');
  if (mark != std::string_view::npos) text = text.substr(0, mark);
  std::string cur;
  bool active = false;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(std::move(cur));
      cur.clear();
      active = false;
    } else if (c != '\r') {
      active = true;
      cur.push_back(c);
    }
  }
  if (active) lines.push_back(std::move(cur));
  return lines;
}

}  // namespace dv98
