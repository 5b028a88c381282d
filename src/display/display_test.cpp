/*
 * Runs a Display against a scripted console and compares the resulting cells, cursor and return
 * values with expected ones, so neither a real screen nor a keyboard is needed. A test usually
 * starts from Screen, opens a window, queues keys on the console and then calls the method that
 * reads them; the queueing has to come first, since nothing else feeds the wait. Grid cells are
 * addressed by zero-based screen row and column, with row 24 as the message line, whereas
 * movecursor counts from the active window's inside. Run-time errors are compared by number.
 */
#include "display/display.h"

#include <gtest/gtest.h>

#include "display/errors.h"
#include "support/screen.h"
#include "tamil/font.h"
#include "terminal/scripted_console.h"

namespace eluvir::display {
namespace {

using terminal::charKey;
using terminal::scanKey;
using terminal::ScriptedConsole;
namespace sc = terminal::scan;

// A display on a scripted console, set up as at the start of a run.
struct Screen {
  // Has to stand before the display: members are built in the order they are declared, and the
  // display's initialiser uses the console.
  ScriptedConsole console;
  Display display{console};
  Screen() { display.screensetup(); }

  // Turns a stretch of cells into a string by casting the codes to char, so that frame codes above
  // 127 compare equal to escapes such as \xc4 in the expected text. Attributes are left out and
  // need a check of their own.
  std::string row(int r, int from = 0, int count = 80) const {
    std::string text;
    for (int c = from; c < from + count; ++c)
      text.push_back(static_cast<char>(display.cell(r, c).code));
    return text;
  }
  // Row r of the active window's inside, `count` cells.
  std::string inside(int r, int count) const {
    // Looked up afresh on each call, so after a create, activate or drop the same coordinates
    // refer to whichever window is active by then.
    const WindowRecord& w = display.active();
    return row(w.innerTop + r, w.innerLeft, count);
  }
};

// Gives the number of the RunTimeError the action throws, or 0 when it returns normally. Another
// kind of exception is not caught here and fails the test.
int errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeError& e) {
    return e.number();
  }
  return 0;
}

TEST(ScreenSetup, BaseWindowActiveAndMessageLineBlank) {
  ScriptedConsole console;
  Display display(console);
  // Written before screensetup to show that setup blanks the message line and leaves the rest of
  // the screen as it was.
  display.cell(3, 3) = {'D', 7};  // what the shell left on the screen
  display.screensetup();
  EXPECT_EQ(display.activeNumber(), kBaseWindow);
  // Setup alone already accounts for two live windows, which is why the test of the window limit
  // creates two fewer than kMaxWindows.
  EXPECT_EQ(display.liveWindows(), 2);
  EXPECT_EQ(display.cell(3, 3).code, 'D');
  for (int c = 0; c < 80; ++c) EXPECT_EQ(display.cell(24, c), (Cell{' ', 15}));
  EXPECT_EQ(display.outputRow(), 0);
  EXPECT_EQ(display.outputCol(), 0);
}

// One top border to check. The two corners, both runs of line characters and the shown title must
// add up to the width: for EditWindow 1 + 21 + 35 + 22 + 1 = 80.
struct FrameCase {
  const char* name;
  int width;
  std::string title;
  int before;  // line characters between the left corner and the title
  int after;   // line characters between the title and the right corner
  std::string shownTitle;
};

class FrameTitle : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameTitle, IsCentredAndCut) {
  const FrameCase& fc = GetParam();
  Screen s;
  // The arguments are number, inside attribute, frame attribute, title, top row, left column,
  // height and width. The two attributes differ so that the checks below can tell frame cells from
  // inside cells.
  s.display.createwindow(1, 27, 124, fc.title, 0, 0, 5, fc.width);
  std::string expected = "\xda" + std::string(fc.before, '\xc4') + fc.shownTitle +
                         std::string(fc.after, '\xc4') + "\xbf";
  EXPECT_EQ(s.row(0, 0, fc.width), expected);
  EXPECT_EQ(s.display.cell(0, 0).attr, 124);
  EXPECT_EQ(s.row(4, 0, fc.width), "\xc0" + std::string(fc.width - 2, '\xc4') + "\xd9");
  EXPECT_EQ(s.display.cell(2, 0).code, 179);
  EXPECT_EQ(s.display.cell(2, fc.width - 1).code, 179);
  EXPECT_EQ(s.display.cell(2, 1), (Cell{' ', 27}));
}

// A title of length L in a frame of width W leaves W-2-L line characters, and the left side gets
// the smaller half: 80-2-35 = 43 splits into 21 and 22. At least one line character stays before
// the right corner, so at width 10 no more than 7 letters fit; the 10-letter title is cut to 7,
// with 0 line characters before it and 1 after.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, FrameTitle,
    testing::Values(
        FrameCase{"EditWindow", 80, "Edit Window. Press <ESC> when done.", 21, 22,
                  "Edit Window. Press <ESC> when done."},
        FrameCase{"TitleAsWideAsTheFrameAllows", 80,
                  "PRESS <m> TO GO TO MAIN MENU OR <t> TO GO TO BOTTOM WINDOW TO BROWSE MORE.", 2,
                  2, "PRESS <m> TO GO TO MAIN MENU OR <t> TO GO TO BOTTOM WINDOW TO BROWSE MORE."},
        FrameCase{"ColorSetup", 70, "WINDOW COLOR SETUP", 25, 25, "WINDOW COLOR SETUP"},
        FrameCase{"LongerThanTheFrameIsCut", 10, "ABCDEFGHIJ", 0, 1,
                  "ABCDEFG"},                                             // longer than W-3: cut
        FrameCase{"ThreeCellsNarrower", 10, "ABCDEFG", 0, 1, "ABCDEFG"},  // exactly W-3
        FrameCase{"FourCellsNarrower", 10, "ABCDEF", 1, 1, "ABCDEF"},     // W-4
        FrameCase{"Empty", 10, "", 4, 4, ""}),
    [](const testing::TestParamInfo<FrameCase>& p) { return std::string(p.param.name); });

// Error 1000 stands for a rectangle that does not fit and 1015 for a number out of range. The
// first two calls overrun by one, 26 rows from row 0 and 80 columns from column 1; the fourth is a
// framed window 2 rows high, which has no room for an inside row. A frame attribute of 0 means no
// frame, so there even one cell is enough.
TEST(CreateWindow, ErrorsInCheckingOrder) {
  Screen s;
  EXPECT_EQ(errorOf([&] { s.display.createwindow(1, 7, 7, "", 0, 0, 26, 80); }), 1000);
  EXPECT_EQ(errorOf([&] { s.display.createwindow(1, 7, 7, "", 0, 1, 25, 80); }), 1000);
  EXPECT_EQ(errorOf([&] { s.display.createwindow(1, 7, 7, "", -1, 0, 5, 5); }), 1000);
  EXPECT_EQ(errorOf([&] { s.display.createwindow(1, 7, 7, "", 0, 0, 2, 5); }), 1000);
  EXPECT_EQ(errorOf([&] { s.display.createwindow(1, 7, 0, "", 0, 0, 1, 1); }), 0);  // unframed 1x1
  EXPECT_EQ(errorOf([&] { s.display.createwindow(0, 7, 7, "", 0, 0, 5, 5); }), 1015);
  EXPECT_EQ(errorOf([&] { s.display.createwindow(128, 7, 7, "", 0, 0, 5, 5); }), 1015);
  // A bad rectangle is reported before a bad number.
  EXPECT_EQ(errorOf([&] { s.display.createwindow(200, 7, 7, "", 0, 0, 99, 5); }), 1000);
}

// The loop reuses number 6 throughout, which shows that the limit counts windows and not distinct
// numbers. The refused window has a valid rectangle and an unused number, so 1016 can come from
// nothing but the limit.
TEST(CreateWindow, ThirtyLiveWindowsAtMost) {
  Screen s;
  for (int i = 0; i < kMaxWindows - 2; ++i) s.display.createwindow(6, 7, 7, "", 0, 0, 12, 80);
  EXPECT_EQ(s.display.liveWindows(), kMaxWindows);
  EXPECT_EQ(errorOf([&] { s.display.createwindow(5, 7, 7, "", 12, 0, 13, 80); }), 1016);
}

TEST(Windows, DropRestoresTheScreenBeneathAndThePredecessor) {
  Screen s;
  s.display.createwindow(3, 27, 124, "menu", 5, 5, 20, 70);
  s.display.writetext("hello");
  // Covers rows 12 to 16 over the full width and so cuts across window 3, which spans rows 5 to 24
  // and columns 5 to 74. The drop therefore has to bring back cells of both window 3 and the base.
  s.display.createwindow(8, 30, 7, "over", 12, 0, 5, 80);
  EXPECT_EQ(s.display.activeNumber(), 8);
  ASSERT_TRUE(s.display.dropwindow());
  EXPECT_EQ(s.display.activeNumber(), 3);
  EXPECT_EQ(s.inside(0, 5), "hello");
  // The output position belongs to the window: after the drop, writing goes on behind the five
  // letters of hello.
  EXPECT_EQ(s.display.outputCol(), s.display.active().innerLeft + 5);
  EXPECT_EQ(s.display.cell(12, 0).code, ' ');  // under window 8 the base's blank shows again
  EXPECT_EQ(s.display.cell(12, 5).code, 179);  // window 3's frame is back
  ASSERT_TRUE(s.display.dropwindow());
  EXPECT_EQ(s.display.activeNumber(), kBaseWindow);
  // The base window cannot be dropped; the call reports false and throws nothing.
  EXPECT_FALSE(s.display.dropwindow());
}

TEST(Windows, EqualNumbersStack) {
  Screen s;
  s.display.createwindow(6, 7, 7, "old", 0, 0, 12, 80);
  s.display.writetext("older");
  s.display.createwindow(5, 7, 7, "bottom", 12, 0, 13, 80);
  s.display.createwindow(6, 7, 7, "new", 0, 0, 12, 80);
  s.display.writetext("newer");
  // Leaves number 6 first, because activating the number that is already active changes nothing.
  // The next call then has to choose between two windows numbered 6 and takes the newer one.
  s.display.activatewindow(5);
  s.display.activatewindow(6);
  EXPECT_EQ(s.display.active().title, "new");
  EXPECT_EQ(s.inside(0, 5), "newer");
  // Dropping the newer 6 goes back to its own predecessor, window 5.
  ASSERT_TRUE(s.display.dropwindow());
  EXPECT_EQ(s.display.activeNumber(), 5);
  // With the newer window gone, number 6 finds the older one again, its text intact.
  s.display.activatewindow(6);
  EXPECT_EQ(s.display.active().title, "old");
  EXPECT_EQ(s.inside(0, 5), "older");
}

// Window 2 was opened while window 1 was active, so dropping it would normally lead back to 1.
// Since 1 no longer exists by then, the base window takes its place.
TEST(Windows, DroppingAfterThePredecessorWasDroppedActivatesBase) {
  Screen s;
  s.display.createwindow(1, 7, 7, "", 0, 0, 10, 10);
  s.display.createwindow(2, 7, 7, "", 0, 20, 10, 10);
  s.display.activatewindow(1);
  ASSERT_TRUE(s.display.dropwindow());  // 1 goes; 2's predecessor is gone
  s.display.activatewindow(2);
  ASSERT_TRUE(s.display.dropwindow());
  EXPECT_EQ(s.display.activeNumber(), kBaseWindow);
}

// Window 4 fills the screen, so a redraw on activation would wipe out the Z planted at row 5,
// column 5. The output column is 4 because the inside starts at column 1 and abc takes three
// cells. A valid number without a window gives 1005; 0 and the base window's number give 1015.
TEST(Windows, ActivateErrorsAndActivatingTheActiveWindowChangesNothing) {
  Screen s;
  s.display.createwindow(4, 7, 7, "", 0, 0, 25, 80);
  s.display.writetext("abc");
  s.display.cell(5, 5) = {'Z', 7};  // changed behind the window's back
  s.display.activatewindow(4);
  EXPECT_EQ(s.display.cell(5, 5).code, 'Z');  // no redraw
  EXPECT_EQ(s.display.outputCol(), 4);
  EXPECT_EQ(errorOf([&] { s.display.activatewindow(9); }), 1005);
  EXPECT_EQ(errorOf([&] { s.display.activatewindow(0); }), 1015);
  EXPECT_EQ(errorOf([&] { s.display.activatewindow(kBaseWindow); }), 1015);
}

// A framed window of 20 by 70 has an inside of 18 by 68, so rows 0 to 17 and columns 0 to 67 are
// accepted. The last position, (17, 67), lies at screen row 5+1+17 = 23 and column 5+1+67 = 73.
TEST(MoveCursor, InsideOnly) {
  Screen s;
  s.display.createwindow(3, 7, 7, "", 5, 5, 20, 70);
  EXPECT_EQ(errorOf([&] { s.display.movecursor(18, 0); }), 1001);
  EXPECT_EQ(errorOf([&] { s.display.movecursor(0, 68); }), 1001);
  EXPECT_EQ(errorOf([&] { s.display.movecursor(-1, 0); }), 1001);
  EXPECT_EQ(errorOf([&] { s.display.movecursor(17, 67); }), 0);
  EXPECT_EQ(s.display.cursor(), (terminal::Cursor{23, 73, true}));
}

struct WriteCase {
  std::string name;
  int startCol;
  std::string text;
  // Rows left out of the list are not compared, so a case names as many as it cares about.
  std::vector<std::string> rows;  // expected inside rows 0.., first 12 cells
  int cursorRow, cursorCol;       // relative to the inside
};

class WriteText : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteText, ByteRules) {
  const WriteCase& wc = GetParam();
  Screen s;
  s.display.createwindow(3, 7, 7, "", 0, 0, 5, 14);  // inside 3 x 12
  s.display.movecursor(0, wc.startCol);
  s.display.writetext(wc.text);
  for (std::size_t r = 0; r < wc.rows.size(); ++r) {
    EXPECT_EQ(s.inside(static_cast<int>(r), 12), wc.rows[r]) << "row " << r;
  }
  // The window stands at the screen's origin with a frame one cell thick, so subtracting 1 turns a
  // screen position into an inside one.
  EXPECT_EQ(s.display.outputRow() - 1, wc.cursorRow);
  EXPECT_EQ(s.display.outputCol() - 1, wc.cursorCol);
}

// On 12 columns a tab from column 5 blanks cells 5 to 7 and stops at 8, while from 8 or 10 the
// next stop, 16, is past the edge and output moves to the start of the next row. A filled row
// wraps at once, so a newline after 12 letters leaves an empty row, and 36 letters scroll the
// window before anything follows. The expected text with code 8 is split in two literals because a
// hex escape would otherwise swallow the b after it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, WriteText,
    testing::Values(
        WriteCase{"Plain", 0, "abc", {"abc         "}, 0, 3},
        WriteCase{"BellBackspaceShowAsGlyphsCarriageReturnVanishes",
                  0,
                  "a\x07\x08\rb",
                  {"a\x07\x08"
                   "b        "},
                  0,
                  4},
        WriteCase{"TabFromColumn5", 5, "\tx", {"        x   "}, 0, 9},
        WriteCase{"TabFromColumn8", 8, "\t", {"            ", "            "}, 1, 0},
        WriteCase{"TabNearTheEdgeWrapsOnce", 10, "\tx", {"            ", "x           "}, 1, 1},
        WriteCase{"FullLineThenNewlineLeavesAnEmptyLine",
                  0,
                  "abcdefghijkl\nz",
                  {"abcdefghijkl", "            ", "z           "},
                  2,
                  1},
        WriteCase{"NewlineBlanksTheRestOfTheLine",
                  0,
                  "1\n2\n3\n4",
                  {"2           ", "3           ", "4           "},
                  2,
                  1},
        WriteCase{"WrapOnTheLastLineScrolls",
                  0,
                  "aaaaaaaaaaaabbbbbbbbbbbbcccccccccccc",
                  {"bbbbbbbbbbbb", "cccccccccccc", "            "},
                  2,
                  0},
        WriteCase{"HighBytesUnchanged", 0, "\x86\xe4\x93\xad", {"\x86\xe4\x93\xad        "}, 0, 4}),
    [](const testing::TestParamInfo<WriteCase>& p) { return p.param.name; });

// With a single row there is nothing to scroll up, so the wrap after the fourth letter clears the
// row at once, and so does the newline after xy.
TEST(WriteText, OneLineWindowIsBlankedInsteadOfScrolled) {
  Screen s;
  s.display.createwindow(9, 7, 0, "", 10, 0, 1, 4);
  s.display.writetext("abcd");
  EXPECT_EQ(s.row(10, 0, 4), "    ");
  s.display.writetext("xy\n");
  EXPECT_EQ(s.row(10, 0, 4), "    ");
}

TEST(Keys, RingBellDiscardsTypedAheadKeys) {
  Screen s;
  // Keys given to typeAhead are already waiting when output runs, whereas those given to type
  // arrive at a wait. The bell throws away the two z's and leaves the a.
  s.console.typeAhead("zz").type("a");
  s.display.ringbell();
  EXPECT_EQ(s.console.bells(), 1);
  EXPECT_EQ(s.display.readkey(), std::optional<std::uint8_t>('a'));
}

TEST(Keys, KeysCollectedWhileWritingComeFirst) {
  Screen s;
  s.console.typeAhead("q").type("r");
  // Writing picks up the waiting q and keeps it. The following reads must hand out such kept keys
  // before asking the console, or q and r would change places.
  s.display.writetext("text");
  EXPECT_EQ(s.display.readkey(), std::optional<std::uint8_t>('q'));
  EXPECT_EQ(s.display.readkey(), std::optional<std::uint8_t>('r'));
}

TEST(Keys, CtrlSPausesOutputUntilTheNextKey) {
  Screen s;
  // The pause begins while text is being written, so Ctrl-S has to be typed ahead; x is what ends
  // it. Neither of the two reaches readkey.
  s.console.typeAhead(charKey(terminal::ctl::kCtrlS)).type("x").type("y");
  s.display.writetext("text");
  // The key that ended the pause is used up; the next read sees the one after.
  EXPECT_EQ(s.display.readkey(), std::optional<std::uint8_t>('y'));
}

// A key without a character takes two reads, first 0 and then its scan code. Ctrl-P is handled
// inside the read that returns e, so the echo is still off just before that read and on after it.
// Ctrl-Z gives an empty optional, which differs from the 0 that announces a scan code.
TEST(Keys, ReadKeyRules) {
  Screen s;
  s.console.type(scanKey(sc::kF3))
      .type(charKey(terminal::ctl::kCtrlP))
      .type("e")
      .type(charKey(terminal::ctl::kCtrlZ));
  EXPECT_EQ(s.display.readkey(), std::optional<std::uint8_t>(0));
  EXPECT_EQ(s.display.readkey(), std::optional<std::uint8_t>(sc::kF3));
  EXPECT_FALSE(s.display.printerEcho());
  EXPECT_EQ(s.display.readkey(), std::optional<std::uint8_t>('e'));  // Ctrl-P not delivered
  EXPECT_TRUE(s.display.printerEcho());
  EXPECT_EQ(s.display.readkey(), std::nullopt);  // Ctrl-Z fails
}

// A paste is no key: a prompt that takes one key refuses it with the bell
// and goes on waiting. A character typed beyond ASCII is a key, its code.
TEST(Keys, APasteAnswersNoPromptButATypedCharacterDoes) {
  Screen s;
  s.console.paste("q").paste("vaNakkam\n").typeText("\u00e9").type("e");
  EXPECT_EQ(s.display.readkey(), std::optional<std::uint8_t>(0x82));
  // One bell for each paste, not for each character: the second paste has nine characters and adds
  // a single bell.
  EXPECT_EQ(s.console.bells(), 2);
  EXPECT_EQ(s.display.waitKeyAtCursor(), charKey('e'));
  // Where keys are not one prompt's answer, a paste still arrives as keys.
  s.console.paste("ab");
  EXPECT_EQ(s.display.waitKey(terminal::Cursor{}), charKey('a'));
  EXPECT_EQ(s.display.waitKey(terminal::Cursor{}), charKey('b'));
  EXPECT_EQ(s.console.bells(), 2);
}

// A break pressed once stays pending: readkey throws on it, and the writetext that follows throws
// again.
TEST(Keys, BreakIsNoticedAtTheNextWait) {
  Screen s;
  s.console.pressBreak();
  EXPECT_THROW((void)s.display.readkey(), BreakInterrupt);
  EXPECT_THROW(s.display.writetext("x"), BreakInterrupt);
}

TEST(Keys, TheCursorShowsDuringAWaitAndHidesAfter) {
  Screen s;
  s.display.createwindow(3, 7, 7, "", 5, 5, 20, 70);
  s.display.writetext("ab");
  s.console.type("k");
  (void)s.display.readkey();
  // The inside starts at (6, 6) and ab takes two cells, so the console was shown a visible cursor
  // at (6, 8). The display's own cursor is hidden again once the key has arrived.
  EXPECT_EQ(s.console.cursor(), (terminal::Cursor{6, 8, true}));
  EXPECT_FALSE(s.display.cursor().visible);
}

// inputline: each case types keys into a fresh window and expects the line.
struct InputCase {
  std::string name;
  std::vector<Key> keys;
  // Without a value the input failed, as after Esc; an empty string is a line that was entered
  // empty.
  std::optional<std::string> result;
};

using testing_support::keysOf;
using testing_support::operator+;
// Wraps a single key in a vector so that it can be joined by + with the keys of a text.
std::vector<Key> k(Key key) {
  return {key};
}
const std::vector<Key> kEnter = k(charKey(13));

class InputLine : public testing::TestWithParam<InputCase> {};

// The screen is new for each case, so no earlier line is there to be recalled and no keys are left
// over.
TEST_P(InputLine, Keys) {
  const InputCase& ic = GetParam();
  Screen s;
  s.display.createwindow(3, 7, 7, "", 5, 5, 20, 70);
  for (Key key : ic.keys) s.console.type(key);
  EXPECT_EQ(s.display.inputline(), ic.result);
}

using namespace terminal::ctl;
// The expected text shows where the cursor stood. Ctrl-Left goes back eight from the end of ten
// digits, so x lands at 10-8 = 2. Ctrl-Q makes the next letter a command: S goes to the start, D
// to the end, Y deletes from the cursor on. A prefix followed by something other than a letter is
// dropped and that key acts normally: after ab, Ctrl-K and Left, x gives axb, then Ctrl-Q and 1
// give ax1b. Of 130 characters typed, 127 are kept.
INSTANTIATE_TEST_SUITE_P(
    Table, InputLine,
    testing::Values(
        InputCase{"Enter", keysOf("name.doc") + kEnter, "name.doc"},
        InputCase{"EnterOnEmptyLine", kEnter, ""},
        InputCase{"CtrlZOnEmptyLineFails", k(charKey(kCtrlZ)), std::nullopt},
        InputCase{"CtrlZEndsANonEmptyLine", keysOf("ab") + k(charKey(kCtrlZ)), "ab"},
        InputCase{"EscFails", keysOf("abc") + k(charKey(kEsc)), std::nullopt},
        InputCase{"Backspace", keysOf("abc") + k(charKey(kBackspace)) + kEnter, "ab"},
        InputCase{"BackspaceAtStart", k(charKey(kBackspace)) + keysOf("a") + kEnter, "a"},
        InputCase{"CtrlYDeletesLine", keysOf("abc") + k(charKey(kCtrlY)) + keysOf("d") + kEnter,
                  "d"},
        InputCase{"CtrlBackspaceDeletesLine", keysOf("abc") + k(charKey(127)) + kEnter, ""},
        InputCase{"LeftInserts", keysOf("ac") + k(scanKey(sc::kLeft)) + keysOf("b") + kEnter,
                  "abc"},
        InputCase{"CtrlSLeft", keysOf("ac") + k(charKey(kCtrlS)) + keysOf("b") + kEnter, "abc"},
        InputCase{"RightStopsAtEnd",
                  keysOf("ab") + k(scanKey(sc::kHome)) + k(scanKey(sc::kRight)) +
                      k(scanKey(sc::kRight)) + k(scanKey(sc::kRight)) + keysOf("c") + kEnter,
                  "abc"},
        InputCase{"CtrlDRight",
                  keysOf("ac") + k(charKey(kCtrlA)) + k(charKey(kCtrlD)) + keysOf("b") + kEnter,
                  "abc"},
        InputCase{"CtrlLeftEight",
                  keysOf("0123456789") + k(scanKey(sc::kCtrlLeft)) + keysOf("x") + kEnter,
                  "01x23456789"},
        InputCase{"CtrlRightEight",
                  keysOf("0123456789") + k(scanKey(sc::kHome)) + k(charKey(kCtrlF)) + keysOf("x") +
                      kEnter,
                  "01234567x89"},
        InputCase{"HomeEnd",
                  keysOf("b") + k(scanKey(sc::kHome)) + keysOf("a") + k(scanKey(sc::kEnd)) +
                      keysOf("c") + kEnter,
                  "abc"},
        InputCase{"CtrlQSAndD",
                  keysOf("b") + k(charKey(kCtrlQ)) + keysOf("s") + keysOf("a") +
                      k(charKey(kCtrlQ)) + keysOf("D") + keysOf("c") + kEnter,
                  "abc"},
        InputCase{"DelAndCtrlG",
                  keysOf("abcd") + k(scanKey(sc::kHome)) + k(scanKey(sc::kDel)) +
                      k(charKey(kCtrlG)) + kEnter,
                  "cd"},
        InputCase{"CtrlQYDeletesToEnd",
                  keysOf("abcd") + k(scanKey(sc::kLeft)) + k(scanKey(sc::kLeft)) +
                      k(charKey(kCtrlQ)) + k(charKey(kCtrlY)) + kEnter,
                  "ab"},
        InputCase{"CtrlKLetterIgnored", keysOf("a") + k(charKey(kCtrlK)) + keysOf("x") + kEnter,
                  "a"},
        InputCase{"PrefixBeforeANonLetterLetsItAct",
                  keysOf("ab") + k(charKey(kCtrlK)) + k(scanKey(sc::kLeft)) + keysOf("x") +
                      k(charKey(kCtrlQ)) + keysOf("1") + kEnter,
                  "ax1b"},
        InputCase{"IgnoredControlKeys",
                  keysOf("a") + k(charKey(kCtrlC)) + k(charKey(kCtrlE)) + k(charKey(kCtrlR)) +
                      k(charKey(kCtrlV)) + k(charKey(kCtrlX)) + k(charKey(kCtrlL)) +
                      k(scanKey(sc::kF1)) + k(scanKey(sc::kUp)) + kEnter,
                  "a"},
        InputCase{"InsertedControlBytes",
                  k(charKey(9)) + k(charKey(2)) + k(charKey(10)) + k(charKey(14)) + k(charKey(31)) +
                      kEnter,
                  std::string("\t\x02\n\x0e\x1f")},
        InputCase{"HighBytes", k(charKey(0x86)) + k(charKey(0xe4)) + kEnter,
                  std::string("\x86\xe4")},
        InputCase{"CtrlPIsNotInserted", keysOf("a") + k(charKey(kCtrlP)) + keysOf("b") + kEnter,
                  "ab"},
        InputCase{"MaxLength", keysOf(std::string(130, 'x')) + kEnter, std::string(127, 'x')}),
    [](const testing::TestParamInfo<InputCase>& p) { return p.param.name; });

TEST(InputLine, F8RecallsThePreviousLineFromTheCursor) {
  Screen s;
  s.display.createwindow(3, 7, 7, "", 5, 5, 20, 70);
  s.console.type("first.doc").type(charKey(13));
  ASSERT_EQ(s.display.inputline(), "first.doc");
  s.console.type("se").type(scanKey(sc::kF8)).type(charKey(13));
  // F8 copies the previous line from the cursor's position on: with the cursor at 2, first.doc
  // supplies rst.doc behind the typed se.
  EXPECT_EQ(s.display.inputline(), "serst.doc");
  // A current line as long as the previous one recalls nothing.
  s.console.type(std::string(9, 'y')).type(scanKey(sc::kF8)).type(charKey(13));
  // The line to recall is now serst.doc, nine characters like the nine y's, so nothing is left
  // beyond the cursor.
  EXPECT_EQ(s.display.inputline(), std::string(9, 'y'));
}

TEST(InputLine, TextGoesInWholeOrNotAtAll) {
  Screen s;
  s.display.createwindow(3, 7, 7, "", 5, 5, 20, 70);
  // Tamil one code point at a time, in the middle of the line: the sign
  // typed after its consonant rewrites the syllable there.
  s.console.type("ab.txt")
      .type(scanKey(sc::kLeft))
      .type(scanKey(sc::kLeft))
      .type(scanKey(sc::kLeft));
  // The fourth step left takes the cursor from 6 to 2, just before the dot.
  s.console.type(scanKey(sc::kLeft));
  for (const char* cp : {"க", "ொ"}) s.console.typeText(cp);
  s.console.type(charKey(13));
  EXPECT_EQ(s.display.inputline(), "ab" + tamil::unicodeToCodes("கொ") + ".txt");
  // Text that would pass the 127 characters is refused whole, with the bell.
  s.console.type(std::string(125, 'x')).typeText("கொ").typeText("é").type(charKey(13));
  // The syllable needs three codes and 125 + 3 = 128 is one too many, so none of it goes in. The
  // single code after it still fits and gives 126 characters.
  EXPECT_EQ(s.display.inputline(), std::string(125, 'x') + "\x82");
  EXPECT_EQ(s.console.bells(), 1);
}

TEST(InputLine, EchoesWrapsAndEndsWithANewLine) {
  Screen s;
  s.display.createwindow(3, 7, 7, "", 5, 5, 20, 70);
  s.display.movecursor(9, 0);
  std::string name(127, 'n');
  // The tab is kept in the returned line but takes one cell on the screen, so the 127 characters
  // fill one row of 68 and 59 cells of the next. Enter then moves on to inside row 11.
  name[0] = '\t';
  s.console.type(name).type(charKey(13));
  ASSERT_EQ(s.display.inputline(), name);
  EXPECT_EQ(s.display.cell(6 + 9, 6).code, 16);  // a tab shows as code 16
  EXPECT_EQ(s.inside(9, 68), "\x10" + std::string(67, 'n'));
  EXPECT_EQ(s.inside(10, 68), std::string(59, 'n') + std::string(9, ' '));
  EXPECT_EQ(s.display.outputRow(), 6 + 11);
  EXPECT_EQ(s.display.outputCol(), 6);
}

// Shortening the line has to blank the cells of e and f as well; otherwise the old tail would
// remain visible behind abcd.
TEST(InputLine, DeletingBlanksTheOldTail) {
  Screen s;
  s.display.createwindow(3, 7, 7, "", 5, 5, 20, 70);
  s.console.type("abcdef").type(charKey(kBackspace)).type(charKey(kBackspace));
  s.console.type(charKey(13));
  ASSERT_EQ(s.display.inputline(), "abcd");
  EXPECT_EQ(s.inside(0, 8), "abcd    ");
}

// Twelve characters do not fit the ten cells of the only inside row, which is screen row 11. The
// text has to scroll within that row, leaving the borders on rows 10 and 12 untouched, and the
// result still holds the whole line.
TEST(InputLine, AOneRowWindowNeverWritesOnItsFrame) {
  Screen s;
  s.display.createwindow(101, 7, 7, "prompt", 10, 0, 3, 12);  // inside 1 x 10
  s.console.type("abcdefghijkl").type(charKey(13));
  ASSERT_EQ(s.display.inputline(), "abcdefghijkl");
  EXPECT_EQ(s.row(10, 0, 12), "\xda\xc4\xc4prompt\xc4\xc4\xbf");
  EXPECT_EQ(s.row(12, 0, 12), "\xc0" + std::string(10, '\xc4') + "\xd9");
}

TEST(InputLine, ScrollsOnTheLastLine) {
  Screen s;
  s.display.createwindow(3, 7, 7, "", 0, 0, 4, 7);  // inside 2 x 5
  s.display.writetext("top\n");
  s.display.movecursor(1, 0);
  s.console.type("abcdefg").type(charKey(13));
  ASSERT_EQ(s.display.inputline(), "abcdefg");
  // Two scrolls happen: the wrap after abcde moves that row up and puts fg on the last row, then
  // Enter moves fg up to row 0.
  EXPECT_EQ(s.inside(0, 5), "fg   ");
}

// Window 1 ends on row 23, so row 24 is free to show the keys. showKeyLine hands back what
// restoreKeyLine needs later, and neither call changes which window is active.
TEST(KeyLine, ShownOnRow24AndPutBack) {
  Screen s;
  s.display.createwindow(1, 27, 124, "Edit", 0, 0, 24, 80);
  auto saved = s.display.showKeyLine("F1:Help");
  EXPECT_EQ(s.row(24, 0, 8), "F1:Help ");
  EXPECT_EQ(s.display.cell(24, 0).attr, 15);
  EXPECT_EQ(s.display.activeNumber(), 1);
  s.display.restoreKeyLine(saved);
  EXPECT_EQ(s.row(24, 0, 8), "        ");
  EXPECT_EQ(s.display.activeNumber(), 1);
}

TEST(KeyLine, TheMessageLineTextComesBackOverABorderBelowTheWindow) {
  Screen s;
  // Spans rows 12 to 24, so its bottom border shares row 24 with the message line, and it is no
  // longer active once window 6 is opened.
  s.display.createwindow(5, 27, 124, "bottom", 12, 0, 13, 80);
  s.display.createwindow(6, 27, 124, "top", 0, 0, 12, 80);
  auto saved = s.display.showKeyLine("keys");
  EXPECT_EQ(s.row(24, 0, 5), "keys ");
  s.display.restoreKeyLine(saved);
  EXPECT_EQ(s.row(24), std::string(80, ' '));  // window 5's bottom border is covered
}

// The active window takes up all 25 rows and wins over the key line, so its corner must be seen
// both while the keys are set and after they are put back.
TEST(KeyLine, AWindowCoveringRow24IsDrawnOverIt) {
  Screen s;
  s.display.createwindow(4, 27, 124, "Help", 0, 0, 25, 80);
  auto saved = s.display.showKeyLine("F2:Goto line");
  EXPECT_EQ(s.display.cell(24, 0).code, 192);  // the bottom-left corner, not the key line
  s.display.restoreKeyLine(saved);
  EXPECT_EQ(s.display.cell(24, 0).code, 192);
}

}  // namespace
}  // namespace eluvir::display

namespace eluvir::display {
namespace {

TEST(Windows, ForgettingCoveredWindowsKeepsTheScreenAndTheNewest) {
  Screen s;
  s.display.createwindow(6, 7, 7, "one", 0, 0, 12, 80);
  s.display.createwindow(5, 7, 7, "b", 12, 0, 13, 80);
  s.display.createwindow(6, 7, 7, "two", 0, 0, 12, 80);
  s.display.writetext("kept");
  // A copy, because a reference into the display could follow the change and would then be
  // compared with itself.
  const terminal::CellGrid before = s.display.grid();
  s.display.forgetCoveredWindows(6);
  EXPECT_EQ(s.display.grid(), before);
  // Setup's two windows and the three created here make five; the older window numbered 6 goes and
  // the newer one stays.
  EXPECT_EQ(s.display.liveWindows(), 4);
  EXPECT_EQ(s.display.find(6)->title, "two");
}

// The attribute 15 holds for that one text; the next writetext is back to the window's 7 and
// continues behind it at column 3.
TEST(WriteText, WithAnotherAttribute) {
  Screen s;
  s.display.writeAttributed("err", 15);
  s.display.writetext("x");
  EXPECT_EQ(s.display.cell(0, 0), (Cell{'e', 15}));
  EXPECT_EQ(s.display.cell(0, 3), (Cell{'x', 7}));
}

}  // namespace
}  // namespace eluvir::display
