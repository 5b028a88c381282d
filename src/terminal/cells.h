#pragma once
// The PC text screen as the program sees it: 80 x 25 cells of character code
// and attribute, plus the hardware cursor. The display layer draws into a
// CellGrid; a Console presents it.

#include <array>
#include <cstdint>
#include <string>

namespace eluvir::terminal {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

/// One character cell: an 8-bit code shown through the glyph map and a PC attribute.
struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

/// The whole screen, row after row.
using CellGrid = std::array<Cell, kScreenRows * kScreenCols>;

/// The hardware text cursor: where it stands, whether it is shown, and
/// whether it is a bar under the cell instead of the terminal's own shape
/// (a block on most): a read-only view marks its place without hiding the
/// letter there.
struct Cursor {
  int row = 0;
  int col = 0;
  bool visible = false;
  bool underline = false;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

// PC attribute bits: 0-3 foreground, 4-6 background, 7 blink.
inline constexpr int foreground(std::uint8_t attr) {
  return attr & 0x0f;
}
inline constexpr int background(std::uint8_t attr) {
  return (attr >> 4) & 0x07;
}
inline constexpr bool blinks(std::uint8_t attr) {
  return (attr & 0x80) != 0;
}

/// The grid as text, one line per row, codes below 32 and above 126 shown as
/// '.', for test failure messages and quick looks.
std::string gridToString(const CellGrid& grid);

/// One row's codes as a byte string (all 80 of them).
std::string rowText(const CellGrid& grid, int row);

}  // namespace eluvir::terminal
