#include "display/viewer.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "display/view_pane.h"
#include "display/view_popup.h"

namespace eluvir::display {

namespace {

using terminal::Key;
namespace ctl = terminal::ctl;
namespace sc = terminal::scan;
using terminal::kScreenCols;
using terminal::kScreenRows;

// PC box-drawing codes of the single-line frame, as the window layer draws it.
constexpr std::uint8_t kTopLeft = 218, kTopRight = 191, kBottomLeft = 192, kBottomRight = 217,
                       kHorizontal = 196, kVertical = 179;

/// A window's whole rectangle, frame included, in screen cells.
struct Rect {
  int top = 0, left = 0, height = 1, width = 1;
};

/// What the cursor keys do to the window while Shift-F10 or Ctrl-F10 is on.
enum class Shape { Resize, Move };

/// One read-only view in the active window.
class Viewer {
 public:
  Viewer(Display& display, std::string_view text);
  void run();

 private:
  void draw();
  void drawFrame();
  void placePane();
  terminal::Cursor screenCursor() const { return pane_.cursorAt(text_, cursor_); }
  PopupPlace place() const;
  /// False when the key ends the view.
  [[nodiscard]] bool handle(Key key);
  void reshape(Shape shape);
  bool lineUp();
  bool lineDown();
  void moveTo(std::size_t pos) {
    cursor_ = std::min(pos, text_.size());
    goal_ = -1;
  }
  int goal() {
    if (goal_ < 0) goal_ = columnAt(text_, cursor_);
    return goal_;
  }
  void gotoLine();
  void find(bool again);

  Display& display_;
  std::string_view text_;
  Pane pane_;
  std::size_t cursor_ = 0;
  int goal_ = -1;
  std::string search_;
  // The window as the window table knows it, and as the user has shaped it.
  Rect original_, rect_;
  bool framed_ = false;
  std::string title_;
  std::uint8_t textAttr_ = 7, frameAttr_ = 0;
  terminal::CellGrid atStart_{};     // the screen when the view began
  terminal::CellGrid background_{};  // the screen with the window taken away
  bool reshaped_ = false;
};

Viewer::Viewer(Display& display, std::string_view text) : display_(display), text_(text) {
  const WindowRecord& w = display.active();
  original_ = Rect{w.top, w.left, w.height, w.width};
  rect_ = original_;
  framed_ = w.frameAttr != 0;
  title_ = w.title;
  textAttr_ = w.textAttr;
  frameAttr_ = w.frameAttr;
  placePane();
}

void Viewer::placePane() {
  const int edge = framed_ ? 1 : 0;
  pane_.top = rect_.top + edge;
  pane_.left = rect_.left + edge;
  pane_.rows = rect_.height - 2 * edge;
  pane_.cols = rect_.width - 2 * edge;
}

void Viewer::run() {
  const std::vector<Cell> keyLine = display_.showKeyLine(kViewerKeyLine);
  const int window = display_.activeNumber();
  atStart_ = display_.grid();
  background_ = atStart_;
  const WindowRecord& w = display_.active();
  if (w.beneath.size() == static_cast<std::size_t>(w.height * w.width)) {
    std::size_t i = 0;
    for (int r = w.top; r < w.top + w.height; ++r) {
      for (int c = w.left; c < w.left + w.width; ++c)
        background_[static_cast<std::size_t>(r * kScreenCols + c)] = w.beneath[i++];
    }
  }
  for (;;) {
    draw();
    if (!handle(display_.waitKey(screenCursor()))) break;
  }
  if (reshaped_) {
    // The window goes back to the place the window table has for it.
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c)
        display_.cell(r, c) = atStart_[static_cast<std::size_t>(r * kScreenCols + c)];
    }
    rect_ = original_;
    placePane();
    pane_.follow(text_, cursor_);
    pane_.draw(display_, text_, textAttr_);
  }
  display_.restoreKeyLine(keyLine);
  if (display_.activeNumber() != window && window >= 1 && window <= 127) {
    display_.activatewindow(window);
  }
}

void Viewer::draw() {
  if (reshaped_) {
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c)
        display_.cell(r, c) = background_[static_cast<std::size_t>(r * kScreenCols + c)];
    }
    if (framed_) drawFrame();
  }
  pane_.follow(text_, cursor_);
  pane_.draw(display_, text_, textAttr_);
}

// The frame as the window layer draws it: corners, the title centred in the
// top border (cut to width - 3), the extra line character after it.
void Viewer::drawFrame() {
  const Rect& r = rect_;
  std::string_view title = title_;
  if (title.size() > static_cast<std::size_t>(r.width - 3))
    title = title.substr(0, static_cast<std::size_t>(r.width - 3));
  const int before = (r.width - 2 - static_cast<int>(title.size())) / 2;
  const int right = r.left + r.width - 1;
  const int bottom = r.top + r.height - 1;
  int c = r.left;
  display_.cell(r.top, c++) = {kTopLeft, frameAttr_};
  for (int i = 0; i < before; ++i) display_.cell(r.top, c++) = {kHorizontal, frameAttr_};
  for (char ch : title) display_.cell(r.top, c++) = {static_cast<std::uint8_t>(ch), frameAttr_};
  while (c < right) display_.cell(r.top, c++) = {kHorizontal, frameAttr_};
  display_.cell(r.top, right) = {kTopRight, frameAttr_};
  for (int row = r.top + 1; row < bottom; ++row) {
    display_.cell(row, r.left) = {kVertical, frameAttr_};
    display_.cell(row, right) = {kVertical, frameAttr_};
  }
  display_.cell(bottom, r.left) = {kBottomLeft, frameAttr_};
  for (int i = r.left + 1; i < right; ++i) display_.cell(bottom, i) = {kHorizontal, frameAttr_};
  display_.cell(bottom, right) = {kBottomRight, frameAttr_};
}

PopupPlace Viewer::place() const {
  PopupPlace p;
  p.top = rect_.top;
  p.bottom = rect_.top + rect_.height - 1;
  if (rect_.width >= 40) {
    p.left = rect_.left;
    p.width = rect_.width;
  }
  p.textAttr = textAttr_;
  p.frameAttr = frameAttr_ != 0 ? frameAttr_ : textAttr_;
  p.avoidRow = screenCursor().row;
  return p;
}

bool Viewer::lineUp() {
  const std::size_t start = lineStart(text_, cursor_);
  if (start == 0) return false;
  const int column = goal();
  cursor_ = posAtColumn(text_, lineStart(text_, start - 1), column);
  return true;
}

bool Viewer::lineDown() {
  const std::size_t end = lineEnd(text_, cursor_);
  if (end >= text_.size()) return false;
  const int column = goal();
  cursor_ = posAtColumn(text_, end + 1, column);
  return true;
}

bool Viewer::handle(Key key) {
  const int page = std::max(1, pane_.rows - 1);
  if (!key.extended()) {
    switch (key.ch) {
      case ctl::kEsc:
        return false;
      case ctl::kCtrlK: {
        const Key next = display_.waitKey(screenCursor());
        return !(next.ch == 'd' || next.ch == 'D' || next.ch == ctl::kCtrlD);
      }
      default: {
        // A character key moves on to the next place that holds it.
        const char wanted = key.ch == ctl::kEnter ? '\n' : static_cast<char>(key.ch);
        const std::size_t found = text_.find(wanted, cursor_ + 1);
        if (found != std::string_view::npos) moveTo(found);
        return true;
      }
    }
  }
  switch (key.scan) {
    case sc::kF10:
      return false;
    case sc::kLeft:
      if (cursor_ > 0) moveTo(cursor_ - 1);
      break;
    case sc::kRight:
      moveTo(cursor_ + 1);
      break;
    case sc::kUp:
      (void)lineUp();
      break;
    case sc::kDown:
      (void)lineDown();
      break;
    case sc::kHome:
      moveTo(lineStart(text_, cursor_));
      break;
    case sc::kEnd:
      moveTo(lineEnd(text_, cursor_));
      break;
    case sc::kPgUp: {
      int moved = 0;
      while (moved < page && lineUp()) ++moved;
      pane_.firstLine -= std::min(pane_.firstLine, static_cast<std::size_t>(moved));
      break;
    }
    case sc::kPgDn: {
      int moved = 0;
      while (moved < page && lineDown()) ++moved;
      pane_.firstLine += static_cast<std::size_t>(moved);
      break;
    }
    case sc::kCtrlHome:
    case sc::kCtrlPgUp:
      moveTo(0);
      break;
    case sc::kCtrlEnd:
    case sc::kCtrlPgDn:
      moveTo(text_.size());
      break;
    case sc::kCtrlLeft:
      moveTo(wordLeft(text_, cursor_));
      break;
    case sc::kCtrlRight:
      moveTo(wordRight(text_, cursor_));
      break;
    case sc::kF2:
      gotoLine();
      break;
    case sc::kF3:
      find(false);
      break;
    case sc::kShiftF3:
      find(true);
      break;
    case sc::kShiftF10:
      reshape(Shape::Resize);
      break;
    case sc::kCtrlF10:
      reshape(Shape::Move);
      break;
    default:
      break;
  }
  return true;
}

// Shift-F10 resizes, Ctrl-F10 moves the window with the cursor keys until
// Enter, Esc or the same key again; the other of the two switches over.
void Viewer::reshape(Shape shape) {
  const int least = framed_ ? 3 : 1;
  for (;;) {
    draw();
    const Key key = display_.waitKey(screenCursor());
    if (!key.extended()) {
      if (key.ch == ctl::kEnter || key.ch == ctl::kEsc) return;
      continue;
    }
    Rect next = rect_;
    const bool resize = shape == Shape::Resize;
    switch (key.scan) {
      case sc::kShiftF10:
        if (resize) return;
        shape = Shape::Resize;
        continue;
      case sc::kCtrlF10:
        if (!resize) return;
        shape = Shape::Move;
        continue;
      case sc::kLeft:
        resize ? --next.width : --next.left;
        break;
      case sc::kRight:
        resize ? ++next.width : ++next.left;
        break;
      case sc::kUp:
        resize ? --next.height : --next.top;
        break;
      case sc::kDown:
        resize ? ++next.height : ++next.top;
        break;
      default:
        continue;
    }
    if (next.top < 0 || next.left < 0 || next.height < least || next.width < least ||
        next.top + next.height > kScreenRows || next.left + next.width > kScreenCols) {
      continue;
    }
    rect_ = next;
    reshaped_ = true;
    placePane();
  }
}

void Viewer::gotoLine() {
  const std::optional<std::string> answer = promptLine(display_, place(), "Go to line: ");
  if (!answer) return;
  if (const std::optional<std::size_t> line = lineNumberOf(*answer)) {
    moveTo(startOfLine(text_, *line - 1));
  }
}

void Viewer::find(bool again) {
  if (!again || search_.empty()) {
    std::optional<std::string> wanted = promptLine(display_, place(), "Search for: ");
    if (!wanted) return;
    // An empty answer searches for the last text again.
    again = wanted->empty();
    if (!again) search_ = std::move(*wanted);
    if (search_.empty()) return;
  }
  const std::size_t from = again ? cursor_ + 1 : cursor_;
  const std::size_t found =
      from > text_.size() ? std::string_view::npos : text_.find(search_, from);
  if (found == std::string_view::npos) {
    showMessage(display_, place(), "Not found: " + search_);
    return;
  }
  moveTo(found);
}

}  // namespace

void viewtext(Display& display, const std::string& text) {
  Viewer viewer(display, text);
  viewer.run();
}

}  // namespace eluvir::display
