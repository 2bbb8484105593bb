// An output text file written through a large buffer. Every failure to create, write or close
// the file is a FileLayerError naming the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace dv98 {

class OutFile {
 public:
  OutFile() = default;
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Creates the file, or truncates the one of that name.
  void open(const std::string& name);
  const std::string& name() const { return name_; }

  // Room for at least n more bytes; write into it, then commit the end.
  char* room(std::size_t n) {
    if (size_ - used_ < n) make_room(n);
    return buf_.get() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }

  // Writes out what is buffered; the file stays open.
  void flush() {
    if (fd_ >= 0) write_out();
  }
  // Writes out what is buffered, then closes the file.
  void close();
  // Closes the file, keeping what can still be written and reporting nothing. A file whose
  // writing failed takes no more bytes: it keeps exactly what reached it before the failure.
  void close_quietly() noexcept;

 private:
  void make_room(std::size_t n);
  void write_out();
  // Writes the first `count` buffered bytes.
  void write_front(std::size_t count);

  int fd_ = -1;
  std::string name_;
  struct PageFree {
    void operator()(char* p) const;
  };
  std::unique_ptr<char[], PageFree> buf_;  // left unset: only what is written is written out
  std::size_t size_ = 0;
  std::size_t used_ = 0;
  bool failed_ = false;  // a write failed
};

// Ends a record: CR LF.
inline char* end_record(char* p) {
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

// Writes one record: `fill(p)` writes its fields at p (at most 512 bytes) and returns the end.
template <class Fill>
void write_record(OutFile& f, Fill&& fill) {
  char* p = f.room(512);
  p = fill(p);
  f.commit(end_record(p));
}

}  // namespace dv98
