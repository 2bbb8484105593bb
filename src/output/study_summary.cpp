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

// A row's values in key order; an absent value is nullopt.
struct Value {
  enum class Kind { kNone, kText, kInteger, kReal } kind = Kind::kNone;
  std::string text;
  std::int64_t integer = 0;
  double real = 0.0;
};

Value none() { return {}; }
Value text(const std::optional<std::string>& s) {
  Value v;
  if (s) {
    v.kind = Value::Kind::kText;
    v.text = utf8_text(*s);
  }
  return v;
}
Value integer(std::int64_t n) {
  Value v;
  v.kind = Value::Kind::kInteger;
  v.integer = n;
  return v;
}
Value real(double d) {
  Value v;
  v.kind = Value::Kind::kReal;
  v.real = d;
  return v;
}

std::vector<Value> row_values(const StudyRow& row) {
  std::vector<Value> v;
  v.push_back(text(row.directory));
  v.push_back(integer(row.status));
  v.push_back(text(row.message));
  v.push_back(integer(row.warnings));
  v.push_back(text(row.name));
  v.push_back(text(row.species));
  v.push_back(row.threshold ? real(*row.threshold) : none());
  if (row.results) {
    const RunResults& r = *row.results;
    for (const Value& x :
         {integer(r.days), integer(r.receptors), real(r.max_dv), integer(r.days_at_threshold),
          integer(r.days_at_1), integer(r.m1_rank), real(r.m1_dv), integer(r.m1_receptor),
          integer(r.m1_day), integer(r.m1_year), real(r.m2a_dv), integer(r.m2a_receptor),
          integer(r.m2a_day), integer(r.m2a_year), integer(r.m2a_days_at_threshold),
          integer(r.m2a_days_at_1), real(r.m2b_dv), integer(r.m2b_receptor), integer(r.m2b_day1),
          integer(r.m2b_year1), integer(r.m2b_day2), integer(r.m2b_year2)}) {
      v.push_back(x);
    }
  } else {
    for (int k = 0; k < 22; ++k) v.push_back(none());
  }
  v.push_back(text(row.report));
  return v;
}

constexpr std::size_t kKeys = sizeof kSummaryKeys / sizeof kSummaryKeys[0];

// One CSV field: quoted where it holds a comma, a quote or a line break.
void csv_field(std::string& out, const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) {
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
  for (std::size_t k = 0; k < kKeys; ++k) {
    if (k > 0) out += ',';
    out += kSummaryKeys[k];
  }
  out += "\r\n";
  for (const StudyRow& row : rows) {
    const std::vector<Value> values = row_values(row);
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (k > 0) out += ',';
      const Value& v = values[k];
      switch (v.kind) {
        case Value::Kind::kNone:
          break;
        case Value::Kind::kText:
          csv_field(out, v.text);
          break;
        case Value::Kind::kInteger:
          out += std::to_string(v.integer);
          break;
        case Value::Kind::kReal:
          out += round_trip_text(v.real);
          break;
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
  std::string out = "[";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out += r == 0 ? "\n  {" : ",\n  {";
    const std::vector<Value> values = row_values(rows[r]);
    for (std::size_t k = 0; k < values.size(); ++k) {
      out += k == 0 ? "\n    " : ",\n    ";
      out += quoted(kSummaryKeys[k]);
      out += ": ";
      const Value& v = values[k];
      switch (v.kind) {
        case Value::Kind::kNone:
          out += "null";
          break;
        case Value::Kind::kText:
          out += quoted(v.text);
          break;
        case Value::Kind::kInteger:
          out += std::to_string(v.integer);
          break;
        case Value::Kind::kReal:
          // JSON carries no infinity or NaN.
          out += std::isfinite(v.real) ? round_trip_text(v.real) : "null";
          break;
      }
    }
    out += "\n  }";
  }
  out += rows.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace dv98
