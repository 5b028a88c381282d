// A small program for the terminal tests: it opens the terminal console,
// presents a grid with a frame, colours, blink and Tamil codes, echoes every
// decoded key onto the grid, and ends with finish when Q is typed.
//
//   terminal_probe          the grid, then keys until Q
//
// Keys with a meaning: "!" hands the terminal to a child (suspend, a line
// written, resume); "B" sounds the bell; "Q" finishes with the cursor at
// row 23, column 0. A break signal finishes too, exit status 2.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/utf8.h"
#include "os/signals.h"
#include "probe_layout.h"
#include "tamil/font.h"
#include "terminal/terminal_console.h"

using namespace eluvir::terminal;
namespace base = eluvir::base;
namespace os = eluvir::os;
namespace tamil = eluvir::tamil;
namespace screen_font = eluvir::screen_font;
namespace probe = eluvir::terminal_test::probe;

namespace {

void put(CellGrid& grid, int row, int col, std::string_view text, std::uint8_t attr) {
  for (char c : text) grid[row * kScreenCols + col++] = Cell{static_cast<std::uint8_t>(c), attr};
}

CellGrid layout() {
  CellGrid grid;
  grid.fill(Cell{' ', 0x07});
  put(grid, 0, 0, probe::kTitle, probe::kTitleAttr);
  // The frame: rows 1..10, the whole width.
  const std::uint8_t f = probe::kFrameAttr;
  for (int col = 1; col < 79; ++col) {
    grid[1 * kScreenCols + col] = Cell{196, f};
    grid[10 * kScreenCols + col] = Cell{196, f};
  }
  for (int row = 2; row < 10; ++row) {
    grid[row * kScreenCols] = Cell{179, f};
    grid[row * kScreenCols + 79] = Cell{179, f};
  }
  grid[1 * kScreenCols] = Cell{218, f};
  grid[1 * kScreenCols + 79] = Cell{191, f};
  grid[10 * kScreenCols] = Cell{192, f};
  grid[10 * kScreenCols + 79] = Cell{217, f};
  for (int i = 0; i < 16; ++i) {
    grid[probe::kColourRow * kScreenCols + probe::kColourCol + i] =
        Cell{static_cast<std::uint8_t>('A' + i), probe::colourAttr(i)};
  }
  put(grid, probe::kBlinkRow, probe::kBlinkCol, "BLINK", probe::kBlinkAttr);
  put(grid, probe::kBlinkRow, probe::kUnderlineCol, "U", probe::kUnderlineAttr);
  const std::string tamil = probe::tamilRun();
  for (std::size_t i = 0; i < tamil.size(); ++i) {
    grid[probe::kTamilRow * kScreenCols + probe::kTamilCol + static_cast<int>(i)] =
        Cell{static_cast<std::uint8_t>(tamil[i]), probe::kTamilAttr};
  }
  put(grid, probe::kTamilRow, probe::kTamilCol + static_cast<int>(tamil.size()) + 1, "|end",
      probe::kTamilAttr);
  put(grid, probe::kKeyRow, 0, "keys:", 0x07);
  return grid;
}

}  // namespace

// An exception out of the probe ends it with std::terminate's message, which
// the test under way shows.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main() {
  os::RunSignals signals;
  std::string error;
  auto console = TerminalConsole::open(error);
  if (!console) {
    std::fprintf(stderr, "terminal_probe: %s\n", error.c_str());
    return 1;
  }
  CellGrid grid = layout();
  const Cursor cursor{probe::kKeyRow, 6, true};
  console->present(grid, cursor);
  int count = 0;
  for (;;) {
    const auto input = console->readInput(true);
    if (!input) {
      console->finish(Cursor{23, 0, true});
      return 2;
    }
    ++count;
    char line[80];
    const Key* key = std::get_if<Key>(&*input);
    if (key != nullptr) {
      std::snprintf(line, sizeof line, "key %d: ch=%d scan=%d", count, key->ch, key->scan);
    } else {
      // Text shows as its code points, so that the echo is plain ASCII.
      const Text& text = std::get<Text>(*input);
      std::string points;
      for (char32_t cp : base::decodeUtf8(text.utf8).value_or(U"?")) {
        char one[16];
        std::snprintf(one, sizeof one, " U+%04X", static_cast<unsigned>(cp));
        points += one;
      }
      std::snprintf(line, sizeof line, "key %d: %s%s", count, text.pasted ? "paste" : "text",
                    points.c_str());
    }
    for (int col = 0; col < kScreenCols; ++col)
      grid[probe::kEchoRow * kScreenCols + col] = Cell{' ', 0x07};
    put(grid, probe::kEchoRow, 0, line, 0x07);
    if (key == nullptr) {
      console->present(grid, cursor);
      continue;
    }
    if (key->ch == 'Q') {
      console->present(grid, cursor);
      console->finish(Cursor{23, 0, true});
      return 0;
    }
    if (key->ch == '!') {
      console->suspend();
      const char child[] = "child ran here\n";
      (void)!::write(STDOUT_FILENO, child, sizeof child - 1);
      console->resume();
    }
    if (key->ch == 'B') console->bell();
    console->present(grid, cursor);
  }
}
