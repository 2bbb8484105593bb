#include "study/summary_files.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "base/errors.h"
#include "files/out_file.h"
#include "run/diagnostics.h"
#include "summary/study_summary.h"

namespace dv98 {
namespace {

// The rows with each run's page named from where the overview itself lies, as it links them.
std::vector<StudyRow> linked_from(const std::string& file, const std::vector<StudyRow>& rows) {
  std::vector<StudyRow> linked = rows;
  const std::filesystem::path from = std::filesystem::path(file).parent_path().empty()
                                         ? std::filesystem::path(".")
                                         : std::filesystem::path(file).parent_path();
  for (StudyRow& r : linked) {
    if (!r.page) continue;
    std::error_code ec;
    const std::filesystem::path rel = std::filesystem::relative(*r.page, from, ec);
    if (!ec && !rel.empty()) r.page = rel.string();
  }
  return linked;
}

}  // namespace

bool write_summary(const std::string& file, SummaryForm form, const std::vector<StudyRow>& rows,
                   const std::vector<std::string>& labels) {
  std::string text;
  switch (form) {
    case SummaryForm::kCsv:
      text = summary_csv(rows, labels);
      break;
    case SummaryForm::kJson:
      text = summary_json(rows, labels);
      break;
    case SummaryForm::kHtml:
      text = summary_page(linked_from(file, rows), labels);
      break;
    case SummaryForm::kNone:
      return true;
  }
  // Written under a temporary name and renamed into place whole: a summary that cannot be
  // written leaves the file of that name as it was (and removes only its own temporary).
  OutFile f;
  try {
    f.open(file, kSummaryTemporary);
    char* p = f.room(text.size());
    std::memcpy(p, text.data(), text.size());
    f.commit(p + text.size());
    f.close();
  } catch (const FileLayerError& e) {
    f.discard();
    write_fd(STDERR_FILENO, std::string("dv98: ") + e.what() + "\n");
    return false;
  }
  return true;
}

}  // namespace dv98
