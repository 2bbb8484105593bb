// The summary's CSV and JSON text read back into the study's rows: the header checked against
// the fields (summary_fields.h) with the labels after `directory`, each value read as its
// field's kind, and a run's year rows folded into the run. Every fault names its line.
#include "summary/summary_read.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <set>

#include "format/csv_read.h"
#include "summary/summary_fields.h"

namespace dv98 {
namespace {

// Whether a field is present in every row (a plain member, not an optional one): its empty
// text is the empty text, not an absent value.
bool always_present(const SummaryField& f) {
  return f.source == FieldSource::kRun && !std::holds_alternative<std::monostate>(f.get({}));
}

// The fields a summary holds in every case: all but the improvements, which come last and
// only where the runs were compared with a baseline.
std::size_t fields_always() {
  std::size_t n = 0;
  for (const SummaryField& f : summary_fields()) n += f.source != FieldSource::kImprovement;
  return n;
}

// The labels, where `header` is the summary's columns: "directory", the labels, then the
// other fields in order, the improvements with them or not (`compared`). False where it is
// not; `fault` says how.
bool labels_of(const std::vector<std::string>& header, std::vector<std::string>& labels,
               bool& compared, SummaryFault& fault) {
  const std::span<const SummaryField> fields = summary_fields();
  std::set<std::string_view> keys;
  for (const SummaryField& f : fields) keys.insert(f.key);
  for (const bool with : {true, false}) {
    const std::size_t n = with ? fields.size() : fields_always();
    labels.clear();
    compared = with;
    bool matches = header.size() >= n && header[0] == fields[0].key;
    const std::size_t n_labels = matches ? header.size() - n : 0;
    for (std::size_t k = 0; matches && k < n_labels; ++k) {
      if (keys.count(header[1 + k]) != 0) matches = false;
      labels.push_back(header[1 + k]);
    }
    for (std::size_t k = 1; matches && k < n; ++k) {
      matches = header[n_labels + k] == fields[k].key;
    }
    if (matches) return true;
  }
  labels.clear();
  compared = false;
  // A header of a summary's first keys is that of a summary of another version.
  std::size_t known = 0;
  for (const std::string& h : header) known += keys.count(h);
  fault.line = 1;
  if (!header.empty() && header[0] == fields[0].key && known >= 4) {
    fault.kind = SummaryFault::kOtherColumns;
    fault.what = "its columns are not those of a summary this version of dv98 writes";
  } else {
    fault.kind = SummaryFault::kNotSummary;
    fault.what = "its header is not that of a dv98 summary";
  }
  return false;
}

template <class T>
bool number_of(const std::string& text, T& v) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// One row of the summary being read back: its label values and each field's value, absent
// where it holds none.
struct ReadRow {
  std::int64_t line = 0;
  std::vector<std::string> labels;
  std::vector<FieldValue> values;  // one per field
};

// The row's values set into a study row, folded into `runs`: a run's own row starts a run, a
// year row adds its year to the run before it.
bool add_row(ReadRow& in, std::vector<StudyRow>& runs, SummaryFault& fault) {
  auto bad = [&](const std::string& what) {
    fault = {SummaryFault::kBadRow, in.line, what};
    return false;
  };
  const std::span<const SummaryField> fields = summary_fields();
  StudyRow row;
  row.labels = std::move(in.labels);
  std::size_t results_given = 0;
  std::size_t results_fields = 0;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const SummaryField& f = fields[k];
    // The improvements are worked out again from the runs (improvements.h).
    if (f.source == FieldSource::kImprovement) continue;
    if (f.source == FieldSource::kResults) ++results_fields;
    if (std::holds_alternative<std::monostate>(in.values[k])) {
      if (always_present(f)) return bad(std::string("no value for ") + f.key);
      continue;
    }
    if (!f.set(row, in.values[k]))
      return bad(std::string("the value of ") + f.key + " is out of range");
    if (f.source == FieldSource::kResults) ++results_given;
  }
  if (results_given != 0 && results_given != results_fields) {
    return bad("a row with only some of the results");
  }
  if (row.period == "all") {
    runs.push_back(std::move(row));
    return true;
  }
  YearResults y;
  if (!number_of(row.period, y.year)) return bad("the period '" + row.period + "' is not a year");
  if (runs.empty() || runs.back().directory != row.directory || !row.results) {
    return bad("a year row that follows no row of its run with results");
  }
  if (!runs.back().years.empty() && runs.back().years.back().year >= y.year) {
    return bad("year rows out of order");
  }
  y.results = *row.results;
  StudyRow& run = runs.back();
  run.years.push_back(y);
  // A year row's warning lines are those of the run on the year's cut.
  run.year_warning_lines.resize(run.years.size() - 1);
  run.year_warning_lines.push_back(std::move(row.warning_lines));
  return true;
}

// A CSV field as a value of the field's kind; false for a malformed number.
bool csv_value(const SummaryField& f, const std::string& text, bool quoted, FieldValue& v) {
  v = {};
  switch (f.kind) {
    case FieldKind::kText:
      if (!text.empty() || quoted || always_present(f)) v = text;
      return true;
    case FieldKind::kInteger: {
      if (text.empty()) return true;
      std::int64_t n = 0;
      if (!number_of(text, n)) return false;
      v = n;
      return true;
    }
    case FieldKind::kReal: {
      if (text.empty()) return true;
      double d = 0.0;
      if (!number_of(text, d)) return false;
      v = d;
      return true;
    }
    case FieldKind::kLines: {
      // No lines: an empty field; else one quoted field, the lines joined by line feeds.
      Lines lines;
      if (quoted) {
        for (std::size_t at = 0;;) {
          const std::size_t end = text.find('\n', at);
          lines.push_back(text.substr(at, end == std::string::npos ? end : end - at));
          if (end == std::string::npos) break;
          at = end + 1;
        }
      } else if (!text.empty()) {
        return false;
      }
      v = std::move(lines);
      return true;
    }
  }
  return false;
}

// A JSON value as a value of the field's kind; false for one of another kind.
bool json_value(const SummaryField& f, const nlohmann::ordered_json& j, FieldValue& v) {
  v = {};
  if (j.is_null()) return true;
  switch (f.kind) {
    case FieldKind::kText:
      if (!j.is_string()) return false;
      v = j.get<std::string>();
      return true;
    case FieldKind::kInteger:
      if (!j.is_number_integer()) return false;
      v = j.get<std::int64_t>();
      return true;
    case FieldKind::kReal:
      if (!j.is_number()) return false;
      v = j.get<double>();
      return true;
    case FieldKind::kLines: {
      if (!j.is_array()) return false;
      Lines lines;
      for (const auto& l : j) {
        if (!l.is_string()) return false;
        lines.push_back(l.get<std::string>());
      }
      v = std::move(lines);
      return true;
    }
  }
  return false;
}

}  // namespace

bool read_summary_csv(std::string_view text, SummaryRead& out, SummaryFault& fault) {
  out = SummaryRead{};
  // The header first, on its one line: a text that is no summary is told so, whatever else
  // is wrong with it.
  std::vector<CsvRecord> records;
  CsvFault csv;
  const std::size_t header_end = text.find("\r\n");
  if (header_end == std::string_view::npos ||
      !read_csv(text.substr(0, header_end + 2), records, csv) || records.size() != 1) {
    fault = {SummaryFault::kNotSummary, text.empty() ? 0 : 1,
             text.empty() ? "it is empty" : "its header is not that of a dv98 summary"};
    return false;
  }
  if (!labels_of(records[0].fields, out.labels, out.compared, fault)) return false;
  // The summary's rows end in CR LF, its last one too: text without that end is cut short.
  const bool whole = text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";
  if (!read_csv(text, records, csv)) {
    const bool cut = !whole || csv.unended;
    fault = {cut ? SummaryFault::kCutShort : SummaryFault::kNotSummary, csv.line,
             cut ? "its last row is incomplete" : csv.what};
    return false;
  }
  const std::span<const SummaryField> fields = summary_fields();
  const std::size_t n_labels = out.labels.size();
  const std::size_t n_fields = out.compared ? fields.size() : fields_always();
  const std::size_t width = n_fields + n_labels;
  for (std::size_t r = 1; r < records.size(); ++r) {
    CsvRecord& rec = records[r];
    if (r + 1 == records.size() && !whole) {
      fault = {SummaryFault::kCutShort, rec.line, "its last row is incomplete"};
      return false;
    }
    if (rec.fields.size() != width) {
      fault = {SummaryFault::kBadRow, rec.line,
               "a row of " + std::to_string(rec.fields.size()) + " fields, not " +
                   std::to_string(width)};
      return false;
    }
    ReadRow row;
    row.line = rec.line;
    row.labels.assign(rec.fields.begin() + 1,
                      rec.fields.begin() + 1 + static_cast<std::ptrdiff_t>(n_labels));
    row.values.resize(fields.size());
    for (std::size_t k = 0; k < n_fields; ++k) {
      const std::size_t col = k == 0 ? 0 : k + n_labels;
      if (!csv_value(fields[k], rec.fields[col], rec.quoted[col], row.values[k])) {
        fault = {SummaryFault::kBadRow, rec.line,
                 std::string("the value of ") + fields[k].key + " is not of its kind"};
        return false;
      }
    }
    if (!add_row(row, out.runs, fault)) return false;
  }
  if (!whole) {
    fault = {SummaryFault::kCutShort, records.back().line, "its last row is incomplete"};
    return false;
  }
  return true;
}

bool read_summary_json(std::string_view text, SummaryRead& out, SummaryFault& fault) {
  out = SummaryRead{};
  if (text.empty()) {
    fault = {SummaryFault::kNotSummary, 0, "it is empty"};
    return false;
  }
  // The text ends in a line feed, as summary_json() writes it.
  if (text.back() != '\n') {
    fault = {SummaryFault::kCutShort, 0, "its text ends before its last row does"};
    return false;
  }
  // The library reads -0 as the integer 0: written as a real it keeps its sign. Where
  // summary_json() writes it, a value "-0" follows a key's ": " and ends its line, which no
  // text inside a JSON string can hold.
  std::string own(text);
  for (const char* end : {"\n", ",\n"}) {
    const std::string from = std::string(": -0") + end;
    const std::string to = std::string(": -0.0") + end;
    for (std::size_t at = own.find(from); at != std::string::npos; at = own.find(from, at)) {
      own.replace(at, from.size(), to);
      at += to.size();
    }
  }
  nlohmann::ordered_json doc;
  try {
    doc = nlohmann::ordered_json::parse(own);
  } catch (const nlohmann::json::parse_error& e) {
    // A fault at the end of the text is one of a text cut short.
    const bool cut = e.byte >= own.size();
    fault = {cut ? SummaryFault::kCutShort : SummaryFault::kNotSummary, 0,
             cut ? "its text ends before its last row does" : "not JSON text"};
    return false;
  }
  if (!doc.is_array()) {
    fault = {SummaryFault::kNotSummary, 0, "not an array of summary rows"};
    return false;
  }
  const std::span<const SummaryField> fields = summary_fields();
  std::vector<std::string> header;
  std::int64_t line = 1;  // the line each row starts on, as summary_json() lays them out
  for (const auto& obj : doc) {
    ++line;
    if (!obj.is_object()) {
      fault = {SummaryFault::kNotSummary, line, "a row that is not an object"};
      return false;
    }
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
    if (header.empty()) {
      if (!labels_of(keys, out.labels, out.compared, fault)) {
        fault.line = line;
        return false;
      }
      header = keys;
    } else if (keys != header) {
      fault = {SummaryFault::kBadRow, line, "a row whose keys differ from the first row's"};
      return false;
    }
    ReadRow row;
    row.line = line;
    const std::size_t n_labels = out.labels.size();
    for (std::size_t k = 0; k < n_labels; ++k) {
      const auto& v = obj[header[1 + k]];
      if (!v.is_string()) {
        fault = {SummaryFault::kBadRow, line, "the label " + header[1 + k] + " is not a text"};
        return false;
      }
      row.labels.push_back(v.get<std::string>());
    }
    row.values.resize(fields.size());
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (!out.compared && fields[k].source == FieldSource::kImprovement) continue;
      if (!json_value(fields[k], obj[fields[k].key], row.values[k])) {
        fault = {SummaryFault::kBadRow, line,
                 std::string("the value of ") + fields[k].key + " is not of its kind"};
        return false;
      }
    }
    if (!add_row(row, out.runs, fault)) return false;
    line += static_cast<std::int64_t>(keys.size()) + 1;
  }
  return true;
}

}  // namespace dv98
