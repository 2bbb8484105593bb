// The counting and loading passes in blocks on several threads, for a regular file: the file
// after its header cut into blocks of bytes, each block's lines read at once, and the blocks
// taken in file order, with the same results as the passes line by line.
#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "base/in_order.h"
#include "input/input_passes.h"

namespace dv98::input_passes {
namespace {

// The line at p, of `length` bytes up to its LF (or the file's end), as the line source
// gives it: its CR bytes dropped and only its first kLineCap characters kept.
std::string_view kept_line(const char* p, std::size_t length, std::string& scratch) {
  std::size_t n = length;
  while (n > 0 && p[n - 1] == '\r') --n;
  const std::size_t window = std::min(n, kLineCap);
  if (std::memchr(p, '\r', window) == nullptr) return {p, window};
  scratch.clear();
  for (std::size_t i = 0; i < n && scratch.size() < kLineCap; ++i) {
    if (p[i] != '\r') scratch.push_back(p[i]);
  }
  return scratch;
}

// The bytes read at a time past a block's end, where its last line goes on.
constexpr std::size_t kReadOn = std::size_t{1} << 16U;

// The file after its header, [body, end), cut into blocks of `block_bytes` for the passes
// that read it on several threads.
struct BlockCut {
  const InputSource& source;
  const std::string& name;
  std::uint64_t body;
  std::uint64_t end;
  std::uint64_t block_bytes;
  std::size_t blocks;
};

BlockCut cut_in_blocks(const InputSource& source, const std::string& name, std::uint64_t body,
                       unsigned threads) {
  const std::uint64_t end = source.size();
  const std::uint64_t bytes = end > body ? end - body : 0;
  const std::uint64_t block_bytes = std::clamp<std::uint64_t>(
      (bytes + threads * kBlocksPerThread - 1) / (threads * kBlocksPerThread), 1, kBlockBytes);
  return {source, name,        body,
          end,    block_bytes, static_cast<std::size_t>((bytes + block_bytes - 1) / block_bytes)};
}

// The lines that start in block b, each as the line source gives it, to fn in file order;
// the last one is read on past the block's end to its LF. `buf` and `scratch` are the
// caller's, kept from block to block. Throws SequentialOnly for an end-of-file byte among
// the lines, and the changed-file stop where the file ends sooner than its size.
template <class Fn>
void block_lines(const BlockCut& cut, std::size_t b, std::vector<char>& buf, std::string& scratch,
                 Fn&& fn) {
  const std::uint64_t lo = cut.body + b * cut.block_bytes;
  const std::uint64_t hi = std::min(cut.end, lo + cut.block_bytes);
  // From the byte before the block, which tells whether a line starts at its first.
  const std::uint64_t from = b == 0 ? lo : lo - 1;
  buf.resize(static_cast<std::size_t>(hi - from));
  if (cut.source.read_into(from, buf.data(), buf.size()) != buf.size()) {
    throw changed_file(cut.name);
  }
  std::size_t pos = 0;
  if (b > 0) {
    const void* line_end = std::memchr(buf.data(), '\n', buf.size());
    if (line_end == nullptr) return;  // no line starts here
    pos = static_cast<std::size_t>(static_cast<const char*>(line_end) - buf.data()) + 1;
  }
  const auto starts_end = static_cast<std::size_t>(hi - from);  // lines start before
  while (pos < starts_end) {
    // The line's LF, reading on past the block where the line goes on.
    std::size_t stop = pos;
    for (;;) {
      const void* line_end = std::memchr(buf.data() + stop, '\n', buf.size() - stop);
      if (line_end != nullptr) {
        stop = static_cast<std::size_t>(static_cast<const char*>(line_end) - buf.data());
        break;
      }
      stop = buf.size();
      const std::uint64_t at = from + buf.size();
      if (at >= cut.end) break;
      const auto more = static_cast<std::size_t>(std::min<std::uint64_t>(cut.end - at, kReadOn));
      buf.resize(buf.size() + more);
      if (cut.source.read_into(at, buf.data() + stop, more) != more) throw changed_file(cut.name);
    }
    const char* p = buf.data() + pos;
    const std::size_t length = stop - pos;
    if (std::memchr(p, 0x1A, length) != nullptr) throw SequentialOnly{};
    const bool ended = stop < buf.size();
    pos = stop + (ended ? 1 : 0);
    // The file's last bytes without an LF make a line where they hold more than CR bytes.
    if (!ended && std::find_if(p, p + length, [](char c) { return c != '\r'; }) == p + length) {
      return;
    }
    fn(kept_line(p, length, scratch));
  }
}

// What the counting pass finds in one block of the file's lines, with line numbers within
// the block, for the block's place among the others to settle.
struct CountBlock {
  std::vector<char> bytes;            // the block's lines as read
  std::vector<std::int32_t> numbers;  // the receptor number of each line within 1..nrecpt
  BlockWarnings warnings;             // the year columns
  RecordTally tally;
};

}  // namespace

void count_in_blocks(const InputSource& source, LineSource& src, const std::string& name,
                     InputFile& in, SlotPlan& slots, bool ends_open, unsigned threads) {
  src.leave_mark_to_caller();
  try {
    read_header(src, name, in.count_warnings, in.header);
  } catch (const FileLayerError&) {
    // A header cut short by an end-of-file byte ends where the byte stands, which only the
    // sequential counting reads: its message names that line.
    if (src.mark_in_lines()) throw SequentialOnly{};
    throw;
  }
  if (src.mark_in_lines()) throw SequentialOnly{};
  const auto range = static_cast<std::size_t>(in.header.nrecpt > 0 ? in.header.nrecpt : 0);
  const BlockCut cut = cut_in_blocks(source, name, src.position(), threads);
  const std::size_t blocks = cut.blocks;
  std::vector<CountBlock> slot = block_slots<CountBlock>(blocks, threads, [&](CountBlock& c) {
    c.bytes.reserve(static_cast<std::size_t>(cut.block_bytes) + 1 + kReadOn);
  });
  const std::size_t slots_n = slot.size();

  auto make = [&](std::size_t b, std::size_t k) {
    CountBlock& out = slot[k];
    out.numbers.clear();
    out.warnings.clear();
    out.tally = {};
    std::string scratch;
    const FieldReader year_reader(&out.warnings);
    const FieldReader silent(nullptr);
    block_lines(cut, b, out.bytes, scratch, [&](std::string_view line) {
      const std::int64_t n = out.tally.lines + 1;
      year_reader.integer(line, n, kYear);
      const std::int64_t r = silent.integer(line, n, kRecpt);
      if (out.tally.line(line, n, r, range)) out.numbers.push_back(static_cast<std::int32_t>(r));
    });
  };
  std::vector<std::uint32_t> per_number(range + 1, 0);
  RecordTally tally;
  auto take = [&](std::size_t, std::size_t k) {
    const CountBlock& c = slot[k];
    if (c.tally.lines == 0) return;
    const std::int64_t before = 5 + tally.lines;
    check_record_count(name, tally.lines + c.tally.lines);
    c.warnings.give(name, before, in.count_warnings);
    for (const std::int32_t r : c.numbers) ++per_number[static_cast<std::size_t>(r)];
    tally.join(c.tally, before);
  };
  parallel_in_order(threads, blocks, slots_n, make, take);
  slot = {};
  finish_count(in, slots, std::move(per_number), tally, 5 + tally.lines, ends_open);
  in.lines_before_mark = 5 + tally.lines;
}

namespace {

// What the loading finds in one block of lines: its records as read, their values kept
// beside the tables, and the warnings, with line numbers within the block.
struct LoadBlock {
  std::vector<char> bytes;
  std::vector<ParsedRecord> records;
  std::vector<OtherValue> others;
  BlockWarnings warnings;
};

// A record as the loading in blocks holds it until it is stored takes some 64 bytes: a file
// of short lines (blank ones) is read in blocks of fewer bytes, so that a block of its
// records needs about the room of a block of the usual lines.
constexpr std::uint64_t kParsedBytes = sizeof(ParsedRecord);

}  // namespace

void load_in_blocks(const InputSource& source, LineSource& src, const std::string& name,
                    InputFile& in, const LoadPlan& plan, SlotPlan& slots, unsigned threads) {
  src.leave_mark_to_caller();
  InputHeader again;
  read_header(src, name, in.load_warnings, again);
  // The counting found no end-of-file byte: one now is another version of the file.
  if (src.mark_in_lines()) throw changed_file(name);
  const unsigned columns = kept_columns(plan, in.tables);
  reserve_storage(name, plan, columns, in);
  const LoadFields fields = load_fields(plan, columns, slots.next_slot.size() - 1);
  BlockCut cut = cut_in_blocks(source, name, src.position(), threads);
  const std::uint64_t bytes = cut.end > cut.body ? cut.end - cut.body : 0;
  const std::uint64_t line_bytes = bytes / static_cast<std::uint64_t>(std::max(in.maxrec, 1));
  if (line_bytes < kParsedBytes) {
    cut.block_bytes = std::max<std::uint64_t>(
        1, std::min(cut.block_bytes,
                    kBlockBytes * std::max<std::uint64_t>(line_bytes, 1) / kParsedBytes));
    cut.blocks = static_cast<std::size_t>((bytes + cut.block_bytes - 1) / cut.block_bytes);
  }
  // The records of a block of lines of the mean length, reserved with the block's bytes.
  const std::uint64_t block_records = cut.block_bytes / std::max<std::uint64_t>(line_bytes, 1) + 1;
  std::vector<LoadBlock> slot = block_slots<LoadBlock>(cut.blocks, threads, [&](LoadBlock& c) {
    c.bytes.reserve(static_cast<std::size_t>(cut.block_bytes) + 1 + kReadOn);
    c.records.reserve(static_cast<std::size_t>(block_records));
  });
  const std::size_t slots_n = slot.size();
  auto make = [&](std::size_t b, std::size_t k) {
    LoadBlock& out = slot[k];
    out.records.clear();
    out.others.clear();
    out.warnings.clear();
    const FieldReader reader(&out.warnings);
    std::string scratch;
    PlainLine plain;
    std::int64_t n = 0;
    block_lines(cut, b, out.bytes, scratch, [&](std::string_view line) {
      ++n;
      const bool fast = line.size() >= kRecordWidth &&
                        fields.read_plain_line(line.data(), fields.converted, plain);
      out.records.emplace_back();
      parse_record(line, n, fast, plain, reader, fields, out.records.back(), out.others);
    });
  };
  std::int64_t i = 0;  // records stored
  auto take = [&](std::size_t, std::size_t k) {
    const LoadBlock& c = slot[k];
    if (i + static_cast<std::int64_t>(c.records.size()) > in.maxrec) throw changed_file(name);
    c.warnings.give(name, 5 + i, in.load_warnings);
    const OtherValue* others = c.others.data();
    for (const ParsedRecord& rec : c.records) {
      store_parsed(rec, others, i++, name, in, fields, slots);
      others += rec.others;
    }
  };
  try {
    parallel_in_order(threads, cut.blocks, slots_n, make, take);
  } catch (const SequentialOnly&) {
    throw changed_file(name);
  }
  if (i != in.maxrec) throw changed_file(name);
  slots = {};
  fill_unfilled_cells(in, fields);
}

}  // namespace dv98::input_passes
