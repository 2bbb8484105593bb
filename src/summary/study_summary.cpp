// The summary's CSV and JSON texts. Both have the same columns in the same order, from the
// summary's fields and the sheet's labels; texts are written as UTF-8 and reals as their
// shortest exact texts.
#include "summary/study_summary.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "format/decimal.h"
#include "format/utf8.h"
#include "summary/improvements.h"

namespace dv98 {
namespace {

// The text as UTF-8: itself where it is valid UTF-8, else each byte as its Latin-1 character.
std::string utf8_text(std::string_view s) {
  if (valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() * 2);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0U | (c >> 6U));
      out += static_cast<char>(0x80U | (c & 0x3FU));
    }
  }
  return out;
}

// A field's value as the summary writes it: texts as UTF-8.
FieldValue written(const SummaryField& f, const StudyRow& row) {
  FieldValue v = f.get(row);
  if (auto* s = std::get_if<std::string>(&v)) *s = utf8_text(*s);
  if (auto* lines = std::get_if<Lines>(&v)) {
    for (std::string& l : *lines) l = utf8_text(l);
  }
  return v;
}

// One CSV field: quoted where it holds a comma, a quote or a line break, or when asked.
void csv_field(std::string& out, const std::string& s, bool quoted = false) {
  if (!quoted && s.find_first_of(",\"\r\n") == std::string::npos) {
    out += s;
    return;
  }
  out += '"';
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

namespace {

// A column of the summary: a field, or a label of the sample sheet (after `directory`).
struct Column {
  std::string key;
  const SummaryField* field = nullptr;
  std::size_t label = 0;

  FieldValue value(const StudyRow& row) const {
    if (field != nullptr) return written(*field, row);
    if (label < row.labels.size()) return utf8_text(row.labels[label]);
    return {};
  }
};

// The summary's columns: the fields, with the labels after `directory`; the improvements
// only where the runs were compared with a baseline.
std::vector<Column> columns(const std::vector<StudyRow>& runs,
                            const std::vector<std::string>& labels) {
  std::vector<Column> out;
  const bool compared = compared_with_baseline(runs);
  for (const SummaryField& f : summary_fields()) {
    if (f.source == FieldSource::kImprovement && !compared) continue;
    out.push_back({f.key, &f, 0});
    if (std::string_view(f.key) == "directory") {
      for (std::size_t k = 0; k < labels.size(); ++k)
        out.push_back({utf8_text(labels[k]), nullptr, k});
    }
  }
  return out;
}

// Every row of the summary: each run's own, then its years'.
std::vector<StudyRow> all_rows(const std::vector<StudyRow>& runs) {
  std::vector<StudyRow> out;
  for (const StudyRow& run : runs) {
    std::vector<StudyRow> rows = summary_rows(run);
    for (StudyRow& r : rows) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

std::string summary_csv(const std::vector<StudyRow>& runs, const std::vector<std::string>& labels) {
  std::string out;
  const std::vector<Column> cols = columns(runs, labels);
  for (std::size_t k = 0; k < cols.size(); ++k) {
    if (k > 0) out += ',';
    csv_field(out, cols[k].key);
  }
  out += "\r\n";
  for (const StudyRow& row : all_rows(runs)) {
    for (std::size_t k = 0; k < cols.size(); ++k) {
      if (k > 0) out += ',';
      const FieldValue v = cols[k].value(row);
      if (const auto* s = std::get_if<std::string>(&v)) {
        csv_field(out, *s);
      } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
        out += std::to_string(*n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        out += round_trip_text(*d);
      } else if (const auto* lines = std::get_if<Lines>(&v)) {
        // Lines: joined by line feeds, in one quoted field.
        std::string joined;
        for (const std::string& l : *lines) {
          if (!joined.empty()) joined += '\n';
          joined += l;
        }
        if (!lines->empty()) csv_field(out, joined, true);
      }
    }
    out += "\r\n";
  }
  return out;
}

std::string summary_json(const std::vector<StudyRow>& runs,
                         const std::vector<std::string>& labels) {
  // The library escapes every text; the numbers are written as their own texts, so that a
  // real is the shortest text that reads back as its double.
  auto quoted = [](const std::string& t) { return nlohmann::json(t).dump(); };
  const std::vector<Column> cols = columns(runs, labels);
  const std::vector<StudyRow> rows = all_rows(runs);
  std::string out = "[";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out += r == 0 ? "\n  {" : ",\n  {";
    for (std::size_t k = 0; k < cols.size(); ++k) {
      out += k == 0 ? "\n    " : ",\n    ";
      out += quoted(cols[k].key);
      out += ": ";
      const FieldValue v = cols[k].value(rows[r]);
      if (const auto* s = std::get_if<std::string>(&v)) {
        out += quoted(*s);
      } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
        out += std::to_string(*n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        // JSON carries no infinity or NaN.
        out += std::isfinite(*d) ? round_trip_text(*d) : "null";
      } else if (const auto* lines = std::get_if<Lines>(&v)) {
        out += '[';
        for (std::size_t i = 0; i < lines->size(); ++i) {
          if (i > 0) out += ", ";
          out += quoted((*lines)[i]);
        }
        out += ']';
      } else {
        out += "null";
      }
    }
    out += "\n  }";
  }
  out += rows.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace dv98
