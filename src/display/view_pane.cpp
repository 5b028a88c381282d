/*
 * Turns byte offsets in a text into lines, display columns and screen cells, and back. Nothing is
 * cached: each call scans the text again for line feeds, so offsets stay right after an edit, at a
 * cost that grows with the text. The column functions and the drawing loop share one rule for tab
 * widths, which keeps the cursor on the byte that is drawn. A pane is first made to follow a
 * position; the cursor cell and the drawing then rely on the first line and column that this left
 * behind.
 */
#include "display/view_pane.h"

#include <algorithm>

#include "display/display.h"

namespace eluvir::display {

namespace {
constexpr char kLineFeed = '\n';
constexpr char kTab = '\t';

// A tab ends at the next multiple of kTabStop: from column 3 it goes to 8, and from 8 to 16, so it
// is at least one cell wide.
int advance(char byte, int column) {
  return byte == kTab ? column + kTabStop - column % kTabStop : column + 1;
}
}  // namespace

std::size_t lineStart(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  // Without this return, pos - 1 would wrap round and rfind would search the whole text.
  if (pos == 0) return 0;
  // The search starts one byte before pos, so a position on a line feed belongs to the line which
  // that byte ends.
  const std::size_t feed = text.rfind(kLineFeed, pos - 1);
  return feed == std::string_view::npos ? 0 : feed + 1;
}

std::size_t lineEnd(std::string_view text, std::size_t pos) {
  const std::size_t feed = text.find(kLineFeed, std::min(pos, text.size()));
  return feed == std::string_view::npos ? text.size() : feed;
}

std::size_t lineIndex(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  return static_cast<std::size_t>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), kLineFeed));
}

std::size_t lineCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), kLineFeed)) + 1;
}

std::size_t startOfLine(std::string_view text, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    const std::size_t feed = text.find(kLineFeed, start);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return start;
}

int columnAt(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  int column = 0;
  for (std::size_t i = lineStart(text, pos); i < pos; ++i) column = advance(text[i], column);
  return column;
}

std::size_t posAtColumn(std::string_view text, std::size_t start, int column) {
  const std::size_t end = lineEnd(text, start);
  int at = 0;
  for (std::size_t i = start; i < end; ++i) {
    const int next = advance(text[i], at);
    // The first byte that ends beyond the column is the one that holds it: in "a", tab, "b",
    // column 5 gives the tab, which fills columns 1 to 7.
    if (column < next) return i;
    at = next;
  }
  return end;
}

bool isWordByte(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z') || byte == '_' || byte >= 128;
}

namespace {
bool wordAt(std::string_view text, std::size_t pos) {
  return pos < text.size() && isWordByte(static_cast<std::uint8_t>(text[pos]));
}
}  // namespace

// Skips the bytes between words first, then the word itself, so from inside a word it stops at
// that word's own start.
std::size_t wordLeft(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  while (pos > 0 && !wordAt(text, pos - 1)) --pos;
  while (pos > 0 && wordAt(text, pos - 1)) --pos;
  return pos;
}

std::size_t wordRight(std::string_view text, std::size_t pos) {
  while (wordAt(text, pos)) ++pos;
  while (pos < text.size() && !wordAt(text, pos)) ++pos;
  return std::min(pos, text.size());
}

// For example 0x1F becomes 0x79: colours 7 and 1 change places and the intensity bit 0x08 stays.
std::uint8_t swappedAttr(std::uint8_t attr) {
  const int fore = attr & 0x07;
  const int back = (attr >> 4) & 0x07;
  return static_cast<std::uint8_t>((fore << 4) | back | (attr & 0x08));
}

void Pane::follow(std::string_view text, std::size_t pos) {
  const std::size_t line = lineIndex(text, pos);
  if (line < firstLine) firstLine = line;
  if (line >= firstLine + static_cast<std::size_t>(rows))
    firstLine = line - static_cast<std::size_t>(rows) + 1;
  const int column = columnAt(text, pos);
  // A step wider than the window could scroll past the cursor, so it is cut to cols; at least 1
  // avoids a division by zero.
  const int step = std::max(1, std::min(kSideStep, cols));
  if (column < firstCol) firstCol = column / step * step;
  // Takes the next multiple of step that brings the column inside: with 78 columns from 0 on,
  // column 78 moves firstCol to 20.
  if (column >= firstCol + cols) firstCol = ((column - cols) / step + 1) * step;
}

terminal::Cursor Pane::cursorAt(std::string_view text, std::size_t pos) const {
  const auto line = static_cast<int>(lineIndex(text, pos) - firstLine);
  return terminal::Cursor{top + line, left + columnAt(text, pos) - firstCol, true};
}

void Pane::draw(Display& display, std::string_view text, std::uint8_t attr, std::size_t markBegin,
                std::size_t markEnd, std::uint8_t markAttr) const {
  std::size_t start = startOfLine(text, firstLine);
  // startOfLine stops at the last line when firstLine is beyond it; this comparison then leaves
  // the rows blank instead of showing that line.
  bool more = lineIndex(text, start) == firstLine;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) display.cell(top + r, left + c) = Cell{' ', attr};
    if (!more) continue;
    const std::size_t end = lineEnd(text, start);
    int column = 0;
    // Counts from column 0 even when scrolled sideways, since tab widths depend on the true
    // column.
    for (std::size_t i = start; i < end && column < firstCol + cols; ++i) {
      const int next = advance(text[i], column);
      const bool marked = i >= markBegin && i < markEnd;
      const auto code = text[i] == kTab ? std::uint8_t{' '} : static_cast<std::uint8_t>(text[i]);
      // Clips a tab that straddles the left edge: one over columns 16 to 23 with firstCol 20 draws
      // only 20 to 23.
      for (int c = std::max(column, firstCol); c < next && c < firstCol + cols; ++c) {
        display.cell(top + r, left + c - firstCol) = Cell{code, marked ? markAttr : attr};
      }
      column = next;
    }
    // An end short of the text's size is a line feed, so another line follows, even an empty one
    // after a final line feed.
    more = end < text.size();
    start = end + 1;
  }
}

}  // namespace eluvir::display
