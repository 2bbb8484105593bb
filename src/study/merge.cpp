// The merge of the parts' CSV summaries: every part read and checked first, in order, then
// the runs of all written as one call writes them. Nothing is written when a part is refused.
#include "study/merge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/warnings.h"
#include "run/diagnostics.h"
#include "study/arguments.h"
#include "study/resume.h"
#include "study/summary_files.h"
#include "summary/improvements.h"
#include "summary/summary_read.h"

namespace dv98 {
namespace {

// The call's stamp without the baseline: what parts of one study share.
std::string without_baseline(const std::string& stamp) {
  const std::size_t at = stamp.find(" --baseline ");
  return at == std::string::npos ? stamp : stamp.substr(0, at);
}

bool refuse(const std::string& message) {
  write_fd(STDERR_FILENO, "dv98: " + message + "\n");
  return false;
}

// Reads every part into `runs` and `labels`; false after the line that refuses one.
bool read_parts(const std::vector<std::string>& parts, const char* version,
                std::vector<StudyRow>& runs, std::vector<std::string>& labels) {
  std::map<std::string, std::string> part_of;  // directory key -> the part that holds it
  std::string stamp;                           // the first row's stamp and its part
  std::string stamp_part;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::string& part = parts[p];
    const std::string shown = in_quotes(part);
    SummaryRead read;
    std::string error;
    if (!read_dv98_summary(part, version, SummaryForm::kCsv, read, error)) return refuse(error);
    if (p == 0) {
      labels = read.labels;
    } else if (read.labels != labels) {
      return refuse(shown + ": its header differs from that of " + in_quotes(parts.front()) +
                    " (other label columns)");
    }
    for (StudyRow& run : read.runs) {
      const std::string key = path_key(run.directory);
      const auto [it, fresh] = part_of.emplace(key, part);
      if (!fresh) {
        return refuse(
            shown + ": run directory '" + shown_text(run.directory, false) + "' is in " +
            (it->second == part ? std::string("this part twice") : in_quotes(it->second) + " too"));
      }
      const std::string s = without_baseline(run.stamp_call);
      if (stamp_part.empty()) {
        stamp = s;
        stamp_part = part;
      } else if (s != stamp) {
        return refuse(shown + ": written with other options than " + in_quotes(stamp_part) + " ('" +
                      shown_text(s, false) + "', not '" + shown_text(stamp, false) + "')");
      }
      runs.push_back(std::move(run));
    }
  }
  return true;
}

// A file's device and inode; false where it does not exist.
bool file_id(const std::string& path, std::pair<dev_t, ino_t>& id) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

}  // namespace

int run_merge(const Arguments& args, const char* version) {
  // A summary written over a part would lose it before the merge is done.
  for (const SummaryFile& f : args.summaries) {
    std::pair<dev_t, ino_t> out_id;
    if (!file_id(f.path, out_id)) continue;
    for (const std::string& part : args.dirs) {
      std::pair<dev_t, ino_t> part_id;
      if (file_id(part, part_id) && part_id == out_id) {
        refuse("summary file '" + shown_text(f.path, false) + "' is the part '" +
               shown_text(part, false) + "'");
        return 2;
      }
    }
  }
  std::vector<StudyRow> runs;
  std::vector<std::string> labels;
  if (!read_parts(args.dirs, version, runs, labels)) return 2;
  // The improvements over the baseline, from the merged runs: a run and its baseline may
  // come from different parts. Each row's stamp then names the baseline, as one call's does.
  if (args.baseline) {
    std::string error;
    if (!add_improvements(runs, labels, *args.baseline, error)) {
      refuse(error);
      return 2;
    }
  }
  const std::string baseline =
      args.baseline ? " --baseline " + args.baseline->label + "=" + args.baseline->value : "";
  for (StudyRow& r : runs) r.stamp_call = without_baseline(r.stamp_call) + baseline;
  int status = 0;
  for (const StudyRow& r : runs) status = std::max(status, r.status);
  for (const SummaryFile& f : args.summaries) {
    if (!write_summary(f.path, f.form, runs, labels) && status < 128) status = 2;
  }
  return status;
}

}  // namespace dv98
