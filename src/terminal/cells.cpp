/*
 * Turns the cell grid into strings, cell by cell in row order, leaving attributes out.
 */
#include "terminal/cells.h"

namespace eluvir::terminal {

// The row must be 0 to 24; codes pass unchanged, zero bytes included.
std::string rowText(const CellGrid& grid, int row) {
  std::string text;
  text.reserve(kScreenCols);
  for (int col = 0; col < kScreenCols; ++col) {
    text.push_back(static_cast<char>(grid[row * kScreenCols + col].code));
  }
  return text;
}

std::string gridToString(const CellGrid& grid) {
  std::string text;
  // Each row's extra place is its newline: 25 * 81 = 2025 bytes.
  text.reserve(kScreenRows * (kScreenCols + 1));
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const std::uint8_t code = grid[row * kScreenCols + col].code;
      text.push_back(code >= 32 && code < 127 ? static_cast<char>(code) : '.');
    }
    text.push_back('\n');
  }
  return text;
}

}  // namespace eluvir::terminal
