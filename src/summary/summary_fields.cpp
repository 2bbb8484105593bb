// The table of the summary's fields (kFields): for each its key (a file format, kept as it
// is), its kind, the member of the row or of the run's results it reads and sets, and its
// overview column. Every reader and writer of the summary takes the fields from here.
#include "summary/summary_fields.h"

#include <limits>
#include <optional>
#include <type_traits>

namespace dv98 {
namespace {

// Gives uniform access to a row's members through a constant table of function pointers. Each
// entry's getter turns its member into a FieldValue through value_of, and its setter goes back
// through store, which refuses a value of the wrong kind or range. The macros build the entries
// from pointers to members, so a field is described once for reading and writing. summary_rows
// turns a run into the flat rows that these getters are applied to, one for the run and one for
// each year.
template <class T>
FieldValue value_of(const T& v) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Lines>) {
    return v;
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<double>(v);
  } else {
    return static_cast<std::int64_t>(v);
  }
}

// Chosen over the general template for optional members, as the more specialised overload. An
// absent member gives a default FieldValue, so no zero is made up for it.
template <class T>
FieldValue value_of(const std::optional<T>& v) {
  return v ? value_of(*v) : FieldValue{};
}

// Stores `v` into `to` when it is of the kind and range of `to`.
template <class T>
bool store(T& to, const FieldValue& v) {
  // The kind must match exactly: an integer is not accepted for a real field, nor a real for an
  // integer one. A refused value leaves `to` as it was.
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Lines>) {
    if (const auto* s = std::get_if<T>(&v)) {
      to = *s;
      return true;
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (const auto* d = std::get_if<double>(&v)) {
      to = *d;
      return true;
    }
  } else {
    if (const auto* n = std::get_if<std::int64_t>(&v)) {
      // Checked before the cast, which could otherwise change the value: 3000000000 does not fit a
      // 32-bit int and is refused.
      if (*n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max()) return false;
      to = static_cast<T>(*n);
      return true;
    }
  }
  return false;
}

template <class T>
bool store(std::optional<T>& to, const FieldValue& v) {
  // Goes through a temporary, so a refused value neither fills an absent optional nor clears a
  // present one.
  T t{};
  if (!store(t, v)) return false;
  to = std::move(t);
  return true;
}

// A field of the row itself.
template <auto Member>
FieldValue row_get(const StudyRow& r) {
  return value_of(r.*Member);
}
template <auto Member>
bool row_set(StudyRow& r, const FieldValue& v) {
  return store(r.*Member, v);
}

// A field of the results: absent without them; setting one makes the results present.
template <auto Member>
FieldValue result_get(const StudyRow& r) {
  return r.results ? value_of((*r.results).*Member) : FieldValue{};
}
template <auto Member>
bool result_set(StudyRow& r, const FieldValue& v) {
  // Created only when absent: emplacing again for each field would rebuild the results and lose
  // those already stored.
  if (!r.results) r.results.emplace();
  return store((*r.results).*Member, v);
}

// A field of the improvement over the baseline.
template <auto Member>
FieldValue improvement_get(const StudyRow& r) {
  // Needs no presence test, unlike result_get: the improvement is always part of the row and only
  // its values are optional.
  return value_of(r.improvement.*Member);
}
template <auto Member>
bool improvement_set(StudyRow& r, const FieldValue& v) {
  return store(r.improvement.*Member, v);
}

// The key is both the member's name and, through #, the text in the file, so renaming a StudyRow
// member here would change the file format.
#define DV98_ROW(key, kind, cell, heading)                                \
  {                                                                       \
#key, FieldKind::kind, FieldSource::kRun, &row_get < &StudyRow::key>, \
        &row_set < &StudyRow::key>, PageCell::cell, heading, nullptr      \
  }
// Key and member are given apart, so a RunResults member can be renamed without changing the key
// in the file.
#define DV98_RESULT(key, member, kind, cell, heading, group)                          \
  {                                                                                   \
#key, FieldKind::kind, FieldSource::kResults, &result_get < &RunResults::member>, \
        &result_set < &RunResults::member>, PageCell::cell, heading, group            \
  }
// Adjacent literals join: m2a gives the key "m2a_improvement". The heading slot holds "m2a_dv",
// the key of the field whose value it stands beneath, so that key must exist in the table.
#define DV98_IMPROVEMENT(method)                                                            \
  {                                                                                         \
#method "_improvement", FieldKind::kReal, FieldSource::kImprovement,                    \
        &improvement_get < &Improvement::method>, &improvement_set < &Improvement::method>, \
        PageCell::kBeneathValue, #method "_dv", nullptr                                     \
  }

// The days whose maximum over the receptors reaches the threshold and 1.0.
constexpr const char* kDaily = "Daily maximum";
constexpr const char* kM1 = "Method 1";
constexpr const char* kM2a = "Method 2a";
constexpr const char* kM2b = "Method 2b";

// The order here is the column order of the CSV and JSON, and the improvements stay last so that
// leaving them out moves no other column. The label columns are inserted after the entry whose key
// is `directory`. Headings are markup, not plain text: some hold a character reference for a soft
// hyphen.
constexpr SummaryField kFields[] = {
    DV98_ROW(directory, kText, kDirectory, "Directory"),
    DV98_ROW(period, kText, kPeriod, "Period"),
    DV98_ROW(status, kInteger, kStatus, "Status"),
    DV98_ROW(message, kText, kListedUnder, ""),
    DV98_ROW(warnings, kInteger, kWarnings, ""),
    DV98_ROW(warning_lines, kLines, kListedUnder, ""),
    DV98_ROW(name, kText, kNone, ""),
    DV98_ROW(species, kText, kName, "Spe&#173;cies"),
    DV98_ROW(threshold, kReal, kThreshold, "Thresh&#173;old"),
    DV98_RESULT(days, mdays, kInteger, kInteger, "Days", nullptr),
    DV98_RESULT(receptors, maxrecpt, kInteger, kInteger, "Recep&#173;tors", nullptr),
    DV98_RESULT(max_dv, dvmax, kReal, kValue, "Max dv", nullptr),
    DV98_RESULT(days_at_threshold, ndays_max_ge_thr, kInteger, kInteger, "days \xE2\x89\xA5 thr.",
                kDaily),
    DV98_RESULT(days_at_1, ndays_max_ge_1, kInteger, kInteger, "days \xE2\x89\xA5 1.0", kDaily),
    DV98_RESULT(m1_rank, jnth, kInteger, kNone, "", nullptr),
    DV98_RESULT(m1_dv, dv98_m1, kReal, kValueAt, "dv at receptor, day", kM1),
    DV98_RESULT(m1_receptor, irecpt98_m1, kInteger, kNone, "", nullptr),
    DV98_RESULT(m1_day, iday98_m1, kInteger, kNone, "", nullptr),
    DV98_RESULT(m1_year, iyear98_m1, kInteger, kNone, "", nullptr),
    DV98_RESULT(m2a_dv, dv98_m2a, kReal, kValueAt, "dv at receptor, day", kM2a),
    DV98_RESULT(m2a_receptor, irecpt98_m2a, kInteger, kNone, "", nullptr),
    DV98_RESULT(m2a_day, iday98_m2a, kInteger, kNone, "", nullptr),
    DV98_RESULT(m2a_year, iyear98_m2a, kInteger, kNone, "", nullptr),
    DV98_RESULT(m2a_days_at_threshold, ndays_ge_thr_m2a, kInteger, kInteger,
                "days \xE2\x89\xA5 thr.", kM2a),
    DV98_RESULT(m2a_days_at_1, ndays_ge_1_m2a, kInteger, kInteger, "days \xE2\x89\xA5 1.0", kM2a),
    DV98_RESULT(m2b_dv, dv98_m2b, kReal, kValueAtPair, "dv at receptor, days", kM2b),
    DV98_RESULT(m2b_receptor, irecpt98_m2b, kInteger, kNone, "", nullptr),
    DV98_RESULT(m2b_day1, iday98hi_m2b, kInteger, kNone, "", nullptr),
    DV98_RESULT(m2b_year1, iyear98hi_m2b, kInteger, kNone, "", nullptr),
    DV98_RESULT(m2b_day2, iday98lo_m2b, kInteger, kNone, "", nullptr),
    DV98_RESULT(m2b_year2, iyear98lo_m2b, kInteger, kNone, "", nullptr),
    DV98_ROW(report, kText, kNone, ""),
    DV98_ROW(page, kText, kNone, ""),
    DV98_ROW(stamp_call, kText, kNone, ""),
    DV98_ROW(stamp_files, kLines, kNone, ""),
    // On the overview, beneath the value of their method.
    DV98_IMPROVEMENT(m1),
    DV98_IMPROVEMENT(m2a),
    DV98_IMPROVEMENT(m2b),
};

#undef DV98_ROW
#undef DV98_RESULT
#undef DV98_IMPROVEMENT

}  // namespace

// The array lives as long as the program, so pointers to its entries, such as those kept by the
// summary's columns, stay valid.
std::span<const SummaryField> summary_fields() { return kFields; }

std::vector<StudyRow> summary_rows(const StudyRow& run) {
  std::vector<StudyRow> out;
  out.reserve(1 + run.years.size());
  out.push_back(run);
  // The yearly vectors are dropped before the first row serves as the pattern for the others, so
  // no year row carries them.
  out.back().years.clear();
  out.back().year_improvements.clear();
  out.back().year_warning_lines.clear();
  for (std::size_t k = 0; k < run.years.size(); ++k) {
    const YearResults& y = run.years[k];
    // Starts as a copy of the run's own row, so directory, labels, status, message and baseline
    // role carry over; what belongs to the period is replaced below. Years 2001 and 2002 give the
    // rows all, 2001 and 2002.
    StudyRow row = out.front();
    row.period = std::to_string(y.year);
    row.results = y.results;
    row.warning_lines =
        k < run.year_warning_lines.size() ? run.year_warning_lines[k] : std::vector<std::string>{};
    // Counted from the year's own lines, to agree with them: a run with 5 warnings and 2 lines for
    // this year shows 2 here.
    row.warnings = static_cast<std::int64_t>(row.warning_lines.size());
    row.improvement = k < run.year_improvements.size() ? run.year_improvements[k] : Improvement{};
    // The report is present but empty while the page is absent, so summary_json writes an empty
    // text for the one and null for the other.
    row.report = std::string();
    row.page.reset();
    // The stamps stand in the run's own row.
    row.stamp_call.clear();
    row.stamp_files.clear();
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace dv98
