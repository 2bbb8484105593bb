#include "output/study_summary.h"

namespace dv98 {

std::string summary_page(const std::vector<StudyRow>& rows) {
  std::string out = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>";
  out += std::to_string(rows.size());
  out += "</body></html>\n";
  return out;
}

}  // namespace dv98
