#pragma once
// Emergency files: a text the user wrote that could not reach its own file (a
// save that failed, a hand-off that failed, a hang-up or a termination in the
// middle of an edit) is written to a new file of its own, and the end of the
// run says on standard error what failed and where the text is.
//
// An emergency file never replaces anything: it is created with O_EXCL under
// a name no other file has, "<document>.eluvir-rescue-<n>" with the smallest
// free n, first beside the document, else in the state directory
// ($XDG_STATE_HOME/eluvir, else ~/.local/state/eluvir). It holds the text in
// the document's own byte format (lines ended by CR LF), so renaming it over
// the document gives exactly what the failed save would have written; it is
// readable by its owner only, as the text may be private.

#include <string>
#include <string_view>
#include <vector>

#include "state/files.h"

namespace eluvir::state {

/// How many emergency files one document may have in one directory.
inline constexpr int kMaxRescueFiles = 999;

/// The directory for emergency files that cannot go beside their document:
/// $XDG_STATE_HOME/eluvir when that is an absolute path, else
/// $HOME/.local/state/eluvir; empty when neither can be named.
std::string rescueDirectory();

/// Where a kept text went.
struct Kept {
  std::string path;   // the emergency file; empty when the text could not be kept
  std::string error;  // why not, when `path` is empty
};

/// Writes `text` to a new emergency file for `document`: beside it, else in
/// `fallbackDir` (made, owner only, when missing). A place that fails (no
/// room, no permission, a write that fails) leaves no file behind.
Kept keepText(const std::string& document, std::string_view text,
              const std::string& fallbackDir = rescueDirectory(), LineEnds ends = LineEnds::crlf);

/// Copies what the file at `document` holds now to a new file beside it,
/// "<document>.eluvir-other-<n>" with the smallest free n (its owner's only,
/// on disk before this returns), so that a save over a file another program
/// changed loses nothing of that program's version. An empty path and no
/// error when nothing readable stands there (no file, a link that leads
/// nowhere): there is nothing to keep.
Kept keepOtherVersion(const std::string& document);

/// One text that did not reach its file, as the end of the run reports it.
struct Loss {
  std::string event;       // what failed: "doc.txt was not saved (read-only)"
  std::string document;    // the file the text belongs to
  bool unchanged = false;  // that file already holds the text: nothing was kept or lost
  Kept kept;
  /// A failure that cost no text but must not pass for success (the Tamil
  /// view showed an earlier transliteration): only the event is told.
  bool noticeOnly = false;
  /// No emergency file could be written, but the hand-off's copy of the
  /// document (backup.doc in the current directory) holds the text.
  bool inHandOffCopy = false;

  /// True when a text did not reach its file: it is in an emergency file,
  /// or lost when none could be written. Only then is the run's end a loss.
  bool textNotInItsFile() const { return !unchanged && !noticeOnly; }
};

/// The loss of `event` for the text meant for `document`: nothing is written
/// when the document already reads back as `text` (nothing would be lost),
/// else the text goes to an emergency file.
Loss keepUnsaved(std::string event, const std::string& document, std::string_view text,
                 const std::string& fallbackDir = rescueDirectory(),
                 LineEnds ends = LineEnds::crlf);

/// Looks after what a save of `document` cut short by a kill or a power
/// loss left behind (savefile::leftovers, beside it and in `fallbackDir`): a
/// file that holds just what the document holds now is removed; any other
/// is kept as an emergency file of the document, and a notice saying what
/// it holds is added to `losses`, for the end of the run to tell.
void recoverInterruptedSaves(const std::string& document, std::vector<Loss>& losses,
                             const std::string& fallbackDir = rescueDirectory());

/// The line the end of a run writes for `loss` (without the program name and
/// the newline).
std::string describe(const Loss& loss);

/// Why a save of `name` failed, in a few words: "read-only", "no printer",
/// "no serial port", "it is a directory", "it is not a regular file", "it is
/// a symbolic link of another user's", "it was replaced during the save", or
/// the system's text for `savedErrno` (the errno the failed write left).
std::string whyNotSaved(const std::string& name, int savedErrno);

}  // namespace eluvir::state
