// The same journey under every terminal type the program meets: the keys
// arrive (libvterm encodes them as that terminal's keyboard does, and the
// program decodes them with that type's terminfo entry), and the screens are
// right, frames, glyphs and colours as that terminal can show them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "journey.h"

namespace eluvir::journey {
namespace {

// GoogleTest sets the parameter before it constructs the fixture, so the member below can already
// use GetParam(). Each case gets a Journey of its own, with its own scratch directory and
// terminal; the test body still has to start the program.
class UnderTerminal : public testing::TestWithParam<TerminalType> {
 protected:
  Journey j{Journey::Options{.terminal = GetParam()}};
};

// Compares one cell with what lookOf makes of a PC attribute for this terminal's colours. For
// example 124 (0x7C) is foreground 12 on background 7: with 16 colours that is 9 on 7, with 8 it
// is bold 1 on 7, and without colour it is bold and reverse. Blink is expected to be off whatever
// attr says, so pass only values below 128.
void expectLook(const Journey& j, int row, int col, std::uint8_t attr) {
  const CellAttributes want = lookOf(attr, j.colours());
  const CellAttributes got = j.terminal().attributes(row, col);
  EXPECT_EQ(got.fg, want.fg) << "(" << row << "," << col << ")";
  EXPECT_EQ(got.bg, want.bg) << "(" << row << "," << col << ")";
  EXPECT_EQ(got.bold, want.bold) << "(" << row << "," << col << ")";
  EXPECT_EQ(got.reverse, want.reverse) << "(" << row << "," << col << ")";
  EXPECT_EQ(got.underline, want.underline) << "(" << row << "," << col << ")";
  EXPECT_FALSE(got.blink) << "(" << row << "," << col << ")";
}

TEST_P(UnderTerminal, OpeningScreenAndItsLineInputKeys) {
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.atOpeningScreen()) << j.screen();
  EXPECT_TRUE(whole(j, frames::kOpening)) << j.screen();
  // (5,5) is the window's top left corner and (6,6) the first cell inside it, so the two calls
  // check the frame colour and the text colour.
  expectLook(j, 5, 5, kStartFrame);
  expectLook(j, 6, 6, kStartText);
  // Five code points fill four cells: the pulli shares the cell of its consonant, while the vowel
  // sign at the end takes a cell of its own.
  EXPECT_EQ(j.cells(7, 22, 4), "அன்பு") << j.screen();
  // "ddXoc.tx", then Home Del, Right Left Right Del, End: "doc.txt".
  j.type("ddXoc.tx");
  ASSERT_TRUE(j.waitFor(15, 6, "ddXoc.tx")) << j.screen();
  j.key(VTERM_KEY_HOME);
  j.key(VTERM_KEY_DEL);
  // The blank after the name matters: it shows that the cell freed by the deletion was cleared.
  ASSERT_TRUE(j.waitFor(15, 6, "dXoc.tx ")) << "Home, Del" << j.screen();
  // From column 0 the keys go to 1, 2 and back to 1, where Del removes the "X" of "dXoc.tx". A
  // lost Right or Left would delete another letter.
  j.key(VTERM_KEY_RIGHT);
  j.key(VTERM_KEY_RIGHT);
  j.key(VTERM_KEY_LEFT);
  j.key(VTERM_KEY_DEL);
  ASSERT_TRUE(j.waitFor(15, 6, "doc.tx ")) << "Right, Left, Del" << j.screen();
  j.key(VTERM_KEY_END);
  j.type("t");
  ASSERT_TRUE(j.waitFor(15, 6, "doc.txt")) << "End" << j.screen();
  // One Ctrl-Left from the end must reach the start of "doc.txt", past the dot, for "a/" to land
  // in front of the name.
  j.key(VTERM_KEY_LEFT, VTERM_MOD_CTRL);
  j.type("a/");
  ASSERT_TRUE(j.waitFor(15, 6, "a/doc.txt")) << "Ctrl-Left" << j.screen();
  j.ctrl('y');
  ASSERT_TRUE(j.waitFor(15, 6, "         ")) << "Ctrl-Y" << j.screen();
  j.function(8);
  ASSERT_TRUE(j.waitFor(15, 6, "         ")) << "F8 with no line before it" << j.screen();
  j.type("doc.txt");
  j.enter();
  ASSERT_TRUE(j.inEditor()) << j.screen();
  // No file was written beforehand, so this one was made under the name as typed, which also shows
  // that F8 had put nothing in front of it.
  EXPECT_TRUE(j.files().exists("doc.txt"));
  j.esc();
  ASSERT_TRUE(j.atTamilView()) << j.screen();
}

// Editor keys and where each leaves the cursor, on a text of forty lines
// "line NN alpha beta"; each row starts where the one before left off.
struct Move {
  const char* name;
  std::function<void(Journey&)> press;
  // A predicate rather than a fixed pair, because some moves pin only the line, or just a lower
  // bound for it. Both numbers count from 1, as the status row shows them.
  std::function<bool(int line, int col)> at;
};

std::string fortyLines() {
  std::string text;
  for (int i = 1; i <= 40; ++i) {
    text += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " alpha beta\r\n";
  }
  return text;
}

const std::vector<Move>& moves() {
  static const std::vector<Move> table = {
      {"Down", [](Journey& j) { j.key(VTERM_KEY_DOWN); },
       [](int l, int c) { return l == 2 && c == 1; }},
      {"Right", [](Journey& j) { j.key(VTERM_KEY_RIGHT); },
       [](int l, int c) { return l == 2 && c == 2; }},
      {"End", [](Journey& j) { j.key(VTERM_KEY_END); },
       [](int l, int c) { return l == 2 && c == 19; }},
      {"Left", [](Journey& j) { j.key(VTERM_KEY_LEFT); },
       [](int l, int c) { return l == 2 && c == 18; }},
      {"Home", [](Journey& j) { j.key(VTERM_KEY_HOME); },
       [](int l, int c) { return l == 2 && c == 1; }},
      {"Ctrl-Right", [](Journey& j) { j.key(VTERM_KEY_RIGHT, VTERM_MOD_CTRL); },
       [](int l, int c) { return l == 2 && c == 6; }},
      {"Ctrl-Left", [](Journey& j) { j.key(VTERM_KEY_LEFT, VTERM_MOD_CTRL); },
       [](int l, int c) { return l == 2 && c == 1; }},
      {"Up", [](Journey& j) { j.key(VTERM_KEY_UP); },
       [](int l, int c) { return l == 1 && c == 1; }},
      {"PgDn", [](Journey& j) { j.key(VTERM_KEY_PAGEDOWN); }, [](int l, int) { return l > 10; }},
      {"PgUp", [](Journey& j) { j.key(VTERM_KEY_PAGEUP); }, [](int l, int) { return l == 1; }},
      {"Ctrl-End", [](Journey& j) { j.key(VTERM_KEY_END, VTERM_MOD_CTRL); },
       [](int l, int) { return l == 41; }},
      {"Ctrl-Home", [](Journey& j) { j.key(VTERM_KEY_HOME, VTERM_MOD_CTRL); },
       [](int l, int c) { return l == 1 && c == 1; }},
      {"Ctrl-PgDn", [](Journey& j) { j.key(VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL); },
       [](int l, int) { return l == 41; }},
      {"Ctrl-PgUp", [](Journey& j) { j.key(VTERM_KEY_PAGEUP, VTERM_MOD_CTRL); },
       [](int l, int c) { return l == 1 && c == 1; }},
      {"F2 30",
       [](Journey& j) {
         // The number is typed only once the prompt is up, so that it does not go into the text.
         // The wait's result can be dropped: a prompt that never came shows in the position check
         // that follows.
         j.function(2);
         (void)j.waitFor([&] { return j.screen().find("Go to line: ") != std::string::npos; });
         j.type("30");
         j.enter();
       },
       [](int l, int c) { return l == 30 && c == 1; }},
      {"F3 beta",
       [](Journey& j) {
         j.function(3);
         (void)j.waitFor([&] { return j.screen().find("Search for: ") != std::string::npos; });
         j.type("beta");
         j.enter();
       },
       [](int l, int c) { return l == 30 && c == 15; }},
      {"Shift-F3", [](Journey& j) { j.function(3, VTERM_MOD_SHIFT); },
       [](int l, int c) { return l == 31 && c == 15; }},
  };
  return table;
}

TEST_P(UnderTerminal, EditorMovementKeysArrive) {
  j.files().write("lines.txt", fortyLines());
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("lines.txt")) << j.screen();
  ASSERT_TRUE(j.waitFor(2, 1, "line 01 alpha beta")) << j.screen();
  for (const Move& move : moves()) {
    move.press(j);
    // The status row is polled, as the key takes time to reach the program and the screen. An
    // unreadable row counts as not there yet. The check is fatal because later moves start from
    // this position.
    ASSERT_TRUE(j.waitFor([&] {
      const auto at = j.editorPosition();
      return at && move.at(at->first, at->second);
    })) << move.name
        << " under " << GetParam().term << j.screen();
  }
  // Ins: the typing mode on the status row, and a typed character replaces.
  j.key(VTERM_KEY_INS);
  // Column 32 is the border, then 23 cells to the mode field and 8 more to its word.
  ASSERT_TRUE(j.waitFor(1, 1 + 23 + 8, "Overwrite")) << j.screen();
  j.key(VTERM_KEY_HOME);
  j.type("L");
  j.key(VTERM_KEY_DEL);
  j.key(VTERM_KEY_INS);
  // The blank after "Insert" tells it from a leftover of the longer "Overwrite".
  ASSERT_TRUE(j.waitFor(1, 1 + 23 + 8, "Insert ")) << j.screen();
  // F10 ends the edit, and the text went to the transliterator.
  j.function(10);
  ASSERT_TRUE(j.atTamilView()) << j.screen();
  const std::optional<std::string> handed = j.files().read("backup.doc");
  ASSERT_TRUE(handed);
  // The line breaks on both sides make this match the whole line, so stray characters at either
  // end would fail it.
  EXPECT_NE(handed->find("\r\nLne 31 alpha beta\r\n"), std::string::npos);
  EXPECT_TRUE(whole(j, frames::kDisplay)) << j.screen();
  j.function(10);
  ASSERT_TRUE(j.atMainMenu()) << "F10 ends the view" << j.screen();
}

TEST_P(UnderTerminal, MenuTableAndColoursThenTheNotice) {
  j.files().write("doc.txt", "vaNakkam\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  EXPECT_EQ(j.cells(1, 1, 6), "வணக்கம் ") << j.screen();
  // The right border must stay in column 79 although this row holds letters made of several code
  // points.
  EXPECT_EQ(j.terminal().cellText(1, 79), "│");
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  EXPECT_TRUE(whole(j, frames::kMainMenu)) << j.screen();

  j.type("t");
  ASSERT_TRUE(j.waitFor(1, 1, " SCRIVEX: Latin letters to Tamil")) << j.screen();
  // The first row is kept so that paging can be checked without knowing the table's text: PgDn
  // must change it and PgUp must bring the same row back.
  const std::string top = j.row(1);
  j.key(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(j.waitFor([&] { return j.row(1) != top; })) << "PgDn" << j.screen();
  j.key(VTERM_KEY_PAGEUP);
  ASSERT_TRUE(j.waitFor([&] { return j.row(1) == top; })) << "PgUp" << j.screen();
  EXPECT_TRUE(whole(j, frames::kHelp)) << j.screen();
  j.esc();
  ASSERT_TRUE(j.atMainMenu()) << j.screen();

  j.type("C");
  ASSERT_TRUE(j.waitFor(19, 6, "Choose one number and press enter key.")) << j.screen();
  j.type("9");
  j.enter();
  ASSERT_TRUE(j.atMainMenu()) << j.screen();
  // The new pair is 64 (0x40), black on red, for the frame and 18 (0x12), green on blue, for the
  // text; both differ from the starting 124 and 27.
  expectLook(j, 5, 5, 64);
  expectLook(j, 7, 7, 18);
  j.type("q");
  ASSERT_TRUE(j.atNotice()) << j.screen();
  EXPECT_EQ(j.exitCode(), 0);
  EXPECT_TRUE(whole(j, frames::kNoticeLeft)) << j.screen();
  // The notice has scrolled up one row by now, so (5,5) is no longer the corner but the left
  // border just below it, still in the frame's colour.
  expectLook(j, 5, 5, 64);
}

// The split screen's keys: Esc between the halves, F10 too, and the prompt.
TEST_P(UnderTerminal, SplitScreenPass) {
  j.files().write("doc.txt", "naaL\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  j.type("v");
  ASSERT_TRUE(j.waitFor([&] { return j.cells(13, 1, 3) == "நாள்"; })) << j.screen();
  j.function(10);
  ASSERT_TRUE(j.waitFor(24, 0, "F1:Help")) << j.screen();
  // Ctrl-End goes to the empty line after "naaL", which is screen row 3, so "ka" becomes a second
  // line without a line end.
  j.key(VTERM_KEY_END, VTERM_MOD_CTRL);
  j.type("ka");
  ASSERT_TRUE(j.waitFor(3, 1, "ka")) << j.screen();
  j.function(10);
  ASSERT_TRUE(j.waitFor(14, 1, "Warning:")) << j.screen();
  EXPECT_TRUE(whole(j, frames::kPrompt)) << j.screen();
  // The document is already saved while the prompt is up, before any answer to it; backup.doc is
  // checked after "M" has led to the menu.
  EXPECT_EQ(j.files().read("doc.txt"), "naaL\r\nka");
  j.type("M");
  ASSERT_TRUE(j.atMainMenu()) << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), "naaL\r\nka");
  j.key(VTERM_KEY_DOWN);
  ASSERT_TRUE(j.atNotice()) << "a cursor key at a later menu: the notice" << j.screen();
  EXPECT_EQ(j.exitCode(), 0);
}

// GoogleTest allows only letters, digits and underscores in a parameter's name, so
// "xterm-256color" becomes "xterm_256color".
std::string termName(const testing::TestParamInfo<TerminalType>& param) {
  std::string name = param.param.term;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Terms, UnderTerminal, testing::ValuesIn(terminalTypes()), termName);

// The Backspace key deletes the character left of the cursor, in the line
// input and in the editor, whatever byte the terminal sends for it: the one
// its terminal settings name as the erase character (DEL for nearly every
// terminal emulator, also under TERM=vt100, whose terminfo entry says ^H).
class BackspaceUnderTerminal : public testing::TestWithParam<TerminalType> {
 protected:
  Journey j{Journey::Options{.terminal = GetParam()}};
};

TEST_P(BackspaceUnderTerminal, DeletesTheCharacterLeftOfTheCursor) {
  j.files().write("doc.txt", "abc\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.atOpeningScreen()) << j.screen();
  j.type("doc.txtt");
  ASSERT_TRUE(j.waitFor(15, 6, "doc.txtt")) << j.screen();
  j.key(VTERM_KEY_BACKSPACE);
  // The name must be right again before Enter: "doc.txtt" would open another document, without the
  // "abc" edited below.
  ASSERT_TRUE(j.waitFor(15, 6, "doc.txt ")) << "line input" << j.screen();
  j.enter();
  ASSERT_TRUE(j.inEditor()) << j.screen();
  j.key(VTERM_KEY_END);
  j.key(VTERM_KEY_BACKSPACE);
  ASSERT_TRUE(j.waitFor(2, 1, "ab ")) << "editor" << j.screen();
  // End puts the cursor at column 4, behind "abc"; deleting the "c" must bring it back to column 3
  // as well as clear the cell.
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 3); })) << j.screen();
}

std::vector<TerminalType> typesWithKbsDel() {
  std::vector<TerminalType> types;
  for (const TerminalType& t : terminalTypes()) {
    // vt100 has an instantiation of its own below, so leaving it out here keeps it from running
    // twice.
    if (t.term != "vt100") types.push_back(t);
  }
  return types;
}

// The prefix is the same as for UnderTerminal, which is no clash, since the full name also
// contains the fixture's.
INSTANTIATE_TEST_SUITE_P(Terms, BackspaceUnderTerminal, testing::ValuesIn(typesWithKbsDel()),
                         termName);
// vt100's terminfo names ^H for Backspace while the terminal sends DEL; the
// program follows terminfo there, so Backspace erases the whole line.
INSTANTIATE_TEST_SUITE_P(KbsNotErase, BackspaceUnderTerminal,
                         testing::Values(TerminalType{"vt100", 0}), termName);

}  // namespace
}  // namespace eluvir::journey
