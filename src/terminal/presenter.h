#pragma once
// The presenter turns cell grids into the bytes a terminal needs to show
// them. It keeps the grid it drew last and sends only what changed: every
// stretch of changed cells starts at a place reached by an explicit cursor
// position, or by a move within a row from a place the presenter is sure
// of (after a position, a scroll, or cells of a sure width), so no
// terminal's idea of a character's width can shift a column. Attributes
// are sent only where they change, several in one string, and the
// stretches may go in another order than the screen's where that saves pen
// changes. It writes nothing itself; the console sends what it returns in
// one write.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/cells.h"

namespace eluvir::terminal {

/// The terminal strings the presenter uses, ready to send (parameters applied,
/// padding removed); an empty string means the terminal lacks that ability.
struct TerminalCaps {
  /// Cursor to (row, col) for every cell of the grid, row after row.
  std::vector<std::string> moveTo;
  /// Shorter moves inside the cursor's row, used only where the presenter
  /// knows that row: to a column, by column (hpa; empty: none); right by n
  /// columns, by n (cuf; empty: none); to the row's first column (cr).
  std::vector<std::string> columnTo, rightBy;
  std::string carriageReturn;
  /// The cursor to a row, by row, keeping its column (vpa; empty: none).
  std::vector<std::string> rowTo;
  /// A cell written in the last column leaves the cursor in its row (the
  /// console turns autowrap off).
  bool lastColumnKeepsRow = false;
  std::string clear;       // whole screen blank, cursor home
  std::string clearToEnd;  // the rest of the cursor's row blank (el)
  std::string reset;       // every attribute off (sgr0)
  std::string bold, blink, reverse, underline;
  /// Foreground and background colour strings by terminal (ANSI) colour
  /// number: 16 or 8 foregrounds and 8 backgrounds; both empty without colour.
  std::vector<std::string> foreground;
  std::vector<std::string> background;
  std::string hideCursor, showCursor;
  /// The cursor as a steady underline (DECSCUSR through terminfo's Ss) and
  /// back to the terminal's own shape (Se); both empty where the entry
  /// lacks either.
  std::string underlineCursor, defaultCursor;
  std::string acsOn, acsOff;  // enter and leave the line-drawing set
  /// Moving rows, for a band of the screen that scrolled: the scroll region
  /// set to rows top..bottom (csr); n lines deleted or inserted at the
  /// cursor's row, the rows below it moving (dl, il, or dl1, il1 repeated);
  /// the region moved up one line from its bottom row, or down one from its
  /// top row (ind, ri). Empty: the terminal lacks it.
  std::function<std::string(int top, int bottom)> scrollRegion;
  std::function<std::string(int n)> deleteLines, insertLines;
  std::string scrollForward, scrollReverse;
  /// Lines that a scroll brings in are blank in the pen's background (bce).
  bool eraseKeepsColour = false;

  int colours() const { return static_cast<int>(foreground.size()); }
  const std::string& cursorTo(int row, int col) const {
    return moveTo[static_cast<std::size_t>(row * kScreenCols + col)];
  }

  /// Replaces the colour strings with direct (24-bit) colour ones that give
  /// the PC palette's own colours, so the terminal's palette cannot change
  /// them. Each string stays at the terminal colour number the presenter
  /// picks for its PC colour; the foregrounds become all sixteen.
  void useDirectColour();

  /// The ECMA-48 forms that xterm-like terminals understand, with `colours`
  /// 16, 8 or 0; for tests and benchmarks.
  static TerminalCaps ansi(int colours);
};

/// The colours of the PC's colour text modes as 0xRRGGBB, by PC colour
/// number (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6, ...).
inline constexpr std::array<std::uint32_t, 16> kPcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

/// How each of the 256 cell codes goes to the terminal.
struct GlyphTable {
  /// One code's form on this terminal.
  struct Entry {
    std::string bytes = " ";  // what is sent for the code
    std::uint8_t width = 1;   // columns the terminal is expected to advance
    bool acs = false;         // `bytes` are meant in the line-drawing set
    bool tamil = false;       // the code joins runs of Tamil cells
  };
  std::array<Entry, 256> entries;
  /// Appends the logical-order text of a run of Tamil codes. Set: runs of
  /// Tamil cells are drawn as one string each; empty: glyph by glyph.
  std::function<void(std::string_view codes, std::string& out)> tamilRun;
  /// The screen font's syllables: writes the code point of each cell's slice
  /// of the syllable at the start of `codes` and returns how many cells it
  /// covers, 0 when none starts there. Set: in a stretch of Tamil cells each
  /// syllable is drawn as its slices, every other code as its own entry.
  std::function<std::size_t(std::string_view codes, char32_t* cells)> tamilSyllable;
  /// The screen font's word layout: writes the code point of every cell of a
  /// word (a stretch of Tamil cells) to cells[0..codes.size()), 0 where a code
  /// goes as its own entry. Set (in place of tamilSyllable): a word's ink may
  /// reach over all its cells, so a word is sent whole whenever any of it is.
  std::function<void(std::string_view codes, char32_t* cells)> tamilWord;
  /// The terminal draws a run of Tamil at its natural width, wider than its
  /// cells, and pushes what follows to the right whatever the cursor
  /// positions say. Set (with tamilRun): a row with a run goes out whole as
  /// one stream, so what follows a run comes right after it, and what the
  /// stream leaves at the row's end is blanked; no text is pushed out of the
  /// row because cells of the run were left blank behind it.
  bool tamilRowsFlow = false;

  const Entry& operator[](std::uint8_t code) const { return entries[code]; }
};

/// The message shown instead of the grid while the terminal is too small.
inline constexpr std::string_view kEnlargeRequest =
    "Please enlarge the terminal to at least 80x25.";

/// Computes the bytes that bring the terminal from the last grid to a new one.
class Presenter {
 public:
  Presenter(TerminalCaps caps, GlyphTable glyphs);

  /// The bytes that show `grid` and `cursor`, given that the terminal shows
  /// what the last call returned. Valid until the next call.
  std::string_view present(const CellGrid& grid, Cursor cursor);

  /// Forgets what the terminal shows (after a child ran, a resize, a
  /// message): the next present clears the screen and draws every cell.
  void invalidate();

  /// The terminal's height in rows, where known: a scroll region is only
  /// set where it can be put back to the whole screen afterwards.
  void setScreenRows(int rows) { screenRows_ = rows; }

  /// The bytes that blank the screen and show the enlarge request line, cut
  /// to `cols` columns; the grid is drawn anew by the next present.
  std::string_view enlargeRequest(int cols);

  /// The grid and cursor presented last (what a repaint draws again).
  const CellGrid& grid() const { return last_; }
  Cursor cursor() const { return cursor_; }
  const TerminalCaps& caps() const { return caps_; }

  /// The terminal's cursor is back in its own shape (the console sent
  /// defaultCursor on leaving the screen to a child or the shell).
  void cursorShapeRestored() { cursorUnderlined_ = false; }

 private:
  /// A terminal pen: colours by terminal number (-1: the terminal's default)
  /// and the attribute flags.
  struct Look {
    std::int8_t fg = -1;
    std::int8_t bg = -1;
    std::uint8_t flags = 0;
    friend bool operator==(const Look&, const Look&) = default;
  };
  enum : std::uint8_t { kBold = 1, kBlink = 2, kReverse = 4, kUnderline = 8 };

  /// What a row's cells show where their neighbours decide it: the slice
  /// each cell of a syllable gets, 0 where the cell's own entry is sent.
  using RowSlices = std::array<char32_t, kScreenCols>;

  Look lookFor(std::uint8_t attr) const;
  void slicesOf(const CellGrid& grid, int row, RowSlices& slices) const;
  void markDirty(const CellGrid& grid, int row, const RowSlices& slices,
                 std::array<bool, kScreenCols>& dirty) const;
  /// Sends a cell's glyph: its slice when it has one, else its entry.
  void appendGlyph(const Cell& cell, char32_t slice);
  std::size_t glyphSize(const Cell& cell, char32_t slice) const;
  void setLook(const Look& look);
  /// The bytes that take the terminal's pen to `look`, appended to `into`.
  void lookChange(const Look& look, std::string& into) const;
  /// A stretch of changed cells of one row sent as a piece: of one pen,
  /// or, in a row whose cells' widths depend on each other, all of it.
  struct Piece {
    int row, begin, end;
    Look look;      // the pen of its first cell
    bool stream;    // a row that goes out whole as one stream
    Look lastLook;  // the pen it leaves
    int after;      // the column it leaves the cursor at, -1: unknown
    bool keepsRow;  // it leaves the cursor in its row
  };
  void piecesOf(const CellGrid& grid, int row, std::vector<Piece>& pieces) const;
  void sendPiece(const CellGrid& grid, const Piece& piece);
  void sendPieces(const CellGrid& grid);
  /// Takes the terminal's cursor to (row, col) by the shortest means known
  /// to work from where it stands: unchanged cells sent again, a move in the
  /// row, a full position. `send` false: only counts the bytes.
  std::size_t moveTo(const CellGrid& grid, int row, int col, bool send);
  /// The terminal's cursor advanced over a cell of `width` columns.
  void advanced(int width);
  void setAcs(bool on);
  bool isRunTamil(const Cell& cell) const;
  int tamilRunEnd(const CellGrid& grid, int row, int col) const;
  // The column after the Tamil cells (any colours) that begin at `col`:
  // the stretch a word's syllables and layout span.
  int tamilStretchEnd(const Cell* line, int col) const;
  bool flows(const CellGrid& grid, int row) const;
  void appendTamilRun(const Cell* line, int col, int end);
  void streamRow(const CellGrid& grid, int row);
  /// Scrolling: finds the band of rows that moved up or down as a whole
  /// since the last grid, moves it on the terminal when that saves bytes,
  /// and brings last_ to what the terminal then shows.
  void scrollBand(const CellGrid& grid);
  /// The bytes that move the band, and the row where they leave the
  /// cursor (-1: unknown).
  std::string scrollBytes(int top, int bottom, int shift, int& cursorRow) const;
  int blankAttrFor(const CellGrid& grid, int top, int bottom, int shift) const;
  void shiftLast(int top, int bottom, int shift, int blankAttr);

  TerminalCaps caps_;
  GlyphTable glyphs_;
  std::array<Look, 256> looks_{};
  std::string out_;
  CellGrid last_{};
  std::array<RowSlices, kScreenRows> lastSlices_{};  // the slices of last_
  /// Rows whose terminal content is unknown (blanked by a scroll in a
  /// colour of the terminal's choosing): drawn whole by the next present.
  std::array<bool, kScreenRows> rowUnknown_{};
  int screenRows_ = 0;  // 0: unknown
  Cursor cursor_{};
  /// This frame's slices and changed cells, row by row, and the pieces
  /// that send them.
  std::array<RowSlices, kScreenRows> slices_{};
  std::array<std::array<bool, kScreenCols>, kScreenRows> dirty_{};
  std::vector<Piece> pieces_;
  std::vector<bool> piecesSent_;
  std::vector<std::size_t> order_;
  /// Where the terminal's cursor stands, where known in this frame: its
  /// row, and its column (-1: unknown).
  int atRow_ = -1, atCol_ = -1;
  bool screenKnown_ = false;
  bool lookKnown_ = false;
  Look look_{};
  bool acs_ = false;
  int cursorShown_ = -1;           // -1: unknown, 0: hidden, 1: shown
  bool cursorUnderlined_ = false;  // the terminal's cursor is the underline
};

}  // namespace eluvir::terminal
