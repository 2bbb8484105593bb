// The exchange form of a run's row: the summary's fields as key and text pairs, then each
// year's results. Reals travel as their shortest exact texts, so that the parent reads back
// the same bits; a form that does not read back whole is refused.
#include "study/row_exchange.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "format/decimal.h"
#include "summary/summary_fields.h"

namespace dv98 {
namespace {

void put_field(std::string& out, const std::string& key, const std::string& value) {
  out += key;
  out += ' ';
  out += std::to_string(value.size());
  out += ':';
  out += value;
  out += '\n';
}

template <class T>
bool number_of(const std::string& text, T& v) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// A field's exchanged text as a value of its kind; absent for a malformed number.
FieldValue value_of(FieldKind kind, const std::string& text) {
  switch (kind) {
    case FieldKind::kText:
      return text;
    case FieldKind::kInteger: {
      std::int64_t n = 0;
      if (number_of(text, n)) return n;
      return {};
    }
    case FieldKind::kReal: {
      double d = 0.0;
      if (number_of(text, d)) return d;
      return {};
    }
    case FieldKind::kLines: {
      // Each line ended by a line feed.
      if (!text.empty() && text.back() != '\n') return {};
      Lines lines;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
      }
      return lines;
    }
  }
  return {};
}

// The fields of `source` the row holds, in the exchange form.
std::string encode_fields(const StudyRow& row, FieldSource source) {
  std::string out;
  for (const SummaryField& f : summary_fields()) {
    if (f.source != source) continue;
    const FieldValue v = f.get(row);
    if (const auto* s = std::get_if<std::string>(&v)) {
      put_field(out, f.key, *s);
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
      put_field(out, f.key, std::to_string(*n));
    } else if (const auto* d = std::get_if<double>(&v)) {
      put_field(out, f.key, round_trip_text(*d));
    } else if (const auto* lines = std::get_if<Lines>(&v)) {
      std::string text;
      for (const std::string& l : *lines) text += l + '\n';
      put_field(out, f.key, text);
    }
  }
  return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The exchange form's fields, in order; false for text that is not such a form.
bool split_fields(const std::string& text, Pairs& out) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t blank = text.find(' ', at);
    const std::size_t colon = blank == std::string::npos ? blank : text.find(':', blank);
    if (colon == std::string::npos) return false;
    std::size_t length = 0;
    if (!number_of(text.substr(blank + 1, colon - blank - 1), length)) return false;
    if (length > text.size() - colon - 1 || colon + 1 + length >= text.size() ||
        text[colon + 1 + length] != '\n') {
      return false;
    }
    out.emplace_back(text.substr(at, blank - at), text.substr(colon + 1, length));
    at = colon + 2 + length;
  }
  return true;
}

// Sets the row's fields of `source` from the pairs; the results must be there whole or not
// at all.
bool decode_fields(const Pairs& pairs, FieldSource source, StudyRow& row) {
  std::size_t results_given = 0;
  std::size_t results_fields = 0;
  for (const SummaryField& f : summary_fields()) {
    if (f.source != source) continue;
    if (f.source == FieldSource::kResults) ++results_fields;
    const auto it =
        std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == f.key; });
    if (it == pairs.end()) continue;
    const FieldValue v = value_of(f.kind, it->second);
    if (std::holds_alternative<std::monostate>(v) || !f.set(row, v)) return false;
    if (f.source == FieldSource::kResults) ++results_given;
  }
  return results_given == 0 || results_given == results_fields;
}

constexpr const char* kYearKey = "year";

}  // namespace

std::string encode_row(const StudyRow& row) {
  std::string out =
      encode_fields(row, FieldSource::kRun) + encode_fields(row, FieldSource::kResults);
  // Each year: its number, then its results and its warning lines.
  for (std::size_t k = 0; k < row.years.size(); ++k) {
    const YearResults& y = row.years[k];
    StudyRow r;
    r.results = y.results;
    if (k < row.year_warning_lines.size()) r.warning_lines = row.year_warning_lines[k];
    r.warnings = static_cast<std::int64_t>(r.warning_lines.size());
    std::string year;
    put_field(year, kYearKey, std::to_string(y.year));
    year += encode_fields(r, FieldSource::kResults);
    year += encode_fields(r, FieldSource::kRun);
    put_field(out, kYearKey, year);
  }
  return out;
}

bool decode_row(const std::string& text, StudyRow& row) {
  Pairs pairs;
  if (!split_fields(text, pairs)) return false;
  auto has = [&](const char* key) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == key; });
  };
  if (!has("status") || !has("warnings")) return false;
  if (!decode_fields(pairs, FieldSource::kRun, row)) return false;
  if (!decode_fields(pairs, FieldSource::kResults, row)) return false;
  row.years.clear();
  row.year_warning_lines.clear();
  for (const auto& [key, value] : pairs) {
    if (key != kYearKey) continue;
    Pairs inner;
    if (!split_fields(value, inner) || inner.empty() || inner[0].first != kYearKey) return false;
    YearResults y;
    StudyRow r;
    if (!number_of(inner[0].second, y.year) || !decode_fields(inner, FieldSource::kResults, r) ||
        !r.results || !decode_fields(inner, FieldSource::kRun, r) ||
        r.warnings != static_cast<std::int64_t>(r.warning_lines.size())) {
      return false;
    }
    y.results = *r.results;
    row.years.push_back(y);
    row.year_warning_lines.push_back(std::move(r.warning_lines));
  }
  return true;
}

}  // namespace dv98
