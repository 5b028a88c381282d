#pragma once
// Start-up, the opening screen, the notice screen and the end of a run: the
// program's main operation and the failure rule that ties its screens into
// one run.

#include <string>
#include <string_view>
#include <vector>

#include "state/context.h"

namespace eluvir::app {

using state::Context;

/// How a run ended, for the exit code.
enum class RunEnd { ordinary, interrupted, hungUp, terminated, runtimeError };

/// The exit status of a run: 0 for an ordinary run, 3 when a text did not
/// reach its file (one of `losses` is in an emergency file, or lost), 1 after
/// a run-time error, 130 after Ctrl-Break, 129 after a hang-up and 143 after
/// a termination (128 and the signal's number, as a shell shows them). A
/// failure that cost no text is told on standard error but leaves the status
/// as it is: 3 always means that the text is not in its own file.
int exitStatus(RunEnd end, const std::vector<state::Loss>& losses);

/// The exit status for a text that did not reach its file.
inline constexpr int kExitNotSaved = 3;

/// The whole run on a set-up context: screensetup, startprogram, and the end
/// of the run, with Ctrl-Break and run-time errors handled. Leaves the screen
/// as the run leaves it; the caller finishes the console.
RunEnd runprogram(Context& ctx);

/// The default colours, then the opening screen and everything after it.
void startprogram(Context& ctx);
/// The opening screen: reads a name, makes sure the file exists and loads it.
/// True when a document was loaded; false when the user quit or a step failed
/// (the notice screen has not been shown yet).
[[nodiscard]] bool openfile(Context& ctx);
/// Makes sure `name` exists (creating it empty if missing) and stores it as
/// the newest document name.
[[nodiscard]] bool ensurefile(Context& ctx, const std::string& name);
/// The notice screen that ends every ordinary run.
void shownotice(Context& ctx);

/// The notice window's title and its nine lines.
inline constexpr std::string_view kNoticeTitle = "ELUVIR -- Free software: Tamil in Latin letters";
inline constexpr std::string_view kNoticeLines[9] = {
    "A bilingual Tamil-English word processor and viewer, 1.0.",
    "Write Tamil in Latin letters; read it back in Tamil script.",
    "     Help: key t at the main menu shows the transliteration",
    "     table; the manual pages are eluvir(1) and scrivex(1).",
    "              ELUVIR is free software under the MIT",
    "              licence: use, copy, change and share it,",
    "              keeping the licence notice with it. It",
    "              comes with no warranty of any kind; see",
    "              the LICENSE file that comes with it.",
};

}  // namespace eluvir::app
