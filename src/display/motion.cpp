/*
 * Moves a caret through text held as bytes, and scrolls the window with it where the motion asks
 * for that. Sideways steps and vertical moves are aligned to syllable starts. Vertical moves share
 * a goal column that the first one records and moveTo clears, so a run of them keeps its column
 * across shorter lines.
 */
#include "display/motion.h"

#include <algorithm>

#include "tamil/font.h"

namespace eluvir::display {

// From inside a syllable this goes to its end: with a start of 4 and a length of 3, position 5
// gives 7.
std::size_t placeAfter(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  const std::size_t start = tamil::syllableStart(text, pos);
  return start + tamil::syllableLength(text, start);
}

// Stepping back one byte lands in the syllable before, whose start is the result; at 0 the
// subtraction would wrap around.
std::size_t placeBefore(std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  return tamil::syllableStart(text, std::min(pos, text.size()) - 1);
}

std::size_t placeAt(std::string_view text, std::size_t pos) {
  return tamil::syllableStart(text, pos);
}

void Caret::moveTo(std::string_view text, std::size_t to) {
  pos = std::min(to, text.size());
  goal = -1;
}

// Returns false on the first line, leaving position and goal alone, which also ends the paging
// loop in move().
bool Caret::lineUp(std::string_view text) {
  const std::size_t start = lineStart(text, pos);
  if (start == 0) return false;
  if (goal < 0) goal = columnAt(text, pos);
  // The byte before this line's start belongs to the line above. The goal column may fall inside a
  // syllable there, so the result is moved to its start.
  pos = placeAt(text, posAtColumn(text, lineStart(text, start - 1), goal));
  return true;
}

bool Caret::lineDown(std::string_view text) {
  // The line below begins one byte past this end; an end at the text's size means there is none.
  const std::size_t end = lineEnd(text, pos);
  if (end >= text.size()) return false;
  if (goal < 0) goal = columnAt(text, pos);
  pos = placeAt(text, posAtColumn(text, end + 1, goal));
  return true;
}

void Caret::toLine(std::string_view text, std::size_t line) {
  if (goal < 0) goal = columnAt(text, pos);
  pos = placeAt(text, posAtColumn(text, startOfLine(text, line), goal));
}

void move(Motion motion, std::string_view text, Caret& caret, Pane& pane) {
  const std::size_t pos = caret.pos;
  // A page is the window's rows less one, so one line stays in sight.
  const int page = std::max(1, pane.rows - 1);
  switch (motion) {
    case Motion::Left:
      caret.moveTo(text, placeBefore(text, pos));
      break;
    case Motion::Right:
      caret.moveTo(text, placeAfter(text, pos));
      break;
    case Motion::Up:
      (void)caret.lineUp(text);
      break;
    case Motion::Down:
      (void)caret.lineDown(text);
      break;
    case Motion::WordLeft:
      caret.moveTo(text, wordLeft(text, pos));
      break;
    case Motion::WordRight:
      caret.moveTo(text, wordRight(text, pos));
      break;
    case Motion::LineStart:
      caret.moveTo(text, lineStart(text, pos));
      break;
    case Motion::LineEnd:
      caret.moveTo(text, lineEnd(text, pos));
      break;
    case Motion::PageUp: {
      int moved = 0;
      while (moved < page && caret.lineUp(text)) ++moved;
      // The window shifts by the lines the caret really moved, but not below 0: with firstLine 5
      // and 24 lines moved it becomes 0.
      pane.firstLine -= std::min(pane.firstLine, static_cast<std::size_t>(moved));
      break;
    }
    case Motion::PageDown: {
      int moved = 0;
      while (moved < page && caret.lineDown(text)) ++moved;
      pane.firstLine += static_cast<std::size_t>(moved);
      break;
    }
    case Motion::TextStart:
      caret.moveTo(text, 0);
      break;
    case Motion::TextEnd:
      caret.moveTo(text, text.size());
      break;
    case Motion::WindowTop:
      caret.toLine(text, pane.firstLine);
      break;
    case Motion::WindowBottom:
      caret.toLine(text, pane.firstLine + static_cast<std::size_t>(pane.rows) - 1);
      break;
    // The text moves under a cursor that stays on its row as long as its
    // line is still in the window.
    case Motion::ScrollUp:
      if (pane.firstLine > 0) {
        --pane.firstLine;
        if (lineIndex(text, pos) >= pane.firstLine + static_cast<std::size_t>(pane.rows))
          (void)caret.lineUp(text);
      }
      break;
    case Motion::ScrollDown:
      // Scrolling stops once the last line of the text is at the top of the window.
      if (pane.firstLine < lineCount(text) - 1) {
        ++pane.firstLine;
        if (lineIndex(text, pos) < pane.firstLine) (void)caret.lineDown(text);
      }
      break;
  }
}

}  // namespace eluvir::display
