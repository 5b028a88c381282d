/*
 * Runs the viewer on a scripted console: a test queues keys, calls viewtext, which reads them
 * until an end key, and then checks the screen. Two pictures matter afterwards. The console keeps
 * what was last presented, so it still shows the view as it stood at the final key wait, while the
 * display already holds the state put back on return. Checks on screen.console therefore speak of
 * the view, and checks on screen.display of what it leaves behind. A script must end the view
 * itself, because running out of keys throws ScriptExhausted.
 */
#include "display/viewer.h"

#include <gtest/gtest.h>

#include "display/catalogue.h"
#include "display/display.h"
#include "display/view_popup.h"
#include "support/screen.h"
#include "terminal/scripted_console.h"

namespace eluvir::display {
namespace {

using terminal::charKey;
using terminal::Cursor;
using terminal::Key;
using terminal::scanKey;
using terminal::ScriptedConsole;
namespace sc = terminal::scan;
namespace ctl = terminal::ctl;

using testing_support::kFrame;
using testing_support::kText;
constexpr Key kEsc = charKey(ctl::kEsc);
constexpr Key key(std::uint8_t scan) {
  return scanKey(scan);
}

/// A run's screen with the display window 2 open, as the transliterated view opens it.
struct ViewScreen : testing_support::WindowScreen<ViewScreen> {
  // The default window spans rows 0 to 23 and columns 0 to 79, so inside its frame there are 22
  // rows of 78 columns; the expected numbers below rest on that size.
  explicit ViewScreen(const WindowSpec& window = catalogue::kDisplay) : WindowScreen(window) {}
  // The text cursor at the last key wait, relative to the window's inside.
  std::pair<int, int> cursor() const {
    // Taking off 1 removes the frame, which is right only while the window's corner is at 0,0. The
    // test that moves the window compares the absolute cursor instead.
    return {console.cursor().row - 1, console.cursor().col - 1};
  }
};

// Every line ends in a newline, the last one too, so lines(60) has an empty 61st line where the
// text ends.
std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "L" + std::to_string(i) + "\n";
  return text;
}

TEST(Viewer, EndKeysEndTheViewAndUseNoMoreKeys) {
  const std::vector<std::vector<Key>> ends = {{kEsc},
                                              {key(sc::kF10)},
                                              {charKey(ctl::kCtrlK), charKey('d')},
                                              {charKey(ctl::kCtrlK), charKey('D')},
                                              {charKey(ctl::kCtrlK), charKey(ctl::kCtrlD)}};
  for (const auto& end : ends) {
    ViewScreen screen;
    for (Key k : end) screen.console.type(k);
    // A key past the end key: it must still be queued afterwards, which shows that the viewer
    // stopped reading in time.
    screen.console.type(charKey('z'));
    viewtext(screen.display, "abc");
    EXPECT_EQ(screen.console.keysLeft(), 1u);
    // The viewer leaves its window open and active; dropping it is up to the caller.
    EXPECT_EQ(screen.display.activeNumber(), 2);
  }
}

TEST(Viewer, ShowsTheWholeInsideWithTabsAndHighBytes) {
  ViewScreen screen;
  screen.keys({kEsc});
  // Tab stops are 8 columns apart, so b and c both land in column 8, after seven blanks in the
  // first row and six in the second. Bytes 7 and 8 take a cell each like letters and do not act as
  // bell or backspace.
  viewtext(screen.display, "a\tb\n\xe0\xa1\tc\n\x07\x08x");
  EXPECT_EQ(screen.shown(1, 1, 10), "a       b ");
  EXPECT_EQ(screen.shown(2, 1, 10), "\xe0\xa1      c ");
  EXPECT_EQ(screen.shown(3, 1, 4), "\x07\x08x ");
  EXPECT_EQ(screen.console.cell(1, 1).attr, kText);
  EXPECT_EQ(screen.cursor(), (std::pair{0, 0}));
}

TEST(Viewer, EmptyTextGivesAnEmptyInside) {
  ViewScreen screen;
  screen.keys({kEsc});
  viewtext(screen.display, "");
  for (int r = 1; r <= 22; ++r) EXPECT_EQ(screen.shown(r, 1, 78), std::string(78, ' '));
}

TEST(Viewer, KeyLineDuringTheViewThenTheOldText) {
  ViewScreen screen;
  (void)screen.display.showKeyLine("old text");
  screen.keys({kEsc});
  viewtext(screen.display, "abc");
  const std::string keyLine = kViewerKeyLine;
  EXPECT_EQ(screen.console.row(24), keyLine + std::string(80 - keyLine.size(), ' '));
  // On return the old message is back in the display only; it reaches the console with the next
  // present.
  screen.display.present();
  EXPECT_EQ(screen.console.row(24).substr(0, 9), "old text ");
}

TEST(Viewer, WindowCoveringRow24HidesTheKeyLine) {
  ViewScreen screen(catalogue::kHelp);
  screen.keys({kEsc});
  viewtext(screen.display, "abc");
  // Code 192 is the frame's bottom-left corner, so here the window's last row lies over the
  // message line.
  EXPECT_EQ(screen.console.cell(24, 0).code, 192);
  EXPECT_EQ(screen.shown(1, 1, 3), "abc");
}

struct MoveCase {
  const char* name;
  std::string text;
  std::vector<Key> keys;
  int row, col;        // where the cursor stands inside the window afterwards
  std::string topRow;  // what the first inside row starts with
};

class ViewerMove : public testing::TestWithParam<MoveCase> {};

TEST_P(ViewerMove, MovesTheCursorAndScrolls) {
  const MoveCase& c = GetParam();
  ViewScreen screen;
  for (Key k : c.keys) screen.console.type(k);
  // Esc is added here, so a case lists only its own keys. These must close whatever they open, or
  // the Esc goes to a prompt or message and the script runs out; hence the extra space after the
  // search that finds nothing.
  screen.console.type(kEsc);
  viewtext(screen.display, c.text);
  EXPECT_EQ(screen.cursor(), (std::pair{c.row, c.col}));
  EXPECT_EQ(screen.shown(1, 1, static_cast<int>(c.topRow.size())), c.topRow);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewerMove,
    testing::Values(
        MoveCase{"Down", "ab\ncd", {key(sc::kDown)}, 1, 0, "ab"},
        MoveCase{"RightOverTab", "\tx", {key(sc::kRight)}, 0, 8, "  "},
        MoveCase{
            "EndThenUp", "abcdef\nab", {key(sc::kDown), key(sc::kEnd), key(sc::kUp)}, 0, 2, "ab"},
        MoveCase{
            "HomeAndLeft", "abc", {key(sc::kEnd), key(sc::kHome), key(sc::kLeft)}, 0, 0, "abc"},
        MoveCase{"CtrlRightCtrlLeft",
                 "one two three",
                 {key(sc::kCtrlRight), key(sc::kCtrlRight), key(sc::kCtrlLeft)},
                 0,
                 4,
                 "one"},
        MoveCase{"PgDn", lines(60), {key(sc::kPgDn)}, 0, 0, "L22"},
        MoveCase{
            "PgDnPgUp", lines(60), {key(sc::kPgDn), key(sc::kPgDn), key(sc::kPgUp)}, 0, 0, "L22"},
        MoveCase{"CtrlEnd", lines(60), {key(sc::kCtrlEnd)}, 21, 0, "L40"},
        MoveCase{
            "CtrlPgDnCtrlHome", lines(60), {key(sc::kCtrlPgDn), key(sc::kCtrlHome)}, 0, 0, "L1"},
        MoveCase{"CtrlPgUp", lines(60), {key(sc::kCtrlEnd), key(sc::kCtrlPgUp)}, 0, 0, "L1"},
        MoveCase{"CharacterJumps", "abcabc", {charKey('c'), charKey('a')}, 0, 3, "abc"},
        MoveCase{"CharacterNotFurtherStays",
                 "abcabc",
                 {charKey('c'), charKey('c'), charKey('c')},
                 0,
                 5,
                 "abc"},
        MoveCase{"EnterJumpsToLineEnd", "ab\ncd", {charKey(ctl::kEnter)}, 0, 2, "ab"},
        MoveCase{"F2GoesToLine",
                 lines(60),
                 {key(sc::kF2), charKey('3'), charKey('0'), charKey(ctl::kEnter)},
                 21,
                 0,
                 "L9"},
        MoveCase{"F3Searches",
                 "xx\nab xab",
                 {key(sc::kF3), charKey('a'), charKey('b'), charKey(ctl::kEnter)},
                 1,
                 0,
                 "xx"},
        MoveCase{
            "ShiftF3SearchesAgain",
            "xx\nab xab",
            {key(sc::kF3), charKey('a'), charKey('b'), charKey(ctl::kEnter), key(sc::kShiftF3)},
            1,
            4,
            "xx"},
        MoveCase{"F3NotFoundStays",
                 "xx",
                 {key(sc::kRight), key(sc::kF3), charKey('q'), charKey(ctl::kEnter), charKey(' ')},
                 0,
                 1,
                 "xx"},
        MoveCase{"OtherKeysIgnored",
                 "xx",
                 {key(sc::kF5), key(sc::kIns), key(sc::kDel), charKey(ctl::kCtrlK), charKey('q')},
                 0,
                 0,
                 "xx"}),
    [](const testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.name); });

TEST(Viewer, LongLinesScrollSideways) {
  std::string longLine;
  for (int i = 0; i < 100; ++i) longLine.push_back(static_cast<char>('a' + i % 26));
  ViewScreen screen;
  screen.keys({key(sc::kEnd), kEsc});
  viewtext(screen.display, longLine);
  // End puts the cursor at column 100, and the view starts at column 40, hence 60 on screen. That
  // is further than the 23 columns that would just bring it into sight. The letters repeat every
  // 26 columns, so the cursor check is what pins the offset.
  EXPECT_EQ(screen.shown(1, 1, 3), longLine.substr(40, 3));
  EXPECT_EQ(screen.cursor(), (std::pair{0, 60}));
}

TEST(Viewer, PromptsComeAndGoLeavingTheScreenAsItWas) {
  ViewScreen plain;
  plain.keys({kEsc});
  viewtext(plain.display, "abc");
  ViewScreen prompted;
  // The first Esc closes the line prompt, the second the search prompt, and the third ends the
  // view.
  prompted.keys({key(sc::kF2), kEsc, key(sc::kF3), kEsc, kEsc});
  viewtext(prompted.display, "abc");
  EXPECT_EQ(prompted.console.grid(), plain.console.grid());
  EXPECT_EQ(prompted.display.liveWindows(), plain.display.liveWindows());
}

TEST(Viewer, SearchPromptShownOverTheView) {
  ViewScreen screen;
  screen.keys({key(sc::kF3)}).keys("ab");
  // The script ends while the prompt is open, and the exception leaves the screen as it was at
  // that key wait, so the prompt can be looked at.
  EXPECT_THROW(viewtext(screen.display, "abc"), terminal::ScriptExhausted);
  EXPECT_EQ(screen.display.activeNumber(), kPromptWindow);
  EXPECT_NE(screen.console.screenText().find("Search for: ab"), std::string::npos);
}

TEST(Viewer, ShiftF10ResizesWithTheCursorKeys) {
  ViewScreen screen;
  screen.keys({key(sc::kShiftF10)});
  // Each key changes the size by one cell: 80 - 40 gives 40 columns, and 24 - 12 gives 12 rows.
  for (int i = 0; i < 40; ++i) screen.console.type(key(sc::kLeft));
  for (int i = 0; i < 12; ++i) screen.console.type(key(sc::kUp));
  screen.keys({charKey(ctl::kEnter), kEsc});
  // Taken before the view, and compared only in the top frame row, as the inside holds the viewed
  // text afterwards.
  const terminal::CellGrid before = screen.display.grid();
  viewtext(screen.display, lines(30));
  // During the view: a 40 x 12 window at the top-left, the title cut to it.
  EXPECT_EQ(screen.console.cell(0, 0).code, 218);
  EXPECT_EQ(screen.console.cell(0, 39).code, 191);
  EXPECT_EQ(screen.console.cell(11, 0).code, 192);
  EXPECT_EQ(screen.console.cell(11, 39).code, 217);
  EXPECT_EQ(screen.console.cell(11, 39).attr, kFrame);
  EXPECT_EQ(screen.shown(0, 1, 37), "Display Window. For other options pre");
  EXPECT_EQ(screen.console.cell(0, 38).code, 196);
  // Twelve rows less the frame leave ten, so L10 is the last line in sight.
  EXPECT_EQ(screen.shown(10, 1, 4), "L10 ");
  EXPECT_EQ(screen.console.cell(5, 45).code, ' ');  // the screen beneath shows again
  EXPECT_EQ(screen.console.cell(5, 45).attr, 7);
  // Afterwards the window is back where the window table has it.
  EXPECT_EQ(screen.display.cell(0, 79).code, 191);
  EXPECT_EQ(screen.display.cell(23, 0).code, 192);
  EXPECT_EQ(screen.display.cell(1, 1).code, 'L');
  EXPECT_EQ(screen.display.cell(11, 0).code, 179);
  for (int c = 0; c < 80; ++c)
    EXPECT_EQ(screen.display.cell(0, c), before[static_cast<std::size_t>(c)]) << c;
}

TEST(Viewer, CtrlF10MovesTheWindowWithinTheScreen) {
  ViewScreen screen;
  screen.keys({key(sc::kShiftF10)});
  // The window shrinks to 80 - 60 = 20 columns and 24 - 14 = 10 rows, which gives it room to move.
  for (int i = 0; i < 60; ++i) screen.console.type(key(sc::kLeft));
  for (int i = 0; i < 14; ++i) screen.console.type(key(sc::kUp));
  screen.keys({key(sc::kCtrlF10)});                                    // over to moving
  for (int i = 0; i < 100; ++i) screen.console.type(key(sc::kRight));  // stops at the edge
  for (int i = 0; i < 3; ++i) screen.console.type(key(sc::kDown));
  screen.keys({key(sc::kCtrlF10), kEsc});
  viewtext(screen.display, "hello");
  // The left edge stops at 80 - 20 = 60, and three steps down put the top at row 3 and the bottom
  // at 3 + 10 - 1 = 12.
  EXPECT_EQ(screen.console.cell(3, 60).code, 218);
  EXPECT_EQ(screen.console.cell(3, 79).code, 191);
  EXPECT_EQ(screen.console.cell(12, 79).code, 217);
  EXPECT_EQ(screen.shown(4, 61, 5), "hello");
  EXPECT_EQ(screen.console.cursor(), (Cursor{4, 61, true, true}));
  EXPECT_EQ(screen.console.cell(0, 0).code, ' ');
  EXPECT_EQ(screen.display.cell(0, 0).code, 218);
}

TEST(Viewer, ResizeKeepsAtLeastTheFrameAndStaysOnScreen) {
  ViewScreen screen;
  screen.keys({key(sc::kShiftF10)});
  for (int i = 0; i < 100; ++i) screen.console.type(key(sc::kLeft));
  // Both sides stop at 3 cells, the frame around a single character. Keys beyond that are dropped,
  // not saved up, so the first Down already adds a row.
  for (int i = 0; i < 30; ++i) screen.console.type(key(sc::kUp));
  for (int i = 0; i < 5; ++i) screen.console.type(key(sc::kDown));  // still room below
  // One Esc ends the resizing, and the other ends the view.
  screen.keys({kEsc, kEsc});
  viewtext(screen.display, "abc");
  EXPECT_EQ(screen.console.cell(0, 2).code, 191);  // 3 wide
  EXPECT_EQ(screen.console.cell(7, 0).code, 192);  // 3 + 5 high
  EXPECT_EQ(screen.console.cell(1, 1).code, 'a');
}

}  // namespace
}  // namespace eluvir::display
