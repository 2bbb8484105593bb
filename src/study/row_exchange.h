// The exchange of a run's row from the child process that ran it to the parent: every field
// of the summary the run noted, in a form the parent reads back exactly.
#pragma once

#include <string>

#include "summary/study_row.h"

namespace dv98 {

// The row in its exchange form: one field a line, "key length:bytes", for each summary field
// the row holds (reals in their shortest round-trip text), then one field per
// year holding, in the same form, the year and its results.
std::string encode_row(const StudyRow& row);

// The form read back into `row`; false for text that is not such a form, lacks the status or
// the warning count, or holds only some of the results.
bool decode_row(const std::string& text, StudyRow& row);

}  // namespace dv98
