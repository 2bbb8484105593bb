// The value columns of a record: the total and the six species, stated once, and the species
// of a run, resolved once from the options file's spelling. Everything that knows of the
// columns takes them from this table: the fields of a record line, the tables' column map, the
// species codes of the options file and of the summary, the names of the output files, the
// unranked values file, the usage text, the page's species chart. Where code holds a fixed
// number of columns or lists them in a fixed text (the options file's help box, the page's
// species chart), it asserts the table's size, so that a column added here either works
// everywhere or does not compile.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace dv98 {

struct ValueColumn {
  int column;                // its number, 1-based, as the options file selects it (`ispec`)
  const char* name;          // name of its field in messages; the species' name on the page
  int first;                 // 1-based first character of its F10.6 field in a record line
  std::string_view code;     // the species code that selects it, three characters as read
  std::string_view other;    // the code's other accepted spelling
  std::string_view heading;  // its column's heading in the unranked values file
  std::string_view colour;   // a species' colour on the page's species chart ("" for the total)
};

// The species' colours stay apart for colour-blind readers.
inline constexpr ValueColumn kValueColumnTable[] = {
    {1, "total", 48, "ALL", "All", "deltadv", ""},
    {2, "SO4", 58, "SO4", "so4", "dv_so4", "#0072b2"},
    {3, "NO3", 68, "NO3", "no3", "dv_no3", "#e69f00"},
    {4, "OC", 78, "OC ", "oc ", "dv_oc", "#009e73"},
    {5, "EC", 88, "EC ", "ec ", "dv_ec", "#555555"},
    {6, "PMC", 98, "PMC", "pmc", "dv_pmc", "#cc79a7"},
    {7, "PMF", 108, "PMF", "pmf", "dv_pmf", "#56b4e9"},
};

inline constexpr int kValueColumns = static_cast<int>(std::size(kValueColumnTable));

// Width and implied decimals of every value field.
inline constexpr int kValueFieldWidth = 10;
inline constexpr int kValueDecimals = 6;

// The species code without its trailing blanks: "OC " -> "OC".
constexpr std::string_view trimmed_code(std::string_view code) {
  return code.substr(0, code.find_last_not_of(' ') + 1);
}

// The column numbers run 1, 2, ...; the fields adjoin from column 48 on; every code and its
// other spelling have three characters and name the same species; every species after the
// total has a colour.
static_assert([] {
  int next_first = kValueColumnTable[0].first;
  for (int k = 0; k < kValueColumns; ++k) {
    const ValueColumn& c = kValueColumnTable[k];
    if (c.column != k + 1 || c.first != next_first) return false;
    if (c.code.size() != 3 || c.other.size() != 3) return false;
    if (trimmed_code(c.code).size() != trimmed_code(c.other).size()) return false;
    if (c.heading.empty() || c.heading.size() >= kValueFieldWidth) return false;
    if (c.colour.empty() != (k == 0)) return false;
    next_first += kValueFieldWidth;
  }
  return true;
}());

// The species of a run: the value column its options file selects and the spelling that
// selected it. Made only by species_of, the one place where a spelling becomes a column; the
// column's number, its code and the species part of the file names all come from here.
struct Species {
  const ValueColumn* column = nullptr;  // never null once made by species_of
  std::string spelling;                 // three characters exactly as read: "ALL", "so4", "OC "

  // The column's number, 1-based (`ispec`).
  int number() const { return column->column; }
  // The species code, whatever the spelling: "ALL", "SO4", "OC".
  std::string_view code() const { return trimmed_code(column->code); }
  // The species part of the output file names: the spelling as read, without the blank that
  // ends a two-letter code ("ec " gives "ec").
  std::string part() const { return spelling.substr(0, code().size()); }
};

// The species `spelling` (three characters) selects: a column's code or its other spelling.
// None for any other text.
inline std::optional<Species> species_of(std::string_view spelling) {
  for (const ValueColumn& c : kValueColumnTable) {
    if (spelling == c.code || spelling == c.other) return Species{&c, std::string(spelling)};
  }
  return std::nullopt;
}

}  // namespace dv98
