// Building expected console lines and fixed-column text by hand, shared by the end-to-end
// tests.
#pragma once

#include <string>
#include <vector>

namespace dv98::test {

using Lines = std::vector<std::string>;

inline std::string rj(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}
// An integer in an Iw field: right-justified, or w asterisks when it needs more columns.
inline std::string rj(long long v, std::size_t w) {
  const std::string s = std::to_string(v);
  return s.size() > w ? std::string(w, '*') : rj(s, w);
}
inline std::string pad80(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

// Output file records end with CR LF.
inline std::string crlf(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}
// Console lines end with LF.
inline std::string lf(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}
inline Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The options dialogue, cut after the line where a test fails (or complete).
inline const Lines kSpeciesList{" species=ALL to process all CALPOST visibility species",
                                " species=SO4 to process only SO4",
                                " species=NO3 to process only NO3",
                                " species=OC  to process only OC",
                                " species=EC  to process only EC",
                                " species=PMC to process only PMC",
                                " species=PMF to process only PMF",
                                " Select a value for species: "};
inline Lines species_echo(const std::string& species) {
  return kSpeciesList + Lines{" species= " + species};
}
inline Lines threshold_echo(const std::string& species, const std::string& threshold) {
  return species_echo(species) +
         Lines{" ", " specify contribution threshold in deciviews",
               " (e.g., 0.5): ", " contribution threshold (dv)=  " + threshold};
}
// The whole dialogue, up to the echo of the answer.
inline Lines dialogue(const std::string& species, const std::string& threshold,
                      const std::string& answer) {
  return threshold_echo(species, threshold) +
         Lines{" ", " Output Method2 QA files?",
               " (large files with receptor-by-receptor method2 data)",
               " Answer (y or n): ", " Answer= " + answer};
}

}  // namespace dv98::test
