#include "files/file_set.h"

#include <array>

#include "base/value_columns.h"

namespace dv98 {

int name_length(const std::string& text) {
  int n = 50;
  while (n > 1 && (static_cast<std::size_t>(n) > text.size() ||
                   text[static_cast<std::size_t>(n) - 1] == ' ')) {
    --n;
  }
  return n;
}

std::string name_prefix(const std::string& hdrname) {
  const int nprefix = name_length(hdrname) - 4;
  std::string prefix;
  if (nprefix >= 1) prefix = hdrname.substr(0, static_cast<std::size_t>(nprefix));
  const auto lead = prefix.find_first_not_of(' ');
  prefix = lead == std::string::npos ? std::string() : prefix.substr(lead);
  if (prefix.empty()) prefix = "CALPOST";
  for (char& c : prefix) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  return prefix;
}

std::string file_set_name(const std::string& hdrname, const Species& species, const char* part) {
  return name_prefix(hdrname) + part + species.part() + ".txt";
}

std::vector<std::string> file_set_names(const std::string& hdrname, const Species& species,
                                        bool qa) {
  std::vector<std::string> out;
  auto add = [&](const char* part) { out.push_back(file_set_name(hdrname, species, part)); };
  if (qa) {
    for (const char* part :
         {"_dv_unranked_", "_dv_ranked_", "_dv_top37_", "_Method2a_nth-High_", "_dv_98th_"}) {
      add(part);
    }
  }
  add("_dv_report_");
  add("_Method1_1st-High_");
  if (qa) add("_Method2a_1st-High_");
  return out;
}

void open_file_set(FileSet& files, const std::string& hdrname, const Species& species, bool qa,
                   const std::string& dir) {
  auto name = [&](const char* part) { return dir + file_set_name(hdrname, species, part); };
  if (qa) {
    files.unranked.open(name("_dv_unranked_"));
    files.ranked.open(name("_dv_ranked_"));
    files.top37.open(name("_dv_top37_"));
    files.nth_high.open(name("_Method2a_nth-High_"));
    files.p98.open(name("_dv_98th_"));
  }
  files.report.open(name("_dv_report_"));
  files.method1.open(name("_Method1_1st-High_"));
  if (qa) files.first_high.open(name("_Method2a_1st-High_"));
}

namespace {

// Every file, the summary report last.
std::array<OutFile*, 8> all_files(FileSet& files) {
  return {&files.unranked, &files.ranked,     &files.top37,   &files.nth_high,
          &files.p98,      &files.first_high, &files.method1, &files.report};
}

}  // namespace

void close_all_but_report(FileSet& files) {
  for (OutFile* f : all_files(files)) {
    if (f != &files.report) f->close();
  }
}

void close_file_set(FileSet& files) {
  for (OutFile* f : all_files(files)) f->close();
}

void close_file_set_quietly(FileSet& files) noexcept {
  for (OutFile* f : all_files(files)) f->close_quietly();
}

}  // namespace dv98
