/*
 * Puts short dialogues over the screen and takes them away again. Most functions follow one order:
 * check that the window table has room, create a window, write, wait for input, drop the window,
 * and only then return the answer. When there is no room they return at once, with Esc or an empty
 * result where an answer is due. The too-large report differs: it writes straight into screen
 * cells and restores them itself, so it needs no free window.
 */
#include "display/view_popup.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "display/display.h"
#include "display/errors.h"

namespace eluvir::display {

namespace {

constexpr int kPopupHeight = 3;  // one inside row in a frame
constexpr int kMinPopupWidth = 40;
constexpr int kReportRow = 22;
constexpr std::uint8_t kReportAttr = 15;
constexpr int kTooLarge = 2005;

// A row of -1, meaning no row to avoid, is never covered by a window whose top is 0 or more.
bool covers(int top, int height, int row) {
  return row >= top && row < top + height;
}

// A pop-up needs one free place in the window table.
bool roomForWindow(const Display& display) {
  return display.liveWindows() < kMaxWindows;
}

// Tries the places in order of preference and takes the first that fits the screen and leaves
// avoidRow visible. With top 0, bottom 24, avoidRow 3 and height 3, row 2 would cover row 3, so
// the result is 21.
int popupTop(const PopupPlace& place, int height) {
  const int candidates[] = {place.top + 2,
                            place.bottom - height,
                            place.avoidRow + 1,
                            place.avoidRow - height,
                            0,
                            terminal::kScreenRows - height};
  for (int top : candidates) {
    if (top >= 0 && top + height <= terminal::kScreenRows && !covers(top, height, place.avoidRow)) {
      return top;
    }
  }
  return 0;
}

// Callers check roomForWindow first, and drop the window themselves once they have their answer.
void openPopup(Display& display, int number, const PopupPlace& place, std::string_view title,
               int height) {
  display.createwindow(number, place.textAttr, place.frameAttr, title, popupTop(place, height),
                       place.left, height, place.width);
}

}  // namespace

PopupPlace placeOverActive(const Display& display, int avoidRow) {
  const WindowRecord& w = display.active();
  PopupPlace place;
  place.top = w.top;
  place.bottom = w.top + w.height - 1;
  // Over a narrower window the pop-up keeps the default left edge and width of PopupPlace, 0 and
  // 80.
  if (w.width >= kMinPopupWidth) {
    place.left = w.left;
    place.width = w.width;
  }
  place.textAttr = w.textAttr;
  // A window without a frame still gets framed pop-ups, so they stand out.
  place.frameAttr = w.frameAttr != 0 ? w.frameAttr : w.textAttr;
  place.avoidRow = avoidRow;
  return place;
}

std::optional<std::string> promptLine(Display& display, const PopupPlace& place,
                                      std::string_view prompt) {
  if (!roomForWindow(display)) return std::nullopt;
  openPopup(display, kPromptWindow, place, "", kPopupHeight);
  display.writetext(prompt);
  // The result is kept until the window is dropped, so an abandoned prompt gives its place in the
  // table back too.
  std::optional<std::string> line = display.inputline();
  (void)display.dropwindow();
  return line;
}

terminal::Key askKey(Display& display, const PopupPlace& place, std::string_view question) {
  // With no room the caller gets the same key as when the user presses Esc, so it needs no
  // separate case.
  if (!roomForWindow(display)) return terminal::charKey(terminal::ctl::kEsc);
  openPopup(display, kPromptWindow, place, "", kPopupHeight);
  display.writetext(question);
  const terminal::Key key = display.waitKeyAtCursor();
  (void)display.dropwindow();
  return key;
}

terminal::Key askOnMessageLine(Display& display, std::string_view question,
                               std::string_view answers) {
  const terminal::Key esc = terminal::charKey(terminal::ctl::kEsc);
  if (!roomForWindow(display)) return esc;
  const WindowRecord* line = display.find(kMessageLine);
  const int attr = line != nullptr ? line->textAttr : 15;
  // A window of its own on the row: it is seen whatever covers the row, and
  // dropping it puts the row back.
  display.createwindow(kPromptWindow, attr, 0, "", terminal::kScreenRows - 1, 0, 1,
                       terminal::kScreenCols);
  // Keeps the question one cell short of the row, so that it does not fill the one-row window.
  display.writetext(question.substr(0, terminal::kScreenCols - 1));
  terminal::Key key = esc;
  for (;;) {
    key = display.waitKeyAtCursor();
    if (key.extended()) {
      display.refuse();
      continue;
    }
    std::uint8_t letter = key.ch;
    // Ctrl-letters arrive as codes 1 to 26: Ctrl-Y is 25 and becomes 'y'. Esc, 27, lies outside
    // the range and is tested on the raw code below.
    if (letter >= 1 && letter <= 26) letter = static_cast<std::uint8_t>('a' + letter - 1);
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<std::uint8_t>(letter + ('a' - 'A'));
    if (key.ch == terminal::ctl::kEsc) break;
    if (answers.find(static_cast<char>(letter)) != std::string_view::npos) {
      // Returns the folded small letter, so callers compare against the letters in answers
      // whichever way the key was typed.
      key = terminal::charKey(letter);
      break;
    }
    display.refuse();
  }
  (void)display.dropwindow();
  return key;
}

// Keeps the end of the name: "REPORT.TXT" with room 8 becomes "...T.TXT". With room for 3 or fewer
// the dots would leave nothing of the name, so only its last characters are returned.
std::string fitName(std::string_view name, std::size_t room) {
  if (name.size() <= room) return std::string(name);
  if (room <= 3) return std::string(name.substr(name.size() - room));
  return "..." + std::string(name.substr(name.size() - (room - 3)));
}

void showMessage(Display& display, const PopupPlace& place, std::string_view message) {
  if (!roomForWindow(display)) return;
  openPopup(display, kPromptWindow, place, "", kPopupHeight);
  display.writetext(message);
  display.writetext("  Press any key");
  (void)display.waitKeyAtCursor();
  (void)display.dropwindow();
}

void showHelp(Display& display, const PopupPlace& place, std::string_view title,
              std::span<const std::string> lines) {
  if (!roomForWindow(display)) return;
  // Two rows go to the frame; the height stops at the screen's, and lines beyond the inside rows
  // are not shown.
  const int height = std::min(terminal::kScreenRows, static_cast<int>(lines.size()) + 2);
  PopupPlace whole = place;
  whole.avoidRow = -1;
  whole.left = 0;
  whole.width = terminal::kScreenCols;
  // The top moves up when the list would run off the screen: 20 lines need 22 rows, so a top of 10
  // becomes 3.
  display.createwindow(kHelpWindow, whole.textAttr, whole.frameAttr, title,
                       std::max(0, std::min(whole.top, terminal::kScreenRows - height)), 0, height,
                       whole.width);
  const WindowRecord& w = display.active();
  for (int r = 0; r < static_cast<int>(lines.size()) && r < w.innerHeight(); ++r) {
    display.setOutputCursor(w.innerTop + r, w.innerLeft);
    // Cut, not wrapped: a wrapped line would scroll the list on the last row.
    display.writetext(std::string_view(lines[static_cast<std::size_t>(r)])
                          .substr(0, static_cast<std::size_t>(w.innerWidth() - 1)));
  }
  (void)display.waitKey(terminal::Cursor{w.innerBottom, w.innerRight, false});
  (void)display.dropwindow();
}

std::optional<std::size_t> lineNumberOf(std::string_view answer) {
  const std::size_t first = answer.find_first_not_of(' ');
  const std::size_t last = answer.find_last_not_of(' ');
  // An empty or all-blank answer ends here, before first and last are used to form pointers.
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t line = 0;
  const char* begin = answer.data() + first;
  const char* end = answer.data() + last + 1;
  const auto [stop, error] = std::from_chars(begin, end, line);
  // The whole trimmed text must be a number: "12a" stops early, "-3" and a value too big for
  // size_t give an error, and 0 is refused because lines count from 1, which lets the caller
  // subtract 1.
  if (error != std::errc{} || stop != end || line == 0) return std::nullopt;
  return line;
}

terminal::Key showTextTooLarge(Display& display, terminal::Cursor cursor) {
  char number[8];
  // The four digits, the blank and the closing zero take 6 of the 8 bytes.
  std::snprintf(number, sizeof number, "%4d ", kTooLarge);
  const std::string message = number + runTimeErrorText(kTooLarge);
  // Limits the message to one row, so the save and restore loops stay within its columns.
  const int length = std::min(static_cast<int>(message.size()), terminal::kScreenCols);
  std::vector<Cell> saved;
  for (int c = 0; c < length; ++c) {
    // Each cell is saved before it is overwritten, character and attribute together, so the row
    // comes back as it was.
    saved.push_back(display.cell(kReportRow, c));
    display.cell(kReportRow, c) =
        Cell{static_cast<std::uint8_t>(message[static_cast<std::size_t>(c)]), kReportAttr};
  }
  const terminal::Key key = display.waitKey(cursor);
  for (int c = 0; c < length; ++c) display.cell(kReportRow, c) = saved[static_cast<std::size_t>(c)];
  return key;
}

}  // namespace eluvir::display
