// Writing the study's summary files. Each is written under a temporary name and renamed into
// place whole, so that a summary that cannot be written leaves the file of its name as it
// was; a page's links are worked out from the paths as given.
#include "study/summary_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/errors.h"
#include "base/warnings.h"
#include "files/out_file.h"
#include "run/diagnostics.h"
#include "summary/study_summary.h"

namespace dv98 {
namespace {

// The rows with each run's page named from where the overview itself lies, as it links them.
// The link is worked out from the paths as given, not from where their symbolic links lead:
// a browser resolves it from the overview's own address, through the same links.
std::vector<StudyRow> linked_from(const std::string& file, const std::vector<StudyRow>& rows) {
  std::vector<StudyRow> linked = rows;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec) return linked;
  const auto absolute = [&](const std::filesystem::path& p) {
    return (p.is_absolute() ? p : here / p).lexically_normal();
  };
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  const std::filesystem::path from = absolute(parent.empty() ? here : parent);
  for (StudyRow& r : linked) {
    if (!r.page) continue;
    const std::filesystem::path rel = absolute(*r.page).lexically_relative(from);
    if (!rel.empty()) r.page = rel.string();
  }
  return linked;
}

}  // namespace

bool summary_creatable(const std::string& file, std::string& error) {
  const std::string head = "cannot create the summary file '" + shown_text(file, false) + "': ";
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = head + "it is a directory";
    return false;
  }
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  const std::string dir = parent.empty() ? "." : parent.string();
  const std::string named = "its directory '" + shown_text(dir, false) + "'";
  if (::stat(dir.c_str(), &st) != 0) {
    error = head + named +
            (errno == ENOENT ? " does not exist" : std::string(": ") + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = head + named + " is not a directory";
    return false;
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = head + named + " cannot be written in: " + std::strerror(errno);
    return false;
  }
  return true;
}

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
