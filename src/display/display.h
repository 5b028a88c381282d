#pragma once
// The screen layer: the 80x25 cell screen, the table of numbered framed
// windows with their services, the keyboard buffer and line input. Every
// screen of the program draws through one Display.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tamil/typing.h"
#include "terminal/cells.h"
#include "terminal/console.h"
#include "terminal/keys.h"

namespace eluvir::os {
class Device;
class DeviceOpener;
}  // namespace eluvir::os

namespace eluvir::display {

using terminal::Cell;
using terminal::Input;
using terminal::Key;
using terminal::Text;

/// The screen layer's own windows.
inline constexpr int kMessageLine = 245;
inline constexpr int kBaseWindow = 248;
/// At most this many windows are live at once, the layer's own two included.
inline constexpr int kMaxWindows = 30;
/// `inputline` takes at most this many characters.
inline constexpr std::size_t kMaxInputLine = 127;

/// One live window: its place, attributes, cursor and the two saved images.
struct WindowRecord {
  int number = 0;
  int top = 0, left = 0, height = 0, width = 0;  // the whole rectangle, frame included
  int innerTop = 0, innerBottom = 0, innerLeft = 0, innerRight = 0;  // absolute screen cells
  int cursorRow = 0, cursorCol = 0;                                  // absolute output cursor
  int predecessor = 0;
  std::uint8_t frameAttr = 0;
  std::uint8_t textAttr = 7;
  std::string title;
  std::vector<Cell> beneath;  // the cells under the rectangle before it was created
  std::vector<Cell> own;      // its own cells, saved when it stops being active
  bool keepsImages = true;    // false for the base window
  std::uint64_t serial = 0;   // creation order, unique

  int innerHeight() const { return innerBottom - innerTop + 1; }
  int innerWidth() const { return innerRight - innerLeft + 1; }
};

/// The screen, the window table, the keyboard and the printer echo of one run.
class Display {
 public:
  explicit Display(terminal::Console& console, os::DeviceOpener* devices = nullptr);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // --- Screen services -----------------------------------------------------
  /// Creates the message line and the base window; the base window is active
  /// and not blanked.
  void screensetup();
  void createwindow(int number, int textAttr, int frameAttr, std::string_view title, int top,
                    int left, int height, int width);
  void activatewindow(int number);
  void blankwindow();
  /// Removes the active window; fails while a window of the layer is active.
  [[nodiscard]] bool dropwindow();
  void movecursor(int row, int col);
  void writetext(std::string_view text);
  void newline();
  void ringbell();
  /// Reads one line typed in the active window; nullopt when abandoned.
  [[nodiscard]] std::optional<std::string> inputline();

  // --- Key input -----------------------------------------------------------
  /// One key byte: a key without a character code gives 0, its scan code comes
  /// with the next call. Ctrl-P switches the printer echo and is not
  /// delivered; Ctrl-Z makes the read fail. No echo.
  [[nodiscard]] std::optional<std::uint8_t> readkey();
  /// The scan code readkey holds for its next call, after it gave the 0 of a
  /// key without a character code.
  std::optional<std::uint8_t> pendingScan() const { return pendingScan_; }
  /// Waits for the next whole key with the text cursor shown at `shown`
  /// (absolute screen position); typed-ahead keys come first. Every key is
  /// delivered, Ctrl-P included. Text arrives as the keys of its codes, one
  /// by one. Throws BreakInterrupt on a break.
  Key waitKey(terminal::Cursor shown);
  /// The same, but text (typed beyond ASCII, or pasted) arrives whole, for
  /// the places that insert it: the editor and line input.
  Input waitInput(terminal::Cursor shown);
  /// The same, waiting at most `limit`: nullopt when nothing came by then,
  /// a pause in typing.
  std::optional<Input> waitInputWithin(terminal::Cursor shown, std::chrono::milliseconds limit);
  /// The codes `text` becomes when typed after `before` (the codes left of
  /// the cursor on its line); rings the bell when a character had to be
  /// left out.
  tamil::TypedCodes typedCodes(std::string_view before, const Text& text);
  /// Sounds the bell for a key that was refused; keys typed ahead stay.
  void refuse();
  /// Waits for the one key that answers a prompt (a menu, a question, a
  /// message), with the cursor at the active output cursor. A paste is no
  /// key: it is refused with the bell, and the wait goes on.
  Key waitKeyAtCursor();
  /// Throws BreakInterrupt when a break is pending, until the break has been
  /// taken: the end of the run still writes its message.
  void checkBreak();
  /// The break has been taken; later checks let the run end in peace.
  void acknowledgeBreak() { breakTaken_ = true; }
  /// Throws away every key typed ahead.
  void discardTypeAhead();
  /// Switches the printer echo on or off.
  void togglePrinterEcho();
  bool printerEcho() const { return echo_; }

  // --- Direct access for the editor, the viewer and the end of a run --------
  const WindowRecord& active() const;
  /// The number of the active window.
  int activeNumber() const { return active().number; }
  int liveWindows() const { return static_cast<int>(windows_.size()); }
  /// Newest live window with that number, or nullptr.
  const WindowRecord* find(int number) const;
  Cell& cell(int row, int col) { return grid_[row * terminal::kScreenCols + col]; }
  Cell cell(int row, int col) const { return grid_[row * terminal::kScreenCols + col]; }
  const terminal::CellGrid& grid() const { return grid_; }
  /// Sets the active window's output cursor (absolute cell; not checked).
  void setOutputCursor(int row, int col);
  int outputRow() const;  // absolute
  int outputCol() const;  // absolute
  /// Where the visible text cursor stands, or hidden.
  void setCursor(terminal::Cursor cursor) { cursor_ = cursor; }
  terminal::Cursor cursor() const { return cursor_; }
  /// Shows `text` on the message line (row 24) the way the editor and the
  /// viewer show their key line, and returns the message line's previous text.
  std::vector<Cell> showKeyLine(std::string_view text);
  /// Puts back the message line's text saved by showKeyLine, then draws the
  /// active window again over it.
  void restoreKeyLine(const std::vector<Cell>& saved);
  /// Makes the base window active (the run-time error report writes there).
  void activateBase();
  /// writetext in `attr` instead of the active window's text attribute.
  void writeAttributed(std::string_view text, std::uint8_t attr);
  /// Takes every live window numbered `number` but the newest out of the
  /// table without touching the screen: what they show stays where it is.
  /// The split screen uses it so that its passes do not fill the table.
  void forgetCoveredWindows(int number);
  /// Draws the grid on the console now.
  void present();
  terminal::Console& console() { return console_; }
  /// How text typed on the console becomes codes, and typed codes the
  /// system's text: by the console's glyph map and character set.
  const tamil::Typing& typing() const { return typing_; }

 private:
  WindowRecord& activeRecord();
  std::size_t activeIndex() const;
  void makeActive(std::size_t index, bool redraw);
  void saveActive();
  void checkRect(int top, int left, int height, int width, bool framed) const;
  void drawFrame(const WindowRecord& w);
  void putImage(const WindowRecord& w, const std::vector<Cell>& image);
  std::vector<Cell> takeImage(const WindowRecord& w) const;
  void putChar(std::uint8_t code);
  void lineFeed(bool blankRest);
  void scrollUp(const WindowRecord& w);
  void collectKeys();
  void echoToPrinter(std::string_view bytes);
  void redrawInput(const std::string& line, std::size_t& shownLength, int& startRow, int startCol);
  Key nextKey(terminal::Cursor shown, bool refusePastes);

  terminal::Console& console_;
  tamil::Typing typing_;
  os::DeviceOpener* devices_;
  terminal::CellGrid grid_{};
  terminal::Cursor cursor_{};
  std::vector<WindowRecord> windows_;
  std::uint64_t activeSerial_ = 0;
  std::uint64_t nextSerial_ = 1;
  std::deque<Input> typedAhead_;
  std::optional<std::uint8_t> pendingScan_;
  std::string lastInput_;
  bool echo_ = false;
  bool breakTaken_ = false;
  std::unique_ptr<os::Device> printer_;
};

}  // namespace eluvir::display
