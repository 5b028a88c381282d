/*
 * Keeps a table of overlapping text windows over one grid of cells, and reads keys and lines
 * through it. Writing changes cells and the active record's cursor; the console sees the result at
 * the next present(), which the waits for input and the bell call themselves. screensetup has to
 * run first, since the active window is looked up without a check for an empty table. Input that
 * arrives during output waits in typedAhead_ and is used before the console is asked again. A
 * break leaves as BreakInterrupt unless breakTaken_ is set.
 */
#include "display/display.h"

#include <algorithm>
#include <utility>

#include "display/errors.h"
#include "display/keymap.h"
#include "os/devices.h"

namespace eluvir::display {

namespace {

using terminal::kScreenCols;
using terminal::kScreenRows;

constexpr std::uint8_t kBlank = ' ';
// PC box-drawing codes of the single-line frame.
constexpr std::uint8_t kTopLeft = 218, kTopRight = 191, kBottomLeft = 192, kBottomRight = 217,
                       kHorizontal = 196, kVertical = 179;
// inputline shows a tab and a line feed as these glyphs.
constexpr std::uint8_t kTabGlyph = 16, kLineFeedGlyph = 17;

/// What a key can ask of line input.
enum class LineCommand {
  Ignore,
  Left,
  Right,
  StepLeft,
  StepRight,
  Start,
  End,
  DeleteChar,
  Backspace,
  DeleteToEnd,
  Clear,
  // Keeps the line up to the cursor and takes what follows from the last accepted line.
  Recall,
  Accept,
  AcceptOrFail,
  Abandon,
  PrinterEcho,
};

namespace ctl = terminal::ctl;
namespace sc = terminal::scan;
using terminal::charKey;
using terminal::scanKey;

constexpr Prefix kCtrlK{charKey(ctl::kCtrlK), "^K"};
constexpr Prefix kCtrlQ{charKey(ctl::kCtrlQ), "^Q"};
constexpr Prefix kLinePrefixes[] = {kCtrlK, kCtrlQ};

// The keymap of line input. A key it does not bind is typed into the line;
// a letter after Ctrl-K or Ctrl-Q that it does not bind is used up, and any
// other key after them acts on its own.
constexpr std::string_view kCharacter = "Left Right  Ctrl-S Ctrl-D  character";
constexpr std::string_view kSteps = "Ctrl-Left/Right  Ctrl-A/F  eight characters";
constexpr std::string_view kEnds = "Home End  Ctrl-Q S/D  start, end of the line";
constexpr std::string_view kDelete = "Del  Ctrl-G  character at the cursor";
constexpr std::string_view kClear = "Ctrl-Y  Ctrl-Bksp  the whole line";
constexpr std::string_view kUnused = "Ctrl-C Ctrl-E Ctrl-R Ctrl-V Ctrl-X Ctrl-L  nothing";
constexpr Binding<LineCommand> kLineBindings[] = {
    bindKey(scanKey(sc::kLeft), LineCommand::Left, kCharacter),
    bindKey(scanKey(sc::kRight), LineCommand::Right, kCharacter),
    bindKey(charKey(ctl::kCtrlS), LineCommand::Left, kCharacter),
    bindKey(charKey(ctl::kCtrlD), LineCommand::Right, kCharacter),
    bindKey(scanKey(sc::kCtrlLeft), LineCommand::StepLeft, kSteps),
    bindKey(scanKey(sc::kCtrlRight), LineCommand::StepRight, kSteps),
    bindKey(charKey(ctl::kCtrlA), LineCommand::StepLeft, kSteps),
    bindKey(charKey(ctl::kCtrlF), LineCommand::StepRight, kSteps),
    bindKey(scanKey(sc::kHome), LineCommand::Start, kEnds),
    bindKey(scanKey(sc::kEnd), LineCommand::End, kEnds),
    bindKey(kCtrlQ, 's', LineCommand::Start, kEnds),
    bindKey(kCtrlQ, 'd', LineCommand::End, kEnds),
    bindKey(scanKey(sc::kDel), LineCommand::DeleteChar, kDelete),
    bindKey(charKey(ctl::kCtrlG), LineCommand::DeleteChar, kDelete),
    bindKey(charKey(ctl::kBackspace), LineCommand::Backspace, "Backspace  character left"),
    bindKey(kCtrlQ, 'y', LineCommand::DeleteToEnd, "Ctrl-Q Y  to the end of the line"),
    bindKey(charKey(ctl::kCtrlY), LineCommand::Clear, kClear),
    bindKey(charKey(ctl::kCtrlBackspace), LineCommand::Clear, kClear),
    bindKey(scanKey(sc::kF8), LineCommand::Recall, "F8  the rest of the line typed last time"),
    bindKey(charKey(ctl::kEnter), LineCommand::Accept, "Enter  take the line"),
    bindKey(charKey(ctl::kCtrlZ), LineCommand::AcceptOrFail,
            "Ctrl-Z  take the line; none if empty"),
    bindKey(charKey(ctl::kEsc), LineCommand::Abandon, "Esc  give up"),
    bindKey(charKey(ctl::kCtrlP), LineCommand::PrinterEcho, "Ctrl-P  printer echo on or off"),
    // Editor keys that mean nothing in one line, and are not typed into it.
    bindKey(charKey(ctl::kCtrlC), LineCommand::Ignore, kUnused),
    bindKey(charKey(ctl::kCtrlE), LineCommand::Ignore, kUnused),
    bindKey(charKey(ctl::kCtrlR), LineCommand::Ignore, kUnused),
    bindKey(charKey(ctl::kCtrlV), LineCommand::Ignore, kUnused),
    bindKey(charKey(ctl::kCtrlX), LineCommand::Ignore, kUnused),
    bindKey(charKey(ctl::kCtrlL), LineCommand::Ignore, kUnused),
};
constexpr BindingGroup<LineCommand> kLineGroups[] = {{"", kLineBindings}};
constexpr Keymap<LineCommand> kLineKeymap{kLinePrefixes, kLineGroups};
ELUVIR_KEYMAP_ASSERT(kLineKeymap.sound());

}  // namespace

// devices may be null: the printer echo can then still be switched, but no printer is opened for
// it.
Display::Display(terminal::Console& console, os::DeviceOpener* devices)
    : console_(console), typing_(console.glyphMap(), console.codeset()), devices_(devices) {}

Display::~Display() {
  // A destructor has no caller to hand a failed close to, so the result is dropped.
  if (printer_) (void)printer_->close();
}

// --- The window table ------------------------------------------------------

std::size_t Display::activeIndex() const {
  // The active window is known by its serial, because erasing a record shifts the indexes and
  // several windows may share one number.
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    if (windows_[i].serial == activeSerial_) return i;
  }
  // With no match the first record stands in, the one screensetup makes the message line.
  return 0;
}

const WindowRecord& Display::active() const {
  return windows_[activeIndex()];
}
WindowRecord& Display::activeRecord() {
  return windows_[activeIndex()];
}

// Searches from the newest record back, so of several windows with one number the last created is
// found. The pointer leads into windows_ and is dead once a record is added or erased.
const WindowRecord* Display::find(int number) const {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if (it->number == number) return &*it;
  }
  return nullptr;
}

// Copies the window's whole rectangle, frame included, row by row. putImage reads the cells back
// in the same order, so an image fits just the geometry it was taken with.
std::vector<Cell> Display::takeImage(const WindowRecord& w) const {
  std::vector<Cell> image;
  image.reserve(static_cast<std::size_t>(w.height * w.width));
  for (int r = w.top; r < w.top + w.height; ++r) {
    for (int c = w.left; c < w.left + w.width; ++c) image.push_back(cell(r, c));
  }
  return image;
}

void Display::putImage(const WindowRecord& w, const std::vector<Cell>& image) {
  // An empty image means that none was taken; the loop below would otherwise read past its end.
  if (image.empty()) return;
  std::size_t i = 0;
  for (int r = w.top; r < w.top + w.height; ++r) {
    for (int c = w.left; c < w.left + w.width; ++c) cell(r, c) = image[i++];
  }
}

// The active window's cursor lives in its record all along; what is saved
// when it stops being active is its picture.
void Display::saveActive() {
  WindowRecord& w = activeRecord();
  if (w.keepsImages) w.own = takeImage(w);
}

// Expects the window that was active to be saved already or gone, since saveActive works on
// whatever record is active. Pass redraw as false when the window's cells are on the grid already,
// as for a new one. The cursor is hidden until movecursor or a wait shows it.
void Display::makeActive(std::size_t index, bool redraw) {
  WindowRecord& w = windows_[index];
  activeSerial_ = w.serial;
  cursor_.visible = false;
  if (redraw && w.keepsImages) putImage(w, w.own);
}

// Starts the table afresh with two records, the message line on the last row and the full-screen
// base window, which ends up active. Serials go on counting, so an old serial matches no new
// record.
void Display::screensetup() {
  windows_.clear();
  WindowRecord message;
  message.number = kMessageLine;
  message.top = kScreenRows - 1;
  message.left = 0;
  message.height = 1;
  message.width = kScreenCols;
  message.innerTop = message.innerBottom = kScreenRows - 1;
  message.innerLeft = 0;
  message.innerRight = kScreenCols - 1;
  message.cursorRow = kScreenRows - 1;
  message.textAttr = 15;
  message.serial = nextSerial_++;
  windows_.push_back(message);
  activeSerial_ = message.serial;
  blankwindow();
  // takeImage reads the grid, so it has to follow the blanking. The record in the table is a copy
  // made by push_back, hence the image is stored there too.
  message.own = takeImage(message);
  windows_.back().own = message.own;

  WindowRecord base;
  base.number = kBaseWindow;
  base.top = 0;
  base.left = 0;
  base.height = kScreenRows;
  base.width = kScreenCols;
  base.innerTop = 0;
  base.innerBottom = kScreenRows - 1;
  base.innerLeft = 0;
  base.innerRight = kScreenCols - 1;
  base.textAttr = 7;
  // The base window has no picture of its own: making it active again changes no cell, and it
  // shows whatever the grid holds.
  base.keepsImages = false;
  base.predecessor = kMessageLine;
  base.serial = nextSerial_++;
  windows_.push_back(base);
  activeSerial_ = base.serial;
  cursor_ = terminal::Cursor{0, 0, false};
}

void Display::checkRect(int top, int left, int height, int width, bool framed) const {
  // A frame takes a cell on each side and needs one inside, hence 3. The last row counts as part
  // of the screen: top 12 with height 13 ends at row 24 and fits.
  const int least = framed ? 3 : 1;
  if (top < 0 || left < 0 || top + height - 1 > kScreenRows - 1 ||
      left + width - 1 > kScreenCols - 1 || height < least || width < least) {
    throw RunTimeError(1000);
  }
}

void Display::drawFrame(const WindowRecord& w) {
  std::string_view title = w.title;
  // A title cut to width - 3 leaves one line cell before the right corner. checkRect holds framed
  // windows to a width of 3 or more, so the difference cannot go negative and turn into a huge
  // size.
  if (title.size() > static_cast<std::size_t>(w.width - 3)) title = title.substr(0, w.width - 3);
  const int length = static_cast<int>(title.size());
  // Centres the title between the corners: 35 characters in a width of 80 get (80 - 2 - 35) / 2 =
  // 21 line cells before them, and the loop after the title fills the 22 that remain.
  const int before = (w.width - 2 - length) / 2;
  const int right = w.left + w.width - 1;
  const int bottom = w.top + w.height - 1;
  const std::uint8_t a = w.frameAttr;
  int c = w.left;
  cell(w.top, c++) = {kTopLeft, a};
  for (int i = 0; i < before; ++i) cell(w.top, c++) = {kHorizontal, a};
  for (char ch : title) cell(w.top, c++) = {static_cast<std::uint8_t>(ch), a};
  while (c < right) cell(w.top, c++) = {kHorizontal, a};
  cell(w.top, right) = {kTopRight, a};
  for (int r = w.top + 1; r < bottom; ++r) {
    cell(r, w.left) = {kVertical, a};
    cell(r, right) = {kVertical, a};
  }
  cell(bottom, w.left) = {kBottomLeft, a};
  for (int i = w.left + 1; i < right; ++i) cell(bottom, i) = {kHorizontal, a};
  cell(bottom, right) = {kBottomRight, a};
}

void Display::createwindow(int number, int textAttr, int frameAttr, std::string_view title, int top,
                           int left, int height, int width) {
  checkBreak();
  // Attribute 0 means no frame. The value is narrowed before it is tested, so 256 counts as 0 as
  // well.
  const auto frame = static_cast<std::uint8_t>(frameAttr);
  // The checks stand before the first change, so a window that is refused leaves the table, the
  // grid and the active window as they were.
  checkRect(top, left, height, width, frame != 0);
  if (number < 1 || number > 127) throw RunTimeError(1015);
  if (liveWindows() >= kMaxWindows) throw RunTimeError(1016);

  // The old window's picture comes from the grid, so it must be taken before the new frame is
  // drawn over it.
  saveActive();
  WindowRecord w;
  w.number = number;
  // The predecessor is kept by number, so dropwindow returns to the newest window that has this
  // number at that time.
  w.predecessor = activeNumber();
  w.textAttr = static_cast<std::uint8_t>(textAttr);
  w.frameAttr = frame;
  w.title = std::string(title);
  w.top = top;
  w.left = left;
  w.height = height;
  w.width = width;
  // Taken before drawFrame, or dropping the window would put its own frame back on the screen.
  w.beneath = takeImage(w);
  if (frame != 0) {
    drawFrame(w);
    // The inside leaves out the border: top 5 and height 20 cover rows 5 to 24, with rows 6 to 23
    // inside.
    w.innerTop = top + 1;
    w.innerBottom = top + height - 2;
    w.innerLeft = left + 1;
    w.innerRight = left + width - 2;
  } else {
    w.innerTop = top;
    w.innerBottom = top + height - 1;
    w.innerLeft = left;
    w.innerRight = left + width - 1;
  }
  w.own = takeImage(w);
  w.cursorRow = w.innerTop;
  w.cursorCol = w.innerLeft;
  w.serial = nextSerial_++;
  windows_.push_back(std::move(w));
  // blankwindow works on the active record, so the new window has to be made active before its
  // inside is cleared. No redraw is needed, as the frame is on the grid already.
  makeActive(windows_.size() - 1, false);
  blankwindow();
}

void Display::activatewindow(int number) {
  checkBreak();
  if (number < 1 || number > 127) throw RunTimeError(1015);
  const WindowRecord* found = find(number);
  if (found == nullptr) throw RunTimeError(1005);
  // Returning here keeps the cursor of an active window as it is; makeActive would hide it. When
  // an older window of the same number is active, the serials differ and the newest takes over.
  if (found->serial == activeSerial_) return;
  saveActive();
  // The pointer still holds here, because saveActive changes a record's image but adds or removes
  // no record.
  makeActive(static_cast<std::size_t>(found - windows_.data()), true);
}

// Unlike activatewindow, this neither checks for a break nor raises an error; without a base
// window it does nothing.
void Display::activateBase() {
  const WindowRecord* base = find(kBaseWindow);
  if (base == nullptr || base->serial == activeSerial_) return;
  saveActive();
  makeActive(static_cast<std::size_t>(base - windows_.data()), true);
}

// Lends the attribute to the record itself, because putChar, lineFeed and scrollUp take their
// colour from there. Cells blanked by a line feed in the text therefore get it too.
void Display::writeAttributed(std::string_view text, std::uint8_t attr) {
  const std::uint8_t saved = activeRecord().textAttr;
  activeRecord().textAttr = attr;
  writetext(text);
  activeRecord().textAttr = saved;
}

// Removes the older windows of this number from the table without touching the grid. The newest
// stays, and so does the active one even if it is older.
void Display::forgetCoveredWindows(int number) {
  const WindowRecord* newest = find(number);
  if (newest == nullptr) return;
  // The serial is copied first, since erase_if moves records about and newest may then point at
  // another one.
  const std::uint64_t keep = newest->serial;
  std::erase_if(windows_, [&](const WindowRecord& w) {
    return w.number == number && w.serial != keep && w.serial != activeSerial_;
  });
}

void Display::blankwindow() {
  WindowRecord& w = activeRecord();
  for (int r = w.innerTop; r <= w.innerBottom; ++r) {
    for (int c = w.innerLeft; c <= w.innerRight; ++c) cell(r, c) = {kBlank, w.textAttr};
  }
  w.cursorRow = w.innerTop;
  w.cursorCol = w.innerLeft;
}

bool Display::dropwindow() {
  const std::size_t index = activeIndex();
  const WindowRecord& w = windows_[index];
  if (w.number == kBaseWindow || w.number == kMessageLine) return false;
  // beneath shows the screen as it was when this window was created. The next window is drawn over
  // it from its own later picture, if it keeps one.
  putImage(w, w.beneath);
  // Copied out before the erase, after which w no longer refers to this window.
  const int predecessor = w.predecessor;
  windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(index));
  const WindowRecord* next = find(predecessor);
  // The predecessor may have been dropped in the meantime; the base window, which cannot be
  // dropped, takes its place.
  if (next == nullptr) next = find(kBaseWindow);
  makeActive(static_cast<std::size_t>(next - windows_.data()), true);
  return true;
}

void Display::movecursor(int row, int col) {
  WindowRecord& w = activeRecord();
  const int r = w.innerTop + row;
  const int c = w.innerLeft + col;
  // row and col count from 0 at the inside's corner. With rows 6 to 23 inside, row 17 is the last
  // allowed and row 18 raises 1001, before anything has moved.
  if (row < 0 || col < 0 || r > w.innerBottom || c > w.innerRight) throw RunTimeError(1001);
  w.cursorRow = r;
  w.cursorCol = c;
  cursor_ = terminal::Cursor{r, c, true};
}

// Takes screen coordinates, as outputRow and outputCol return them, and does not check them. The
// caller must keep them inside the window, since the next character is written there.
void Display::setOutputCursor(int row, int col) {
  WindowRecord& w = activeRecord();
  w.cursorRow = row;
  w.cursorCol = col;
}

int Display::outputRow() const {
  return active().cursorRow;
}
int Display::outputCol() const {
  return active().cursorCol;
}

// --- Writing ----------------------------------------------------------------

void Display::scrollUp(const WindowRecord& w) {
  // Goes from the top down so that each row is read before it is overwritten. An inside of one row
  // skips this loop and is just blanked.
  for (int r = w.innerTop; r < w.innerBottom; ++r) {
    for (int c = w.innerLeft; c <= w.innerRight; ++c) cell(r, c) = cell(r + 1, c);
  }
  for (int c = w.innerLeft; c <= w.innerRight; ++c) cell(w.innerBottom, c) = {kBlank, w.textAttr};
}

// blankRest is true for a line feed in the text, which clears the rest of its row, and false for a
// wrap, where the row is already full. On the bottom row the inside scrolls and the cursor stays
// on that row.
void Display::lineFeed(bool blankRest) {
  WindowRecord& w = activeRecord();
  if (blankRest) {
    for (int c = w.cursorCol; c <= w.innerRight; ++c) cell(w.cursorRow, c) = {kBlank, w.textAttr};
  }
  w.cursorCol = w.innerLeft;
  if (w.cursorRow < w.innerBottom) {
    ++w.cursorRow;
  } else {
    scrollUp(w);
  }
}

void Display::putChar(std::uint8_t code) {
  WindowRecord& w = activeRecord();
  cell(w.cursorRow, w.cursorCol) = {code, w.textAttr};
  if (w.cursorCol < w.innerRight) {
    ++w.cursorCol;
  } else {
    // Wraps as soon as the last column is filled, so the cursor does not stand beyond the edge. A
    // character in the bottom right cell thus scrolls the window at once.
    lineFeed(false);
  }
}

void Display::writetext(std::string_view text) {
  checkBreak();
  // Comes before the first cell is written, so that Ctrl-S can hold this text back and Ctrl-P
  // already decides whether it is echoed.
  collectKeys();
  for (char ch : text) {
    const auto b = static_cast<std::uint8_t>(ch);
    // Carriage returns are skipped, so CR LF moves down one line just as a lone line feed does.
    if (b == 13) continue;
    if (b == 10) {
      lineFeed(true);
    } else if (b == 9) {
      WindowRecord& w = activeRecord();
      const int column = w.cursorCol - w.innerLeft;
      // Tab stops lie every eight columns of the inside: column 3 gets 5 blanks and reaches 8, and
      // column 8 gets 8 and reaches 16.
      const int spaces = 8 - column % 8;
      for (int i = 0; i < spaces; ++i) {
        if (w.cursorCol < w.innerRight) {
          cell(w.cursorRow, w.cursorCol++) = {kBlank, w.textAttr};
        } else {
          // The last column: this space wraps, and the rest would fall
          // beyond the edge.
          putChar(kBlank);
          break;
        }
      }
    } else {
      putChar(b);
    }
  }
  // The printer gets the text as it was given, tabs included, not the cells it became.
  if (echo_) echoToPrinter(text);
}

void Display::newline() {
  writetext("\n");
}

void Display::echoToPrinter(std::string_view bytes) {
  if (!printer_) return;
  std::string out;
  out.reserve(bytes.size() + 8);
  for (char ch : bytes) {
    // The printer needs the carriage return that the window does without: "a", line feed, "b" goes
    // out as "a", CR, LF, "b".
    if (ch == '\n') out.push_back('\r');
    out.push_back(ch);
  }
  (void)printer_->write(out);
}

void Display::togglePrinterEcho() {
  echo_ = !echo_;
  // The printer is opened when the echo is first switched on and stays open when it goes off. If
  // none could be had, the next switching on tries again.
  if (echo_ && !printer_ && devices_ != nullptr) printer_ = devices_->openPrinter();
}

// --- Keys --------------------------------------------------------------------

void Display::present() {
  console_.present(grid_, cursor_);
}

void Display::checkBreak() {
  // Once breakTaken_ is set a pending break no longer throws, so windows can still be drawn and
  // read; the waits then answer with Esc instead.
  if (!breakTaken_ && console_.breakPending()) throw BreakInterrupt();
}

// While text is written, keys are collected for later reads; Ctrl-S holds the
// output until the next key and Ctrl-P switches the printer echo.
void Display::collectKeys() {
  while (auto input = console_.readInput(false)) {
    const Key* key = std::get_if<Key>(&*input);
    if (key != nullptr && key->ch == terminal::ctl::kCtrlS) {
      // Shows what has been written so far, since the screen would otherwise stand still on an
      // older state during the hold.
      present();
      // The key that ends the hold is used up here and is not queued for later reads.
      auto resume = console_.readInput(true);
      if (!resume) checkBreak();
    } else if (key != nullptr && key->ch == terminal::ctl::kCtrlP) {
      togglePrinterEcho();
    } else {
      typedAhead_.push_back(std::move(*input));
    }
  }
  checkBreak();
}

void Display::discardTypeAhead() {
  while (console_.readInput(false)) {
  }
  typedAhead_.clear();
  // Without this the next readkey would return the second half of a key that has just been thrown
  // away.
  pendingScan_.reset();
}

void Display::ringbell() {
  checkBreak();
  present();
  console_.bell();
  discardTypeAhead();
}

// Hands out queued input first, without drawing. Otherwise the grid is shown with the given cursor
// while it waits; afterwards the old cursor position is back, but hidden.
Input Display::waitInput(terminal::Cursor shown) {
  checkBreak();
  if (!typedAhead_.empty()) {
    Input input = std::move(typedAhead_.front());
    typedAhead_.pop_front();
    return input;
  }
  const terminal::Cursor before = cursor_;
  cursor_ = shown;
  present();
  std::optional<Input> input = console_.readInput(true);
  cursor_ = before;
  cursor_.visible = false;
  if (!input) {
    // An empty result of a waiting read counts as a break. If the break has been taken already,
    // Esc is returned so that a caller such as inputline gives up in the ordinary way.
    if (breakTaken_) return Key{terminal::ctl::kEsc, 0};
    throw BreakInterrupt();
  }
  return std::move(*input);
}

std::optional<Input> Display::waitInputWithin(terminal::Cursor shown,
                                              std::chrono::milliseconds limit) {
  checkBreak();
  if (!typedAhead_.empty()) return waitInput(shown);
  const terminal::Cursor before = cursor_;
  cursor_ = shown;
  present();
  std::optional<Input> input = console_.readInputWithin(limit);
  cursor_ = before;
  cursor_.visible = false;
  // Here an empty result may just mean that the time ran out, so breakPending has to tell the two
  // apart. The caller gets nullopt for the timeout alone.
  if (!input && console_.breakPending()) {
    if (breakTaken_) return Key{terminal::ctl::kEsc, 0};
    throw BreakInterrupt();
  }
  return input;
}

Key Display::waitKey(terminal::Cursor shown) {
  return nextKey(shown, false);
}

Key Display::nextKey(terminal::Cursor shown, bool refusePastes) {
  for (;;) {
    Input input = waitInput(shown);
    if (const Key* key = std::get_if<Key>(&input)) return *key;
    if (refusePastes && std::get<Text>(input).pasted) {
      refuse();
      continue;
    }
    // Where text is not inserted, its codes are keys like any typed byte.
    const tamil::TypedCodes typed = typedCodes({}, std::get<Text>(input));
    // Pushed to the front from last to first, the codes come out in typing order and ahead of what
    // was queued before. Code 0 is left out, as readkey uses 0 to announce a scan code.
    for (auto it = typed.codes.rbegin(); it != typed.codes.rend(); ++it) {
      if (*it != 0) typedAhead_.push_front(terminal::charKey(static_cast<std::uint8_t>(*it)));
    }
  }
}

tamil::TypedCodes Display::typedCodes(std::string_view before, const Text& text) {
  // before is the text in front of the cursor, the end of which the result may ask to replace. A
  // refusal rings the bell, but the codes are returned all the same.
  tamil::TypedCodes typed = typing_.codesFor(before, text.utf8);
  if (typed.refused) refuse();
  return typed;
}

// Unlike ringbell, this keeps the type-ahead, so the keys after a refused one still count.
void Display::refuse() {
  present();
  console_.bell();
}

Key Display::waitKeyAtCursor() {
  const WindowRecord& w = active();
  return nextKey(terminal::Cursor{w.cursorRow, w.cursorCol, true}, true);
}

// An extended key takes two calls: the first returns 0 and the second its scan code, held in
// pendingScan_ in between. Ctrl-Z gives nullopt, and Ctrl-P switches the echo without being
// returned.
std::optional<std::uint8_t> Display::readkey() {
  if (pendingScan_) {
    const std::uint8_t scan = *pendingScan_;
    pendingScan_.reset();
    return scan;
  }
  for (;;) {
    const Key key = waitKeyAtCursor();
    if (key.extended()) {
      pendingScan_ = key.scan;
      return std::uint8_t{0};
    }
    if (key.ch == terminal::ctl::kCtrlP) {
      togglePrinterEcho();
      continue;
    }
    if (key.ch == terminal::ctl::kCtrlZ) return std::nullopt;
    return key.ch;
  }
}

// --- Line input -------------------------------------------------------------

// Shows the line from where the input began, the way writetext would, and
// blanks what a longer earlier version left; a scroll moves the start up.
void Display::redrawInput(const std::string& line, std::size_t& shownLength, int& startRow,
                          int startCol) {
  WindowRecord& w = activeRecord();
  w.cursorRow = startRow;
  w.cursorCol = startCol;
  // Covers the longer of the old and the new line: with 10 characters shown and 7 left, the last 3
  // cells are blanked.
  const std::size_t total = std::max(line.size(), shownLength);
  for (std::size_t i = 0; i < total; ++i) {
    std::uint8_t code = kBlank;
    if (i < line.size()) {
      code = static_cast<std::uint8_t>(line[i]);
      if (code == 9) code = kTabGlyph;
      if (code == 10) code = kLineFeedGlyph;
    }
    const bool lastCell = w.cursorRow == w.innerBottom && w.cursorCol == w.innerRight;
    if (i >= line.size() && lastCell) {
      // Blanking a tail never scrolls the window.
      cell(w.cursorRow, w.cursorCol) = {kBlank, w.textAttr};
      break;
    }
    // Wrapping off the last cell scrolls the inside up, and the line's start
    // with it; a one-row inside is blanked instead and nothing moves.
    if (lastCell && w.innerHeight() > 1) --startRow;
    // Goes through putChar and not writetext, which would send the line to the printer and collect
    // keys at every redraw.
    putChar(code);
  }
  shownLength = line.size();
}

// Edits a line in place: pos is the cursor within it, and startRow follows the scrolling so that
// each redraw begins at the right cell. Gives nullopt for Esc, and for Ctrl-Z on an empty line.
std::optional<std::string> Display::inputline() {
  std::string line;
  std::size_t pos = 0;
  std::size_t shown = 0;
  int startRow = outputRow();
  const int startCol = outputCol();

  auto placeCursor = [&]() -> terminal::Cursor {
    const WindowRecord& w = active();
    const int width = w.innerWidth();
    // Counts cells from the left edge of the first row: with 78 columns inside, a start at column
    // 70 and pos 10 give 80, which is column 2 of the next row.
    const int offset = (startCol - w.innerLeft) + static_cast<int>(pos);
    int row = startRow + offset / width;
    int col = w.innerLeft + offset % width;
    // In an inside of one row startRow does not move, so a wrapped line computes a row below the
    // window; the cursor is then held in the last cell.
    if (row > w.innerBottom) {
      row = w.innerBottom;
      col = w.innerRight;
    }
    return terminal::Cursor{row, col, true};
  };
  auto finishLine = [&]() {
    const WindowRecord& w = active();
    const int width = w.innerWidth();
    // Uses the line's full length, not pos, so that Enter in the middle of a line does not blank
    // its tail.
    const int offset = (startCol - w.innerLeft) + static_cast<int>(line.size());
    int row = startRow + offset / width;
    int col = w.innerLeft + offset % width;
    if (row > w.innerBottom) {
      row = w.innerBottom;
      col = w.innerLeft;
    }
    setOutputCursor(row, col);
    lineFeed(true);
  };

  const Prefix* prefix = nullptr;  // the prefix whose letter is awaited
  for (;;) {
    const Input input = waitInput(placeCursor());
    if (const Text* text = std::get_if<Text>(&input)) {
      prefix = nullptr;
      // Typed Tamil rewrites the syllable before the cursor; a text that
      // would not fit whole goes in not at all, as a key at the limit.
      const tamil::TypedCodes typed = typedCodes(std::string_view(line).substr(0, pos), *text);
      if (typed.codes.empty() && typed.replaced == 0) continue;
      if (line.size() - typed.replaced + typed.codes.size() > kMaxInputLine) {
        // typedCodes has already rung the bell for a refusal, so it is not rung twice.
        if (!typed.refused) refuse();
        continue;
      }
      line.replace(pos - typed.replaced, typed.replaced, typed.codes);
      // With pos 5, one character replaced by two codes puts the cursor at 6. When fewer codes
      // come than were replaced, the unsigned difference wraps and the sum still comes out right.
      pos += typed.codes.size() - typed.replaced;
      redrawInput(line, shown, startRow, startCol);
      continue;
    }
    const Key key = std::get<Key>(input);
    Keymap<LineCommand>::Step step;
    if (prefix != nullptr) {
      // The prefix is cleared as it is used, so it applies to this one key.
      step = kLineKeymap.step(key, std::exchange(prefix, nullptr));
      // A letter the prefix does not bind is used up; any other key acts
      // on its own.
      if (step.binding == nullptr && prefixLetter(key)) continue;
    }
    if (step.binding == nullptr) step = kLineKeymap.step(key);
    if (step.prefix != nullptr) {
      prefix = step.prefix;
      continue;
    }
    if (step.binding == nullptr) {
      // Unbound extended keys, and characters beyond the limit, are dropped without a bell.
      if (!key.extended() && line.size() < kMaxInputLine) {
        line.insert(pos++, 1, static_cast<char>(key.ch));
        redrawInput(line, shown, startRow, startCol);
      }
      continue;
    }
    bool changed = false;
    switch (step.binding->command) {
      case LineCommand::Ignore:
        break;
      case LineCommand::Left:
        if (pos > 0) --pos;
        break;
      case LineCommand::Right:
        if (pos < line.size()) ++pos;
        break;
      case LineCommand::StepLeft:
        // pos is unsigned, so the step is cut to what is there: from 3 it goes to 0.
        pos -= std::min<std::size_t>(pos, 8);
        break;
      case LineCommand::StepRight:
        pos = std::min(line.size(), pos + 8);
        break;
      case LineCommand::Start:
        pos = 0;
        break;
      case LineCommand::End:
        pos = line.size();
        break;
      case LineCommand::DeleteChar:
        if (pos < line.size()) {
          line.erase(pos, 1);
          changed = true;
        }
        break;
      case LineCommand::Backspace:
        if (pos > 0) {
          line.erase(--pos, 1);
          changed = true;
        }
        break;
      case LineCommand::DeleteToEnd:
        if (pos < line.size()) {
          line.erase(pos);
          changed = true;
        }
        break;
      case LineCommand::Clear:
        line.clear();
        pos = 0;
        changed = true;
        break;
      case LineCommand::Recall:
        // pos is at most line.size(), so this test also keeps substr(pos) in range. With "north
        // road" remembered and "sou" typed, pos 3 gives "sou" + "th road". The cursor stays where
        // it was.
        if (lastInput_.size() > line.size()) {
          line = line.substr(0, pos) + lastInput_.substr(pos);
          changed = true;
        }
        break;
      case LineCommand::AcceptOrFail:
        if (line.empty()) return std::nullopt;
        [[fallthrough]];
      case LineCommand::Accept:
        finishLine();
        // Only an accepted line is remembered; giving up leaves the earlier one for F8.
        lastInput_ = line;
        return line;
      case LineCommand::Abandon:
        // Leaves without finishLine, so the typed text stays on the screen and no line feed
        // follows.
        return std::nullopt;
      case LineCommand::PrinterEcho:
        togglePrinterEcho();
        break;
    }
    if (changed) redrawInput(line, shown, startRow, startCol);
  }
}

// --- The key line -----------------------------------------------------------

// The message line keeps its own text in its image; the key line is written
// there and the window that was active is drawn again, so a window that
// covers row 24 hides the key line.
std::vector<Cell> Display::showKeyLine(std::string_view text) {
  const std::uint64_t previous = activeSerial_;
  const WindowRecord* message = find(kMessageLine);
  // A copy, because the second saveActive below replaces the message line's image with the key
  // line. The caller hands it back to restoreKeyLine.
  std::vector<Cell> saved = message->own;
  saveActive();
  makeActive(static_cast<std::size_t>(message - windows_.data()), true);
  blankwindow();
  writetext(text);
  saveActive();
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    if (windows_[i].serial == previous) makeActive(i, true);
  }
  return saved;
}

void Display::restoreKeyLine(const std::vector<Cell>& saved) {
  const std::uint64_t previous = activeSerial_;
  const WindowRecord* message = find(kMessageLine);
  // Must come before the image is replaced: if the message line itself is active, saving it later
  // would overwrite the restored text.
  saveActive();
  const std::size_t index = static_cast<std::size_t>(message - windows_.data());
  windows_[index].own = saved;
  makeActive(index, true);
  activeRecord().cursorRow = kScreenRows - 1;
  activeRecord().cursorCol = 0;
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    if (windows_[i].serial == previous) makeActive(i, true);
  }
}

}  // namespace eluvir::display
