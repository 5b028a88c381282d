#include "display/editor.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "display/display.h"
#include "display/edit_buffer.h"
#include "display/editor_keys.h"
#include "display/errors.h"
#include "display/live_word.h"
#include "display/view_pane.h"
#include "display/view_popup.h"
#include "scrivex/skeleton.h"
#include "tamil/font.h"

namespace eluvir::display {

namespace {

using terminal::Cursor;
using terminal::Input;
using terminal::Key;
using terminal::Text;
using namespace editor_keys;

/// What the edits of one edittext call share: the last search and
/// replacement, and the blocks left marked in files edited with F8, which F9
/// inserts in place of the whole file.
struct EditSession {
  std::string search;
  std::string replacement;
  std::map<std::string, std::string> blocks;
  /// The files open with F8, outermost first: Ctrl-K W never writes over them.
  std::vector<std::string> editing;
};

/// One full-screen edit in the active window.
class Editor {
 public:
  Editor(Display& display, EditorFiles* files, EditSession& session, std::string text,
         std::string name, bool lfLines = false)
      : display_(display),
        files_(files),
        session_(session),
        buffer_(std::move(text), kEditCapacity),
        name_(std::move(name)),
        lfLines_(lfLines),
        live_(handOffScheme(os::processEnvironment())) {}

  std::string run();
  bool typedCodes() const { return typedCodes_; }
  /// The window below that may follow this edit (null: none).
  void followIn(FollowingWindow* below) { below_ = below; }

 private:
  // A view into the buffer's own string: a change to the buffer may invalidate it, so fetch it
  // again after each change.
  std::string_view text() const { return buffer_.text(); }
  std::size_t cursor() const { return buffer_.cursor(); }

  void layout();
  void draw(std::size_t markBegin = 0, std::size_t markEnd = 0);
  void drawStatus();
  /// The Tamil of the lines the edit shows, in the window below.
  void followBelow();
  Cursor screenCursor() const { return pane_.cursorAt(text(), cursor()); }
  PopupPlace place() const { return placeOverActive(display_, screenCursor().row); }

  Key nextKey();
  Input nextInput();
  /// The key after Ctrl-K or Ctrl-Q, with the prefix shown in the status
  /// row while it is awaited, so that the wait is seen.
  Key secondKey(const Prefix& prefix);
  Action decode(Key key, std::uint8_t& typed);
  void execute(Command command, std::uint8_t typed);

  void moveTo(std::size_t pos) {
    buffer_.setCursor(pos);
    goal_ = -1;
  }
  void move(Motion motion);

  void type(std::uint8_t byte);
  void typeText(const Text& typedText);
  void enter();
  void deleteWord();
  void deleteWordLeft();
  // The key that closes the message is stored, and nextKey or nextInput hands it out before
  // reading a new one, so it still acts as a key of the edit.
  void tooLarge() { pending_ = showTextTooLarge(display_, screenCursor()); }
  void message(std::string_view text) { showMessage(display_, place(), text); }
  // No value means the prompt was given up; callers then leave without changing the text.
  std::optional<std::string> prompt(std::string_view text) {
    return promptLine(display_, place(), text);
  }

  void markWord();
  void copyBlock();
  void moveBlock();
  void deleteBlock();
  void writeBlock();
  void readFile();
  void gotoLine();
  void find(bool again);
  void replace();
  void externalEdit();
  /// Ctrl-O: the words the word at the cursor may mean, on the status row;
  /// a digit puts the spelling of one in its place.
  void candidates();

  Display& display_;
  EditorFiles* files_;
  EditSession& session_;
  EditBuffer buffer_;
  std::string name_;  // the file being edited with F8; empty for the caller's text
  bool lfLines_;      // that file's lines end in LF alone, as its rescue must too
  Pane pane_;
  int statusRow_ = -1;
  int goal_ = -1;  // the column Up and Down keep to
  bool insert_ = true;
  bool indent_ = true;
  /// Codes above 127 typed into the caller's text (not an F8 file's).
  void noteTyped(std::string_view codes) {
    if (name_.empty() && std::any_of(codes.begin(), codes.end(),
                                     [](char c) { return static_cast<unsigned char>(c) >= 128; }))
      typedCodes_ = true;
  }
  bool typedCodes_ = false;
  std::optional<Key> pending_;  // the key that dismissed the full-copy message
  std::string_view prefix_;     // "^K" or "^Q" while its second key is awaited
  LiveWord live_;               // the Tamil of the word at the cursor, on the status row
  FollowingWindow* below_ = nullptr;
  bool followDue_ = true;  // a key came since the window below last followed
};

std::string Editor::run() {
  const std::vector<Cell> keyLine = display_.showKeyLine(kEditorKeyLine);
  const int window = display_.activeNumber();
  layout();
  try {
    for (;;) {
      draw();
      const Input input = nextInput();
      if (const Text* typedText = std::get_if<Text>(&input)) {
        followDue_ = true;
        typeText(*typedText);
        continue;
      }
      std::uint8_t typed = 0;
      followDue_ = true;
      const Action action = decode(std::get<Key>(input), typed);
      if (action != Action{Command::Type}) buffer_.breakTyping();
      if (action == Action{Command::End}) break;
      if (const Motion* motion = std::get_if<Motion>(&action)) {
        move(*motion);
      } else {
        execute(std::get<Command>(action), typed);
      }
    }
  } catch (BreakInterrupt& interrupt) {
    // The text typed so far leaves with the break: a hang-up keeps it.
    interrupt.addEdit(name_, buffer_.text(), lfLines_);
    throw;
  }
  if (!name_.empty()) {
    if (buffer_.block().shown()) {
      session_.blocks[name_] = std::string(buffer_.blockText());
    } else {
      session_.blocks.erase(name_);
    }
  }
  display_.restoreKeyLine(keyLine);
  if (display_.activeNumber() != window && window >= 1 && window <= 127) {
    display_.activatewindow(window);
  }
  return buffer_.text();
}

void Editor::layout() {
  const WindowRecord& w = display_.active();
  pane_.left = w.innerLeft;
  pane_.cols = w.innerWidth();
  // With ten inner rows the first becomes the status row and nine are left for text. This is
  // worked out once, before the first draw.
  if (w.innerHeight() >= 2) {
    statusRow_ = w.innerTop;
    pane_.top = w.innerTop + 1;
    pane_.rows = w.innerHeight() - 1;
  } else {
    // No room for a status row: the one row shows the text.
    statusRow_ = -1;
    pane_.top = w.innerTop;
    pane_.rows = 1;
  }
}

void Editor::draw(std::size_t markBegin, std::size_t markEnd) {
  pane_.follow(text(), cursor());
  const std::uint8_t attr = display_.active().textAttr;
  if (markBegin == markEnd && buffer_.block().shown()) {
    markBegin = *buffer_.block().begin;
    markEnd = *buffer_.block().end;
  }
  pane_.draw(display_, text(), attr, markBegin, markEnd, swappedAttr(attr));
  drawStatus();
}

void Editor::drawStatus() {
  if (statusRow_ < 0) return;
  auto field = [](std::size_t number) {
    std::string s = std::to_string(std::min<std::size_t>(number, 99'999));
    s.resize(5, ' ');
    return s;
  };
  std::string row = "  Line " + field(lineIndex(text(), cursor()) + 1) + " Col " +
                    field(static_cast<std::size_t>(columnAt(text(), cursor())) + 1) + " ";
  if (indent_) row += "Indent  ";
  row += insert_ ? "Insert  " : "Overwrite  ";
  const WindowRecord& w = display_.active();
  const std::uint8_t attr = swappedAttr(w.textAttr);
  const std::size_t modeEnd = row.size();
  row.resize(static_cast<std::size_t>(w.innerWidth()), ' ');
  if (!prefix_.empty() && row.size() >= 40) row.replace(row.size() - 4, 2, prefix_);
  // The live word stands in the blanks between the mode words and the place
  // of the prefix, right-aligned, a blank on either side; one that does not
  // fit is not shown rather than cut into pieces of syllables.
  if (const std::optional<WordSpan> word = latinWordAt(text(), cursor())) {
    const std::string_view codes =
        live_.codesOf(text().substr(word->begin, word->end - word->begin));
    const std::size_t last = row.size() >= 6 ? row.size() - 6 : 0;  // its last cell
    if (!codes.empty() && last > modeEnd && codes.size() <= last - modeEnd) {
      row.replace(last + 1 - codes.size(), codes.size(), codes);
    }
  }
  for (int c = 0; c < w.innerWidth(); ++c) {
    display_.cell(statusRow_, w.innerLeft + c) =
        Cell{static_cast<std::uint8_t>(row[static_cast<std::size_t>(c)]), attr};
  }
}

Key Editor::nextKey() {
  // The exchange empties pending_ while reading it, so the kept key is delivered once.
  if (const std::optional<Key> key = std::exchange(pending_, std::nullopt)) return *key;
  return display_.waitKey(screenCursor());
}

Key Editor::secondKey(const Prefix& prefix) {
  prefix_ = prefix.shown;
  drawStatus();
  const Key key = nextKey();
  prefix_ = {};
  drawStatus();
  return key;
}

Input Editor::nextInput() {
  if (const std::optional<Key> key = std::exchange(pending_, std::nullopt)) return *key;
  if (below_ != nullptr && below_->following && followDue_) {
    std::optional<Input> input = display_.waitInputWithin(screenCursor(), kFollowPause);
    if (input) return std::move(*input);
    followBelow();
  }
  return display_.waitInput(screenCursor());
}

void Editor::candidates() {
  const std::optional<WordSpan> word = latinWordAt(text(), cursor());
  if (!word || statusRow_ < 0) return display_.refuse();
  const std::vector<std::string> words =
      live_.candidates(text().substr(word->begin, word->end - word->begin), 9);
  if (words.empty()) return display_.refuse();
  // "1 word  2 word ..." in Tamil, as many as the row holds.
  const WindowRecord& w = display_.active();
  const auto width = static_cast<std::size_t>(w.innerWidth());
  std::string row = " ";
  std::size_t shown = 0;
  for (const std::string& letters : words) {
    const std::string entry = " " + std::to_string(shown + 1) + " " +
                              tamil::unicodeToCodes(scrivex::skeleton::toUtf8(letters)) + " ";
    if (row.size() + entry.size() > width) break;
    row += entry;
    ++shown;
  }
  if (shown == 0) return display_.refuse();
  row.resize(width, ' ');
  const std::uint8_t attr = swappedAttr(w.textAttr);
  for (std::size_t c = 0; c < width; ++c) {
    display_.cell(statusRow_, w.innerLeft + static_cast<int>(c)) =
        Cell{static_cast<std::uint8_t>(row[c]), attr};
  }
  const Key key = nextKey();
  if (key.extended() || key.ch < '1' || key.ch >= '1' + shown) {
    // Esc keeps the word; any other key keeps it too, and does its own work.
    if (key != charKey(ctl::kEsc)) pending_ = key;
    return;
  }
  const std::string latin = live_.spell(words[key.ch - '1']);
  if (latin.empty()) return display_.refuse();
  buffer_.beginStep();
  if (!buffer_.replace(word->begin, word->end - word->begin, latin)) return tooLarge();
  moveTo(word->begin + latin.size());
}

void Editor::followBelow() {
  followDue_ = false;
  const WindowRecord* w = display_.find(below_->number);
  if (w == nullptr) return;
  Pane pane;
  pane.top = w->innerTop;
  pane.left = w->innerLeft;
  pane.rows = w->innerHeight();
  pane.cols = w->innerWidth();
  // Only the lines shown are converted: a line end ends every word, and an
  // English passage open where they start is opened again for them.
  const std::size_t from = startOfLine(text(), pane_.firstLine);
  std::size_t to = from;
  for (int row = 0; row < pane.rows && to < text().size(); ++row) to = lineEnd(text(), to) + 1;
  std::string latin = inEnglishPassage(text(), from) ? "##" : "";
  latin += text().substr(from, std::min(to, text().size()) - from);
  const std::string_view codes = live_.codesOf(latin);
  std::string lines;
  lines.reserve(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (!(codes[i] == '\r' && i + 1 < codes.size() && codes[i + 1] == '\n')) lines += codes[i];
  }
  pane.draw(display_, lines, w->textAttr);
}

Action Editor::decode(Key key, std::uint8_t& typed) {
  EditorKeymap::Step step = kKeymap.step(key);
  const bool prefixed = step.prefix != nullptr;
  if (prefixed) step = kKeymap.step(secondKey(*step.prefix), step.prefix);
  if (step.binding == nullptr) {
    // A key of its own that names no command types itself; a key after a
    // prefix that names nothing does nothing.
    if (!prefixed && !key.extended() && (key.ch == ctl::kTab || key.ch >= 32)) {
      typed = key.ch;
      return Command::Type;
    }
    return Command::None;
  }
  if (step.binding->command == Action{Command::Literal}) {
    // Any byte but the ones the text never holds from the editor: 0 and
    // 13, 10, which is Enter's business, and 26, which would end the text
    // the next time the file is read.
    const Key next = nextKey();
    if (next.extended() || next.ch == ctl::kEnter || next.ch == ctl::kCtrlJ ||
        next.ch == ctl::kCtrlZ) {
      return Command::None;
    }
    typed = next.ch;
    return Command::Type;
  }
  return step.binding->command;
}

void Editor::move(Motion motion) {
  Caret caret{cursor(), goal_};
  display::move(motion, text(), caret, pane_);
  buffer_.setCursor(caret.pos);
  goal_ = caret.goal;
}

void Editor::execute(Command command, std::uint8_t typed) {
  const std::size_t pos = cursor();
  switch (command) {
    case Command::Type:
      type(typed);
      break;
    case Command::GoBlockBegin:
      if (buffer_.block().begin) moveTo(*buffer_.block().begin);
      break;
    case Command::GoBlockEnd:
      if (buffer_.block().end) moveTo(*buffer_.block().end);
      break;
    case Command::Enter:
      enter();
      break;
    case Command::LineBreak:
      buffer_.beginStep();
      if (buffer_.insert(pos, "\n")) {
        moveTo(pos + 1);
      } else {
        tooLarge();
      }
      break;
    case Command::Backspace:
      if (pos > 0) {
        buffer_.beginStep();
        buffer_.eraseSyllableBefore(pos);
        goal_ = -1;
      }
      break;
    case Command::DeleteChar:
      buffer_.beginStep();
      buffer_.eraseSyllableAt(pos);
      break;
    case Command::DeleteWord:
      deleteWord();
      break;
    case Command::DeleteWordLeft:
      deleteWordLeft();
      break;
    case Command::DeleteLine: {
      const std::size_t start = lineStart(text(), pos);
      std::size_t end = lineEnd(text(), pos);
      if (end < text().size()) ++end;
      buffer_.beginStep();
      buffer_.erase(start, end - start);
      moveTo(start);
      break;
    }
    case Command::DeleteToLineEnd:
      buffer_.beginStep();
      buffer_.erase(pos, lineEnd(text(), pos) - pos);
      break;
    case Command::SplitLine:
      buffer_.beginStep();
      if (!buffer_.insert(pos, "\n")) tooLarge();
      break;
    case Command::ToggleInsert:
      insert_ = !insert_;
      break;
    case Command::ToggleIndent:
      indent_ = !indent_;
      break;
    case Command::Undo:
      if (buffer_.undo()) goal_ = -1;
      break;
    case Command::MarkBegin:
      buffer_.block().begin = pos;
      buffer_.block().hidden = false;
      break;
    case Command::MarkEnd:
      buffer_.block().end = pos;
      buffer_.block().hidden = false;
      break;
    case Command::MarkWord:
      markWord();
      break;
    case Command::HideBlock:
      buffer_.block().hidden = !buffer_.block().hidden;
      break;
    case Command::CopyBlock:
      copyBlock();
      break;
    case Command::MoveBlock:
      moveBlock();
      break;
    case Command::DeleteBlock:
      deleteBlock();
      break;
    case Command::WriteBlock:
      writeBlock();
      break;
    case Command::ReadFile:
      readFile();
      break;
    case Command::Help:
      showHelp(display_, place(), kHelpTitle, helpLines());
      break;
    case Command::GotoLine:
      gotoLine();
      break;
    case Command::Find:
      find(false);
      break;
    case Command::FindNext:
      find(true);
      break;
    case Command::Replace:
      replace();
      break;
    case Command::ExternalEdit:
      externalEdit();
      break;
    case Command::Candidates:
      candidates();
      break;
    case Command::Follow:
      // Only the split screen's top edit has a window below to follow it.
      if (below_ == nullptr) {
        display_.refuse();
      } else {
        below_->following = !below_->following;
      }
      break;
    case Command::None:
    case Command::End:
    case Command::Literal:
      break;
  }
}

void Editor::type(std::uint8_t byte) {
  const std::size_t pos = cursor();
  const char ch = static_cast<char>(byte);
  // Opened before the change so that the step can hold the cursor and block from before it;
  // successive characters share one step.
  buffer_.beginStep(true);
  // Overwriting replaces a character, never a line end, and adds nothing.
  const bool over = !insert_ && pos < text().size() && text()[pos] != '\n';
  if (over) {
    (void)buffer_.replace(pos, 1, std::string_view(&ch, 1));
  } else if (!buffer_.insert(pos, std::string_view(&ch, 1))) {
    tooLarge();
    return;
  }
  moveTo(pos + 1);
}

// Text arrives whole: typed Tamil may rewrite the syllable left of the
// cursor, and a paste goes in as it is, one undo step, or not at all when
// the copy has no room for it.
void Editor::typeText(const Text& typedText) {
  const std::size_t pos = cursor();
  const std::size_t start = lineStart(text(), pos);
  const tamil::TypedCodes typed = display_.typedCodes(text().substr(start, pos - start), typedText);
  if (typed.codes.empty() && typed.replaced == 0) return;
  const std::size_t from = pos - typed.replaced;
  std::size_t over = 0;
  if (typedText.pasted) {
    buffer_.beginStep();
  } else {
    buffer_.beginStep(true);
    // Overwriting takes one character of the line for each new code; a
    // syllable being rewritten is the user's own last typing.
    if (!insert_ && typed.replaced == 0)
      over = std::min(typed.codes.size(), lineEnd(text(), pos) - pos);
  }
  if (!buffer_.replace(from, typed.replaced + over, typed.codes)) {
    tooLarge();
    return;
  }
  moveTo(from + typed.codes.size());
  if (typedText.pasted) buffer_.breakTyping();
  noteTyped(typed.codes);
}

void Editor::enter() {
  const std::size_t pos = cursor();
  if (!insert_ && pos < text().size()) {
    const std::size_t end = lineEnd(text(), pos);
    moveTo(end < text().size() ? end + 1 : end);
    return;
  }
  if (buffer_.room() == 0) {
    tooLarge();
    return;
  }
  std::string bytes = "\n";
  if (insert_ && indent_) {
    // The blanks and tabs that begin the line where Enter was pressed, all
    // of them, wherever the cursor stands.
    std::size_t i = lineStart(text(), pos);
    while (i < text().size() && (text()[i] == ' ' || text()[i] == '\t'))
      bytes.push_back(text()[i++]);
    bytes.resize(std::min(bytes.size(), buffer_.room()));
  }
  buffer_.beginStep();
  (void)buffer_.insert(pos, bytes);
  moveTo(pos + bytes.size());
}

void Editor::deleteWord() {
  const std::string_view t = text();
  const std::size_t pos = cursor();
  if (pos >= t.size()) return;
  // Line ends are not blanks here, so the deletion stops at the end of the line.
  auto blank = [&](std::size_t i) { return i < t.size() && (t[i] == ' ' || t[i] == '\t'); };
  std::size_t end = pos;
  // On a line end only that byte goes, which joins the next line with its indentation intact.
  // Otherwise a word, or one other character, goes together with the blanks behind it: "foo  bar"
  // becomes "bar". On a blank only the run of blanks goes.
  if (t[pos] == '\n') {
    end = pos + 1;
  } else {
    if (isWordByte(static_cast<std::uint8_t>(t[pos]))) {
      while (end < t.size() && isWordByte(static_cast<std::uint8_t>(t[end]))) ++end;
    } else if (!blank(pos)) {
      ++end;
    }
    while (blank(end)) ++end;
  }
  buffer_.beginStep();
  buffer_.erase(pos, end - pos);
}

void Editor::deleteWordLeft() {
  const std::size_t pos = cursor();
  if (pos == 0) return;
  const std::size_t start = lineStart(text(), pos);
  // At a line's start only the line end before it is taken. Elsewhere the deletion stays within
  // the line: in "ab\n  cd" at position 5, wordLeft would run back to 0, but the line start 3
  // holds, so just the two blanks go.
  const std::size_t from = pos == start ? pos - 1 : std::max(start, wordLeft(text(), pos));
  buffer_.beginStep();
  buffer_.erase(from, pos - from);
  goal_ = -1;
}

void Editor::markWord() {
  const std::string_view t = text();
  std::size_t begin = cursor();
  std::size_t end = begin;
  auto word = [&](std::size_t i) {
    return i < t.size() && isWordByte(static_cast<std::uint8_t>(t[i]));
  };
  // The cursor may also stand directly behind a word: in "foo bar" at position 3, "foo" is marked.
  // With no word on either side the old block stays as it was.
  if (!word(end) && !(begin > 0 && word(begin - 1))) return;
  while (begin > 0 && word(begin - 1)) --begin;
  while (word(end)) ++end;
  buffer_.block() = Block{begin, end, false};
}

void Editor::copyBlock() {
  if (!buffer_.block().shown()) return message("No block marked");
  // A copy of its own, because blockText looks into the very text that the insert changes.
  const std::string copy(buffer_.blockText());
  const std::size_t pos = cursor();
  buffer_.beginStep();
  if (!buffer_.insert(pos, copy)) return tooLarge();
  // The new copy becomes the block and the cursor goes to its beginning, so repeating the command
  // puts another copy in front.
  buffer_.block() = Block{pos, pos + copy.size(), false};
  moveTo(pos);
}

void Editor::moveBlock() {
  if (!buffer_.block().shown()) return message("No block marked");
  const std::size_t begin = *buffer_.block().begin;
  const std::size_t end = *buffer_.block().end;
  // Either edge of the block is allowed; the text then comes out the same.
  if (cursor() > begin && cursor() < end) return message("The cursor is inside the block");
  const std::string moved(buffer_.blockText());
  buffer_.beginStep();
  buffer_.erase(begin, moved.size());
  // In "abcdef" with the block "ab" and the cursor at 4, the erase leaves "cdef" and the cursor at
  // 2, and the insert makes "cdabef". Taking the position before the erase would put the block too
  // far right.
  const std::size_t pos = cursor();  // moved back with the text behind the block
  (void)buffer_.insert(pos, moved);  // the copy is no longer than before
  buffer_.block() = Block{pos, pos + moved.size(), false};
  moveTo(pos);
}

void Editor::deleteBlock() {
  if (!buffer_.block().shown()) return message("No block marked");
  const std::size_t begin = *buffer_.block().begin;
  buffer_.beginStep();
  buffer_.erase(begin, *buffer_.block().end - begin);
  // Both ends are cleared, not just hidden. The undo step keeps the old block, so taking the
  // deletion back marks it again.
  buffer_.block() = Block{};
  goal_ = -1;
}

void Editor::writeBlock() {
  if (!buffer_.block().shown()) return message("No block marked");
  if (files_ == nullptr) return message("No files can be written here");
  const std::optional<std::string> name = prompt("Write block to file: ");
  if (!name || name->empty()) return;
  // The popup's one row holds the question with the name cut to fit.
  constexpr std::size_t kNameRoom = 28;
  bool replace = false;
  switch (files_->blockTarget(*name, session_.editing)) {
    case BlockTarget::beingEdited:
      return message("Cannot write " + fitName(*name, kNameRoom) + ": it is being edited");
    case BlockTarget::file:
      if (prefixLetter(askKey(display_, place(),
                              fitName(*name, kNameRoom) + " exists. Replace it?  Y:yes  N:no ")) !=
          'y') {
        return;
      }
      replace = true;
      break;
    case BlockTarget::none:
      break;
  }
  if (!files_->save(*name, std::string(buffer_.blockText()), replace))
    message("Cannot write " + *name);
}

void Editor::readFile() {
  if (files_ == nullptr) return message("No files can be read here");
  const std::optional<std::string> name = prompt("Insert file: ");
  if (!name || name->empty()) return;
  std::string bytes;
  // A block left marked in an earlier F8 edit is preferred, and the file itself is then not
  // loaded.
  if (auto marked = session_.blocks.find(*name); marked != session_.blocks.end()) {
    bytes = marked->second;
  } else if (std::optional<std::string> loaded = files_->load(*name)) {
    bytes = std::move(*loaded);
  } else {
    return message("Cannot read " + *name);
  }
  // Nothing to insert: the marked block and the undo record stay untouched.
  if (bytes.empty()) return;
  const std::size_t pos = cursor();
  buffer_.beginStep();
  if (!buffer_.insert(pos, bytes)) return tooLarge();
  buffer_.block() = Block{pos, pos + bytes.size(), false};
  moveTo(pos);
}

void Editor::gotoLine() {
  const std::optional<std::string> answer = prompt("Go to line: ");
  if (!answer) return;
  // An answer that yields no number leaves the cursor where it is. The user counts lines from one,
  // startOfLine from zero, and a number beyond the end leads to the last line.
  if (const std::optional<std::size_t> line = lineNumberOf(*answer)) {
    moveTo(startOfLine(text(), *line - 1));
  }
}

void Editor::find(bool again) {
  // Search again asks for a text too when the session has none yet.
  if (!again || session_.search.empty()) {
    std::optional<std::string> wanted = prompt("Search for: ");
    if (!wanted) return;
    // An empty answer searches for the last text again.
    again = wanted->empty();
    if (!again) session_.search = std::move(*wanted);
    if (session_.search.empty()) return;
  }
  // The cursor stands on the start of the last match, so a repeat must begin one further on or it
  // would find the same place. In "abab" at 0, searching "ab" again starts at 1 and finds 2. A new
  // text may match right at the cursor.
  const std::size_t from = again ? cursor() + 1 : cursor();
  const std::size_t found =
      from > text().size() ? std::string_view::npos : text().find(session_.search, from);
  // The search runs to the end of the text and does not wrap around; the cursor stays when nothing
  // is found.
  if (found == std::string_view::npos) return message("Not found: " + session_.search);
  moveTo(found);
}

void Editor::replace() {
  std::optional<std::string> wanted = prompt("Replace: ");
  if (!wanted) return;
  if (!wanted->empty()) session_.search = std::move(*wanted);
  if (session_.search.empty()) return;
  std::optional<std::string> with = prompt("With: ");
  if (!with) return;
  session_.replacement = std::move(*with);
  const std::string search = session_.search;
  const std::string replacement = session_.replacement;

  // The whole replace is one step for the undo key.
  buffer_.beginStep();
  bool all = false;
  int found = 0;
  std::size_t from = cursor();
  for (;;) {
    const std::size_t at = text().find(search, from);
    if (at == std::string_view::npos) break;
    ++found;
    moveTo(at);
    if (!all) {
      draw(at, at + search.size());
      const std::uint8_t answer =
          prefixLetter(
              askKey(display_, place(), "Replace this one?  Y:yes  N:no  A:all  Esc:stop "))
              .value_or(0);
      if (answer == 'n') {
        from = at + 1;
        continue;
      }
      if (answer == 'a') all = true;
      if (answer != 'y' && answer != 'a') break;
    }
    if (!buffer_.replace(at, search.size(), replacement)) return tooLarge();
    noteTyped(replacement);
    from = at + replacement.size();
    moveTo(from);
  }
  if (found == 0) message("Not found: " + search);
}

void Editor::externalEdit() {
  if (files_ == nullptr) return message("No other files can be edited here");
  // The other file's window, and a prompt over it, need two places in the table.
  if (display_.liveWindows() + 2 > kMaxWindows) return message("Too many windows open");
  const std::optional<std::string> name = prompt("Edit file: ");
  if (!name || name->empty()) return;
  std::optional<OtherFile> loaded = files_->loadOther(*name);
  if (!loaded) return message("Cannot read " + *name);
  if (!fitsEditor(loaded->text.size())) return message(*name + ": " + runTimeErrorText(2005));
  const WindowRecord w = display_.active();
  display_.createwindow(kExternalWindow, w.textAttr, w.frameAttr, *name, w.top, w.left, w.height,
                        w.width);
  const std::string before = loaded->text;
  Editor other(display_, files_, session_, std::move(loaded->text), *name, loaded->lfLines);
  session_.editing.push_back(*name);
  const std::string edited = other.run();
  session_.editing.pop_back();
  (void)display_.dropwindow();
  // A file left unchanged is not written, not even its time.
  if (edited == before) return;
  if (!files_->saveOther(*name, OtherFile{edited, loaded->lfLines, loaded->stamp}))
    message("Cannot write " + *name);
}

}  // namespace

bool fitsEditor(std::size_t length) {
  return length + kEditMargin < kRoomBeforeCopy;
}

std::string edittext(Display& display, const std::string& in, EditorFiles* files, bool* typedCodes,
                     FollowingWindow* below) {
  if (!fitsEditor(in.size())) throw RunTimeError(2005);
  EditSession session;
  Editor editor(display, files, session, in, {});
  editor.followIn(below);
  std::string out = editor.run();
  if (typedCodes != nullptr && editor.typedCodes()) *typedCodes = true;
  return out;
}

}  // namespace eluvir::display
