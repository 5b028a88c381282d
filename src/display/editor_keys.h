#pragma once
// The editor's keymap: every key it knows, the command each runs and the
// help text the F1 screen lists it under, in the order of that screen.

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "display/keymap.h"
#include "display/motion.h"
#include "terminal/cells.h"

namespace eluvir::display::editor_keys {

/// What a key can ask of the editor beyond moving the cursor.
enum class Command {
  None,
  Type,
  End,
  GoBlockBegin,
  GoBlockEnd,
  Enter,
  LineBreak,
  Backspace,
  DeleteChar,
  DeleteWord,
  DeleteWordLeft,
  DeleteLine,
  DeleteToLineEnd,
  SplitLine,
  ToggleInsert,
  ToggleIndent,
  Undo,
  Literal,
  MarkBegin,
  MarkEnd,
  MarkWord,
  HideBlock,
  CopyBlock,
  MoveBlock,
  DeleteBlock,
  WriteBlock,
  ReadFile,
  Help,
  GotoLine,
  Find,
  FindNext,
  Replace,
  ExternalEdit,
  Follow,
  Candidates,
};

/// Everything a key can ask of the editor: a move, or a command.
using Action = std::variant<Motion, Command>;
using EditorBinding = Binding<Action>;
using EditorKeymap = Keymap<Action>;

namespace ctl = terminal::ctl;
namespace sc = terminal::scan;
using terminal::charKey;
using terminal::Key;
using terminal::scanKey;

inline constexpr Prefix kCtrlK{charKey(ctl::kCtrlK), "^K"};
inline constexpr Prefix kCtrlQ{charKey(ctl::kCtrlQ), "^Q"};
inline constexpr Prefix kPrefixes[] = {kCtrlK, kCtrlQ};

// The keymap, in the order of the help screen: each help text is one entry
// of it, listing every key bound with that text. The left column of the
// help is 42 cells wide; its entries start one cell in.
inline constexpr std::string_view kCharacter = "Left Right  Ctrl-S Ctrl-D   character";
inline constexpr std::string_view kLine = "Up Down     Ctrl-E Ctrl-X   line";
inline constexpr std::string_view kWord = "Ctrl-Left/Right Ctrl-A/F    word";
inline constexpr std::string_view kLineEnds = "Home End    Ctrl-Q S/D      line ends";
inline constexpr std::string_view kPage = "PgUp PgDn   Ctrl-R Ctrl-C   page";
inline constexpr std::string_view kTextEnds = "Ctrl-Home/End Ctrl-Q R/C    text ends";
inline constexpr std::string_view kTextEndsByPage = "Ctrl-PgUp/PgDn              text ends";
inline constexpr std::string_view kWindowEnds = "Ctrl-Q E/X  top/bottom of window";
inline constexpr std::string_view kScroll = "Ctrl-W Ctrl-Z  scroll by a line";
inline constexpr std::string_view kBlockEnds = "Ctrl-Q B/K  block begin/end";
inline constexpr EditorBinding kCursorKeys[] = {
    bindKey<Action>(scanKey(sc::kLeft), Motion::Left, kCharacter),
    bindKey<Action>(scanKey(sc::kRight), Motion::Right, kCharacter),
    bindKey<Action>(charKey(ctl::kCtrlS), Motion::Left, kCharacter),
    bindKey<Action>(charKey(ctl::kCtrlD), Motion::Right, kCharacter),
    bindKey<Action>(scanKey(sc::kUp), Motion::Up, kLine),
    bindKey<Action>(scanKey(sc::kDown), Motion::Down, kLine),
    bindKey<Action>(charKey(ctl::kCtrlE), Motion::Up, kLine),
    bindKey<Action>(charKey(ctl::kCtrlX), Motion::Down, kLine),
    bindKey<Action>(scanKey(sc::kCtrlLeft), Motion::WordLeft, kWord),
    bindKey<Action>(scanKey(sc::kCtrlRight), Motion::WordRight, kWord),
    bindKey<Action>(charKey(ctl::kCtrlA), Motion::WordLeft, kWord),
    bindKey<Action>(charKey(ctl::kCtrlF), Motion::WordRight, kWord),
    bindKey<Action>(scanKey(sc::kHome), Motion::LineStart, kLineEnds),
    bindKey<Action>(scanKey(sc::kEnd), Motion::LineEnd, kLineEnds),
    bindKey<Action>(kCtrlQ, 's', Motion::LineStart, kLineEnds),
    bindKey<Action>(kCtrlQ, 'd', Motion::LineEnd, kLineEnds),
    bindKey<Action>(scanKey(sc::kPgUp), Motion::PageUp, kPage),
    bindKey<Action>(scanKey(sc::kPgDn), Motion::PageDown, kPage),
    bindKey<Action>(charKey(ctl::kCtrlR), Motion::PageUp, kPage),
    bindKey<Action>(charKey(ctl::kCtrlC), Motion::PageDown, kPage),
    bindKey<Action>(scanKey(sc::kCtrlHome), Motion::TextStart, kTextEnds),
    bindKey<Action>(scanKey(sc::kCtrlEnd), Motion::TextEnd, kTextEnds),
    bindKey<Action>(kCtrlQ, 'r', Motion::TextStart, kTextEnds),
    bindKey<Action>(kCtrlQ, 'c', Motion::TextEnd, kTextEnds),
    bindKey<Action>(scanKey(sc::kCtrlPgUp), Motion::TextStart, kTextEndsByPage),
    bindKey<Action>(scanKey(sc::kCtrlPgDn), Motion::TextEnd, kTextEndsByPage),
    bindKey<Action>(kCtrlQ, 'e', Motion::WindowTop, kWindowEnds),
    bindKey<Action>(kCtrlQ, 'x', Motion::WindowBottom, kWindowEnds),
    bindKey<Action>(charKey(ctl::kCtrlW), Motion::ScrollUp, kScroll),
    bindKey<Action>(charKey(ctl::kCtrlZ), Motion::ScrollDown, kScroll),
    bindKey<Action>(kCtrlQ, 'b', Command::GoBlockBegin, kBlockEnds),
    bindKey<Action>(kCtrlQ, 'k', Command::GoBlockEnd, kBlockEnds),
    bindKey<Action>(scanKey(sc::kF2), Command::GotoLine, "F2          go to line"),
};

inline constexpr std::string_view kInsertMode = "Ins  Ctrl-V     insert/overwrite";
inline constexpr std::string_view kCharAtCursor = "Del  Ctrl-G     char at cursor";
inline constexpr std::string_view kWords = "Ctrl-T  Ctrl-Bksp word right, left";
inline constexpr std::string_view kUndo = "Ctrl-U Ctrl-Q L undo last change";
inline constexpr EditorBinding kInsertKeys[] = {
    bindKey<Action>(scanKey(sc::kIns), Command::ToggleInsert, kInsertMode),
    bindKey<Action>(charKey(ctl::kCtrlV), Command::ToggleInsert, kInsertMode),
    bindKey<Action>(kCtrlQ, 'i', Command::ToggleIndent, "Ctrl-Q I        auto indentation"),
    bindKey<Action>(charKey(ctl::kBackspace), Command::Backspace, "Backspace       character left"),
    bindKey<Action>(scanKey(sc::kDel), Command::DeleteChar, kCharAtCursor),
    bindKey<Action>(charKey(ctl::kCtrlG), Command::DeleteChar, kCharAtCursor),
    bindKey<Action>(charKey(ctl::kCtrlT), Command::DeleteWord, kWords),
    bindKey<Action>(charKey(ctl::kCtrlBackspace), Command::DeleteWordLeft, kWords),
    bindKey<Action>(charKey(ctl::kCtrlY), Command::DeleteLine, "Ctrl-Y          line"),
    bindKey<Action>(kCtrlQ, 'y', Command::DeleteToLineEnd, "Ctrl-Q Y        to end of line"),
    bindKey<Action>(charKey(ctl::kCtrlN), Command::SplitLine, "Ctrl-N          split line"),
    bindKey<Action>(charKey(ctl::kCtrlP), Command::Literal, "Ctrl-P key      control character"),
    bindKey<Action>(charKey(ctl::kCtrlU), Command::Undo, kUndo),
    bindKey<Action>(kCtrlQ, 'l', Command::Undo, kUndo),
    bindKey<Action>(charKey(ctl::kEnter), Command::Enter, "Enter           new line"),
};

inline constexpr std::string_view kMarkEnds = "Ctrl-K B  Ctrl-K K  mark begin, end";
inline constexpr std::string_view kCopy = "F5  Ctrl-K C  copy block to cursor";
inline constexpr std::string_view kMove = "F6  Ctrl-K V  move block to cursor";
inline constexpr std::string_view kDelete = "F7  Ctrl-K Y  delete block";
inline constexpr EditorBinding kBlockKeys[] = {
    bindKey<Action>(kCtrlK, 'b', Command::MarkBegin, kMarkEnds),
    bindKey<Action>(kCtrlK, 'k', Command::MarkEnd, kMarkEnds),
    bindKey<Action>(kCtrlK, 't', Command::MarkWord, "Ctrl-K T  mark the word"),
    bindKey<Action>(kCtrlK, 'h', Command::HideBlock, "Ctrl-K H  hide or show the block"),
    bindKey<Action>(scanKey(sc::kF5), Command::CopyBlock, kCopy),
    bindKey<Action>(kCtrlK, 'c', Command::CopyBlock, kCopy),
    bindKey<Action>(scanKey(sc::kF6), Command::MoveBlock, kMove),
    bindKey<Action>(kCtrlK, 'v', Command::MoveBlock, kMove),
    bindKey<Action>(scanKey(sc::kF7), Command::DeleteBlock, kDelete),
    bindKey<Action>(kCtrlK, 'y', Command::DeleteBlock, kDelete),
};

inline constexpr std::string_view kSearch = "F3  Ctrl-Q F    search";
inline constexpr std::string_view kSearchAgain = "Shift-F3 Ctrl-L search again";
inline constexpr std::string_view kReplace = "F4  Ctrl-Q A    search and replace";
inline constexpr std::string_view kInsertFile = "F9  Ctrl-K R    insert a file";
inline constexpr EditorBinding kSearchKeys[] = {
    bindKey<Action>(scanKey(sc::kF3), Command::Find, kSearch),
    bindKey<Action>(kCtrlQ, 'f', Command::Find, kSearch),
    bindKey<Action>(scanKey(sc::kShiftF3), Command::FindNext, kSearchAgain),
    bindKey<Action>(charKey(ctl::kCtrlL), Command::FindNext, kSearchAgain),
    bindKey<Action>(scanKey(sc::kF4), Command::Replace, kReplace),
    bindKey<Action>(kCtrlQ, 'a', Command::Replace, kReplace),
    bindKey<Action>(scanKey(sc::kF8), Command::ExternalEdit, "F8              edit another file"),
    bindKey<Action>(scanKey(sc::kF9), Command::ReadFile, kInsertFile),
    bindKey<Action>(kCtrlK, 'r', Command::ReadFile, kInsertFile),
    bindKey<Action>(kCtrlK, 'w', Command::WriteBlock, "Ctrl-K W        write block"),
};

inline constexpr EditorBinding kOtherKeys[] = {
    bindKey<Action>(scanKey(sc::kF1), Command::Help, "F1          this list of keys"),
    // A bare line feed is what a paste without bracketed paste sends for
    // its line ends: a line break, with nothing added.
    bindKey<Action>(charKey(ctl::kCtrlJ), Command::LineBreak, "Ctrl-J      line break, no indent"),
    bindKey<Action>(kCtrlK, 'l', Command::Follow, "Ctrl-K L    split screen: Tamil follows"),
    // Ctrl-O: a control byte every terminal sends and no terminal, tmux or
    // screen keeps for itself; the editor had no use for it.
    bindKey<Action>(charKey(ctl::kCtrlO), Command::Candidates, "Ctrl-O      the words it may mean"),
};

inline constexpr std::string_view kEnd = "Esc F10 Ctrl-K D  end the edit";
inline constexpr EditorBinding kEndKeys[] = {
    bindKey<Action>(charKey(ctl::kEsc), Command::End, kEnd),
    bindKey<Action>(scanKey(sc::kF10), Command::End, kEnd),
    bindKey<Action>(kCtrlK, 'd', Command::End, kEnd),
};

/// The groups of the help screen, in pairs side by side: a group on the
/// left and one on the right.
inline constexpr BindingGroup<Action> kGroups[] = {
    {"Cursor", kCursorKeys},
    {"Insert and delete", kInsertKeys},
    {"Block", kBlockKeys},
    {"Search and files", kSearchKeys},
    {"", kOtherKeys},
    // Ctrl-\ never reaches the editor: the terminal makes it the break.
    {"", kEndKeys, "Ctrl-\\          break: end the run"},
};
inline constexpr EditorKeymap kKeymap{kPrefixes, kGroups};
ELUVIR_KEYMAP_ASSERT(kKeymap.sound());

inline constexpr std::string_view kHelpTitle = "Editor keys. Press any key to go on editing.";
inline constexpr std::size_t kHelpColumn = 42;
// The help window is the full screen width; its lines are cut one short of
// the 78-column inside, so every line must fit in 77: an entry one cell in
// from its column, the left column's entries short of the right column.
ELUVIR_KEYMAP_ASSERT([] {
  for (std::size_t i = 0; i < std::size(kGroups); ++i) {
    const std::size_t room = i % 2 == 0 ? kHelpColumn - 1 : 77 - kHelpColumn - 1;
    bool fits = kGroups[i].heading.size() <= room && kGroups[i].note.size() <= room;
    forEachHelpEntry(kGroups[i].bindings,
                     [&](std::string_view help) { fits = fits && help.size() <= room; });
    if (!fits) return false;
  }
  return true;
}());

// And the lines must fit the framed help window, which is at most the
// screen's height: a line past its inside would not be shown.
ELUVIR_KEYMAP_ASSERT([] {
  std::size_t lines = 0;
  for (std::size_t pair = 0; pair < std::size(kGroups); pair += 2) {
    std::size_t rows = 0;
    for (std::size_t side = 0; side < 2 && pair + side < std::size(kGroups); ++side) {
      const BindingGroup<Action>& group = kGroups[pair + side];
      const std::size_t entries = forEachHelpEntry(group.bindings, [](std::string_view) {});
      rows =
          std::max(rows, entries + (group.heading.empty() ? 0 : 1) + (group.note.empty() ? 0 : 1));
    }
    lines += rows;
  }
  return lines + 2 <= terminal::kScreenRows;
}());

/// The lines of the F1 screen, drawn from the keymap: each pair of groups
/// side by side under their headings, one line for each help entry.
std::vector<std::string> helpLines();

}  // namespace eluvir::display::editor_keys
