// An output text file written through a large buffer. Every failure to create, write or close
// the file is a FileLayerError naming the file.
//
// The file is written under a temporary name beside its own (files/temporaries.h) and put in
// place under its name, by a rename, only when it is whole: until then a file of that name
// keeps the bytes it had. A name that is a device or another special file (/dev/null, say)
// is written to straight away, as there is nothing there to keep. A file that was written and
// is neither put in place nor given up leaves nothing; a debug build aborts then, as that is
// a fault of the program (a file of the set left out of its closing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/parallel.h"
#include "files/temporaries.h"

namespace dv98 {

// How the large tables of a run are written: a body of at least `min_bytes` is formatted on
// `threads` threads in parts, each part written at its place in the file, which its
// fixed-width rows give. Smaller bodies, and every body on one thread, go through the file's
// buffer in order.
struct WriteThreads {
  unsigned threads = 1;
  std::size_t min_bytes = std::size_t{1} << 20U;
};

class OutFile {
 public:
  OutFile() = default;
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Creates the file's temporary, tagged `tag`, beside `name`. Refused, as a file that cannot
  // be created, where `name` is a directory or a file this process may not write (a
  // write-protected result is not replaced). Where `name` is a symbolic link to a file, the
  // file it leads to is the one replaced. A run's file (kRunTemporary) is named in messages
  // as "NAME: cannot write the output file: WHY"; a summary (kSummaryTemporary) as "cannot
  // write the summary file 'NAME': WHY", the name quoted as every message of a study's own
  // files quotes it.
  void open(const std::string& name, std::string_view tag = kRunTemporary);
  const std::string& name() const { return name_; }
  // Whether a file of the name stood there when this one was opened (a rerun's file).
  bool replaces() const { return replaces_; }
  // Whether the file is under its temporary name, not yet put in place or given up.
  bool staged() const { return !temporary_.empty(); }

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
  // Writes out what is buffered, closes the file and puts it in place.
  void close();
  // Writes out what is buffered and closes the file, its bytes on the storage (fsync), under
  // its temporary name; place() then puts it in place.
  void finish();
  // Renames a finished file into place (nothing for a file that is not open, or written
  // straight to its name).
  void place();
  // Gives the file up: closes it and removes its temporary, so that the name keeps what it
  // held before the file was opened.
  void discard() noexcept;

  // The next `n` bytes of the file, written in parts at their places (pwrite), so that the
  // page-cache work of a large file spreads over the threads that write it. begin_parts
  // writes out what is buffered; false when the file is not open. put_part(offset, data,
  // size) then writes bytes at their offset within the n, from any thread, each byte once
  // (a failure throws, naming the file); end_parts follows once all are in, and
  // abandon_parts after a failure, which leaves the file what it held before the parts.
  bool begin_parts(std::size_t n);
  void put_part(std::size_t offset, const char* data, std::size_t size);
  void end_parts();
  void abandon_parts() noexcept;
  // A part that came out another size than its place (a fault of the program, which must not
  // leave a file with misplaced bytes).
  [[noreturn]] void misplaced_part();

 private:
  void make_room(std::size_t n);
  void write_out();
  // Writes the first `count` buffered bytes.
  void write_front(std::size_t count);
  // Throws the failure to `verb` the file ("create", "write", "finish", or "put" it in
  // place), naming the file as the messages of its kind do.
  [[noreturn]] void fail(const char* verb, const std::string& why) const;

  int fd_ = -1;
  std::string name_;
  std::string target_;     // the path the file is put in place at (name_, or a link's file)
  std::string temporary_;  // the temporary's path while it exists, else empty
  int slot_ = -1;          // its slot in the table of temporaries
  bool replaces_ = false;
  bool summary_ = false;  // a study's summary file, named in quotes
  struct PageFree {
    void operator()(char* p) const;
  };
  std::unique_ptr<char[], PageFree> buf_;  // left unset: only what is written is written out
  std::size_t size_ = 0;
  std::size_t used_ = 0;
  bool failed_ = false;        // a write failed
  std::uint64_t written_ = 0;  // bytes written out so far: the file's end
  // The parts being written: where they start, and their bytes.
  bool in_parts_ = false;
  std::uint64_t parts_base_ = 0;
  std::size_t parts_size_ = 0;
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

// Writes a table body of `units` units (a receptor's rows, say) of `unit_rows` records each,
// every record `record_bytes` long with its CR LF. make() gives a unit writer, one per thread,
// whose unit(u, emit) calls emit(fill) for each record of unit u in order, fill as
// write_record takes it. On several threads, and for a body of at least w.min_bytes, blocks
// of units are formatted on the threads, each through a buffer of its own, and written at
// their places in the file; otherwise record after record through the file's buffer. The
// file's bytes are the same either way.
template <class Make>
void write_units(OutFile& f, const WriteThreads& w, std::size_t units, std::size_t unit_rows,
                 std::size_t record_bytes, Make&& make) {
  const std::size_t unit_bytes = unit_rows * record_bytes;
  const std::size_t total = units * unit_bytes;
  if (w.threads > 1 && units > 1 && total >= w.min_bytes && f.begin_parts(total)) {
    try {
      // Each thread's stage and unit writer; a thread that cannot have them leaves its
      // share to the others.
      constexpr std::size_t kStage = std::size_t{1} << 17U;
      struct Stage {
        std::unique_ptr<char[]> bytes;
        decltype(make()) writer;
      };
      auto stage_of = [&] {
        return Stage{std::unique_ptr<char[]>(new char[kStage + 512]), make()};
      };
      parallel_blocks_with(w.threads, units, 1, stage_of,
                           [&](Stage& s, std::size_t, std::size_t first, std::size_t last) {
                             char* const stage = s.bytes.get();
                             std::size_t at = first * unit_bytes;  // where the staged bytes go
                             char* o = stage;
                             for (std::size_t u = first; u < last; ++u) {
                               s.writer.unit(u, [&](auto&& fill) {
                                 o = end_record(fill(o));
                                 if (static_cast<std::size_t>(o - stage) >= kStage) {
                                   const auto n = static_cast<std::size_t>(o - stage);
                                   if (at + n > last * unit_bytes) f.misplaced_part();
                                   f.put_part(at, stage, n);
                                   at += n;
                                   o = stage;
                                 }
                               });
                             }
                             const auto n = static_cast<std::size_t>(o - stage);
                             if (at + n != last * unit_bytes) f.misplaced_part();
                             f.put_part(at, stage, n);
                           });
    } catch (...) {
      f.abandon_parts();
      throw;
    }
    f.end_parts();
    return;
  }
  auto writer = make();
  for (std::size_t u = 0; u < units; ++u) {
    writer.unit(u, [&](auto&& fill) { write_record(f, fill); });
  }
}

}  // namespace dv98
