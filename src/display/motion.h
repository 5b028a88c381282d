#pragma once
// The cursor's moves through a text that the editor and the viewer share:
// by character, line, word, page, to the ends of a line or of the text, and
// within the window. Up and Down keep to the column the cursor had when the
// first of them was pressed.

#include <cstddef>
#include <string_view>

#include "display/view_pane.h"

namespace eluvir::display {

/// A move of the cursor keys and their WordStar twins.
enum class Motion {
  Left,
  Right,
  Up,
  Down,
  WordLeft,
  WordRight,
  LineStart,
  LineEnd,
  PageUp,
  PageDown,
  TextStart,
  TextEnd,
  WindowTop,
  WindowBottom,
  ScrollUp,
  ScrollDown,
};

/// Where the cursor stands in a text, and the column Up and Down keep to.
struct Caret {
  std::size_t pos = 0;
  int goal = -1;  // -1: the column of `pos`, taken at the next Up or Down

  /// Puts the cursor at `pos` (at most the end of `text`); the column to
  /// keep is taken afresh.
  void moveTo(std::string_view text, std::size_t to);
  /// One line up or down at the kept column; false at the first or last line.
  bool lineUp(std::string_view text);
  bool lineDown(std::string_view text);
  /// To line `line` (from 0) at the kept column.
  void toLine(std::string_view text, std::size_t line);
};

// Tamil a syllable at a time: the font code keeps a syllable in up to four
// codes (கொ is e, க, aa), and a cursor that stops inside one splits it.
/// The place one syllable right of `pos` (the end stays the end).
std::size_t placeAfter(std::string_view text, std::size_t pos);
/// The place one syllable left of `pos` (the start stays the start).
std::size_t placeBefore(std::string_view text, std::size_t pos);
/// The start of the syllable `pos` stands in: where a cursor put down by
/// column (Up, Down) belongs.
std::size_t placeAt(std::string_view text, std::size_t pos);

/// Moves `caret` through `text` shown in `pane`; page moves and scrolls move
/// the pane with it, as far as the cursor went.
void move(Motion motion, std::string_view text, Caret& caret, Pane& pane);

}  // namespace eluvir::display
