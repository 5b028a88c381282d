#include "terminal/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "tamil/font.h"
#include "tamil/glyph_map.h"
#include "tamil/glyph_plan.h"
#include "tamil/word_layout.h"
#include "terminal/terminal_caps.h"

namespace eluvir::terminal {
namespace {

// ---------------------------------------------------------------------------
// A small ECMA-48 screen that understands exactly the strings of
// TerminalCaps::ansi(): it shows what a terminal would make of the
// presenter's bytes, so tests compare screens rather than byte strings.

struct Pen {
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct ModelCell {
  std::string text = " ";
  Pen pen;
};

class ModelTerminal {
 public:
  ModelTerminal() : cells_(kScreenRows * kScreenCols) {}

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = escape(bytes, i + 1);
      } else if (b == '\n') {
        if (row == bottom_) {
          scroll(top_, bottom_, 1);
        } else if (row < kScreenRows - 1) {
          ++row;
        }
        ++i;
      } else if (b == '\r') {
        col = 0;
        ++i;
      } else {
        std::size_t len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        put(std::string(bytes.substr(i, len)));
        i += len;
      }
    }
  }

  const ModelCell& at(int r, int c) const { return cells_[r * kScreenCols + c]; }
  bool regionIsWholeScreen() const { return top_ == 0 && bottom_ == kScreenRows - 1; }
  int row = 0, col = 0;
  bool cursorVisible = true;
  bool acs = false;
  bool eraseKeepsColour = true;

 private:
  // Rows top..bottom move up by n (down where n < 0); the rows that come
  // in are blank in the pen's background, or, on a terminal not said to
  // do so, hold a mark: the presenter must then draw them.
  void scroll(int top, int bottom, int n) {
    for (int step = 0; step < std::abs(n); ++step) {
      const auto first = cells_.begin() + top * kScreenCols;
      const auto last = cells_.begin() + (bottom + 1) * kScreenCols;
      if (n > 0) {
        std::rotate(first, first + kScreenCols, last);
        std::fill(last - kScreenCols, last, ModelCell{eraseKeepsColour ? " " : "~", pen_});
      } else {
        std::rotate(first, last - kScreenCols, last);
        std::fill(first, first + kScreenCols, ModelCell{eraseKeepsColour ? " " : "~", pen_});
      }
    }
  }

  std::size_t escape(std::string_view s, std::size_t i) {
    if (s[i] == '(') {
      acs = s[i + 1] == '0';
      return i + 2;
    }
    if (s[i] == 'M') {  // reverse index
      if (row == top_) {
        scroll(top_, bottom_, -1);
      } else if (row > 0) {
        --row;
      }
      return i + 1;
    }
    EXPECT_EQ(s[i], '[') << "unexpected escape";
    ++i;
    std::string params;
    while (i < s.size() && !(s[i] >= '@' && s[i] <= '~')) params += s[i++];
    const char final = s[i++];
    std::vector<int> nums;
    bool priv = !params.empty() && params[0] == '?';
    std::string digits = priv ? params.substr(1) : params;
    int n = -1;
    for (char c : digits + ";") {
      if (c == ';') {
        nums.push_back(n);
        n = -1;
      } else {
        n = (n < 0 ? 0 : n * 10) + (c - '0');
      }
    }
    switch (final) {
      case 'H':
        row = nums[0] < 0 ? 0 : nums[0] - 1;
        col = nums.size() < 2 || nums[1] < 0 ? 0 : nums[1] - 1;
        break;
      case 'd':
        row = std::min(nums[0] < 1 ? 0 : nums[0] - 1, kScreenRows - 1);
        break;
      case 'G':
        col = std::min(nums[0] < 1 ? 0 : nums[0] - 1, kScreenCols - 1);
        break;
      case 'C':
        col = std::min(col + (nums[0] < 1 ? 1 : nums[0]), kScreenCols - 1);
        break;
      case 'J':
        for (auto& cell : cells_) cell = ModelCell{" ", pen_};
        break;
      case 'K':
        for (int c = col; c < kScreenCols; ++c)
          cells_[row * kScreenCols + c] = ModelCell{" ", pen_};
        break;
      case 'r':
        top_ = nums[0] < 0 ? 0 : nums[0] - 1;
        bottom_ = nums.size() < 2 || nums[1] < 0 ? kScreenRows - 1 : nums[1] - 1;
        EXPECT_LT(top_, bottom_);
        row = col = 0;
        break;
      case 'L':
      case 'M':
        // Lines inserted or deleted at the cursor's row, inside the region.
        if (row >= top_ && row <= bottom_) {
          const int count = std::min(nums[0] < 0 ? 1 : nums[0], bottom_ - row + 1);
          scroll(row, bottom_, final == 'M' ? count : -count);
        }
        // Where the column goes differs between terminals: here it stays,
        // so nothing may count on its going to the first.
        break;
      case 'l':
      case 'h':
        EXPECT_TRUE(priv && nums[0] == 25);
        cursorVisible = final == 'h';
        break;
      case 'm':
        for (std::size_t k = 0; k < nums.size(); ++k) {
          if ((nums[k] == 38 || nums[k] == 48) && k + 4 < nums.size() && nums[k + 1] == 2) {
            // Direct colour, kept as 0x1RRGGBB apart from the palette numbers.
            const int rgb = 0x1000000 | nums[k + 2] << 16 | nums[k + 3] << 8 | nums[k + 4];
            (nums[k] == 38 ? pen_.fg : pen_.bg) = rgb;
            k += 4;
          } else {
            sgr(nums[k]);
          }
        }
        break;
      default:
        ADD_FAILURE() << "unexpected sequence " << final;
    }
    return i;
  }

  void sgr(int v) {
    if (v <= 0)
      pen_ = Pen{};
    else if (v == 1)
      pen_.bold = true;
    else if (v == 4)
      pen_.underline = true;
    else if (v == 5)
      pen_.blink = true;
    else if (v == 7)
      pen_.reverse = true;
    else if (v >= 30 && v <= 37)
      pen_.fg = v - 30;
    else if (v >= 40 && v <= 47)
      pen_.bg = v - 40;
    else if (v >= 90 && v <= 97)
      pen_.fg = v - 90 + 8;
    else
      ADD_FAILURE() << "unexpected SGR " << v;
  }

  void put(std::string glyph) {
    static const std::map<std::string, std::string> lineDrawing = {
        {"q", "─"}, {"x", "│"}, {"l", "┌"}, {"k", "┐"}, {"m", "└"}, {"j", "┘"}};
    if (acs && lineDrawing.count(glyph)) glyph = lineDrawing.at(glyph);
    if (glyph == "\u0BCD") {  // a combining mark joins the cell before
      if (col > 0) cells_[row * kScreenCols + col - 1].text += glyph;
      return;
    }
    cells_[row * kScreenCols + col] = ModelCell{glyph, pen_};
    // Autowrap is off: the last column is overwritten in place.
    if (col < kScreenCols - 1) ++col;
  }

  std::vector<ModelCell> cells_;
  Pen pen_;
  int top_ = 0, bottom_ = kScreenRows - 1;  // the scroll region
};

// ---------------------------------------------------------------------------

GlyphTable testGlyphs() {
  GlyphTable table;
  for (int code = 32; code < 127; ++code) table.entries[code].bytes = std::string(1, char(code));
  table.entries[1].bytes = "☺";
  table.entries[196] = {"q", 1, true, false};
  table.entries[179] = {"x", 1, true, false};
  table.entries[218] = {"l", 1, true, false};
  table.entries[220] = {"▄", 1, false, false};
  // Codes that stand for Tamil letters: shown here as Latin capitals so a
  // run is easy to read in the bytes.
  for (int code = 160; code < 166; ++code) table.entries[code] = {"T", 1, false, true};
  return table;
}

// The colour depths of the tests: 16, 8 and 0 terminal colours, and direct colour.
constexpr int kDirect = 24;

TerminalCaps capsFor(int colours) {
  TerminalCaps caps = TerminalCaps::ansi(colours == kDirect ? 16 : colours);
  if (colours == kDirect) caps.useDirectColour();
  return caps;
}

// What each PC attribute must look like on a terminal of `colours` colours.
Pen expectedPen(std::uint8_t attr, int colours) {
  static const int terminalColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The PC's own colours, brown included.
  static const int pcRgb[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                                0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                                0xff5555, 0xff55ff, 0xffff55, 0xffffff};
  Pen pen;
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  pen.blink = (attr & 0x80) != 0;
  if (colours == kDirect) {
    pen.fg = 0x1000000 | pcRgb[fg];
    pen.bg = 0x1000000 | pcRgb[bg];
  } else if (colours == 16) {
    pen.fg = terminalColour[fg];
    pen.bg = terminalColour[bg];
  } else if (colours == 8) {
    pen.fg = terminalColour[fg & 7];
    pen.bg = terminalColour[bg];
    pen.bold = fg >= 8;
  } else {
    pen.bold = fg >= 8;
    pen.reverse = bg == 7;
    pen.underline = (fg & 7) == 1 && bg == 0;
  }
  return pen;
}

std::string glyphShown(std::uint8_t code) {
  static const std::map<int, std::string> special = {
      {1, "☺"}, {196, "─"}, {179, "│"}, {218, "┌"}, {220, "▄"}};
  if (special.count(code)) return special.at(code);
  if (code >= 160 && code < 166) return "T";
  return code >= 32 && code < 127 ? std::string(1, char(code)) : " ";
}

void expectShows(const ModelTerminal& term, const CellGrid& grid, int colours) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const Cell& cell = grid[row * kScreenCols + col];
      const ModelCell& shown = term.at(row, col);
      ASSERT_EQ(shown.text, glyphShown(cell.code)) << "at " << row << "," << col;
      ASSERT_EQ(shown.pen, expectedPen(cell.attr, colours))
          << "attr " << int(cell.attr) << " at " << row << "," << col;
    }
  }
}

CellGrid filled(std::uint8_t code, std::uint8_t attr) {
  CellGrid grid;
  grid.fill(Cell{code, attr});
  return grid;
}

// Writes `text` from (row, col); a '?' leaves its cell as it was.
void put(CellGrid& grid, int row, int col, std::string_view text, std::uint8_t attr) {
  for (char c : text) {
    if (c != '?') grid[row * kScreenCols + col] = Cell{static_cast<std::uint8_t>(c), attr};
    ++col;
  }
}

// ---------------------------------------------------------------------------

class PresenterScreens : public ::testing::TestWithParam<int> {};

// Random frames, each a few random edits away from the one before, in every
// colour depth: what the terminal shows is always exactly the grid.
TEST_P(PresenterScreens, TerminalAlwaysShowsTheGrid) {
  const int colours = GetParam();
  Presenter presenter(capsFor(colours), testGlyphs());
  ModelTerminal term;
  std::mt19937 rng(1234 + colours);
  const std::uint8_t codes[] = {' ', 'a', 'b', 'Z', 1, 196, 179, 218, 220, 0};
  const std::uint8_t attrs[] = {0x07, 0x1b, 0x7c, 0x70, 0x0f, 0x01, 0x8e, 0x4a, 0xf9, 0x08};
  CellGrid grid = filled(' ', 0x07);
  for (int frame = 0; frame < 300; ++frame) {
    const int edits = frame % 10 == 0 ? 400 : int(rng() % 12);
    for (int e = 0; e < edits; ++e) {
      const int at = int(rng() % grid.size());
      const int len = 1 + int(rng() % 6);
      const Cell cell{codes[rng() % std::size(codes)], attrs[rng() % std::size(attrs)]};
      for (int i = at; i < at + len && i < int(grid.size()); ++i) {
        grid[i] = rng() % 3 == 0 ? Cell{codes[rng() % std::size(codes)], cell.attr} : cell;
      }
    }
    const Cursor cursor{int(rng() % kScreenRows), int(rng() % kScreenCols), rng() % 4 != 0};
    term.feed(presenter.present(grid, cursor));
    ASSERT_NO_FATAL_FAILURE(expectShows(term, grid, colours)) << "frame " << frame;
    ASSERT_FALSE(term.acs) << "the line-drawing set is left after every run";
    ASSERT_EQ(term.cursorVisible, cursor.visible);
    if (cursor.visible) {
      ASSERT_EQ(term.row, cursor.row);
      ASSERT_EQ(term.col, cursor.col);
    }
    if (frame % 50 == 49) presenter.invalidate();
  }
}

INSTANTIATE_TEST_SUITE_P(Colours, PresenterScreens, ::testing::Values(16, 8, 0, kDirect),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return p.param == kDirect ? std::string("Direct")
                                  : p.param == 0     ? std::string("None")
                                                     : std::to_string(p.param) + "Colours";
                         });

// ---------------------------------------------------------------------------
// Scrolling: a band of rows that moved goes by the terminal's own scroll.

// The ways a terminal can move rows: all of them; the scroll region with
// index and reverse index only (a vt100's); lines deleted and inserted
// without a region; a region that cannot be put back (the terminal's height
// unknown) beside lines; nothing at all.
struct ScrollCase {
  const char* name;
  bool region, lines, index;
  int screenRows;
  bool eraseKeepsColour = true;
  bool rowMoves = true;  // hpa, cuf, cr and vpa, and a row kept after its last column
};

TerminalCaps capsForScrolls(const ScrollCase& c) {
  TerminalCaps caps = TerminalCaps::ansi(16);
  if (!c.region) caps.scrollRegion = nullptr;
  if (!c.lines) {
    caps.deleteLines = nullptr;
    caps.insertLines = nullptr;
  }
  if (!c.index) {
    caps.scrollForward.clear();
    caps.scrollReverse.clear();
  }
  caps.eraseKeepsColour = c.eraseKeepsColour;
  if (!c.rowMoves) {
    caps.columnTo.clear();
    caps.rightBy.clear();
    caps.carriageReturn.clear();
    caps.rowTo.clear();
    caps.lastColumnKeepsRow = false;
  }
  return caps;
}

class PresenterScrolls : public ::testing::TestWithParam<ScrollCase> {};

// Framed windows over a background of other text, some the screen's width
// and some narrower, their insides scrolled up and down by a few lines at
// random with new lines coming in: the terminal shows exactly the grid, the
// frames and the cells beside a window included, and the scroll region is
// the whole screen again after every frame.
TEST_P(PresenterScrolls, ScreenIsAlwaysTheGrid) {
  Presenter presenter(capsForScrolls(GetParam()), testGlyphs());
  presenter.setScreenRows(GetParam().screenRows);
  ModelTerminal term;
  term.eraseKeepsColour = GetParam().eraseKeepsColour;
  std::mt19937 rng(99);
  auto letter = [&rng] { return static_cast<std::uint8_t>('a' + rng() % 26); };
  CellGrid grid;
  for (std::size_t i = 0; i < grid.size(); ++i)
    grid[i] = Cell{static_cast<std::uint8_t>('A' + i % 23), 0x07};
  int top = 0, bottom = 0, left = 0, right = 0;
  auto at = [&grid](int row, int col) -> Cell& { return grid[row * kScreenCols + col]; };
  for (int frame = 0; frame < 400; ++frame) {
    if (frame % 40 == 0) {
      top = int(rng() % 10);
      bottom = top + 3 + int(rng() % (kScreenRows - top - 3));
      left = rng() % 2 == 0 ? 0 : int(rng() % 20);
      right = left == 0 && rng() % 2 == 0 ? kScreenCols
                                          : left + 20 + int(rng() % (kScreenCols - left - 19));
      for (int col = left; col < right; ++col) at(top, col) = at(bottom, col) = Cell{196, 0x1f};
      for (int row = top; row <= bottom; ++row) {
        at(row, left) = at(row, right - 1) = Cell{179, 0x1f};
        for (int col = left + 1; row > top && row < bottom && col < right - 1; ++col)
          at(row, col) = Cell{letter(), 0x1e};
      }
    } else {
      const int inside = bottom - top - 1;
      const int k = 1 + int(rng() % std::min(3, inside));
      const bool up = rng() % 2 == 0;
      for (int i = 0; i < inside; ++i) {
        const int row = up ? top + 1 + i : bottom - 1 - i;
        const int from = up ? row + k : row - k;
        for (int col = left + 1; col < right - 1; ++col) {
          at(row, col) = from > top && from < bottom ? at(from, col) : Cell{letter(), 0x1e};
        }
      }
      if (rng() % 4 == 0) at(kScreenRows - 1, int(rng() % kScreenCols)) = Cell{letter(), 0x70};
    }
    const Cursor cursor{top + 1, left + 1, true};
    term.feed(presenter.present(grid, cursor));
    ASSERT_NO_FATAL_FAILURE(expectShows(term, grid, 16)) << "frame " << frame;
    ASSERT_TRUE(term.regionIsWholeScreen()) << "frame " << frame;
    ASSERT_EQ(term.row, cursor.row);
    ASSERT_EQ(term.col, cursor.col);
  }
}

// A window the screen's width scrolled by one line: the terminal moves its
// rows, and only the new line goes out, not the window.
TEST_P(PresenterScrolls, OneLineCostsTheNewLine) {
  const ScrollCase& c = GetParam();
  Presenter presenter(capsForScrolls(c), testGlyphs());
  presenter.setScreenRows(c.screenRows);
  ModelTerminal term;
  term.eraseKeepsColour = c.eraseKeepsColour;
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) {
    std::string line;
    for (int j = 0; j < 30 + i * 7 % 40; ++j)
      line += char(j % 6 == 5 ? ' ' : 'a' + (i * 7 + j * 3) % 26);
    lines.push_back(line);
  }
  auto page = [&](int first) {
    CellGrid grid = filled(' ', 0x1e);
    put(grid, 0, 0, std::string(kScreenCols, 'q'), 0x1f);
    for (int row = 1; row < kScreenRows - 1; ++row)
      put(grid, row, 2, lines[std::size_t(first + row)], 0x1e);
    put(grid, kScreenRows - 1, 0, "Line " + std::to_string(first), 0x70);
    return grid;
  };
  term.feed(presenter.present(page(0), Cursor{}));
  const bool canScroll =
      (c.region && c.screenRows == kScreenRows && (c.lines || c.index)) || c.lines;
  for (int first : {1, 2, 1, 0}) {
    const CellGrid grid = page(first);
    const std::string_view bytes = presenter.present(grid, Cursor{});
    term.feed(bytes);
    ASSERT_NO_FATAL_FAILURE(expectShows(term, grid, 16)) << "line " << first;
    // Without a scroll every row of the window changes: some 1,450 bytes;
    // with one the new line's 80 cells and the scroll itself.
    if (canScroll) {
      EXPECT_LT(bytes.size(), 140u) << "line " << first;
    } else {
      EXPECT_GT(bytes.size(), 1400u) << "line " << first;
    }
  }
}

// The editor's window scrolled by one line: its frame in one colour, its
// text in another, a status row in a third whose line number changes. What
// the new line needs beside its text is its two frame cells; each pen goes
// out once, the stretches of one pen one after the other, and the screen is
// the grid.
TEST(PresenterScrolled, EachPenOnceForTheNewLine) {
  constexpr std::uint8_t kText = 0x1b, kFrame = 0x7c, kStatus = 0x31;
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i) {
    std::string line;
    for (int j = 0; j < 30 + i * 7 % 40; ++j)
      line += char(j % 6 == 5 ? ' ' : 'a' + (i * 7 + j * 3) % 26);
    lines.push_back(line);
  }
  auto window = [&](int first) {
    CellGrid grid = filled(' ', kText);
    put(grid, 0, 0, std::string(kScreenCols, 'q'), kFrame);
    put(grid, kScreenRows - 1, 0, std::string(kScreenCols, 'q'), kFrame);
    for (int row = 1; row < kScreenRows - 1; ++row) {
      grid[row * kScreenCols] = grid[row * kScreenCols + kScreenCols - 1] = Cell{179, kFrame};
    }
    put(grid, 1, 1, "  Line " + std::to_string(first + 1) + std::string(70, ' '), kStatus);
    for (int row = 2; row < kScreenRows - 1; ++row)
      put(grid, row, 1, lines[std::size_t(first + row)], kText);
    return grid;
  };
  Presenter presenter(TerminalCaps::ansi(16), testGlyphs());
  presenter.setScreenRows(kScreenRows);
  ModelTerminal term;
  term.feed(presenter.present(window(0), Cursor{2, 1, true}));
  const std::regex sgr("\x1b\\[[0-9;]*m");
  int last = 0;
  for (int first : {1, 2, 3, 2, 1}) {
    const CellGrid grid = window(first);
    // The new line: at the bottom going down, at the top going up.
    const int newRow = first > last ? kScreenRows - 2 : 2;
    last = first;
    const Cursor cursor{newRow, 1, true};
    const std::string bytes(presenter.present(grid, cursor));
    term.feed(bytes);
    ASSERT_NO_FATAL_FAILURE(expectShows(term, grid, 16)) << "line " << first;
    ASSERT_EQ(term.row, cursor.row);
    ASSERT_EQ(term.col, cursor.col);
    const auto pens = std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), sgr),
                                    std::sregex_iterator());
    EXPECT_LE(pens, 3) << "line " << first << ": " << bytes;
    // The scroll (17 to 19 bytes), three pens (8 each), moves to the text, the
    // frame cells, the status digit and the cursor (24 in all), the frame
    // cells in and out of the line-drawing set (14) and the digit.
    const std::size_t text = lines[std::size_t(first + newRow)].size();
    EXPECT_LE(bytes.size(), text + 19 + 24 + 24 + 14 + 1) << "line " << first << ": " << bytes;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PresenterScrolls,
    ::testing::Values(ScrollCase{"Everything", true, true, true, kScreenRows},
                      ScrollCase{"RegionAndIndex", true, false, true, kScreenRows},
                      ScrollCase{"LinesOnly", false, true, false, kScreenRows},
                      ScrollCase{"HeightUnknown", true, true, true, 0},
                      ScrollCase{"RegionHeightUnknown", true, false, true, 0},
                      ScrollCase{"NoColourErase", true, true, true, kScreenRows, false},
                      ScrollCase{"NoRowMoves", true, true, true, kScreenRows, true, false},
                      ScrollCase{"Nothing", false, false, false, kScreenRows}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The bytes themselves: only what changed, one position per run.

struct ChangeCase {
  const char* name;
  int col;
  const char* text;
  std::uint8_t attr;
  const char* expected;
};

class PresenterChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(PresenterChanges, SendsOnlyTheChange) {
  const ChangeCase& c = GetParam();
  Presenter presenter(TerminalCaps::ansi(16), testGlyphs());
  CellGrid grid = filled(' ', 0x07);
  put(grid, 3, 10, "abcdefghijklmnop", 0x07);
  (void)presenter.present(grid, Cursor{});
  put(grid, 3, c.col, c.text, c.attr);
  EXPECT_EQ(presenter.present(grid, Cursor{}), std::string(c.expected));
}

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresenterChanges,
    ::testing::Values(ChangeCase{"OneCell", 12, "X", 0x07, "\x1b[4;13HX"},
                      ChangeCase{"Unchanged", 12, "c", 0x07, ""},
                      // A gap of one or two plain cells is cheaper to send than a position.
                      ChangeCase{"GapOfOneBridged", 10, "A?C", 0x07, "\x1b[4;11HAbC"},
                      ChangeCase{"GapOfTwoBridged", 10, "A??D", 0x07, "\x1b[4;11HAbcD"},
                      // A longer gap: a move within the row, shorter than a position.
                      ChangeCase{"LongGapTwoRuns", 10, "A?????????K", 0x07, "\x1b[4;11HA\x1b[9CK"},
                      // Attributes go out where they change, and only there, in
                      // one string.
                      ChangeCase{"AttributeChange", 11, "b", 0x1e, "\x1b[4;12H\x1b[93;44mb"},
                      ChangeCase{"FlagAddedWithoutReset", 11, "b", 0x87, "\x1b[4;12H\x1b[5mb"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Presenter, GapWithAnotherAttributeIsNotBridged) {
  Presenter presenter(TerminalCaps::ansi(16), testGlyphs());
  CellGrid grid = filled(' ', 0x07);
  (void)presenter.present(grid, Cursor{});
  put(grid, 0, 0, "A", 0x1e);
  put(grid, 0, 2, "B", 0x1e);
  // The gap cell has attribute 7: bridging it would mean two more changes.
  EXPECT_EQ(presenter.present(grid, Cursor{}), "\x1b[1;1H\x1b[93;44mA\x1b[3GB");
}

TEST(Presenter, FlagThatGoesMeansAReset) {
  Presenter presenter(TerminalCaps::ansi(16), testGlyphs());
  CellGrid grid = filled(' ', 0x07);
  (void)presenter.present(grid, Cursor{});
  put(grid, 0, 0, "A", 0x8f);
  EXPECT_EQ(presenter.present(grid, Cursor{}), "\x1b[1;1H\x1b[5;97mA");
  put(grid, 0, 1, "B", 0x07);
  EXPECT_EQ(presenter.present(grid, Cursor{}), "\x1b[1;2H\x1b[0;37;40mB");
}

TEST(Presenter, DirectColourSendsThePcPaletteOnlyWhereItChanges) {
  Presenter presenter(capsFor(kDirect), testGlyphs());
  CellGrid grid = filled(' ', 0x07);
  (void)presenter.present(grid, Cursor{});
  put(grid, 0, 0, "AB", 0x1b);  // the start colours: light cyan on blue
  put(grid, 0, 2, "C", 0x16);   // brown on blue
  EXPECT_EQ(presenter.present(grid, Cursor{}),
            "\x1b[1;1H\x1b[38;2;85;255;255;48;2;0;0;170mAB\x1b[38;2;170;85;0mC");
}

TEST(Presenter, PlacesAndShowsTheCursorOnlyWhenItMoves) {
  Presenter presenter(TerminalCaps::ansi(16), testGlyphs());
  CellGrid grid = filled(' ', 0x07);
  (void)presenter.present(grid, Cursor{2, 3, true});
  EXPECT_EQ(presenter.present(grid, Cursor{2, 3, true}), "");
  EXPECT_EQ(presenter.present(grid, Cursor{2, 4, true}), "\x1b[3;5H");
  EXPECT_EQ(presenter.present(grid, Cursor{2, 4, false}), "\x1b[?25l");
  EXPECT_EQ(presenter.present(grid, Cursor{2, 4, false}), "");
  EXPECT_EQ(presenter.present(grid, Cursor{2, 4, true}), "\x1b[3;5H\x1b[?25h");
}

TEST(Presenter, AnUnderlineCursorIsSentOnlyWhereTheShapeChanges) {
  TerminalCaps caps = TerminalCaps::ansi(16);
  caps.underlineCursor = "\x1b[4 q";
  caps.defaultCursor = "\x1b[2 q";
  Presenter presenter(caps, testGlyphs());
  CellGrid grid = filled(' ', 0x07);
  EXPECT_EQ(presenter.present(grid, Cursor{2, 3, true}).find(" q"), std::string_view::npos);
  EXPECT_EQ(presenter.present(grid, Cursor{2, 3, true, true}), "\x1b[4 q");
  EXPECT_EQ(presenter.present(grid, Cursor{2, 4, true, true}), "\x1b[3;5H");
  // Hidden, the shape is left as it is; shown again, it is the one wanted.
  EXPECT_EQ(presenter.present(grid, Cursor{2, 4, false, false}), "\x1b[?25l");
  EXPECT_EQ(presenter.present(grid, Cursor{2, 4, true, false}), "\x1b[3;5H\x1b[?25h\x1b[2 q");
  (void)presenter.present(grid, Cursor{2, 4, true, true});
  presenter.cursorShapeRestored();
  EXPECT_EQ(presenter.present(grid, Cursor{2, 4, true, true}), "\x1b[4 q");
  // A terminal without the strings keeps its own cursor.
  Presenter plain(TerminalCaps::ansi(16), testGlyphs());
  (void)plain.present(grid, Cursor{2, 3, true});
  EXPECT_EQ(plain.present(grid, Cursor{2, 3, true, true}), "");
}

TEST(Presenter, InvalidateRepaintsEverythingOnAClearScreen) {
  Presenter presenter(TerminalCaps::ansi(16), testGlyphs());
  CellGrid grid = filled('x', 0x1b);
  (void)presenter.present(grid, Cursor{});
  presenter.invalidate();
  const std::string out(presenter.present(grid, Cursor{}));
  EXPECT_EQ(out.rfind("\x1b[m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), kScreenRows * kScreenCols);
  ModelTerminal term;
  term.feed(out);
  expectShows(term, grid, 16);
}

TEST(Presenter, EnlargeRequestIsOneLineCutToTheWidth) {
  Presenter presenter(TerminalCaps::ansi(16), testGlyphs());
  CellGrid grid = filled('x', 0x1b);
  (void)presenter.present(grid, Cursor{});
  EXPECT_EQ(presenter.enlargeRequest(80), "\x1b[m\x1b[H\x1b[2J" + std::string(kEnlargeRequest));
  EXPECT_EQ(presenter.enlargeRequest(10),
            "\x1b[m\x1b[H\x1b[2J" + std::string(kEnlargeRequest.substr(0, 10)));
  // The grid comes back whole on the next present.
  ModelTerminal term;
  term.feed(presenter.present(grid, Cursor{}));
  expectShows(term, grid, 16);
}

TEST(Presenter, FramesUseTheLineDrawingSetAndLeaveItBeforeOtherCells) {
  Presenter presenter(TerminalCaps::ansi(16), testGlyphs());
  CellGrid grid = filled(' ', 0x07);
  (void)presenter.present(grid, Cursor{});
  grid[0] = Cell{218, 0x07};
  grid[1] = Cell{196, 0x07};
  grid[2] = Cell{'a', 0x07};
  grid[3] = Cell{196, 0x1e};
  EXPECT_EQ(presenter.present(grid, Cursor{}), "\x1b[1;1H\x1b(0lq\x1b(Ba\x1b[93;44m\x1b(0q\x1b(B");
}

// ---------------------------------------------------------------------------
// Glyphs whose width is not one, and runs of Tamil cells.

TEST(Presenter, GlyphOfOtherWidthIsFollowedByAPosition) {
  GlyphTable glyphs = testGlyphs();
  glyphs.entries[250] = {"一", 2, false, false};
  glyphs.entries[251] = {" \u0BCD", 0, false, false};
  Presenter presenter(TerminalCaps::ansi(16), glyphs);
  CellGrid grid = filled(' ', 0x07);
  put(grid, 0, 10, "abcd", 0x07);
  (void)presenter.present(grid, Cursor{});
  grid[10].code = 250;
  grid[12].code = 251;
  // The wide glyph covers its neighbour, which is drawn again after it.
  EXPECT_EQ(presenter.present(grid, Cursor{}), "\x1b[1;11H一\x1b[1;12Hb \u0BCD");
  grid[10].code = 'a';
  // Overwriting the wide glyph blanks its neighbour on the terminal.
  EXPECT_EQ(presenter.present(grid, Cursor{}), "\x1b[1;11Hab");
}

GlyphTable runGlyphs() {
  GlyphTable glyphs = testGlyphs();
  // Reorders like a visual-to-logical conversion would: the run reversed.
  glyphs.tamilRun = [](std::string_view codes, std::string& out) {
    out += '<';
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) out += char('a' + (*it - 160));
    out += '>';
  };
  return glyphs;
}

TEST(Presenter, TamilRunGoesOutAsOneStringAtItsOwnPosition) {
  Presenter presenter(TerminalCaps::ansi(16), runGlyphs());
  CellGrid grid = filled(' ', 0x07);
  (void)presenter.present(grid, Cursor{});
  const std::uint8_t run[] = {160, 161, 162};
  for (int i = 0; i < 3; ++i) grid[kScreenCols + 5 + i] = Cell{run[i], 0x07};
  grid[kScreenCols + 8] = Cell{'|', 0x07};
  // The run's cells are blanked first: a shaping terminal may not write them all.
  EXPECT_EQ(presenter.present(grid, Cursor{}), "\x1b[2;6H   \x1b[2;6H<cba>\x1b[2;9H|");
}

struct RunChange {
  const char* name;
  int col;
  Cell cell;
  const char* expected;
};

class PresenterTamilRuns : public ::testing::TestWithParam<RunChange> {};

// A change anywhere in a run, or to its extent, sends the whole run again.
TEST_P(PresenterTamilRuns, ChangedRunIsSentWhole) {
  const RunChange& c = GetParam();
  Presenter presenter(TerminalCaps::ansi(16), runGlyphs());
  CellGrid grid = filled(' ', 0x07);
  for (int i = 0; i < 4; ++i) grid[10 + i] = Cell{std::uint8_t(160 + i), 0x07};
  (void)presenter.present(grid, Cursor{});
  grid[c.col] = c.cell;
  EXPECT_EQ(presenter.present(grid, Cursor{}), std::string(c.expected));
}

void PrintTo(const RunChange& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresenterTamilRuns,
    ::testing::Values(
        RunChange{"InsideTheRun", 12, Cell{165, 0x07}, "\x1b[1;11H    \x1b[1;11H<dfba>"},
        RunChange{"RunGrows", 14, Cell{165, 0x07}, "\x1b[1;11H     \x1b[1;11H<fdcba>"},
        RunChange{"RunShrinks", 13, Cell{'x', 0x07}, "\x1b[1;11H   \x1b[1;11H<cba>\x1b[1;14Hx"},
        RunChange{"RunSplitByAttribute", 11, Cell{161, 0x1e},
                  "\x1b[1;11H \x1b[1;11H<a>\x1b[1;12H\x1b[93;44m \x1b[1;12H<b>"
                  "\x1b[1;13H\x1b[37;40m  \x1b[1;13H<dc>"}),
    [](const auto& p) { return std::string(p.param.name); });

// A terminal that takes one column per syllable and draws it wider (mlterm):
// here each pair of codes is one letter 'S'.
GlyphTable flowingGlyphs() {
  GlyphTable glyphs = testGlyphs();
  glyphs.tamilRun = [](std::string_view codes, std::string& out) {
    out.append((codes.size() + 1) / 2, 'S');
  };
  glyphs.tamilRowsFlow = true;
  return glyphs;
}

std::string rowShown(const ModelTerminal& term, int row) {
  std::string text;
  for (int col = 0; col < kScreenCols; ++col) text += term.at(row, col).text;
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Presenter, RowWithARunFlowsWhereRunsAreDrawnWide) {
  Presenter presenter(TerminalCaps::ansi(16), flowingGlyphs());
  ModelTerminal term;
  CellGrid grid = filled(' ', 0x07);
  put(grid, 2, 0, "|ab", 0x07);
  for (int i = 0; i < 4; ++i) grid[2 * kScreenCols + 3 + i] = Cell{std::uint8_t(160 + i), 0x1b};
  put(grid, 2, 7, " cd", 0x07);
  grid[2 * kScreenCols + 79] = Cell{179, 0x07};
  put(grid, 3, 0, "plain row", 0x07);
  term.feed(presenter.present(grid, Cursor{}));
  // What follows the run comes right after what the terminal drew of it:
  // nothing was left blank behind it to push the frame out of the row.
  EXPECT_EQ(rowShown(term, 2), "|abSS cd" + std::string(69, ' ') + "│");
  EXPECT_EQ(term.at(2, 3).pen, expectedPen(0x1b, 16));
  EXPECT_EQ(rowShown(term, 3), "plain row");

  // A change anywhere in such a row sends the whole row again; other rows
  // go as usual.
  put(grid, 2, 9, "x", 0x07);
  put(grid, 3, 0, "P", 0x07);
  const std::string out(presenter.present(grid, Cursor{}));
  EXPECT_EQ(out.find("\x1b[3;1H\x1b[m\x1b[K\x1b[37;40m|ab"), 0u)
      << "the row blanked in the terminal's own colours, then sent: " << out;
  EXPECT_NE(out.find("\x1b[4;1HP"), std::string::npos) << out;
  term.feed(out);
  EXPECT_EQ(rowShown(term, 2), "|abSS cx" + std::string(69, ' ') + "│");

  // Unchanged, nothing goes out.
  EXPECT_EQ(presenter.present(grid, Cursor{}), "");

  // The run goes: the row is sent whole once more, in its columns, with
  // nothing left of the longer row the terminal showed.
  for (int i = 0; i < 4; ++i) grid[2 * kScreenCols + 3 + i] = Cell{'t', 0x07};
  grid[2 * kScreenCols + 79] = Cell{' ', 0x07};
  term.feed(presenter.present(grid, Cursor{}));
  EXPECT_EQ(rowShown(term, 2), "|abtttt cx");
  put(grid, 2, 1, "B", 0x07);
  EXPECT_EQ(presenter.present(grid, Cursor{}), "\x1b[3;2HB")
      << "a row without runs goes as usual again";

  // A run comes into a full row: the stream ends short of the last column,
  // and the frame the terminal showed there is gone.
  grid[2 * kScreenCols + 79] = Cell{179, 0x07};
  term.feed(presenter.present(grid, Cursor{}));
  grid[2 * kScreenCols + 3] = Cell{160, 0x07};
  grid[2 * kScreenCols + 4] = Cell{161, 0x07};
  term.feed(presenter.present(grid, Cursor{}));
  EXPECT_EQ(rowShown(term, 2), "|BbStt cx" + std::string(69, ' ') + "│");
}

TEST(Presenter, GlyphModeDrawsTamilCellByCell) {
  Presenter presenter(TerminalCaps::ansi(16), testGlyphs());
  CellGrid grid = filled(' ', 0x07);
  (void)presenter.present(grid, Cursor{});
  for (int i = 0; i < 3; ++i) grid[10 + i] = Cell{std::uint8_t(160 + i), 0x07};
  (void)presenter.present(grid, Cursor{});
  grid[11].code = 165;
  EXPECT_EQ(presenter.present(grid, Cursor{}), "\x1b[1;12HT");
}

// ---------------------------------------------------------------------------
// The screen font: every Tamil code a private-use code point of one cell,
// syllables as their slices.

GlyphTable fontGlyphs(screen_font::TamilDrawing drawing) {
  return buildGlyphTable(tamil::GlyphMap::tamilFont(), OutputCharset{"UTF-8", true}, "", drawing);
}

std::string utf8(char32_t cp) {
  std::string s;
  base::appendUtf8(s, cp);
  return s;
}

// The slice of cell `i` of the syllable that `codes` is.
std::string sliceOf(const std::string& codes, std::size_t i) {
  char32_t cells[tamil::kMaxSyllableCells] = {};
  EXPECT_EQ(tamil::fontSyllable(codes, cells), codes.size()) << "no syllable of the plan";
  return utf8(cells[i]);
}

std::string glyphOf(std::uint8_t code) {
  return utf8(tamil::fontGlyph(code));
}

// The cells of the word that `codes` is, laid out.
std::string wordOf(const std::string& codes) {
  std::u32string cells(codes.size(), U'\0');
  tamil::fontWord(codes, cells.data());
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    out += cells[i] != 0 ? utf8(cells[i]) : glyphOf(static_cast<std::uint8_t>(codes[i]));
  }
  return out;
}

void putCodes(CellGrid& grid, int row, int col, const std::string& codes, std::uint8_t attr) {
  for (char c : codes) grid[row * kScreenCols + col++] = Cell{static_cast<std::uint8_t>(c), attr};
}

const std::uint8_t kKa = tamil::consonantCode(tamil::cKa);
const std::uint8_t kMa = tamil::consonantCode(tamil::cMa);
const std::string kKu = {char(kKa), char(tamil::signCode(tamil::Sign::u))};
const std::string kKaa = {char(kKa), char(tamil::signCode(tamil::Sign::aa))};
const std::string kKo = {char(tamil::signCode(tamil::Sign::e)), char(kKa),
                         char(tamil::signCode(tamil::Sign::aa))};

TEST(PresenterFont, WordsGoOutLaidOutOneCellEach) {
  Presenter presenter(TerminalCaps::ansi(16), fontGlyphs(screen_font::TamilDrawing::font));
  CellGrid grid = filled(' ', 0x07);
  (void)presenter.present(grid, Cursor{});
  // The word கொம, then a frame piece; a word of one syllable is its slices.
  putCodes(grid, 2, 10, kKo + char(kMa), 0x07);
  grid[2 * kScreenCols + 14] = Cell{'|', 0x07};
  putCodes(grid, 2, 16, kKo, 0x07);
  const std::string word = wordOf(kKo + char(kMa));
  EXPECT_NE(word, sliceOf(kKo, 0) + sliceOf(kKo, 1) + sliceOf(kKo, 2) + glyphOf(kMa));
  EXPECT_EQ(presenter.present(grid, Cursor{}),
            "\x1b[3;11H" + word + "| " + sliceOf(kKo, 0) + sliceOf(kKo, 1) + sliceOf(kKo, 2));
}

// A word's ink reaches over its cells: a change inside a word sends all of
// it again, in one stretch; a change in another word leaves it alone.
TEST(PresenterFont, ChangeInAWordResendsTheWholeWord) {
  const std::uint8_t aa = tamil::signCode(tamil::Sign::aa);
  const std::uint8_t e = tamil::signCode(tamil::Sign::e);
  struct Case {
    const char* name;
    int col;
    std::uint8_t code;
    std::string expected;
  };
  const std::string at10 = "\x1b[1;11H";
  const std::vector<Case> cases = {
      // கும becomes காம: the whole word, though ம's cell is unchanged.
      {"SignChanged", 11, aa, at10 + wordOf(kKaa + char(kMa))},
      // The sign goes: two words of one code, each its own glyph.
      {"SignRemoved", 11, ' ', at10 + glyphOf(kKa) + " " + glyphOf(kMa)},
      // A prefix sign joins the word at its start.
      {"PrefixAdded", 9, e, "\x1b[1;10H" + wordOf(char(e) + kKu + char(kMa))},
      // A word of its own one cell apart leaves this one alone.
      {"ApartFromIt", 14, kKa, "\x1b[1;15H" + glyphOf(kKa)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Presenter presenter(TerminalCaps::ansi(16), fontGlyphs(screen_font::TamilDrawing::font));
    CellGrid grid = filled(' ', 0x07);
    putCodes(grid, 0, 10, kKu + char(kMa), 0x07);
    (void)presenter.present(grid, Cursor{});
    grid[static_cast<std::size_t>(c.col)].code = c.code;
    EXPECT_EQ(presenter.present(grid, Cursor{}), c.expected);
  }
}

// Random edits of rows of Tamil codes: the screen the presenter keeps up to
// date bit by bit is always the screen it would draw from nothing.
TEST(PresenterFont, ScreenKeptUpToDateIsTheScreenDrawnAnew) {
  const TerminalCaps caps = TerminalCaps::ansi(16);
  for (screen_font::TamilDrawing drawing :
       {screen_font::TamilDrawing::font, screen_font::TamilDrawing::fontSingles}) {
    const GlyphTable glyphs = fontGlyphs(drawing);
    Presenter presenter(caps, glyphs);
    ModelTerminal term;
    std::mt19937 rng(77);
    std::vector<std::uint8_t> codes = {' ', 'a', 196};
    for (int code = 128; code < 256; ++code) {
      if (tamil::isTamilCode(std::uint8_t(code))) codes.push_back(std::uint8_t(code));
    }
    CellGrid grid = filled(' ', 0x07);
    for (int frame = 0; frame < 300; ++frame) {
      for (int e = 0; e < 6; ++e) {
        const int row = int(rng() % 4), col = int(rng() % kScreenCols);
        const std::uint8_t attr = rng() % 5 == 0 ? 0x1e : 0x07;
        grid[row * kScreenCols + col] = Cell{codes[rng() % codes.size()], attr};
      }
      term.feed(presenter.present(grid, Cursor{}));
      Presenter fresh(caps, glyphs);
      ModelTerminal anew;
      anew.feed(fresh.present(grid, Cursor{}));
      for (int i = 0; i < 4 * kScreenCols; ++i) {
        ASSERT_EQ(term.at(i / kScreenCols, i % kScreenCols).text,
                  anew.at(i / kScreenCols, i % kScreenCols).text)
            << "frame " << frame << " cell " << i;
        ASSERT_EQ(term.at(i / kScreenCols, i % kScreenCols).pen,
                  anew.at(i / kScreenCols, i % kScreenCols).pen);
      }
    }
  }
}

TEST(PresenterFont, SinglesOnlyWithoutSlices) {
  Presenter presenter(TerminalCaps::ansi(16), fontGlyphs(screen_font::TamilDrawing::fontSingles));
  CellGrid grid = filled(' ', 0x07);
  (void)presenter.present(grid, Cursor{});
  putCodes(grid, 0, 0, kKo, 0x07);
  EXPECT_EQ(presenter.present(grid, Cursor{}), "\x1b[1;1H" + glyphOf(std::uint8_t(kKo[0])) +
                                                   glyphOf(kKa) + glyphOf(std::uint8_t(kKo[2])));
}

}  // namespace
}  // namespace eluvir::terminal
