// The file set's names, and its opening, closing, putting in place and giving up, each a walk
// over the one table kFileSet. A file the answer or --html does not ask for is never opened.
// The files are put in place together, the page and then the report last, with the
// interrupting signals held, so that the directory never holds a mix of two runs' files.
#include "files/file_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>

#include "base/value_columns.h"

namespace dv98 {

int name_length(const std::string& text) {
  int n = 50;
  while (n > 1 && (static_cast<std::size_t>(n) > text.size() ||
                   text[static_cast<std::size_t>(n) - 1] == ' ')) {
    --n;
  }
  return n;
}

std::string name_prefix(const std::string& hdrname) {
  const int nprefix = name_length(hdrname) - 4;
  std::string prefix;
  if (nprefix >= 1) prefix = hdrname.substr(0, static_cast<std::size_t>(nprefix));
  const auto lead = prefix.find_first_not_of(' ');
  prefix = lead == std::string::npos ? std::string() : prefix.substr(lead);
  if (prefix.empty()) prefix = "CALPOST";
  for (char& c : prefix) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  return prefix;
}

std::string file_set_name(const std::string& hdrname, const Species& species, const char* part,
                          const char* ending) {
  return name_prefix(hdrname) + part + species.part() + ending;
}

std::string file_set_name(const std::string& hdrname, const Species& species,
                          OutFile FileSet::*file) {
  for (const FileOfSet& f : kFileSet) {
    if (f.file == file) return file_set_name(hdrname, species, f.part, f.ending);
  }
  return {};  // not reached: every member is in the table
}

namespace {

bool written(const FileOfSet& f, bool qa, bool page) {
  switch (f.when) {
    case FileWhen::kAlways:
      return true;
    case FileWhen::kQa:
      return qa;
    case FileWhen::kPage:
      return page;
  }
  return false;
}

// The set in the order of closing and putting in place: the table's, the page and then the
// report moved to the end.
std::vector<const FileOfSet*> closing_order() {
  std::vector<const FileOfSet*> order;
  for (const FileOfSet& f : kFileSet) {
    if (f.file != &FileSet::view && f.file != &FileSet::report) order.push_back(&f);
  }
  for (const auto last : {&FileSet::view, &FileSet::report}) {
    for (const FileOfSet& f : kFileSet) {
      if (f.file == last) order.push_back(&f);
    }
  }
  return order;
}

}  // namespace

std::vector<std::string> file_set_names(const std::string& hdrname, const Species& species, bool qa,
                                        bool page, const std::string& dir) {
  std::vector<std::string> names;
  for (const FileOfSet& f : kFileSet) {
    if (written(f, qa, page))
      names.push_back(dir + file_set_name(hdrname, species, f.part, f.ending));
  }
  return names;
}

void open_file_set(FileSet& files, const std::string& hdrname, const Species& species, bool qa,
                   bool page, const std::string& dir) {
  files.dir = dir;
  files.opened = true;
  try {
    for (const FileOfSet& f : kFileSet) {
      if (written(f, qa, page)) {
        (files.*f.file).open(dir + file_set_name(hdrname, species, f.part, f.ending));
      }
    }
  } catch (...) {
    discard_file_set(files);
    throw;
  }
}

void finish_files_before(FileSet& files, OutFile FileSet::*last) {
  for (const FileOfSet* f : closing_order()) {
    if (f->file == last) return;
    (files.*f->file).finish();
  }
}

void place_file_set(FileSet& files, bool normal_end) {
  if (!files.opened) return;
  const std::vector<const FileOfSet*> order = closing_order();
  for (const FileOfSet* f : order) {
    OutFile& file = files.*f->file;
    if (f->when == FileWhen::kPage && !normal_end) {
      if (!file.name().empty()) {
        file.discard();
        ::unlink(file.name().c_str());
      }
      continue;
    }
    file.finish();
  }
  {
    // A signal now takes its action once every file is in place: the directory never holds
    // a mix of the two runs' files.
    const InterruptsHeld held;
    std::size_t done = 0;
    try {
      for (const FileOfSet* f : order) {
        OutFile& file = files.*f->file;
        if (!file.staged()) continue;
        file.place();
        ++done;
      }
    } catch (...) {
      // A rename that fails after others (rare in one directory): the earlier report still
      // stands, and no message may say that every earlier file was kept.
      if (done > 0) files.placed = true;
      throw;
    }
  }
  const bool replaced = file_set_replaces(files);
  files.placed = true;
  // The renames over earlier files reach the storage too.
  if (!replaced) return;
  if (files.dir_fd >= 0) {
    (void)::fsync(files.dir_fd);
    return;
  }
  const int fd =
      ::open(files.dir.empty() ? "." : files.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
}

void discard_file_set(FileSet& files) noexcept {
  for (const FileOfSet& f : kFileSet) (files.*f.file).discard();
}

bool file_set_replaces(const FileSet& files) {
  if (files.placed) return false;
  for (const FileOfSet& f : kFileSet) {
    if ((files.*f.file).replaces()) return true;
  }
  return false;
}

}  // namespace dv98
