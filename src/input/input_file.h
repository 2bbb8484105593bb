// The daily delta-deciview input file "deciview24.dat": five header lines, then one record per
// line, every line after the header counting as a record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "run/diagnostics.h"

namespace dv98 {

inline constexpr const char* kInputFile = "deciview24.dat";
inline constexpr int kValueColumns = 7;  // total, SO4, NO3, OC, EC, PMC, PMF

struct InputHeader {
  std::string hdrname;  // 80 characters each
  std::string title1;
  std::string title2;
  std::string title3;
  std::int32_t nrecpt = 0;
};

// The records in file order, one entry per record in each array.
struct Records {
  std::vector<std::int32_t> year;
  std::vector<std::int32_t> day;
  std::vector<std::int32_t> recpt;
  std::vector<double> x;
  std::vector<double> y;
  std::array<std::vector<double>, kValueColumns> value;
  std::size_t size() const { return year.size(); }
};

struct InputFile {
  InputHeader header;
  Records records;
  std::int32_t maxrec = 0;
  // Warnings of the counting pass (header count and year columns) and of the loading pass
  // (every numeric field), reported in their own phases.
  PendingWarnings count_warnings;
  PendingWarnings load_warnings;
  bool storage_failed = false;
  std::string storage_message;
  // Content found after an end-of-file byte 0x1A.
  bool content_after_mark = false;
  std::uint64_t bytes_after_mark = 0;
  std::int64_t lines_before_mark = 0;
};

// Reads the whole file in one pass. Throws FileLayerError when the file cannot be opened or
// read, or ends inside its header. A failure to store the records is kept in `storage_failed`
// (it is reported when the loading phase comes) while the records are still counted.
InputFile read_input_file(const std::string& path);

// Reads an input file held in memory (for tests).
InputFile read_input_text(const std::string& text, const std::string& name);

}  // namespace dv98
