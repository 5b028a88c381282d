#pragma once
// How the editor and the viewer lay a text out in a window: byte 10 ends a
// screen line, byte 9 runs to the next column that is a multiple of 8, every
// other byte is one cell showing its own code. A Pane is the rectangle that
// shows the text from some line and some column on, and follows the cursor.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/cells.h"

namespace eluvir::display {

class Display;

inline constexpr int kTabStop = 8;
/// Lines wider than the window scroll sideways by this many columns at a time.
inline constexpr int kSideStep = 20;

// Positions are byte offsets into the text; a line runs from its start up to
// its byte 10 (or the end of the text). Columns are display columns counted
// from 0 at the start of the line, tabs expanded.
std::size_t lineStart(std::string_view text, std::size_t pos);
std::size_t lineEnd(std::string_view text, std::size_t pos);
/// The line that holds `pos`, counted from 0.
std::size_t lineIndex(std::string_view text, std::size_t pos);
/// How many lines the text has: one more than its bytes 10.
std::size_t lineCount(std::string_view text);
/// The start of line `index`, or of the last line when there are fewer.
std::size_t startOfLine(std::string_view text, std::size_t index);
/// The display column where the byte at `pos` begins.
int columnAt(std::string_view text, std::size_t pos);
/// The byte of the line starting at `start` whose cells hold `column`, or the
/// line's end when the line is shorter.
std::size_t posAtColumn(std::string_view text, std::size_t start, int column);
/// Letters, digits, '_' and every byte above 127 (the Tamil letters) make words.
bool isWordByte(std::uint8_t byte);
/// The start of the word before `pos` (across line ends).
std::size_t wordLeft(std::string_view text, std::size_t pos);
/// The start of the next word after `pos` (across line ends).
std::size_t wordRight(std::string_view text, std::size_t pos);

/// `attr` with foreground and background swapped; intensity stays, blink goes.
std::uint8_t swappedAttr(std::uint8_t attr);

/// A rectangle of absolute screen cells showing a text from a line and a column on.
struct Pane {
  int top = 0, left = 0, rows = 1, cols = 1;
  std::size_t firstLine = 0;  // the line on the top row
  int firstCol = 0;           // the display column in the left column

  /// Scrolls, down or up and sideways, so that `pos` is inside.
  void follow(std::string_view text, std::size_t pos);
  /// The screen cell of `pos` (shown), assuming it is inside.
  terminal::Cursor cursorAt(std::string_view text, std::size_t pos) const;
  /// Draws the text into the rectangle in `attr`; bytes in [markBegin,
  /// markEnd) in `markAttr`. Rows past the end of the text are blank.
  void draw(Display& display, std::string_view text, std::uint8_t attr, std::size_t markBegin = 0,
            std::size_t markEnd = 0, std::uint8_t markAttr = 0) const;
};

}  // namespace eluvir::display
