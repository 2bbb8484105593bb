// The usual file in one pass: its layout told by its size and its first record line, its
// records read in blocks at the offsets the layout gives them, on the plan's threads, and
// stored as they are read, or handed to the plan's sink day row by day row.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "base/errors.h"
#include "base/in_order.h"
#include "input/input_passes.h"

namespace dv98::input_passes {
namespace {

// The single pass met a line the layout it assumed does not describe.
struct NotRegular {};

// The codes kept beside the tables (a -0.0, a date outside the usual range), given out under
// a lock, for the blocks of the single pass that store at once. Every other code is the count
// as read, and needs no lock.
class SharedCodes {
 public:
  explicit SharedCodes(Tables& t) : t_(t) {}
  std::int32_t date(std::int32_t year, std::int32_t day) {
    if (Tables::plain_date(year, day)) return t_.encode_date(year, day);
    const std::lock_guard<std::mutex> lock(m_);
    return t_.encode_date(year, day);
  }
  ValueCode code(const PlainLine& line, int k) {
    if (!negative_zero(line, k)) return line.units[k];
    const std::lock_guard<std::mutex> lock(m_);
    return plain_code(t_, line, k);
  }
  void codes(const PlainLine& line, unsigned stored, ValueCode (&code)[kSlotFields]) {
    if ((line.negative_zero & stored) == 0) {
      std::copy(line.units, line.units + kSlotFields, code);
      return;
    }
    const std::lock_guard<std::mutex> lock(m_);
    plain_codes(t_, line, stored, code);
  }

 private:
  Tables& t_;
  std::mutex m_;
};

// The usual file's records as the single pass reads them: `records` lines of `length` bytes
// each (columns 1-117 and the line end) from byte `at`.
struct RegularLayout {
  std::uint64_t at = 0;
  std::uint64_t length = 0;
  std::uint64_t records = 0;
  // The line end the length implies stands after columns 1-117 of the line at p.
  bool ends_right(const char* p) const {
    return length == kRecordWidth + 1 ? p[kRecordWidth] == '\n'
                                      : p[kRecordWidth] == '\r' && p[kRecordWidth + 1] == '\n';
  }
};

// The bytes of a block of the file, read into a page-aligned buffer from the page boundary
// at or before them (the kernel copies page-aligned data several times faster).
class BlockBuffer {
 public:
  explicit BlockBuffer(std::size_t bytes)
      : size_(bytes + 2 * kPage),
        buf_(static_cast<char*>(::operator new[](size_, std::align_val_t{kPage}))) {}
  // The n bytes at `offset`; throws NotRegular where the file holds fewer.
  const char* read(const InputSource& src, std::uint64_t offset, std::size_t n) {
    const std::uint64_t from = offset & ~std::uint64_t{kPage - 1};
    const auto lead = static_cast<std::size_t>(offset - from);
    if (lead + n > size_) throw NotRegular{};
    if (src.read_into(from, buf_.get(), lead + n) != lead + n) throw NotRegular{};
    return buf_.get() + lead;
  }

 private:
  static constexpr std::size_t kPage = 4096;
  struct Free {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t{kPage}); }
  };
  std::size_t size_;
  std::unique_ptr<char[], Free> buf_;
};

// A change of a receptor's place: a record whose coordinates (x, y) differ from its
// receptor's first record's, at day position d of receptor position p.
struct PlaceChange {
  std::int32_t p;
  std::int32_t d;
  ValueCode x;
  ValueCode y;
};

// The loading of the single pass, once the header is read: every record must be a plain
// line of the layout's length, and the receptor numbers must run 1..nrecpt over and over, so
// that record i is day position i / nrecpt of receptor position i % nrecpt; anything else
// throws NotRegular. A plain line has nothing to warn about. Where the rows keep no value
// column, the dates are kept by day position, and every receptor must have the date of
// receptor 1 at each one. With `rows`, the analysed values go there day row by day row
// instead of by cell.
//
// The file is read in blocks of records, each at the offset the layout gives it, and the
// blocks are read and stored on the plan's threads at once: every record has its own slot.
// The blocks are then taken in file order, one at a time: the dates a block shares with the
// records before it are checked there, and the rows go to the sink in day order. A receptor
// that moves is rare: the records whose coordinates differ from its first record's are
// gathered by block, and its coordinates are set in day order once every block is read.
void load_regular(const InputSource& source, const RegularLayout& layout, const std::string& name,
                  InputFile& in, const LoadPlan& plan, DayRowSink* rows) {
  Tables& t = in.tables;
  const bool by_rows = rows != nullptr;
  reserve_storage(name, plan, plan.columns, in, true, by_rows);
  const bool by_day = t.dates_by_day();
  const unsigned columns = plan.columns;
  const int analysed = plan.analysed - 1;  // slot field number, or -1
  const unsigned converted = columns | (analysed >= 0 ? field_bit(analysed) : 0U);
  const PlainLineReader read_plain_line = plain_line_reader();
  const std::int32_t receptors = t.maxrecpt;  // every number 1..nrecpt has its records
  const auto mdays = static_cast<std::size_t>(t.mdays);
  SharedCodes shared(t);

  // The first day row: the coordinate text (columns 23-42) and codes of each receptor's
  // first record. A later record of a receptor with the same text has the same coordinates,
  // and they are not read again.
  std::vector<char> first_place(static_cast<std::size_t>(receptors) * kPlaceWidth);
  std::vector<ValueCode> first_x(static_cast<std::size_t>(receptors));
  std::vector<ValueCode> first_y(static_cast<std::size_t>(receptors));
  {
    const std::uint64_t per_read = std::max<std::uint64_t>(1, kBlockBytes / layout.length);
    BlockBuffer buf(static_cast<std::size_t>(per_read * layout.length));
    PlainLine place;
    for (std::int32_t p0 = 0; p0 < receptors;) {
      const auto n = static_cast<std::int32_t>(
          std::min<std::uint64_t>(per_read, static_cast<std::uint64_t>(receptors - p0)));
      const char* bytes =
          buf.read(source, layout.at + static_cast<std::uint64_t>(p0) * layout.length,
                   static_cast<std::size_t>(n) * layout.length);
      for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t p = p0 + k;
        const char* text = bytes + static_cast<std::size_t>(k) * layout.length;
        if (!layout.ends_right(text) || !read_plain_line(text, kCoordinateFields, place) ||
            place.recpt != p + 1) {
          throw NotRegular{};
        }
        std::memcpy(first_place.data() + static_cast<std::size_t>(p) * kPlaceWidth, text + kPlaceAt,
                    kPlaceWidth);
        const auto pp = static_cast<std::size_t>(p);
        first_x[pp] = shared.code(place, kFieldX);
        first_y[pp] = shared.code(place, kFieldY);
        t.set_coordinates(p, t.first_slot(p), first_x[pp], first_y[pp]);
      }
      p0 += n;
    }
  }

  // The blocks: records [b * block_records, (b + 1) * block_records), record i being day
  // position i / receptors of receptor position i % receptors.
  unsigned threads = std::min(plan.threads, kMostRegularThreads);
  const std::uint64_t records = layout.records;
  const std::uint64_t by_size =
      std::max<std::uint64_t>(1, (threads > 1 ? kRegularBlockBytes : kBlockBytes) / layout.length);
  const std::uint64_t by_threads = std::max<std::uint64_t>(
      1, (records + threads * kBlocksPerThread - 1) / (threads * kBlocksPerThread));
  const std::uint64_t block_records = std::min(by_size, by_threads);
  const auto blocks = static_cast<std::size_t>((records + block_records - 1) / block_records);
  const std::size_t slots =
      std::min<std::size_t>(blocks, threads == 1 ? 1 : 2 * static_cast<std::size_t>(threads));
  // What a block leaves for its taking: the analysed values of its records (for the sink),
  // and, where the dates are kept by day position, the date of its first record when that is
  // not receptor 1's (its day's date then stands in an earlier block), and the date of its
  // last record of receptor 1.
  struct Slot {
    BlockBuffer bytes;
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> day_years;  // for the sink: the year of each day row it opens
    bool first_needs_day = false;
    Date first;
    bool has_day = false;
    Date last_day;
  };
  // As many slots as their buffers can be had for, one at least: a slot whose buffers cannot
  // be had means fewer threads, at most half the slots.
  std::vector<Slot> slot;
  slot.reserve(slots);
  for (std::size_t k = 0; k < slots; ++k) {
    try {
      slot.push_back(
          {BlockBuffer(static_cast<std::size_t>(block_records * layout.length)),
           std::vector<std::int32_t>(by_rows ? static_cast<std::size_t>(block_records) : 0),
           {},
           false,
           Date{},
           false,
           Date{}});
    } catch (const std::bad_alloc&) {
      if (slot.empty()) throw;
      threads = std::max(1U, static_cast<unsigned>(slot.size() / 2));
      break;
    }
  }
  std::vector<std::vector<PlaceChange>> changes(blocks);
  // The changes kept at most: beyond them the file goes the usual way, which keeps them in less.
  const std::uint64_t move_limit = std::max<std::uint64_t>(1U << 16U, records / 8);
  std::atomic<std::uint64_t> moved{0};
  if (by_rows) rows->start(receptors, t.mdays);

  auto make = [&](std::size_t b, std::size_t k) {
    // What the loop reads, in locals: the stores into the tables cannot be taken to change
    // them, and they stay in registers.
    const PlainLineReader read = read_plain_line;
    const unsigned read_fields = converted;
    const unsigned kept_columns = columns;
    const int value_field = analysed;
    const bool day_dates = by_day;
    const bool to_sink = by_rows;
    const std::uint64_t length = layout.length;
    const bool crlf = length == kRecordWidth + 2;
    const std::int32_t n = receptors;
    const std::size_t days = mdays;
    const char* places = first_place.data();
    const ValueCode* xs = first_x.data();
    const ValueCode* ys = first_y.data();
    double* cells = in.analysed_values.data();
    const std::uint64_t i0 = b * block_records;
    const std::uint64_t i1 = std::min(records, i0 + block_records);
    Slot& out = slot[k];
    const char* bytes = out.bytes.read(source, layout.at + i0 * length,
                                       static_cast<std::size_t>((i1 - i0) * length));
    auto d = static_cast<std::size_t>(i0 / static_cast<std::uint64_t>(n));
    auto p = static_cast<std::int32_t>(i0 % static_cast<std::uint64_t>(n));
    const bool first_needs_day = day_dates && p != 0;
    bool has_day = false;
    std::int32_t first_year = 0;
    std::int32_t first_day = 0;
    std::int32_t day_year = 0;
    std::int32_t day_number = 0;
    PlainLine plain;
    PlainLine place;
    std::vector<PlaceChange>& changed_here = changes[b];
    std::int32_t* values = out.values.data();
    out.day_years.clear();
    for (std::uint64_t i = i0; i < i1; ++i) {
      const char* text = bytes;
      bytes += length;
      const bool ends = crlf ? text[kRecordWidth] == '\r' && text[kRecordWidth + 1] == '\n'
                             : text[kRecordWidth] == '\n';
      if (!ends || !read(text, read_fields, plain) || plain.recpt != p + 1) throw NotRegular{};
      if (i == 0) {
        in.first_day = plain.day;
        in.first_recpt = plain.recpt;
      }
      const std::size_t s = static_cast<std::size_t>(p) * days + d;
      if (!day_dates) {
        ValueCode code[kSlotFields];
        shared.codes(plain, kept_columns, code);
        t.store_record(s, shared.date(plain.year, plain.day), code);
      } else {
        // Year and day one by one, as the reader stored them, in scalars of their own: a
        // load of both at once would wait for the two stores to complete.
        const std::int32_t year = plain.year;
        const std::int32_t day = plain.day;
        if (i == i0) {
          first_year = year;
          first_day = day;
        }
        if (p == 0) {
          has_day = true;
          day_year = year;
          day_number = day;
          if (to_sink) out.day_years.push_back(year);
          t.store_day_date(d, shared.date(year, day));
        } else if (year != (has_day ? day_year : first_year) ||
                   day != (has_day ? day_number : first_day)) {
          throw NotRegular{};
        }
      }
      const auto pp = static_cast<std::size_t>(p);
      if (d > 0 && std::memcmp(text + kPlaceAt, places + pp * kPlaceWidth, kPlaceWidth) != 0) {
        read(text, kCoordinateFields, place);  // the same plain line
        const ValueCode x = shared.code(place, kFieldX);
        const ValueCode y = shared.code(place, kFieldY);
        if (x != xs[pp] || y != ys[pp]) {
          if (moved.fetch_add(1, std::memory_order_relaxed) >= move_limit) throw NotRegular{};
          changed_here.push_back({p, static_cast<std::int32_t>(d), x, y});
        }
      }
      if (to_sink) {
        // The sink takes plain values only: a -0.0 sends the file the usual way.
        if (negative_zero(plain, value_field)) throw NotRegular{};
        *values++ = plain.units[value_field];
      } else if (value_field >= 0) {
        cells[s] = plain_value(plain, value_field);
      }
      if (++p == n) {
        p = 0;
        ++d;
      }
    }
    out.first_needs_day = first_needs_day;
    out.first = {first_year, first_day};
    out.has_day = has_day;
    out.last_day = {day_year, day_number};
  };
  // In block order: the dates a block shares with the day rows before it, and the day rows
  // for the sink, each given once its last record is in.
  std::vector<std::int32_t> day_row(by_rows ? static_cast<std::size_t>(receptors) : 0);
  Date day_date;          // of receptor 1 on the day of the last block taken
  std::int32_t year = 0;  // of the day row being gathered
  auto take = [&](std::size_t b, std::size_t k) {
    const Slot& in_slot = slot[k];
    if (in_slot.first_needs_day && !(in_slot.first == day_date)) throw NotRegular{};
    if (in_slot.has_day) day_date = in_slot.last_day;
    if (!by_rows) return;
    const std::uint64_t i0 = b * block_records;
    const std::uint64_t i1 = std::min(records, i0 + block_records);
    const auto n = static_cast<std::size_t>(receptors);
    const std::int32_t* values = in_slot.values.data();
    const std::int32_t* years = in_slot.day_years.data();
    auto d = static_cast<std::size_t>(i0 / n);
    auto p = static_cast<std::size_t>(i0 % n);
    std::int32_t* row = day_row.data();
    // The block's records in runs of consecutive receptors, each run within one day row.
    for (std::uint64_t i = i0; i < i1;) {
      if (p == 0) year = *years++;
      const auto run = static_cast<std::size_t>(std::min<std::uint64_t>(n - p, i1 - i));
      std::memcpy(row + p, values, run * sizeof(std::int32_t));
      values += run;
      p += run;
      i += run;
      if (p == n) {
        if (!rows->add_day(d++, year, day_row)) throw NotRegular{};
        p = 0;
      }
    }
  };
  parallel_in_order(threads, blocks, slot.size(), make, take);

  // The receptors that move: from the first record that moves on, every record's
  // coordinates, in day order.
  std::vector<PlaceChange> all;
  for (const std::vector<PlaceChange>& m : changes) all.insert(all.end(), m.begin(), m.end());
  changes = {};
  std::stable_sort(all.begin(), all.end(),
                   [](const PlaceChange& a, const PlaceChange& b) { return a.p < b.p; });
  for (std::size_t i = 0; i < all.size();) {
    const std::int32_t p = all[i].p;
    const auto pp = static_cast<std::size_t>(p);
    for (auto d = static_cast<std::size_t>(all[i].d); d < mdays; ++d) {
      const bool here = i < all.size() && all[i].p == p && static_cast<std::size_t>(all[i].d) == d;
      t.set_coordinates(p, t.first_slot(p) + d, here ? all[i].x : first_x[pp],
                        here ? all[i].y : first_y[pp]);
      if (here) ++i;
    }
  }
  in.rows_given = by_rows;
}

// The usual file in one pass: every record a plain line of one length, the receptors
// 1..nrecpt in turn, every receptor with the same number of days. Such a file's record count
// follows from its size and the length of its first record line, and with it every table
// position and every record's place in the file, so the records can be read at once and
// stored as they are read. Gives exactly what the counting and loading passes give; returns
// false, or throws NotRegular, where the file is not of that kind (the caller then reads it
// the usual way).
bool single_pass(const InputSource& source, LineSource& src, std::uint64_t size,
                 const std::string& name, const LoadPlan& plan, DayRowSink* rows, InputFile& in) {
  // A file with an end-of-file byte anywhere goes the usual way. The plain lines cannot hold
  // one, and the line source looks for it in the header's lines; its search of every buffer
  // is not needed.
  src.leave_mark_to_caller();
  read_header(src, name, in.count_warnings, in.header);
  const std::int32_t receptors = in.header.nrecpt;
  if (receptors < 1 || src.mark_in_lines()) return false;
  const std::uint64_t header_bytes = src.position();
  const char* first = src.peek(kRecordWidth + 1);
  if (first == nullptr || header_bytes > size) return false;
  const std::uint64_t length = kRecordWidth + (first[kRecordWidth] == '\n' ? 1 : 2);
  const std::uint64_t body = size - header_bytes;
  if (body % length != 0) return false;
  const std::uint64_t records = body / length;
  if (records == 0 || records % static_cast<std::uint64_t>(receptors) != 0 ||
      records > static_cast<std::uint64_t>(INT32_MAX)) {
    return false;
  }
  in.maxrec = static_cast<std::int32_t>(records);
  std::vector<std::uint32_t> per_number(
      static_cast<std::size_t>(receptors) + 1,
      static_cast<std::uint32_t>(records / static_cast<std::uint64_t>(receptors)));
  per_number[0] = 0;
  std::vector<std::int32_t> position;
  in.tables.assign_positions(per_number, position);
  // The header count's warnings, if any, as the loading pass would give them again.
  in.load_warnings = in.count_warnings;
  load_regular(source, RegularLayout{header_bytes, length, records}, name, in, plan, rows);
  in.lines_before_mark = 5 + static_cast<std::int64_t>(records);
  in.records_at = header_bytes;
  in.record_length = length;
  return true;
}

// Where the single pass hands the analysed values to the plan's sink day row by day row: in
// the day rows plan, which keeps no value column, so that the dates are kept by day position.
DayRowSink* day_row_sink(const LoadPlan& plan) {
  return plan.loading == Loading::kDayRows ? plan.rows : nullptr;
}

}  // namespace

bool try_single_pass(InputSource& source, const std::string& name, const LoadPlan& plan,
                     InputFile& in) {
  DayRowSink* rows = day_row_sink(plan);
  // An input that is not a regular file (a FIFO) has no size to tell its layout, and cannot
  // be read at offsets: it goes the usual way, sequentially, before anything of it is read.
  if (source.size() == 0) return false;
  try {
    LineSource lines = source.lines();
    if (single_pass(source, lines, source.size(), name, plan, rows, in)) return true;
  } catch (const NotRegular&) {
  } catch (const FileLayerError&) {
  } catch (const std::bad_alloc&) {
  }
  if (rows != nullptr) rows->discard();
  return false;
}

}  // namespace dv98::input_passes
