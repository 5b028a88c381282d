#pragma once
// The document cycle: the full-screen edit, saving, the hand-off to the
// transliterator, the Tamil view and the split screen. Each operation either
// finishes (true) or fails (false); what a failure leads to is the caller's
// business, as the failure rule of the run decides it.

#include <string>

#include "os/command.h"
#include "state/context.h"

namespace eluvir::document {

using state::Context;

using state::kBackupDoc;
using state::kBackupTam;
/// The fixed command line of the hand-off; nothing the user typed reaches it.
inline constexpr char kTransliteratorCommand[] = "scrivex backup.doc backup.tam";

/// The hand-off's own file that `file` names (kBackupDoc or kBackupTam of
/// the current directory, under this name or any other that leads to it, a
/// link included), or nullptr. The hand-off writes them over whatever they
/// hold, so neither can be a document.
const char* handOffFileOf(const std::string& file);

/// Edits the newest document text in window 1 and stores the result.
void editdocument(Context& ctx);
/// Writes the newest text to the newest document file name. When that fails,
/// the text is first kept in an emergency file and the loss noted for the
/// end of the run.
[[nodiscard]] bool savedocument(Context& ctx);
/// Writes the newest text to backup.doc and runs the transliterator. When
/// that fails, the newest text is kept as after a failed save.
[[nodiscard]] bool transliterate(Context& ctx);
/// Runs a command line through the command interpreter on a blank screen and
/// restores the screen after; fails when there is no interpreter to open.
[[nodiscard]] bool rundoscommand(Context& ctx, const std::string& commandLine,
                                 int* waitStatus = nullptr,
                                 os::HandedTexts texts = os::HandedTexts::FontCode);
/// transliterate, then backup.tam in window 2 until the user leaves it.
[[nodiscard]] bool showtamil(Context& ctx);
/// The split screen of the main menu's "v": passes of browsing backup.tam
/// below and editing above until the prompt's "m" (true, after the hand-off;
/// the main menu follows) or a failure (false).
[[nodiscard]] bool splitscreen(Context& ctx);

/// A step that fails on the way to the end of the run (a hand-off, a Tamil
/// view, a menu action) leaves the newest text perhaps never saved: it is
/// kept in an emergency file unless its file holds it, and `event` is told
/// at the end of the run; with `onlyALoss`, only when there was text to keep
/// (a failure that costs nothing else is no news).
void keepAfterFailure(Context& ctx, const std::string& event, bool onlyALoss = false);
/// A run that ends on a key that is none of the choices of `where` (the
/// main menu, the split screen's prompt): a text not saved yet is kept as
/// after a failed step, and the key is named at the end of the run. Only
/// the keys that end a run on purpose (quit, save) lose or keep nothing.
void keepAfterStrayKey(Context& ctx, const std::string& where, terminal::Key key);
/// A key as a report names it: "Esc", "Enter", "Space", "x", "Ctrl-A",
/// "F1", "Shift-F3", "Up", "Alt-X", "a key beyond ASCII (code 130)".
std::string describeKey(terminal::Key key);

/// The key normalisation of menu and prompt keys: capitals and the ten
/// accented capitals above 127 become small; byte 0 fails.
[[nodiscard]] std::optional<std::uint8_t> normalisekey(std::uint8_t key);

}  // namespace eluvir::document
