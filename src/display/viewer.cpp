#include "display/viewer.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "display/display.h"
#include "display/keymap.h"
#include "display/motion.h"
#include "display/view_pane.h"
#include "display/view_popup.h"

namespace eluvir::display {

namespace {

using terminal::charKey;
using terminal::Key;
using terminal::scanKey;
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

/// What a key can ask of the viewer beyond moving the cursor.
enum class Command { End, GotoLine, Find, FindNext, Resize, Move };
using Action = std::variant<Motion, Command>;

constexpr Prefix kCtrlK{charKey(ctl::kCtrlK), "^K"};
constexpr Prefix kPrefixes[] = {kCtrlK};

// The viewer's keymap. Any character key not bound here moves on to the next
// place that holds that character.
constexpr std::string_view kEnd = "Esc F10 Ctrl-K D  end the view";
constexpr std::string_view kCharacter = "Left Right  character";
constexpr std::string_view kLine = "Up Down     line";
constexpr std::string_view kWord = "Ctrl-Left/Right  word";
constexpr std::string_view kLineEnds = "Home End    line ends";
constexpr std::string_view kPage = "PgUp PgDn   page";
constexpr std::string_view kTextEnds = "Ctrl-Home/End Ctrl-PgUp/PgDn  text ends";
constexpr std::string_view kShape = "Shift-F10 Ctrl-F10  resize, move the window";
constexpr Binding<Action> kBindings[] = {
    bindKey<Action>(charKey(ctl::kEsc), Command::End, kEnd),
    bindKey<Action>(scanKey(sc::kF10), Command::End, kEnd),
    bindKey<Action>(kCtrlK, 'd', Command::End, kEnd),
    bindKey<Action>(scanKey(sc::kLeft), Motion::Left, kCharacter),
    bindKey<Action>(scanKey(sc::kRight), Motion::Right, kCharacter),
    bindKey<Action>(scanKey(sc::kUp), Motion::Up, kLine),
    bindKey<Action>(scanKey(sc::kDown), Motion::Down, kLine),
    bindKey<Action>(scanKey(sc::kCtrlLeft), Motion::WordLeft, kWord),
    bindKey<Action>(scanKey(sc::kCtrlRight), Motion::WordRight, kWord),
    bindKey<Action>(scanKey(sc::kHome), Motion::LineStart, kLineEnds),
    bindKey<Action>(scanKey(sc::kEnd), Motion::LineEnd, kLineEnds),
    bindKey<Action>(scanKey(sc::kPgUp), Motion::PageUp, kPage),
    bindKey<Action>(scanKey(sc::kPgDn), Motion::PageDown, kPage),
    bindKey<Action>(scanKey(sc::kCtrlHome), Motion::TextStart, kTextEnds),
    bindKey<Action>(scanKey(sc::kCtrlEnd), Motion::TextEnd, kTextEnds),
    bindKey<Action>(scanKey(sc::kCtrlPgUp), Motion::TextStart, kTextEnds),
    bindKey<Action>(scanKey(sc::kCtrlPgDn), Motion::TextEnd, kTextEnds),
    bindKey<Action>(scanKey(sc::kF2), Command::GotoLine, "F2          go to line"),
    bindKey<Action>(scanKey(sc::kF3), Command::Find, "F3          search"),
    bindKey<Action>(scanKey(sc::kShiftF3), Command::FindNext, "Shift-F3    search again"),
    bindKey<Action>(scanKey(sc::kShiftF10), Command::Resize, kShape),
    bindKey<Action>(scanKey(sc::kCtrlF10), Command::Move, kShape),
};
constexpr BindingGroup<Action> kGroups[] = {{"", kBindings}};
constexpr Keymap<Action> kKeymap{kPrefixes, kGroups};
ELUVIR_KEYMAP_ASSERT(kKeymap.sound());

/// What a key does while the window is being resized or moved.
enum class ShapeCommand { Done, Resize, Move, Left, Right, Up, Down };
constexpr std::string_view kDone = "Enter Esc  done";
constexpr std::string_view kArrows = "Left Right Up Down  the size, or the place";
constexpr Binding<ShapeCommand> kShapeBindings[] = {
    bindKey(charKey(ctl::kEnter), ShapeCommand::Done, kDone),
    bindKey(charKey(ctl::kEsc), ShapeCommand::Done, kDone),
    bindKey(scanKey(sc::kShiftF10), ShapeCommand::Resize, "Shift-F10  resize (again: done)"),
    bindKey(scanKey(sc::kCtrlF10), ShapeCommand::Move, "Ctrl-F10  move (again: done)"),
    bindKey(scanKey(sc::kLeft), ShapeCommand::Left, kArrows),
    bindKey(scanKey(sc::kRight), ShapeCommand::Right, kArrows),
    bindKey(scanKey(sc::kUp), ShapeCommand::Up, kArrows),
    bindKey(scanKey(sc::kDown), ShapeCommand::Down, kArrows),
};
constexpr BindingGroup<ShapeCommand> kShapeGroups[] = {{"", kShapeBindings}};
constexpr Keymap<ShapeCommand> kShapeKeymap{{}, kShapeGroups};
ELUVIR_KEYMAP_ASSERT(kShapeKeymap.sound());

/// One read-only view in the active window.
class Viewer {
 public:
  Viewer(Display& display, std::string_view text);
  void run();

 private:
  void draw();
  void drawFrame();
  void placePane();
  /// The caret as an underline: a block would hide the letter it stands on,
  /// and a read-only text needs its place marked, not a letter covered.
  terminal::Cursor screenCursor() const {
    terminal::Cursor c = pane_.cursorAt(text_, caret_.pos);
    c.underline = true;
    return c;
  }
  PopupPlace place() const;
  /// False when the key ends the view.
  [[nodiscard]] bool handle(Key key);
  void reshape(Shape shape);
  void moveTo(std::size_t pos) { caret_.moveTo(text_, pos); }
  void gotoLine();
  void find(bool again);

  Display& display_;
  std::string_view text_;
  Pane pane_;
  Caret caret_;
  std::string search_;
  // The window as the window table knows it, and as the user has shaped it.
  Rect original_, rect_;
  bool framed_ = false;
  std::string title_;
  std::uint8_t textAttr_ = 7, frameAttr_ = 0;
  terminal::CellGrid atStart_{};     // the screen when the view began
  terminal::CellGrid background_{};  // the screen with the window taken away
  // Set by the first accepted change of shape and not cleared again: from then on draw() repaints
  // the whole screen and run() has something to undo.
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

// A framed window 24 high and 80 wide gives a pane of 22 rows and 78 columns. The scroll position
// is left alone, so follow() must run before the next drawing.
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
    pane_.follow(text_, caret_.pos);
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
  pane_.follow(text_, caret_.pos);
  pane_.draw(display_, text_, textAttr_);
}

// The frame as the window layer draws it: corners, the title centred in the
// top border (cut to width - 3), the extra line character after it.
void Viewer::drawFrame() {
  const Rect& r = rect_;
  std::string_view title = title_;
  // reshape() keeps a framed window at least 3 wide, so the difference is not negative when it is
  // cast.
  if (title.size() > static_cast<std::size_t>(r.width - 3))
    title = title.substr(0, static_cast<std::size_t>(r.width - 3));
  // With a width of 40 and a longer title, 37 characters are left and this is (38 - 37) / 2 = 0:
  // the title follows the corner at once and one line character comes after it.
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
  // A window narrower than 40 columns leaves left and width at the defaults of PopupPlace.
  if (rect_.width >= 40) {
    p.left = rect_.left;
    p.width = rect_.width;
  }
  p.textAttr = textAttr_;
  p.frameAttr = frameAttr_ != 0 ? frameAttr_ : textAttr_;
  p.avoidRow = screenCursor().row;
  return p;
}

bool Viewer::handle(Key key) {
  Keymap<Action>::Step step = kKeymap.step(key);
  if (step.prefix != nullptr) {
    // The key after Ctrl-K is used up, whatever it is.
    step = kKeymap.step(display_.waitKey(screenCursor()), step.prefix);
    if (step.binding == nullptr) return true;
  }
  if (step.binding == nullptr) {
    // A character key moves on to the next place that holds it.
    if (!key.extended()) {
      const char wanted = key.ch == ctl::kEnter ? '\n' : static_cast<char>(key.ch);
      const std::size_t found = text_.find(wanted, caret_.pos + 1);
      if (found != std::string_view::npos) moveTo(found);
    }
    return true;
  }
  if (const Motion* motion = std::get_if<Motion>(&step.binding->command)) {
    move(*motion, text_, caret_, pane_);
    return true;
  }
  switch (std::get<Command>(step.binding->command)) {
    case Command::End:
      return false;
    case Command::GotoLine:
      gotoLine();
      break;
    case Command::Find:
      find(false);
      break;
    case Command::FindNext:
      find(true);
      break;
    case Command::Resize:
      reshape(Shape::Resize);
      break;
    case Command::Move:
      reshape(Shape::Move);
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
    const Keymap<ShapeCommand>::Step step = kShapeKeymap.step(display_.waitKey(screenCursor()));
    if (step.binding == nullptr) continue;
    Rect next = rect_;
    const bool resize = shape == Shape::Resize;
    switch (step.binding->command) {
      case ShapeCommand::Done:
        return;
      case ShapeCommand::Resize:
        if (resize) return;
        shape = Shape::Resize;
        continue;
      case ShapeCommand::Move:
        if (!resize) return;
        shape = Shape::Move;
        continue;
      case ShapeCommand::Left:
        resize ? --next.width : --next.left;
        break;
      case ShapeCommand::Right:
        resize ? ++next.width : ++next.left;
        break;
      case ShapeCommand::Up:
        resize ? --next.height : --next.top;
        break;
      case ShapeCommand::Down:
        resize ? ++next.height : ++next.top;
        break;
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
    // The typed number counts from 1, startOfLine() from 0: 30 becomes 29.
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
  const std::size_t from = again ? caret_.pos + 1 : caret_.pos;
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
