// The temporary files of a run and of a study's summaries. Each output file is written under
// a temporary name in its own directory and renamed into place when its run ends, so that a
// file of that name is always either the earlier one or the new one whole. The names say
// what they are: ".dv98-partial.PID.NAME" for a run's file NAME, ".dv98-summary.PID.NAME" for
// a summary, PID being the writing process's id.
//
// While a temporary exists its path is in a fixed table that the handlers of SIGINT, SIGTERM
// and SIGHUP read: such a signal removes every temporary, then ends the process by the
// signal's default action, so that an interrupted process leaves none. While files are
// being put in place the handlers only note the signal, which takes its action once every
// file is in place (a set of files is never left half renamed by a signal).
#pragma once

#include <string>
#include <string_view>

namespace dv98 {

inline constexpr std::string_view kRunTemporary = ".dv98-partial.";
inline constexpr std::string_view kSummaryTemporary = ".dv98-summary.";

// The temporary name of `path` with the tag: in the same directory, the tag, the process id,
// '.', and the file's own name.
std::string temporary_name(const std::string& path, std::string_view tag);

// Whether a directory entry's name is that of a run's temporary file: the tag, digits, '.'
// and a name.
bool is_run_temporary(std::string_view entry);

// Notes a temporary's path in the table the handlers read; its slot, for forget_temporary.
// -1, with the reason in `why`, when the path is too long or the table is full.
int note_temporary(const std::string& path, std::string& why);
void forget_temporary(int slot) noexcept;

// Installs the handlers of SIGINT, SIGTERM and SIGHUP that remove the temporaries, for each of
// them that is not ignored (a signal ignored by the caller stays ignored).
void remove_temporaries_on_interrupt();

// While one lives, the handlers note a signal instead of taking it; when the last one ends,
// a noted signal removes whatever temporaries are left and takes its action.
class InterruptsHeld {
 public:
  InterruptsHeld() noexcept;
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

}  // namespace dv98
