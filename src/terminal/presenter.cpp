#include "terminal/presenter.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/utf8.h"
#include "tamil/font.h"

namespace eluvir::terminal {

namespace {

// PC colour numbers (blue 1, green 2, cyan 3, red 4, ...) as terminal colour
// numbers (red 1, green 2, yellow 3, blue 4, ...): the two orders differ.
constexpr std::array<std::int8_t, 8> kPcToTerminal = {0, 4, 2, 6, 1, 5, 3, 7};

std::string csi(std::string_view body) {
  std::string s = "\x1b[";
  s += body;
  return s;
}

// The SGR string that sets a direct colour: `base` 38 foreground, 48 background.
std::string directColour(int base, std::uint32_t rgb) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[%d;2;%u;%u;%um", base, unsigned(rgb >> 16),
                unsigned((rgb >> 8) & 0xff), unsigned(rgb & 0xff));
  return buf;
}

}  // namespace

void TerminalCaps::useDirectColour() {
  // The semicolon form: every terminal that takes direct colour reads it,
  // the colon form not all of them.
  foreground.assign(16, {});
  background.assign(8, {});
  for (int pc = 0; pc < 16; ++pc) {
    foreground[std::size_t(kPcToTerminal[pc & 7] + (pc & 8))] =
        directColour(38, kPcPalette[std::size_t(pc)]);
  }
  for (int pc = 0; pc < 8; ++pc) {
    background[std::size_t(kPcToTerminal[pc])] = directColour(48, kPcPalette[std::size_t(pc)]);
  }
}

TerminalCaps TerminalCaps::ansi(int colours) {
  TerminalCaps caps;
  caps.moveTo.reserve(kScreenRows * kScreenCols);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
      caps.moveTo.emplace_back(buf);
    }
  }
  for (int col = 0; col < kScreenCols; ++col) {
    caps.columnTo.push_back(csi(std::to_string(col + 1) + "G"));
    caps.rightBy.push_back(col == 0 ? std::string() : csi(std::to_string(col) + "C"));
  }
  caps.carriageReturn = "\r";
  for (int row = 0; row < kScreenRows; ++row)
    caps.rowTo.push_back(csi(std::to_string(row + 1) + "d"));
  caps.lastColumnKeepsRow = true;
  caps.clear = csi("H") + csi("2J");
  caps.clearToEnd = csi("K");
  caps.reset = csi("m");
  caps.bold = csi("1m");
  caps.blink = csi("5m");
  caps.reverse = csi("7m");
  caps.underline = csi("4m");
  if (colours >= 8) {
    for (int c = 0; c < 8; ++c) caps.foreground.push_back(csi("3" + std::to_string(c) + "m"));
    if (colours >= 16) {
      for (int c = 0; c < 8; ++c) caps.foreground.push_back(csi("9" + std::to_string(c) + "m"));
    }
    for (int c = 0; c < 8; ++c) caps.background.push_back(csi("4" + std::to_string(c) + "m"));
  }
  caps.hideCursor = csi("?25l");
  caps.showCursor = csi("?25h");
  caps.acsOn = "\x1b(0";
  caps.acsOff = "\x1b(B";
  caps.scrollRegion = [](int top, int bottom) {
    return csi(std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r");
  };
  caps.deleteLines = [](int n) { return csi(n == 1 ? "M" : std::to_string(n) + "M"); };
  caps.insertLines = [](int n) { return csi(n == 1 ? "L" : std::to_string(n) + "L"); };
  caps.scrollForward = "\n";
  caps.scrollReverse = "\x1bM";
  caps.eraseKeepsColour = true;
  return caps;
}

Presenter::Presenter(TerminalCaps caps, GlyphTable glyphs)
    : caps_(std::move(caps)), glyphs_(std::move(glyphs)) {
  for (int attr = 0; attr < 256; ++attr) looks_[attr] = lookFor(static_cast<std::uint8_t>(attr));
  // A whole frame of wide glyphs with attribute changes stays well inside
  // this, so presenting does not allocate once the first frame is out.
  out_.reserve(64 * 1024);
}

Presenter::Look Presenter::lookFor(std::uint8_t attr) const {
  Look look;
  const int fg = foreground(attr);
  const int bg = background(attr);
  if (blinks(attr)) look.flags |= kBlink;
  if (caps_.colours() >= 16) {
    look.fg = static_cast<std::int8_t>(kPcToTerminal[fg & 7] + (fg & 8));
    look.bg = kPcToTerminal[bg];
  } else if (caps_.colours() >= 8) {
    // Eight colours: the intensity bit shows as bold, which most such
    // terminals draw in the bright colour.
    look.fg = kPcToTerminal[fg & 7];
    look.bg = kPcToTerminal[bg];
    if (fg & 8) look.flags |= kBold;
  } else {
    // No colour: what a monochrome adapter makes of the attribute.
    if (fg & 8) look.flags |= kBold;
    if (bg == 7) look.flags |= kReverse;
    if ((fg & 7) == 1 && bg == 0) look.flags |= kUnderline;
  }
  return look;
}

void Presenter::invalidate() {
  screenKnown_ = false;
  lookKnown_ = false;
  cursorShown_ = -1;
}

std::string_view Presenter::enlargeRequest(int cols) {
  out_.clear();
  if (acs_) out_ += caps_.acsOff;
  out_ += caps_.reset;
  out_ += caps_.clear;
  out_ += kEnlargeRequest.substr(0, static_cast<std::size_t>(std::max(cols, 0)));
  acs_ = false;
  look_ = Look{};
  lookKnown_ = true;
  screenKnown_ = false;
  return out_;
}

void Presenter::setAcs(bool on) {
  if (acs_ == on) return;
  out_ += on ? caps_.acsOn : caps_.acsOff;
  acs_ = on;
}

namespace {

// A string of the form CSI <digits and semicolons> m: one SGR, whose
// parameters can join those of the next in a single string.
bool isPlainSgr(std::string_view s) {
  if (s.size() < 3 || s.substr(0, 2) != "\x1b[" || s.back() != 'm') return false;
  return std::all_of(s.begin() + 2, s.end() - 1,
                     [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

}  // namespace

void Presenter::lookChange(const Look& look, std::string& into) const {
  // Some terminals' reset also leaves the line-drawing set, others do not:
  // a pen change leaves it first so the set in force is always the one we
  // think.
  if (acs_) into += caps_.acsOff;
  std::array<const std::string*, 7> parts{};
  std::size_t n = 0;
  Look from = look_;
  // Terminals have no "bold off" that all of them know: a flag that has to
  // go means starting from a reset.
  if (!lookKnown_ || (look_.flags & ~look.flags) != 0) {
    parts[n++] = &caps_.reset;
    from = Look{};
  }
  const std::uint8_t added = look.flags & ~from.flags;
  if (added & kBold) parts[n++] = &caps_.bold;
  if (added & kBlink) parts[n++] = &caps_.blink;
  if (added & kReverse) parts[n++] = &caps_.reverse;
  if (added & kUnderline) parts[n++] = &caps_.underline;
  if (look.fg >= 0 && look.fg != from.fg) parts[n++] = &caps_.foreground[look.fg];
  if (look.bg >= 0 && look.bg != from.bg) parts[n++] = &caps_.background[look.bg];
  // Neighbouring SGR strings go as one: "\e[91m\e[47m" as "\e[91;47m".
  // Every terminal that reads SGR reads a list of parameters; an empty one
  // (a bare reset) stands for 0.
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    while (j < n && isPlainSgr(*parts[j])) ++j;
    if (j - i < 2) {
      into += *parts[i];
      ++i;
      continue;
    }
    into += "\x1b[";
    for (std::size_t k = i; k < j; ++k) {
      const std::string_view params = std::string_view(*parts[k]).substr(2, parts[k]->size() - 3);
      if (k > i) into += ';';
      into += params.empty() ? std::string_view("0") : params;
    }
    into += 'm';
    i = j;
  }
}

void Presenter::setLook(const Look& look) {
  if (lookKnown_ && look == look_) return;
  lookChange(look, out_);
  acs_ = false;
  look_ = look;
  lookKnown_ = true;
}

bool Presenter::isRunTamil(const Cell& cell) const {
  return glyphs_.tamilRun && glyphs_[cell.code].tamil;
}

int Presenter::tamilRunEnd(const CellGrid& grid, int row, int col) const {
  const Cell* line = &grid[row * kScreenCols];
  const std::uint8_t attr = line[col].attr;
  int end = col + 1;
  while (end < kScreenCols && isRunTamil(line[end]) && line[end].attr == attr) ++end;
  return end;
}

int Presenter::tamilStretchEnd(const Cell* line, int col) const {
  int end = col + 1;
  while (end < kScreenCols && glyphs_[line[end].code].tamil) ++end;
  return end;
}

void Presenter::slicesOf(const CellGrid& grid, int row, RowSlices& slices) const {
  slices.fill(0);
  if (!glyphs_.tamilSyllable && !glyphs_.tamilWord) return;
  const Cell* line = &grid[row * kScreenCols];
  std::array<char, kScreenCols> codes;
  for (int col = 0; col < kScreenCols; ++col) codes[col] = static_cast<char>(line[col].code);
  // A syllable spans Tamil cells whatever their colours: the letters are the
  // text's, the colours each cell's own. Syllables are taken from the left,
  // each the longest the plan has, as the eye reads them.
  for (int col = 0; col < kScreenCols;) {
    if (!glyphs_[line[col].code].tamil) {
      ++col;
      continue;
    }
    const int end = tamilStretchEnd(line, col);
    if (glyphs_.tamilWord) {
      glyphs_.tamilWord(std::string_view(codes.data() + col, static_cast<std::size_t>(end - col)),
                        &slices[static_cast<std::size_t>(col)]);
      col = end;
      continue;
    }
    while (col < end) {
      const std::string_view rest(codes.data() + col, static_cast<std::size_t>(end - col));
      const std::size_t n = glyphs_.tamilSyllable(rest, &slices[static_cast<std::size_t>(col)]);
      col += n == 0 ? 1 : static_cast<int>(std::min(n, rest.size()));
    }
  }
}

bool Presenter::flows(const CellGrid& grid, int row) const {
  if (!glyphs_.tamilRowsFlow || !glyphs_.tamilRun || caps_.clearToEnd.empty()) return false;
  // A row the terminal showed with a run is out of its columns there too.
  for (const CellGrid* g : {&grid, &last_}) {
    if (g == &last_ && (!screenKnown_ || rowUnknown_[static_cast<std::size_t>(row)])) continue;
    const Cell* line = &(*g)[row * kScreenCols];
    if (std::any_of(line, line + kScreenCols, [this](const Cell& c) { return isRunTamil(c); }))
      return true;
  }
  return false;
}

void Presenter::markDirty(const CellGrid& grid, int row, const RowSlices& slices,
                          std::array<bool, kScreenCols>& dirty) const {
  const Cell* now = &grid[row * kScreenCols];
  const Cell* was = &last_[row * kScreenCols];
  // A cell's slice depends on its neighbours: a change beside a syllable
  // changes what its unchanged cells show, and they are sent again.
  const RowSlices& shown = lastSlices_[static_cast<std::size_t>(row)];
  const bool known = screenKnown_ && !rowUnknown_[static_cast<std::size_t>(row)];
  for (int col = 0; col < kScreenCols; ++col) {
    dirty[col] = !known || now[col] != was[col] || slices[col] != shown[col];
  }
  if (!known) return;

  if (glyphs_.tamilRun) {
    // A run of Tamil cells goes out as one string whose shaping spans the
    // run: when any of its cells or its extent changed, the whole run is
    // sent again.
    auto joins = [this](const Cell& a, const Cell& b) {
      return isRunTamil(a) && isRunTamil(b) && a.attr == b.attr;
    };
    for (int col = 0; col < kScreenCols;) {
      if (!isRunTamil(now[col])) {
        ++col;
        continue;
      }
      const int end = tamilRunEnd(grid, row, col);
      bool changed =
          std::any_of(dirty.begin() + col, dirty.begin() + end, [](bool d) { return d; });
      changed = changed || (col > 0 && joins(was[col - 1], was[col])) ||
                (end < kScreenCols && joins(was[end - 1], was[end]));
      if (changed) std::fill(dirty.begin() + col, dirty.begin() + end, true);
      col = end;
    }
  }

  if (glyphs_.tamilWord) {
    // A word's ink reaches over its cells, and a terminal that draws one
    // cell again clips what its neighbours drew there: any change in a word
    // sends it whole, in one stretch.
    for (int col = 0; col < kScreenCols;) {
      if (!glyphs_[now[col].code].tamil) {
        ++col;
        continue;
      }
      const int end = tamilStretchEnd(now, col);
      if (std::any_of(dirty.begin() + col, dirty.begin() + end, [](bool d) { return d; })) {
        std::fill(dirty.begin() + col, dirty.begin() + end, true);
      }
      col = end;
    }
  }

  // A glyph wider than one column covers its right neighbour on the
  // terminal, and overwriting such a glyph blanks that neighbour there: in
  // both cases the neighbour is drawn again.
  for (int col = 0; col + 1 < kScreenCols; ++col) {
    if (dirty[col] && (glyphs_[now[col].code].width > 1 || glyphs_[was[col].code].width > 1)) {
      dirty[col + 1] = true;
    }
  }
}

void Presenter::appendGlyph(const Cell& cell, char32_t slice) {
  if (slice != 0) {
    base::appendUtf8(out_, slice);
  } else {
    out_ += glyphs_[cell.code].bytes;
  }
}

std::size_t Presenter::glyphSize(const Cell& cell, char32_t slice) const {
  if (slice == 0) return glyphs_[cell.code].bytes.size();
  return slice < 0x80 ? 1 : slice < 0x800 ? 2 : slice < 0x10000 ? 3 : 4;
}

void Presenter::advanced(int width) {
  // A cell of another width than one leaves the column to the terminal's
  // idea of it, and the last column may wrap where autowrap is on: both
  // leave the cursor's place unknown. With autowrap off the last column
  // keeps the row, and where the cursor stands in it is the terminal's
  // affair.
  if (width != 1 || atCol_ < 0) {
    atRow_ = atCol_ = -1;
  } else if (atCol_ + 1 >= kScreenCols) {
    if (!caps_.lastColumnKeepsRow) atRow_ = -1;
    atCol_ = -1;
  } else {
    ++atCol_;
  }
}

std::size_t Presenter::moveTo(const CellGrid& grid, int row, int col, bool send) {
  if (atRow_ == row && atCol_ == col) return 0;
  // The escape strings that reach the place: a full position always; in
  // the cursor's own row the row's first column, a column, or a step right.
  const std::string* best = &caps_.cursorTo(row, col);
  auto consider = [&best](const std::string& s) {
    if (!s.empty() && s.size() < best->size()) best = &s;
  };
  if (atRow_ == row) {
    if (col == 0) consider(caps_.carriageReturn);
    if (!caps_.columnTo.empty()) consider(caps_.columnTo[static_cast<std::size_t>(col)]);
    if (atCol_ >= 0 && col > atCol_ && !caps_.rightBy.empty())
      consider(caps_.rightBy[static_cast<std::size_t>(col - atCol_)]);
  }
  // Unchanged cells between here and there are sent again when that costs
  // fewer bytes (usually one or two plain cells), and only when they need
  // no attribute or character-set change and their width is sure, so the
  // bridge cannot move anything.
  if (atRow_ == row && atCol_ >= 0 && atCol_ < col && lookKnown_) {
    const Cell* line = &grid[row * kScreenCols];
    const RowSlices& slices = slices_[static_cast<std::size_t>(row)];
    const auto& dirty = dirty_[static_cast<std::size_t>(row)];
    std::size_t cost = 0;
    bool plain = true;
    for (int c = atCol_; plain && c < col; ++c) {
      const Cell& cell = line[c];
      const GlyphTable::Entry& e = glyphs_[cell.code];
      cost += glyphSize(cell, slices[static_cast<std::size_t>(c)]);
      plain = !dirty[static_cast<std::size_t>(c)] && e.width == 1 && e.acs == acs_ &&
              !isRunTamil(cell) && looks_[cell.attr] == look_ && cost < best->size();
    }
    if (plain) {
      if (send) {
        for (int c = atCol_; c < col; ++c)
          appendGlyph(line[c], slices[static_cast<std::size_t>(c)]);
        atCol_ = col;
      }
      return cost;
    }
  }
  const std::size_t size = best->size() + (acs_ ? caps_.acsOff.size() : 0);
  if (send) {
    // The line-drawing set is left before any escape string: what a
    // terminal makes of the string's bytes in that set is its own affair.
    setAcs(false);
    out_ += *best;
    atRow_ = row;
    atCol_ = col;
  }
  return size;
}

void Presenter::sendPiece(const CellGrid& grid, const Piece& piece) {
  if (piece.stream) {
    streamRow(grid, piece.row);
    return;
  }
  const int row = piece.row;
  const Cell* line = &grid[row * kScreenCols];
  const RowSlices& slices = slices_[static_cast<std::size_t>(row)];
  const auto& dirty = dirty_[static_cast<std::size_t>(row)];
  for (int col = piece.begin; col < piece.end;) {
    if (!dirty[static_cast<std::size_t>(col)]) {
      ++col;
      continue;
    }
    const Cell& cell = line[col];
    if (atRow_ != row || atCol_ != col) moveTo(grid, row, col, true);
    if (isRunTamil(cell)) {
      const int end = tamilRunEnd(grid, row, col);
      setLook(looks_[cell.attr]);
      setAcs(false);
      // A shaping terminal may advance fewer columns than the run has
      // cells and leave the rest as they were: the run's cells are blanked
      // in its colours first, so what it leaves shows the window.
      out_.append(static_cast<std::size_t>(end - col), ' ');
      atRow_ = atCol_ = -1;
      out_ += caps_.cursorTo(row, col);
      appendTamilRun(line, col, end);
      // How far the terminal moved for shaped text is its own affair.
      col = end;
      continue;
    }
    const GlyphTable::Entry& e = glyphs_[cell.code];
    setLook(looks_[cell.attr]);
    setAcs(e.acs);
    appendGlyph(cell, slices[static_cast<std::size_t>(col)]);
    advanced(e.width);
    ++col;
  }
  setAcs(false);
}

void Presenter::piecesOf(const CellGrid& grid, int row, std::vector<Piece>& pieces) const {
  const auto& dirty = dirty_[static_cast<std::size_t>(row)];
  const auto first = std::find(dirty.begin(), dirty.end(), true);
  if (first == dirty.end()) return;
  const Cell* now = &grid[row * kScreenCols];
  if (flows(grid, row)) {
    pieces.push_back(
        Piece{row, 0, kScreenCols, Look{}, true, looks_[now[kScreenCols - 1].attr], -1, false});
    return;
  }
  const Cell* was = &last_[row * kScreenCols];
  const int begin = static_cast<int>(first - dirty.begin());
  const int end = kScreenCols -
                  static_cast<int>(std::find(dirty.rbegin(), dirty.rend(), true) - dirty.rbegin());
  // Where a cell's width or a shaped run decides what its neighbours show,
  // the row's changes go left to right as one piece.
  // What a piece leaves: the pen of its last cell, and the cursor after it
  // where that cell's width is sure.
  auto piece = [&](int from, int to) {
    const Cell& last = now[to - 1];
    const bool sure = !isRunTamil(last) && glyphs_[last.code].width == 1;
    const bool inRow = sure && to < kScreenCols;
    return Piece{row,
                 from,
                 to,
                 looks_[now[from].attr],
                 false,
                 looks_[last.attr],
                 inRow ? to : -1,
                 inRow || (sure && caps_.lastColumnKeepsRow)};
  };
  for (int col = begin; col < end; ++col) {
    if (dirty[static_cast<std::size_t>(col)] &&
        (isRunTamil(now[col]) || glyphs_[now[col].code].width != 1 ||
         glyphs_[was[col].code].width != 1)) {
      pieces.push_back(piece(begin, end));
      return;
    }
  }
  // Otherwise a piece per stretch of one pen: stretches of one pen may then
  // go one after the other, and pen changes be saved.
  for (int col = begin; col < end;) {
    const Look& look = looks_[now[col].attr];
    int last = col;
    for (int c = col + 1; c < end; ++c) {
      if (!dirty[static_cast<std::size_t>(c)]) continue;
      if (!(looks_[now[c].attr] == look)) break;
      last = c;
    }
    pieces.push_back(piece(col, last + 1));
    col = last + 1;
    while (col < end && !dirty[static_cast<std::size_t>(col)]) ++col;
  }
}

void Presenter::sendPieces(const CellGrid& grid) {
  pieces_.clear();
  for (int row = 0; row < kScreenRows; ++row) piecesOf(grid, row, pieces_);
  const std::size_t n = pieces_.size();
  order_.resize(n);
  for (std::size_t i = 0; i < n; ++i) order_[i] = i;
  // Beside screen order, where there are few pieces, an order that takes
  // next the piece cheapest to reach from where the last one ended (its pen
  // and its position): stretches of one pen go together. A piece's own
  // bytes are the same in any order, so the two are compared by what it
  // costs to reach each piece from the end of the one before, worked out on
  // what each piece leaves behind; the cheaper is sent.
  constexpr std::size_t kMostToOrder = 32;
  if (n >= 2 && n <= kMostToOrder) {
    const Look look = look_;
    const bool lookKnown = lookKnown_, acs = acs_;
    const int atRow = atRow_, atCol = atCol_;
    auto restore = [&] {
      look_ = look;
      lookKnown_ = lookKnown;
      acs_ = acs;
      atRow_ = atRow;
      atCol_ = atCol;
    };
    std::array<std::pair<Look, std::size_t>, kMostToOrder> penCosts;
    std::size_t pens = 0;
    std::string change;
    // The bytes that reach `piece` from the state as it stands.
    auto reach = [&](const Piece& piece) {
      if (piece.stream) return caps_.cursorTo(piece.row, 0).size() + caps_.reset.size();
      std::size_t cost = moveTo(grid, piece.row, piece.begin, false);
      if (!lookKnown_ || !(look_ == piece.look)) {
        std::size_t k = 0;
        while (k < pens && !(penCosts[k].first == piece.look)) ++k;
        if (k == pens) {
          change.clear();
          lookChange(piece.look, change);
          penCosts[pens++] = {piece.look, change.size()};
        }
        cost += penCosts[k].second;
      }
      return cost;
    };
    auto leave = [&](const Piece& piece) {
      look_ = piece.lastLook;
      lookKnown_ = true;
      acs_ = false;
      atRow_ = piece.keepsRow ? piece.row : -1;
      atCol_ = piece.after;
      pens = 0;  // the costs were from the pen before
    };
    std::size_t inOrder = 0;
    for (const Piece& piece : pieces_) {
      inOrder += reach(piece);
      leave(piece);
    }
    restore();
    piecesSent_.assign(n, false);
    std::size_t reordered = 0;
    for (std::size_t sent = 0; sent < n; ++sent) {
      std::size_t best = n, bestCost = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (piecesSent_[i]) continue;
        const std::size_t cost = reach(pieces_[i]);
        if (best == n || cost < bestCost) {
          best = i;
          bestCost = cost;
        }
      }
      reordered += bestCost;
      order_[sent] = best;
      piecesSent_[best] = true;
      leave(pieces_[best]);
    }
    restore();
    if (reordered >= inOrder) {
      for (std::size_t i = 0; i < n; ++i) order_[i] = i;
    }
  }
  for (const std::size_t i : order_) sendPiece(grid, pieces_[i]);
}

void Presenter::appendTamilRun(const Cell* line, int col, int end) {
  std::array<char, kScreenCols> codes;
  for (int c = col; c < end; ++c)
    codes[static_cast<std::size_t>(c - col)] = static_cast<char>(line[c].code);
  glyphs_.tamilRun(std::string_view(codes.data(), static_cast<std::size_t>(end - col)), out_);
}

void Presenter::streamRow(const CellGrid& grid, int row) {
  const Cell* line = &grid[row * kScreenCols];
  out_ += caps_.cursorTo(row, 0);
  // The row is blanked first, in the terminal's own colours: the stream may
  // end short of the last column, and what the terminal showed beyond it is
  // stale. (Blanking after the stream would take the last cell with it
  // where the stream does reach the last column.)
  setAcs(false);
  out_ += caps_.reset;
  look_ = Look{};
  lookKnown_ = true;
  out_ += caps_.clearToEnd;
  for (int col = 0; col < kScreenCols;) {
    const Cell& cell = line[col];
    setLook(looks_[cell.attr]);
    if (isRunTamil(cell)) {
      const int end = tamilRunEnd(grid, row, col);
      setAcs(false);
      appendTamilRun(line, col, end);
      col = end;
      continue;
    }
    const GlyphTable::Entry& e = glyphs_[cell.code];
    setAcs(e.acs);
    out_ += e.bytes;
    ++col;
  }
  setAcs(false);
  atRow_ = atCol_ = -1;
}

void Presenter::scrollBand(const CellGrid& grid) {
  if (!screenKnown_) return;
  auto differ = [&](int now, int was) {
    const Cell* a = &grid[now * kScreenCols];
    const Cell* b = &last_[was * kScreenCols];
    int n = 0;
    for (int col = 0; col < kScreenCols; ++col) n += a[col] != b[col] ? 1 : 0;
    return n;
  };
  // Cells to send per row as things stand; a scroll is only worth looking
  // for when several rows changed (an edit changes its row and the status
  // row).
  std::array<int, kScreenRows> stay;
  int changedRows = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    stay[static_cast<std::size_t>(row)] = differ(row, row);
    if (stay[static_cast<std::size_t>(row)] != 0) ++changedRows;
  }
  if (changedRows < 3) return;

  // For each shift, the band [top, bottom] whose scroll saves the most
  // cells: the rows that take moved content send what differs from it, the
  // rows the scroll leaves blank are sent whole. A shift > 0 moves the
  // band's content up (row r then shows what row r + shift showed).
  int bestGain = 0, bestTop = 0, bestBottom = 0, bestShift = 0;
  for (int k = 1; k < kScreenRows - 1; ++k) {
    for (const int shift : {k, -k}) {
      // moved[r + 1]: sum over rows up to r of what taking row r + shift
      // saves; blank[r + 1]: of what leaving row r blank costs.
      std::array<int, kScreenRows + 1> moved{}, blank{};
      bool helps = false;
      for (int row = 0; row < kScreenRows; ++row) {
        const int from = row + shift;
        int gain = 0;
        if (from >= 0 && from < kScreenRows) {
          gain = stay[static_cast<std::size_t>(row)] - differ(row, from);
          helps = helps || gain > 0;
        }
        moved[static_cast<std::size_t>(row + 1)] = moved[static_cast<std::size_t>(row)] + gain;
        blank[static_cast<std::size_t>(row + 1)] = blank[static_cast<std::size_t>(row)] +
                                                   stay[static_cast<std::size_t>(row)] -
                                                   kScreenCols;
      }
      if (!helps) continue;
      auto at = [](const std::array<int, kScreenRows + 1>& sums, int i) {
        return sums[static_cast<std::size_t>(i)];
      };
      for (int top = 0; top + k < kScreenRows; ++top) {
        for (int bottom = top + k; bottom < kScreenRows; ++bottom) {
          const int gain = shift > 0 ? at(moved, bottom - k + 1) - at(moved, top) +
                                           at(blank, bottom + 1) - at(blank, bottom - k + 1)
                                     : at(moved, bottom + 1) - at(moved, top + k) +
                                           at(blank, top + k) - at(blank, top);
          if (gain > bestGain) {
            bestGain = gain;
            bestTop = top;
            bestBottom = bottom;
            bestShift = shift;
          }
        }
      }
    }
  }
  if (bestShift == 0) return;
  int cursorRow = -1;
  const std::string bytes = scrollBytes(bestTop, bestBottom, bestShift, cursorRow);
  // A cell costs at least a byte: the scroll must cost less than it saves.
  if (bytes.empty() || static_cast<int>(bytes.size()) >= bestGain) return;
  // Where the lines coming in take the pen's background, the pen is set
  // first to the attribute of most of their blanks, which are then known.
  const int blankAttr = blankAttrFor(grid, bestTop, bestBottom, bestShift);
  if (blankAttr >= 0) setLook(looks_[static_cast<std::size_t>(blankAttr)]);
  setAcs(false);
  out_ += bytes;
  // Inserting and deleting lines keeps the cursor's row; where its column
  // goes differs between terminals.
  atRow_ = cursorRow;
  atCol_ = -1;
  shiftLast(bestTop, bestBottom, bestShift, blankAttr);
}

int Presenter::blankAttrFor(const CellGrid& grid, int top, int bottom, int shift) const {
  if (!caps_.eraseKeepsColour || caps_.colours() < 8 || glyphs_[' '].bytes != " ") return -1;
  const int k = std::abs(shift);
  const int first = shift > 0 ? bottom - k + 1 : top;
  std::array<int, 256> count{};
  for (int i = first * kScreenCols; i < (first + k) * kScreenCols; ++i) {
    if (grid[static_cast<std::size_t>(i)].code == ' ')
      ++count[grid[static_cast<std::size_t>(i)].attr];
  }
  // Only a pen of plain colours erases to what a blank cell of its
  // attribute shows: a flag (bold for bright on eight colours, blink) may
  // or may not be taken along by the terminal's erase.
  int best = -1;
  for (int attr = 0; attr < 256; ++attr) {
    const Look& look = looks_[static_cast<std::size_t>(attr)];
    if (count[static_cast<std::size_t>(attr)] == 0 || look.flags != 0 || look.fg < 0 || look.bg < 0)
      continue;
    if (best < 0 || count[static_cast<std::size_t>(attr)] > count[static_cast<std::size_t>(best)])
      best = attr;
  }
  return best;
}

std::string Presenter::scrollBytes(int top, int bottom, int shift, int& cursorRow) const {
  const int k = std::abs(shift);
  auto repeat = [k](const std::string& s) {
    std::string out;
    for (int i = 0; i < k; ++i) out += s;
    return out;
  };
  // With the scroll region only the band moves; it is put back to the
  // whole screen at once, which needs the terminal's height.
  std::string region;
  if (caps_.scrollRegion && screenRows_ >= kScreenRows) {
    std::string moves;
    if (shift > 0 && caps_.deleteLines) {
      moves = caps_.cursorTo(top, 0) + caps_.deleteLines(k);
    } else if (shift > 0 && !caps_.scrollForward.empty()) {
      moves = caps_.cursorTo(bottom, 0) + repeat(caps_.scrollForward);
    } else if (shift < 0 && caps_.insertLines) {
      moves = caps_.cursorTo(top, 0) + caps_.insertLines(k);
    } else if (shift < 0 && !caps_.scrollReverse.empty()) {
      moves = caps_.cursorTo(top, 0) + repeat(caps_.scrollReverse);
    }
    if (!moves.empty()) {
      region = caps_.scrollRegion(top, bottom) + moves + caps_.scrollRegion(0, screenRows_ - 1);
    }
  }
  // Without it, lines deleted at one end of the band and as many inserted
  // at the other: the rows below the band move away and come back, the
  // terminal's own rows past the grid included. Lines go in and out
  // whatever the cursor's column, so the second move may keep it.
  auto toRow = [this](int row) -> const std::string& {
    const std::string& full = caps_.cursorTo(row, 0);
    if (caps_.rowTo.empty()) return full;
    const std::string& kept = caps_.rowTo[static_cast<std::size_t>(row)];
    return !kept.empty() && kept.size() < full.size() ? kept : full;
  };
  std::string lines;
  if (caps_.deleteLines && caps_.insertLines) {
    if (shift > 0) {
      lines = caps_.cursorTo(top, 0) + caps_.deleteLines(k) + toRow(bottom - k + 1) +
              caps_.insertLines(k);
    } else {
      lines = caps_.cursorTo(bottom - k + 1, 0) + caps_.deleteLines(k) + toRow(top) +
              caps_.insertLines(k);
    }
  }
  // The lines end at the row where the new lines come in; the region's
  // reset leaves the cursor where the terminal puts it.
  if (!lines.empty() && (region.empty() || lines.size() < region.size())) {
    cursorRow = shift > 0 ? bottom - k + 1 : top;
    return lines;
  }
  cursorRow = -1;
  return region;
}

void Presenter::shiftLast(int top, int bottom, int shift, int blankAttr) {
  auto moveRow = [this](int to, int from) {
    std::copy_n(&last_[from * kScreenCols], kScreenCols, &last_[to * kScreenCols]);
    lastSlices_[static_cast<std::size_t>(to)] = lastSlices_[static_cast<std::size_t>(from)];
  };
  auto blankRow = [this, blankAttr](int row) {
    const Cell blank{' ', static_cast<std::uint8_t>(blankAttr < 0 ? 7 : blankAttr)};
    std::fill_n(&last_[row * kScreenCols], kScreenCols, blank);
    lastSlices_[static_cast<std::size_t>(row)].fill(0);
    rowUnknown_[static_cast<std::size_t>(row)] = blankAttr < 0;
  };
  const int k = std::abs(shift);
  if (shift > 0) {
    for (int row = top; row + k <= bottom; ++row) moveRow(row, row + k);
    for (int row = bottom - k + 1; row <= bottom; ++row) blankRow(row);
  } else {
    for (int row = bottom; row - k >= top; --row) moveRow(row, row - k);
    for (int row = top; row < top + k; ++row) blankRow(row);
  }
}

std::string_view Presenter::present(const CellGrid& grid, Cursor cursor) {
  out_.clear();
  if (!screenKnown_) {
    setAcs(false);
    out_ += caps_.reset;
    out_ += caps_.clear;
    look_ = Look{};
    lookKnown_ = true;
  }
  // Whatever else reached the terminal between two frames, the cursor's
  // place is taken as unknown at the start of each.
  atRow_ = atCol_ = -1;
  scrollBand(grid);
  for (int row = 0; row < kScreenRows; ++row) {
    RowSlices& slices = slices_[static_cast<std::size_t>(row)];
    slicesOf(grid, row, slices);
    markDirty(grid, row, slices, dirty_[static_cast<std::size_t>(row)]);
  }
  sendPieces(grid);
  lastSlices_ = slices_;
  rowUnknown_.fill(false);
  cursor.row = std::clamp(cursor.row, 0, kScreenRows - 1);
  cursor.col = std::clamp(cursor.col, 0, kScreenCols - 1);
  if (cursor.visible) {
    if (!out_.empty() || cursorShown_ != 1 || cursor.row != cursor_.row ||
        cursor.col != cursor_.col) {
      // Every cell is the grid's now: none is unchanged-but-stale, and the
      // cells on the way may all be sent again.
      for (auto& row : dirty_) row.fill(false);
      moveTo(grid, cursor.row, cursor.col, true);
      setAcs(false);
    }
    if (cursorShown_ != 1) out_ += caps_.showCursor;
    cursorShown_ = 1;
    const bool underline = cursor.underline && !caps_.underlineCursor.empty();
    if (underline != cursorUnderlined_) {
      out_ += underline ? caps_.underlineCursor : caps_.defaultCursor;
      cursorUnderlined_ = underline;
    }
  } else if (cursorShown_ != 0) {
    out_ += caps_.hideCursor;
    cursorShown_ = 0;
  }
  last_ = grid;
  cursor_ = cursor;
  screenKnown_ = true;
  return out_;
}

}  // namespace eluvir::terminal
