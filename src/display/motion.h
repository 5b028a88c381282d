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

/// Moves `caret` through `text` shown in `pane`; page moves and scrolls move
/// the pane with it, as far as the cursor went.
void move(Motion motion, std::string_view text, Caret& caret, Pane& pane);

}  // namespace eluvir::display
