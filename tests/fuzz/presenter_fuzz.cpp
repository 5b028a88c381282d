// The presenter against a real terminal emulator. A sequence of grids, each
// a few edits away from the one before (with now and then a repaint after
// someone else wrote on the terminal, or the request to enlarge it), is
// presented; the bytes go to libvterm, which must then show exactly the
// grid: every cell's character in its colours, Tamil runs as their text
// over their cells, the cursor where the program put it.
//
// Input: the terminal (its strings, colours, character set), the glyph map
// and the way Tamil is drawn, then a list of edits and presents.

#include <fcntl.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "fuzz.h"
#include "tamil/font.h"
#include "tamil/glyph_map.h"
#include "tamil/glyph_plan.h"
#include "tamil/word_layout.h"
#include "terminal/presenter.h"
#include "terminal/terminal_caps.h"

#include <term.h>  // last: it defines a macro for every capability name

namespace {

using eluvir::fuzz::Input;
using eluvir::fuzz::shown;
using namespace eluvir::terminal;
namespace os = eluvir::os;
namespace tamil = eluvir::tamil;
namespace screen_font = eluvir::screen_font;

// xterm's line-drawing pairs: every VT100 graphic character as itself.
constexpr std::string_view kVt100Pairs = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

/// libvterm, fed bytes, read cell by cell.
class Emulator {
 public:
  explicit Emulator(bool utf8, int rows = kScreenRows) : vt_(vterm_new(rows, kScreenCols)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<Emulator*>(user)->cursorVisible_ = val->boolean != 0;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }
  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  std::string text(int row, int col) const {
    const VTermScreenCell c = cell(row, col);
    std::string out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
      eluvir::base::appendUtf8(out, static_cast<char32_t>(c.chars[i]));
    }
    return out.empty() ? " " : out;
  }
  Cursor cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return Cursor{pos.row, pos.col, cursorVisible_};
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
};

/// One terminal the presenter may talk to.
struct Terminal {
  TerminalCaps caps;
  bool direct = false;
  std::string start;  // what the console sends first: the line-drawing set's set-up (enacs)
};

// The terminals: the ECMA-48 forms with 16, 8 and no colours, direct
// colour, without inserting and deleting lines or without a scroll region,
// and some terminfo entries libvterm understands.
const std::vector<Terminal>& terminals() {
  static const std::vector<Terminal> all = [] {
    std::vector<Terminal> out;
    for (int colours : {16, 8, 0}) out.push_back({TerminalCaps::ansi(colours), false, {}});
    Terminal direct{TerminalCaps::ansi(16), true, {}};
    direct.caps.useDirectColour();
    out.push_back(direct);
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (const char* name : {"xterm-256color", "screen", "vt100", "vt220"}) {
      int status = 0;
      if (setupterm(name, fd, &status) != 0) continue;
      out.push_back({capsFromTerminfo(), false, modesFromTerminfo().acsEnable});
      del_curterm(cur_term);
    }
    ::close(fd);
    // Last, so that the inputs named after a terminal keep theirs.
    Terminal regionOnly{TerminalCaps::ansi(16), false, {}};
    regionOnly.caps.deleteLines = nullptr;
    regionOnly.caps.insertLines = nullptr;
    out.push_back(regionOnly);
    Terminal linesOnly{TerminalCaps::ansi(16), false, {}};
    linesOnly.caps.scrollRegion = nullptr;
    out.push_back(linesOnly);
    return out;
  }();
  return all;
}

/// How cells reach the terminal: a glyph map, a character set, a drawing.
struct Drawing {
  tamil::GlyphMap map;
  bool utf8;
  screen_font::TamilDrawing tamil;
  bool flow;
  GlyphTable table;
  std::array<std::string, 256> shown;  // what the emulator shows for each code's entry
  std::vector<std::uint8_t> codes;     // the codes a grid may hold: one column each
};

const Drawing& drawing(std::size_t i) {
  static std::map<std::size_t, std::unique_ptr<Drawing>> cache;
  auto& slot = cache[i];
  if (slot) return *slot;
  struct Choice {
    bool tamil, utf8;
    screen_font::TamilDrawing drawing;
    bool flow;
  };
  static constexpr Choice kChoices[] = {
      {true, true, screen_font::TamilDrawing::glyphs, false},
      {true, true, screen_font::TamilDrawing::runs, false},
      {true, true, screen_font::TamilDrawing::runs, true},
      {true, true, screen_font::TamilDrawing::font, false},
      {true, true, screen_font::TamilDrawing::fontSingles, false},
      {false, true, screen_font::TamilDrawing::glyphs, false},
      {true, false, screen_font::TamilDrawing::glyphs, false},
  };
  const Choice& c = kChoices[i % std::size(kChoices)];
  slot = std::make_unique<Drawing>(
      Drawing{c.tamil ? tamil::GlyphMap::tamilFont() : tamil::GlyphMap::pcCharset(),
              c.utf8,
              c.drawing,
              c.flow,
              {},
              {},
              {}});
  Drawing& d = *slot;
  const OutputCharset charset = c.utf8 ? OutputCharset{} : OutputCharset{"ANSI_X3.4-1968", false};
  d.table = buildGlyphTable(d.map, charset, kVt100Pairs, c.drawing);
  d.table.tamilRowsFlow = c.flow;
  for (int code = 0; code < 256; ++code) {
    const GlyphTable::Entry& e = d.table.entries[static_cast<std::size_t>(code)];
    Emulator alone(c.utf8);
    alone.feed(e.acs ? "\x1b(0" + e.bytes + "\x1b(B" : e.bytes);
    d.shown[static_cast<std::size_t>(code)] = alone.text(0, 0);
    // A glyph of another width cannot show in its own cell on any terminal.
    if (e.width == 1) d.codes.push_back(static_cast<std::uint8_t>(code));
  }
  return d;
}

// The codes of the screen font's syllables: the cells whose slices depend
// on their neighbours.
const std::vector<std::string>& syllables() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (const auto& entry : eluvir::tamil::glyphPlan()) {
      if (entry.codes.size() >= 2) out.push_back(entry.codes);
    }
    return out;
  }();
  return all;
}

struct Pen {
  int fg = -1, bg = -1;  // palette index, or 0x1000000 + RGB, -1 the default
  bool bold = false, blink = false, reverse = false, underline = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

int colourOf(const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return 0x1000000 | (c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue;
}

Pen penShown(const VTermScreenCell& c) {
  return Pen{colourOf(c.fg, true), colourOf(c.bg, false), c.attrs.bold != 0,
             c.attrs.blink != 0,   c.attrs.reverse != 0,  c.attrs.underline != 0};
}

// What a PC attribute must look like on the terminal.
Pen penFor(std::uint8_t attr, const Terminal& t) {
  static constexpr int kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  Pen pen;
  pen.blink = (attr & 0x80) != 0;
  const int colours = t.caps.colours();
  if (t.direct) {
    pen.fg = 0x1000000 | static_cast<int>(kPcPalette[static_cast<std::size_t>(fg)]);
    pen.bg = 0x1000000 | static_cast<int>(kPcPalette[static_cast<std::size_t>(bg)]);
  } else if (colours >= 16) {
    pen.fg = kTerminalColour[fg & 7] + (fg & 8);
    pen.bg = kTerminalColour[bg];
  } else if (colours >= 8) {
    pen.fg = kTerminalColour[fg & 7];
    pen.bg = kTerminalColour[bg];
    pen.bold = fg >= 8;
  } else {
    pen.bold = fg >= 8;
    pen.reverse = bg == 7;
    pen.underline = (fg & 7) == 1 && bg == 0;
  }
  return pen;
}

std::string rowShown(const Emulator& term, int row, int from, int to) {
  std::string out;
  for (int col = from; col < to; ++col) out += term.text(row, col);
  return out;
}

void expectShows(const Emulator& term, const CellGrid& grid, Cursor cursor, const Terminal& t,
                 const Drawing& d, int frame, int terminalRows) {
  const std::string where = "frame " + std::to_string(frame) + ", ";
  // The terminal's rows past the grid stay as the first clear left them,
  // whatever scrolled above them.
  for (int row = kScreenRows; row < terminalRows; ++row) {
    FUZZ_CHECK(rowShown(term, row, 0, kScreenCols) == std::string(kScreenCols, ' '),
               where + "row " + std::to_string(row) + " past the grid is not blank");
  }
  for (int row = 0; row < kScreenRows; ++row) {
    const Cell* line = &grid[static_cast<std::size_t>(row * kScreenCols)];
    // The slices of the screen font's syllables, taken from the left in
    // each stretch of Tamil cells, the longest first.
    std::array<char32_t, kScreenCols> slices{};
    if (d.table.tamilSyllable || d.table.tamilWord) {
      for (int col = 0; col < kScreenCols;) {
        int end = col;
        while (end < kScreenCols && d.table.entries[line[end].code].tamil) ++end;
        std::string codes;
        for (int c = col; c < end; ++c) codes += static_cast<char>(line[c].code);
        if (d.table.tamilWord) {
          eluvir::tamil::fontWord(codes, &slices[static_cast<std::size_t>(col)]);
          col = end + 1;
          continue;
        }
        for (std::size_t at = 0; at < codes.size();) {
          const std::size_t n = eluvir::tamil::fontSyllable(
              std::string_view(codes).substr(at), &slices[static_cast<std::size_t>(col) + at]);
          at += n == 0 ? 1 : n;
        }
        col = end + 1;
      }
    }
    for (int col = 0; col < kScreenCols;) {
      const Cell& cell = line[col];
      const std::string at =
          where + "row " + std::to_string(row) + " col " + std::to_string(col) + ": ";
      int end = col + 1;
      std::string expected;
      if (d.table.tamilRun && d.table.entries[cell.code].tamil) {
        // A run of Tamil cells in one colour shows as its text across them.
        while (end < kScreenCols && d.table.entries[line[end].code].tamil &&
               line[end].attr == cell.attr)
          ++end;
        std::string codes;
        for (int c = col; c < end; ++c) codes += static_cast<char>(line[c].code);
        d.map.appendTamilRun(codes, expected);
      } else if (slices[static_cast<std::size_t>(col)] != 0) {
        eluvir::base::appendUtf8(expected, slices[static_cast<std::size_t>(col)]);
      } else {
        expected = d.shown[cell.code];
      }
      const std::string got = rowShown(term, row, col, end);
      FUZZ_CHECK(got == expected, at + "shows " + shown(got) + " for " + shown(expected) +
                                      " (code " + std::to_string(cell.code) + ")");
      for (int c = col; c < end; ++c) {
        FUZZ_CHECK(penShown(term.cell(row, c)) == penFor(cell.attr, t),
                   at + "attribute " + std::to_string(cell.attr) + " shows wrong");
      }
      col = end;
    }
  }
  const Cursor shownCursor = term.cursor();
  // A terminal that cannot hide its cursor (vt100) shows it all the time.
  if (!t.caps.hideCursor.empty()) {
    FUZZ_CHECK(shownCursor.visible == cursor.visible, where + "the cursor's visibility is wrong");
  }
  if (cursor.visible) {
    FUZZ_CHECK(shownCursor.row == cursor.row && shownCursor.col == cursor.col,
               where + "the cursor stands at " + std::to_string(shownCursor.row) + "," +
                   std::to_string(shownCursor.col) + ", not " + std::to_string(cursor.row) + "," +
                   std::to_string(cursor.col));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t which = in.byte();
  const Terminal& t = terminals()[which % terminals().size()];
  const Drawing& d = drawing(in.byte());
  if (!d.utf8 && t.caps.acsOn.empty())
    return 0;  // no line-drawing set: frames are stand-ins anyway

  // The terminal is the grid's height or taller, and the presenter knows
  // its height or not.
  const std::size_t height = which / terminals().size() % 4;
  const int terminalRows = height >= 2 ? kScreenRows + 5 : kScreenRows;
  Presenter presenter(t.caps, d.table);
  if (height % 2 == 1) presenter.setScreenRows(terminalRows);
  Emulator term(d.utf8, terminalRows);
  term.feed(t.start);
  CellGrid grid;
  grid.fill(Cell{' ', 0x07});
  Cursor cursor{};
  auto code = [&](std::uint8_t b) { return d.codes[b % d.codes.size()]; };
  int frame = 0;
  auto present = [&] {
    term.feed(presenter.present(grid, cursor));
    expectShows(term, grid, cursor, t, d, frame++, terminalRows);
  };
  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    const int row = in.byte() % kScreenRows;
    const int col = in.byte() % kScreenCols;
    switch (op % 8) {
      case 0:
      case 1: {  // a stretch of one code, or of codes from the input, in one attribute
        const int length = 1 + in.byte() % 24;
        const std::uint8_t attr = in.byte();
        const std::uint8_t first = in.byte();
        for (int c = col; c < std::min(kScreenCols, col + length); ++c) {
          grid[static_cast<std::size_t>(row * kScreenCols + c)] =
              Cell{code(op % 8 == 0 ? first : in.byte()), attr};
        }
        break;
      }
      case 2: {  // Tamil: codes of the upper half from the input, or syllables
        const int length = 1 + in.byte() % 16;
        const std::uint8_t attr = in.byte();
        std::string codes;
        while (codes.size() < static_cast<std::size_t>(length)) {
          if ((op & 8) != 0) {
            const std::size_t pick = (in.byte() << 8 | in.byte()) % syllables().size();
            codes += syllables()[pick];
          } else {
            codes += static_cast<char>(in.byte() | 0x80);
          }
        }
        for (int c = col; c < std::min(kScreenCols, col + length); ++c) {
          grid[static_cast<std::size_t>(row * kScreenCols + c)] =
              Cell{code(static_cast<std::uint8_t>(codes[static_cast<std::size_t>(c - col)])), attr};
        }
        break;
      }
      case 3: {  // new attributes for a stretch, codes kept
        const int length = 1 + in.byte() % 40;
        const std::uint8_t attr = in.byte();
        for (int c = col; c < std::min(kScreenCols, col + length); ++c) {
          grid[static_cast<std::size_t>(row * kScreenCols + c)].attr = attr;
        }
        break;
      }
      case 4:
        cursor = Cursor{row, col, (op & 8) == 0};
        present();
        break;
      case 5: {  // someone else wrote on the terminal; the next present repaints
        presenter.invalidate();
        term.feed("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) +
                  "H\x1b[1;7;35mtext \x1b[41m!\x1b[m");
        break;
      }
      case 6:
        term.feed(presenter.enlargeRequest(col));
        break;
      case 7:
        if ((op & 8) != 0) {
          // A window's inside scrolled: rows row..bottom, columns col..right,
          // up or down by a few lines, the lines coming in one code.
          const int bottom = std::min(kScreenRows - 1, row + 1 + in.byte() % kScreenRows);
          const int right = std::min(kScreenCols, col + 1 + in.byte() % kScreenCols);
          const int k = 1 + in.byte() % 4;
          const bool up = (op & 16) != 0;
          const Cell fill{code(in.byte()), in.byte()};
          for (int i = 0; i <= bottom - row; ++i) {
            const int to = up ? row + i : bottom - i;
            const int from = up ? to + k : to - k;
            for (int c = col; c < right; ++c) {
              grid[static_cast<std::size_t>(to * kScreenCols + c)] =
                  from >= row && from <= bottom
                      ? grid[static_cast<std::size_t>(from * kScreenCols + c)]
                      : fill;
            }
          }
          break;
        }
        grid.fill(Cell{code(static_cast<std::uint8_t>(row)), static_cast<std::uint8_t>(col * 3)});
        break;
    }
  }
  present();
  return 0;
}
