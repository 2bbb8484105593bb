#include "output/study_summary.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "format/decimal.h"
#include "format/utf8.h"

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

std::string summary_csv(const std::vector<StudyRow>& rows) {
  std::string out;
  const std::span<const SummaryField> fields = summary_fields();
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) out += ',';
    out += fields[k].key;
  }
  out += "\r\n";
  for (const StudyRow& row : rows) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (k > 0) out += ',';
      const FieldValue v = written(fields[k], row);
      if (const auto* s = std::get_if<std::string>(&v)) {
        csv_field(out, *s);
      } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
        out += std::to_string(*n);
      } else if (const auto* d = std::get_if<double>(&v)) {
        out += round_trip_text(*d);
      } else if (const auto* lines = std::get_if<Lines>(&v)) {
        // Lines: joined by line feeds, in one quoted field.
        std::string joined;
        for (const std::string& l : *lines) joined += (joined.empty() ? "" : "\n") + l;
        if (!lines->empty()) csv_field(out, joined, true);
      }
    }
    out += "\r\n";
  }
  return out;
}

std::string summary_json(const std::vector<StudyRow>& rows) {
  // The library escapes every text; the numbers are written as their own texts, so that a
  // real is the shortest text that reads back as its double.
  auto quoted = [](const std::string& t) { return nlohmann::json(t).dump(); };
  const std::span<const SummaryField> fields = summary_fields();
  std::string out = "[";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out += r == 0 ? "\n  {" : ",\n  {";
    for (std::size_t k = 0; k < fields.size(); ++k) {
      out += k == 0 ? "\n    " : ",\n    ";
      out += quoted(fields[k].key);
      out += ": ";
      const FieldValue v = written(fields[k], rows[r]);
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
