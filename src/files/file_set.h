// The output file set: names built from the input's name line and the species code, and the
// files of one table (kFileSet), which their opening, closing, putting in place and listing
// all follow.
#pragma once

#include <string>
#include <vector>

#include "base/value_columns.h"
#include "files/out_file.h"

namespace dv98 {

// Position of the last non-blank among the first 50 characters (position 1 always counts).
int name_length(const std::string& text);

// The name prefix: the name line without its last four characters (counted back from its last
// non-blank within 50 columns), leading blanks dropped, "CALPOST" when nothing is left, and
// every character that could lead out of the working directory written as '_'.
std::string name_prefix(const std::string& hdrname);

// The run's output files. Each is written under a temporary name and put in place once the
// run reaches its end (files/out_file.h); a failed or interrupted run gives them all up, so
// that the directory keeps the files it held before.
struct FileSet {
  OutFile unranked;
  OutFile ranked;
  OutFile top37;
  OutFile nth_high;
  OutFile p98;
  OutFile first_high;
  OutFile method1;
  OutFile view;  // the results page
  OutFile report;
  std::string dir;  // the run's directory, as file names start with it
  int dir_fd = -1;  // the directory, open, where the run holds it (else it is opened to sync)
  bool opened = false;
  bool placed = false;  // every file is in place
};

// When a file of the set is written.
enum class FileWhen {
  kAlways,
  kQa,    // answer y
  kPage,  // with the results page asked for, and kept only at the run's normal end
};

// One file of the set: its member, the part of its name between the prefix and the species,
// its ending and when it is written.
struct FileOfSet {
  OutFile FileSet::*file;
  const char* part;
  const char* ending;
  FileWhen when;
};

// The output file set, in the order in which the files are opened. They are closed and put in
// place in the same order, except that the page and then the summary report come last (both
// are written from the results once every other file is closed), so that a report under its
// name always stands beside the files of its own run.
inline constexpr FileOfSet kFileSet[] = {
    {&FileSet::unranked, "_dv_unranked_", ".txt", FileWhen::kQa},
    {&FileSet::ranked, "_dv_ranked_", ".txt", FileWhen::kQa},
    {&FileSet::top37, "_dv_top37_", ".txt", FileWhen::kQa},
    {&FileSet::nth_high, "_Method2a_nth-High_", ".txt", FileWhen::kQa},
    {&FileSet::p98, "_dv_98th_", ".txt", FileWhen::kQa},
    {&FileSet::report, "_dv_report_", ".txt", FileWhen::kAlways},
    {&FileSet::method1, "_Method1_1st-High_", ".txt", FileWhen::kAlways},
    {&FileSet::first_high, "_Method2a_1st-High_", ".txt", FileWhen::kQa},
    {&FileSet::view, "_dv_view_", ".html", FileWhen::kPage},
};

// The name of a file of the set: the prefix, the file's own part (e.g. "_dv_report_"), the
// species part and the ending.
std::string file_set_name(const std::string& hdrname, const Species& species, const char* part,
                          const char* ending = ".txt");

// The name of the set's file `file` (e.g. &FileSet::report), its part and ending the table's.
std::string file_set_name(const std::string& hdrname, const Species& species,
                          OutFile FileSet::*file);

// The names of the files a run writes, in the set's order, each starting with `dir`.
std::vector<std::string> file_set_names(const std::string& hdrname, const Species& species, bool qa,
                                        bool page, const std::string& dir = "");

// Opens the files of the run in the set's order, in the directory `dir` ("" or ending in
// '/'); throws FileLayerError when one cannot be created (those opened before are given up).
void open_file_set(FileSet& files, const std::string& hdrname, const Species& species, bool qa,
                   bool page, const std::string& dir = "");

// Writes out and closes every open file that comes before `last` in the order of closing, so
// that a failure to write or finish any of them (a close can report a deferred write error)
// shows before the later files are written.
void finish_files_before(FileSet& files, OutFile FileSet::*last);

// At the run's end (normal or at one of its own stops): writes out and closes every open
// file, then puts them in place, in the order of closing: the report last. At a stop
// (`normal_end` false) the page is given up, and a page of an earlier run removed, so that no
// page stands beside the files of a run that has none.
void place_file_set(FileSet& files, bool normal_end);

// After a failure: gives up every file, so that the directory keeps what it held before.
void discard_file_set(FileSet& files) noexcept;

// Whether any file of the set replaces one of an earlier run (and is not yet in place).
bool file_set_replaces(const FileSet& files);

}  // namespace dv98
