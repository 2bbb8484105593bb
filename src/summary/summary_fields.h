// The summary's fields, declared once: each one's key, kind, where its value is taken from and
// how the overview page shows it. The CSV header and rows, the JSON keys, the exchange of a
// run's row from its child process to the parent and the overview's columns all follow this
// one table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "summary/study_row.h"

namespace dv98 {

enum class FieldKind { kText, kInteger, kReal, kLines };

// A field's value: absent, or of the field's kind.
using Lines = std::vector<std::string>;
using FieldValue = std::variant<std::monostate, std::string, std::int64_t, double, Lines>;

// Where a field's value is taken from: the run's own facts, its results (present exactly
// when the run ended normally), or its improvement over the study's baseline (worked out by
// the study from every run's rows, add_improvements; the fields are in the summary only when
// the study names a baseline).
enum class FieldSource { kRun, kResults, kImprovement };

// How the overview page shows a field; kNone for a field that has no column there.
enum class PageCell {
  kNone,
  kDirectory,  // the directory, a link to the run's page where there is one
  kPeriod,     // the period: a column only where the study has year rows
  kStatus,     // how the run ended, in words
  kWarnings,   // the warning count, marked, in the status's cell beneath it when not 0
  kName,       // a name-like text
  kThreshold,
  kInteger,
  kValue,  // a value in dv with its marks against the threshold and 1.0
  // A value as kValue, and beneath it where it stands: the receptor and the date of the three
  // fields after it (receptor, day, year), or of the five after it (receptor, then two days
  // with their years).
  kValueAt,
  kValueAtPair,
  kListedUnder,  // a text or lines, in a row of their own under the run's row
  // A value shown beneath another field's value, in its cell: the field whose key is this
  // one's `heading` (an improvement over the baseline, beneath its method's value).
  kBeneathValue,
};

struct SummaryField {
  const char* key;
  FieldKind kind;
  FieldSource source;
  FieldValue (*get)(const StudyRow&);
  // Sets the field from a value of its kind; false for a value out of the field's range.
  bool (*set)(StudyRow&, const FieldValue&);
  PageCell cell;
  const char* heading;  // the page's column heading (empty for kNone)
  const char* group;    // the page's heading above a group of columns, or nullptr
};

// Every field, in the order of the CSV columns and the JSON objects.
std::span<const SummaryField> summary_fields();

}  // namespace dv98
