#pragma once
// The small windows the editor and the viewer put up over themselves: a
// prompt for one line, a question answered by one key, a message, the help
// list, and the report that the working copy is full. Each one is a window
// of its own in the colours of the window beneath, dropped afterwards, so
// the screen comes back exactly.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/cells.h"
#include "terminal/keys.h"

namespace eluvir::display {

class Display;

/// Window numbers of the pop-ups, clear of the program's own 1 to 8.
inline constexpr int kHelpWindow = 100;
inline constexpr int kPromptWindow = 101;
/// The window F8 edits another file in.
inline constexpr int kExternalWindow = 102;

/// Where a pop-up goes: over the rows `top` to `bottom` (absolute) of the
/// window it serves, in its colours, clear of the row the user is looking at.
struct PopupPlace {
  int top = 0, bottom = 24;
  int left = 0, width = 80;
  int textAttr = 7, frameAttr = 7;
  int avoidRow = -1;
};

/// The place over the active window, keeping `avoidRow` visible.
PopupPlace placeOverActive(const Display& display, int avoidRow);

/// Reads one line after `prompt`; nullopt when the user abandons it (Esc), or
/// when no window can be made.
[[nodiscard]] std::optional<std::string> promptLine(Display& display, const PopupPlace& place,
                                                    std::string_view prompt);
/// Shows `question` and returns the key that answers it (Esc when no window
/// can be made).
terminal::Key askKey(Display& display, const PopupPlace& place, std::string_view question);
/// Asks `question` on the message line (screen row 24), over whatever window
/// covers that row, and gives the answer: one of the letters `answers`
/// (small letters; typed small, capital or as Ctrl-letter), or Esc. Any
/// other key rings the bell and the question stays. Esc when no window can
/// be made. The row shows what it showed before once it is answered.
terminal::Key askOnMessageLine(Display& display, std::string_view question,
                               std::string_view answers);
/// `name` cut from the left to at most `room` cells ("..." and its end), for
/// a one-line question or message about it.
std::string fitName(std::string_view name, std::size_t room);
/// Shows `message` until a key is pressed; the key is used up.
void showMessage(Display& display, const PopupPlace& place, std::string_view message);
/// A framed list of lines, shown until a key is pressed; the key is used up.
void showHelp(Display& display, const PopupPlace& place, std::string_view title,
              std::span<const std::string> lines);

/// The line number typed in answer to "Go to line": a positive decimal
/// number, blanks around it allowed.
std::optional<std::size_t> lineNumberOf(std::string_view answer);

/// The message of run-time error 2005 on screen row 22, as the run-time error
/// report writes it, while the editing goes on: shown until a key is pressed,
/// then the row is put back. Returns that key, which the editor handles next.
terminal::Key showTextTooLarge(Display& display, terminal::Cursor cursor);

}  // namespace eluvir::display
