/*
 * Turns the keymap's groups into the text lines of the help screen, pairing consecutive groups as
 * a left and a right column.
 */
#include "display/editor_keys.h"

#include <algorithm>

namespace eluvir::display::editor_keys {

std::vector<std::string> helpLines() {
  std::vector<std::string> lines;
  for (std::size_t pair = 0; pair < std::size(kGroups); pair += 2) {
    std::vector<std::string> columns[2];
    for (std::size_t side = 0; side < 2 && pair + side < std::size(kGroups); ++side) {
      const BindingGroup<Action>& group = kGroups[pair + side];
      std::vector<std::string>& column = columns[side];
      if (!group.heading.empty()) column.emplace_back(group.heading);
      forEachHelpEntry(group.bindings,
                       [&](std::string_view help) { column.push_back(" " + std::string(help)); });
      if (!group.note.empty()) column.push_back(" " + std::string(group.note));
    }
    const std::size_t rows = std::max(columns[0].size(), columns[1].size());
    for (std::size_t r = 0; r < rows; ++r) {
      std::string line = r < columns[0].size() ? columns[0][r] : std::string();
      if (r < columns[1].size()) {
        // Padding to column 42 lines up the right-hand entries. The cut that resize would make
        // never happens, as the keymap asserts at most 41 cells plus the leading blank. Past the
        // end of the right column the left line stays unpadded.
        line.resize(kHelpColumn, ' ');
        line += columns[1][r];
      }
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace eluvir::display::editor_keys
