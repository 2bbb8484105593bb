// The checks before any run of a study. They only look at the file system, so that a
// refused study has touched nothing; each refusal is one line naming the path.
#include "study/study_checks.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "base/warnings.h"
#include "files/file_set.h"
#include "files/temporaries.h"
#include "input/input_file.h"
#include "run/options.h"

namespace dv98 {
namespace {

// The directory dv98 started in, as the messages name it.
std::string start_directory() {
  std::string buf(PATH_MAX, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// Whether a run may write its results under `name`, whatever its prefix and species: a name
// of the output file set (a prefix, the file's part, a species part and its ending), or that
// of a run's temporary, which the next run in the directory removes.
bool output_name(std::string_view name) {
  if (is_run_temporary(name)) return true;
  for (const FileOfSet& f : kFileSet) {
    const std::string_view part = f.part;
    const std::string_view ending = f.ending;
    const std::size_t at = name.find(part);
    if (at == std::string_view::npos || at == 0) continue;
    if (at + part.size() + ending.size() <= name.size() &&
        name.substr(name.size() - ending.size()) == ending) {
      return true;
    }
  }
  return false;
}

using Identity = std::pair<dev_t, ino_t>;

std::optional<Identity> identity_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

// The path a name leads to once its symbolic links are followed, also where the last one
// leads to nothing yet: the file a write through the name would create.
std::filesystem::path followed(const std::string& path) {
  std::filesystem::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n <= 0) break;
    target.resize(static_cast<std::size_t>(n));
    const std::filesystem::path t = target;
    p = t.is_absolute() ? t : p.parent_path() / t;
  }
  return p;
}

std::string joined(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A file of a run that a summary must not replace.
struct RunFile {
  std::string path;  // as the messages name it
  std::string what;  // what it is to the run
};

}  // namespace

bool run_directories_present(const std::vector<std::string>& dirs, std::string& error) {
  std::string first;
  std::size_t others = 0;
  for (const std::string& d : dirs) {
    struct stat st {};
    std::string fault;
    if (::stat(d.c_str(), &st) != 0) {
      fault = errno == ENOENT ? "does not exist"
                              : std::string("cannot be found: ") + std::strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
      fault = "is not a directory";
    } else {
      continue;
    }
    if (first.empty()) {
      first = "run directory " + in_quotes(d) + " " + fault;
    } else {
      ++others;
    }
  }
  if (first.empty()) return true;
  error = first;
  if (others > 0) {
    error += " (and " +
             (others == 1
                  ? std::string("1 other run directory that does not exist or is not a "
                                "directory")
                  : std::to_string(others) + " others that do not exist or are not directories") +
             ")";
  }
  error += "; paths are taken from the directory dv98 starts in, " + in_quotes(start_directory());
  return false;
}

bool summaries_apart_from_runs(const std::vector<SummaryFile>& summaries,
                               const std::vector<std::string>& dirs, std::string& error) {
  if (summaries.empty()) return true;
  // Each run directory by its identity, and every file of the runs that exists: the inputs
  // and the results an earlier run left.
  std::map<Identity, std::string> run_dirs;
  std::map<Identity, RunFile> run_files;
  for (const std::string& d : dirs) {
    const std::optional<Identity> id = identity_of(d);
    if (!id) continue;
    run_dirs.emplace(*id, d);
    for (const auto& [name, what] : {std::pair<const char*, const char*>{kInputFile, "input"},
                                     {kOptionsFile, "options file"}}) {
      const std::string path = joined(d, name);
      if (const std::optional<Identity> f = identity_of(path)) {
        run_files.emplace(
            *f, RunFile{path, std::string("the ") + what + " of the run in " + in_quotes(d)});
      }
    }
    if (DIR* listing = ::opendir(d.c_str()); listing != nullptr) {
      while (const dirent* e = ::readdir(listing)) {
        if (!output_name(e->d_name)) continue;
        const std::string path = joined(d, e->d_name);
        if (const std::optional<Identity> f = identity_of(path)) {
          run_files.emplace(*f, RunFile{path, "a result of the run in " + in_quotes(d)});
        }
      }
      ::closedir(listing);
    }
  }
  for (const SummaryFile& s : summaries) {
    if (const std::optional<Identity> f = identity_of(s.path)) {
      if (const auto it = run_files.find(*f); it != run_files.end()) {
        error = "summary file " + in_quotes(s.path) + " is " + in_quotes(it->second.path) + ", " +
                it->second.what + "; give the summary another name";
        return false;
      }
    }
    // A name the run may write its results under, in its directory: refused by the name,
    // whether or not the file is there yet.
    const std::filesystem::path target = followed(s.path);
    const std::string parent = target.parent_path().empty() ? "." : target.parent_path().string();
    const std::optional<Identity> in = identity_of(parent);
    if (!in) continue;
    const auto dir = run_dirs.find(*in);
    const std::string name = target.filename().string();
    if (dir != run_dirs.end() &&
        (output_name(name) || name == kInputFile || name == kOptionsFile)) {
      error = "summary file " + in_quotes(s.path) + " is " + in_quotes(joined(dir->second, name)) +
              ", a name the run in " + in_quotes(dir->second) +
              " writes its results under; give the summary another name";
      return false;
    }
  }
  return true;
}

}  // namespace dv98
