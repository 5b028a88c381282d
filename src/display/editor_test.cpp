#include "display/editor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "base/utf8.h"
#include "display/catalogue.h"
#include "display/display.h"
#include "display/editor_keys.h"
#include "display/errors.h"
#include "display/view_popup.h"
#include "scrivex/engine.h"
#include "support/screen.h"
#include "tamil/font.h"
#include "terminal/scripted_console.h"

namespace eluvir::display {
namespace {

using terminal::charKey;
using terminal::Key;
using terminal::scanKey;
using terminal::ScriptedConsole;
namespace sc = terminal::scan;
namespace ctl = terminal::ctl;

using testing_support::kFrame;
using testing_support::kText;
// Attribute of the status row in the usual edit window. The editor highlights a marked block and
// the match of a replace question with the same attribute, so those tests compare against it too.
constexpr std::uint8_t kStatus = 0x39;
constexpr Key kEsc = charKey(ctl::kEsc);
constexpr Key kEnter = charKey(ctl::kEnter);
constexpr Key kUndo = charKey(ctl::kCtrlU);
// Gives the control byte of a lower-case letter: 'a' becomes 1, 'k' becomes 11 and 'z' becomes 26.
// A capital would give a wrong byte, since the offset is taken from 'a'.
constexpr Key ctrl(char letter) {
  return charKey(static_cast<std::uint8_t>(letter - 'a' + 1));
}
constexpr Key key(std::uint8_t scan) {
  return scanKey(scan);
}

/// A run's screen with the edit window 1 open, as the document cycle opens it.
struct EditScreen : testing_support::WindowScreen<EditScreen> {
  // Most tests use the tall window, whose 21 text rows are screen rows 2 to 22 under the status
  // row. The page and scroll figures further down depend on that height.
  explicit EditScreen(const WindowSpec& window = catalogue::kEdit) : WindowScreen(window) {}
  // The keys must be queued before this call, because the edit reads them from the script and
  // returns only at an end key. With the default null for files, F8 and F9 answer with a message.
  std::string edit(const std::string& in, EditorFiles* files = nullptr) {
    return edittext(display, in, files);
  }
};

// --- Editing operations: apply, check, undo, check -------------------------------

struct EditCase {
  // The name becomes the suffix of the generated test's name, so it has to be unique within its
  // suite and made of letters, digits or underscores.
  const char* name;
  std::string in;
  // The keys have to add up to a single undo step, because the test takes them back with one
  // Ctrl-U. They must also leave no prompt or question open, since an Esc follows them.
  std::vector<Key> keys;
  std::string out;
};

using testing_support::operator+;
// A carriage return inside the string serves as Enter, so an answer to a prompt can be written in
// one piece: "a\rxy\r" answers the search prompt with a and the replacement prompt with xy.
std::vector<Key> bytes(std::string_view s) {
  return testing_support::keysOf(s);
}

// Runs one edit on a fresh screen and adds the Esc that ends it. A fresh screen means that insert
// mode, the block and the last search start from their defaults in each run.
std::string run(const std::string& in, const std::vector<Key>& keys) {
  EditScreen screen;
  for (Key k : keys) screen.console.type(k);
  screen.console.type(kEsc);
  return screen.edit(in);
}

class EditOperation : public testing::TestWithParam<EditCase> {};

// The case is run twice from the start: once to see the result, and once more with a Ctrl-U added,
// which must bring back the exact input. A command that recorded two undo steps for one action
// would fail the second check.
TEST_P(EditOperation, AppliesAndUndoesToTheOriginal) {
  const EditCase& c = GetParam();
  EXPECT_EQ(run(c.in, c.keys), c.out);
  EXPECT_EQ(run(c.in, c.keys + std::vector<Key>{kUndo}), c.in);
}

constexpr Key kRight = key(sc::kRight), kDown = key(sc::kDown), kEnd = key(sc::kEnd);
// The two keys of Ctrl-K B, kept as an array so that a case can list them one by one among other
// keys.
constexpr Key kMarkBegin[] = {ctrl('k'), charKey('b')};
constexpr Key kMarkEnd[] = {ctrl('k'), charKey('k')};
// Marks bytes 0 and 1 as the block and leaves the cursor behind them at offset 2. On "abcdef" the
// block is "ab", so End and F5 give "abcdefab", while End and F6 give "cdefab".
std::vector<Key> markFirstTwo() {
  return {ctrl('k'), charKey('b'), kRight, kRight, ctrl('k'), charKey('k')};
}

// Enter copies the indentation of the whole line even from inside it: with the cursor after the
// first blank of "  \tab", one blank stays, the new line gets blank, blank, tab, and the remaining
// blank, tab and ab follow. In overwrite mode a character typed at a line end is inserted, so the
// line feed is not overwritten. For ReplaceAskingEach the answers y, n, y meet the three a's in
// turn and leave the middle one. In ReplaceStoppedByEsc the case's own Esc ends the replacing, and
// the one added by the runner ends the edit.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditOperation,
    testing::Values(
        EditCase{"TypeAtStart", "abc", bytes("x"), "xabc"},
        EditCase{"TypedWordIsOneStep", "", bytes("hello"), "hello"},
        EditCase{"TabAndHighBytes", "ab", bytes("\t\xe0\xa1"),
                 "\t\xe0\xa1"
                 "ab"},
        EditCase{"OverwriteReplaces", "abc", {key(sc::kIns), charKey('x')}, "xbc"},
        EditCase{
            "OverwriteInsertsAtLineEnd", "ab\ncd", {key(sc::kIns), kEnd, charKey('x')}, "abx\ncd"},
        EditCase{"OverwriteInsertsAtTextEnd", "ab", {ctrl('v'), kEnd, charKey('x')}, "abx"},
        EditCase{"EnterSplitsUnindentedLine", "abcd", {kRight, kRight, kEnter}, "ab\ncd"},
        EditCase{"EnterCopiesIndent", "  \tab", {kEnd, kEnter}, "  \tab\n  \t"},
        // The whole indentation of the line is copied, wherever the cursor stands.
        EditCase{"EnterInsideTheIndentCopiesAllOfIt", "  \tab", {kRight, kEnter}, " \n  \t \tab"},
        EditCase{"EnterAtTheLineStartCopiesIt", "  \tab", {kEnter}, "\n  \t  \tab"},
        EditCase{
            "EnterWithoutIndent", "  \tab", {ctrl('q'), charKey('i'), kEnd, kEnter}, "  \tab\n"},
        EditCase{"OverwriteEnterAtTextEndInserts", "ab", {key(sc::kIns), kEnd, kEnter}, "ab\n"},
        // A bare line feed, as a paste without bracketed paste sends its line ends.
        EditCase{"CtrlJBreaksTheLineWithoutIndent", "  ab", {kEnd, ctrl('j')}, "  ab\n"},
        EditCase{"BackspaceJoinsLines", "ab\ncd", {kDown, charKey(ctl::kBackspace)}, "abcd"},
        EditCase{"Del", "abcd", {key(sc::kDel)}, "bcd"},
        EditCase{"CtrlG", "abcd", {kRight, ctrl('g')}, "acd"},
        EditCase{"DelAtLineEndJoins", "ab\ncd", {kEnd, key(sc::kDel)}, "abcd"},
        EditCase{"BackspaceOfTamilByte", "a\xe0", {kEnd, charKey(ctl::kBackspace)}, "a"},
        EditCase{"CtrlBackspaceWordLeft", "ab cd", {kEnd, charKey(ctl::kCtrlBackspace)}, "ab "},
        EditCase{"CtrlTWordAndBlanks", "foo  bar", {ctrl('t')}, "bar"},
        EditCase{"CtrlTJoinsAtLineEnd", "ab\ncd", {kEnd, ctrl('t')}, "abcd"},
        EditCase{"CtrlYLine", "ab\ncd\nef", {kDown, ctrl('y')}, "ab\nef"},
        EditCase{
            "CtrlQYToLineEnd", "abcdef\ng", {kRight, kRight, ctrl('q'), charKey('y')}, "ab\ng"},
        EditCase{"CtrlNSplitsAfterCursor", "abcd", {kRight, kRight, ctrl('n')}, "ab\ncd"},
        EditCase{"CtrlPInsertsControlByte", "", {ctrl('p'), ctrl('a')}, "\x01"},
        // Byte 26 would end the text when the file is read again.
        EditCase{"CtrlPLeavesCtrlZOut", "", {ctrl('p'), ctrl('z'), charKey('a')}, "a"},
        EditCase{"F5CopiesBlock", "abcdef", markFirstTwo() + std::vector<Key>{kEnd, key(sc::kF5)},
                 "abcdefab"},
        EditCase{"F6MovesBlock", "abcdef", markFirstTwo() + std::vector<Key>{kEnd, key(sc::kF6)},
                 "cdefab"},
        EditCase{"F7DeletesBlock", "abcdef", markFirstTwo() + std::vector<Key>{key(sc::kF7)},
                 "cdef"},
        EditCase{"CtrlKVMovesBack", "abcdef",
                 std::vector<Key>{kEnd, key(sc::kLeft)} +
                     std::vector<Key>{ctrl('k'), charKey('b'), kEnd, ctrl('k'), charKey('k')} +
                     std::vector<Key>{key(sc::kHome), ctrl('k'), charKey('v')},
                 "fabcde"},
        EditCase{"BlockWordThenDelete",
                 "one two",
                 {ctrl('f'), ctrl('k'), charKey('t'), ctrl('k'), charKey('y')},
                 "one "},
        EditCase{"ReplaceAskingEach", "a b a b a",
                 std::vector<Key>{key(sc::kF4)} + bytes("a\rxy\r") + bytes("yny"), "xy b a b xy"},
        EditCase{"ReplaceAll", "a-a-a",
                 std::vector<Key>{key(sc::kF4)} + bytes("a\r\r") + bytes("A"), "--"},
        EditCase{
            "ReplaceStoppedByEsc", "aaa",
            std::vector<Key>{ctrl('q'), charKey('a')} + bytes("a\rb\ry") + std::vector<Key>{kEsc},
            "baa"}),
    [](const testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

TEST(EditUndo, StepsGoBackOneAtATime) {
  // The letters a and b are typed in one go and form one step. The Right key moves the cursor from
  // offset 2 to 3 and closes that step, so c becomes a step of its own: "abxy" turns into "abxcy".
  const std::vector<Key> twoChanges = bytes("ab") + std::vector<Key>{kRight} + bytes("c");
  EXPECT_EQ(run("xy", twoChanges), "abxcy");
  EXPECT_EQ(run("xy", twoChanges + std::vector<Key>{kUndo}), "abxy");
  // Ctrl-Q L is the second key for undo, so mixing it with Ctrl-U must walk back through the same
  // list of steps.
  EXPECT_EQ(run("xy", twoChanges + std::vector<Key>{kUndo, ctrl('q'), charKey('l')}), "xy");
  // The third undo finds no step left and has to leave the text as it is.
  EXPECT_EQ(run("xy", twoChanges + std::vector<Key>{kUndo, kUndo, kUndo}), "xy");
}

// --- Cursor movement: where a typed '#' lands ---------------------------------------

struct MoveCase {
  const char* name;
  std::string in;
  // The keys must leave the editor in insert mode, or the '#' would replace a character. That is
  // why the overwrite case presses Ins a second time.
  std::vector<Key> keys;
  std::string out;  // `in` with '#' typed where the keys left the cursor
};

class CursorMove : public testing::TestWithParam<MoveCase> {};

// The returned text does not tell where the cursor stood, so a '#' is typed there and its place in
// the result is compared.
TEST_P(CursorMove, LeavesTheCursorThere) {
  EXPECT_EQ(run(GetParam().in, GetParam().keys + bytes("#")), GetParam().out);
}

// Each line ends in a line feed, so the text has one more line than the count, an empty one at the
// end: lines(30) has 31 lines.
std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "L" + std::to_string(i) + "\n";
  return text;
}
// The text searched for includes the line feed, so that "L2\n" does not match inside "L21\n". It
// has to occur in the text, because insert throws when find gives no position.
std::string withMark(std::string text, const std::string& before) {
  return text.insert(text.find(before), "#");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CursorMove,
    testing::Values(
        MoveCase{"Down", "abc\ndef", {kDown}, "abc\n#def"},
        MoveCase{"CtrlNLeavesCursor", "abcd", {kRight, kRight, ctrl('n')}, "ab#\ncd"},
        MoveCase{"OverwriteEnterGoesToNextLine",
                 "abc\ndef",
                 {key(sc::kIns), kRight, kEnter, key(sc::kIns)},
                 "abc\n#def"},
        MoveCase{"EnterIndentCursorAfterIt", "  \tab", {kEnd, kEnter}, "  \tab\n  \t#"},
        MoveCase{"CtrlXCtrlE", "abc\ndef", {ctrl('x'), ctrl('d'), ctrl('e')}, "a#bc\ndef"},
        MoveCase{"EndAndCtrlQD", "abc\ndef", {kEnd}, "abc#\ndef"},
        MoveCase{"HomeAndCtrlQS", "abc", {kEnd, ctrl('q'), charKey('s')}, "#abc"},
        MoveCase{"LeftAtStartStays", "abc", {key(sc::kLeft), ctrl('s')}, "#abc"},
        MoveCase{"RightCrossesLineEnd", "ab\ncd", {kRight, kRight, kRight}, "ab\n#cd"},
        MoveCase{"UpDownKeepColumn",
                 "abcdef\nx\nabcdef",
                 {kRight, kRight, kRight, kRight, kDown, kDown},
                 "abcdef\nx\nabcd#ef"},
        MoveCase{"UpOntoTabKeepsScreenColumn",
                 "\tab\nabcdefghij",
                 {kDown, kEnd, key(sc::kLeft), key(sc::kUp)},
                 "\ta#b\nabcdefghij"},
        MoveCase{"CtrlRightWord", "foo bar", {key(sc::kCtrlRight)}, "foo #bar"},
        MoveCase{"CtrlFAcrossLines", "foo\n bar", {ctrl('f'), ctrl('f')}, "foo\n bar#"},
        MoveCase{"CtrlLeftWord", "foo bar", {kEnd, key(sc::kCtrlLeft)}, "foo #bar"},
        MoveCase{"CtrlAWord", "foo bar", {kEnd, ctrl('a'), ctrl('a')}, "#foo bar"},
        MoveCase{"CtrlEndAndCtrlHome", "ab\ncd", {key(sc::kCtrlEnd)}, "ab\ncd#"},
        MoveCase{"CtrlQRAndCtrlQC",
                 "ab\ncd",
                 {ctrl('q'), charKey('c'), ctrl('q'), charKey('r')},
                 "#ab\ncd"},
        MoveCase{"CtrlPgDn", "ab\ncd", {key(sc::kCtrlPgDn)}, "ab\ncd#"},
        MoveCase{"PgDnMovesAPage", lines(60), {key(sc::kPgDn)}, withMark(lines(60), "L21\n")},
        MoveCase{"CtrlCThenCtrlR",
                 lines(60),
                 {ctrl('c'), ctrl('c'), ctrl('r')},
                 withMark(lines(60), "L21\n")},
        MoveCase{"CtrlQXWindowBottom",
                 lines(60),
                 {ctrl('q'), charKey('x')},
                 withMark(lines(60), "L21\n")},
        MoveCase{"CtrlQEWindowTop",
                 lines(60),
                 {key(sc::kPgDn), kDown, ctrl('q'), charKey('e')},
                 withMark(lines(60), "L21\n")},
        MoveCase{"CtrlZScrollsCursorAlong", lines(60), {ctrl('z')}, withMark(lines(60), "L2\n")},
        MoveCase{"F2GoesToLine", lines(60), std::vector<Key>{key(sc::kF2)} + bytes(" 42\r"),
                 withMark(lines(60), "L42\n")},
        MoveCase{"F2PastTheEnd", "a\nb", std::vector<Key>{key(sc::kF2)} + bytes("9\r"), "a\n#b"},
        MoveCase{"F2NotANumber", "a\nb", std::vector<Key>{key(sc::kF2)} + bytes("x\r"), "#a\nb"},
        MoveCase{"F3Searches", "one two one",
                 std::vector<Key>{kRight, key(sc::kF3)} + bytes("one\r"), "one two #one"},
        MoveCase{"CtrlLRepeats", "ab ab ab",
                 std::vector<Key>{key(sc::kF3)} + bytes("ab\r") +
                     std::vector<Key>{ctrl('l'), key(sc::kShiftF3)},
                 "ab ab #ab"},
        MoveCase{"F3EmptyAnswerRepeats", "ab ab ab",
                 std::vector<Key>{ctrl('q'), charKey('f')} + bytes("ab\r") +
                     std::vector<Key>{key(sc::kF3)} + bytes("\r"),
                 "ab #ab ab"},
        MoveCase{"F3NotFoundStays", "abc",
                 std::vector<Key>{kRight, key(sc::kF3)} + bytes("zz\r") + bytes(" "), "a#bc"},
        MoveCase{"CtrlQBBlockBegin", "abcdef",
                 std::vector<Key>{kRight} + std::vector<Key>{kMarkBegin[0], kMarkBegin[1], kEnd,
                                                             kMarkEnd[0], kMarkEnd[1], ctrl('q'),
                                                             charKey('b')},
                 "a#bcdef"}),
    [](const testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.name); });

TEST(EditKeys, EndKeysGiveTheSameResult) {
  // The second key of a prefix is accepted as a small letter, as a capital or with Ctrl still held
  // down, so Ctrl-K d, Ctrl-K D and Ctrl-K Ctrl-D must all end the edit.
  for (const std::vector<Key>& end :
       {std::vector<Key>{kEsc}, std::vector<Key>{key(sc::kF10)},
        std::vector<Key>{ctrl('k'), charKey('d')}, std::vector<Key>{ctrl('k'), charKey('D')},
        std::vector<Key>{ctrl('k'), ctrl('d')}}) {
    EditScreen screen;
    screen.keys("x");
    for (Key k : end) screen.console.type(k);
    EXPECT_EQ(screen.edit("abc"), "xabc");
    // No key may remain: an edit that ended at the prefix, before its second key, would leave one
    // in the script.
    EXPECT_EQ(screen.console.keysLeft(), 0u);
  }
}

TEST(EditKeys, UnboundKeysChangeNothing) {
  EditScreen screen;
  // Ctrl-K and Ctrl-Q are tried with letters they do not bind, and Ctrl-K also with a function
  // key, which has no letter. Ctrl-O and Ctrl-P are bound, but without a digit nothing is picked
  // from the words, and an arrow key after Ctrl-P gives no byte to insert.
  screen.keys({ctrl('k'), charKey('q'), ctrl('q'), charKey('z'), ctrl('k'), key(sc::kF5),
               key(sc::kF11), key(sc::kShiftF10), ctrl('o'), ctrl('p'), key(sc::kUp), kEsc});
  EXPECT_EQ(screen.edit("a\tb\xe0"), "a\tb\xe0");
}

TEST(EditKeys, MovingAroundKeepsTabsAndHighBytes) {
  // Tabs and bytes from 0x80 up are drawn as cells but must stay single bytes in the text. The
  // keys cross them by line, word and page and mark a block over them, none of which may rewrite
  // the text.
  const std::string in = "\tTamil \xe0\xa1\xb8\n\x80\xff\t\t x\n";
  EditScreen screen;
  screen.keys({kDown, kEnd, key(sc::kCtrlEnd), key(sc::kUp), key(sc::kCtrlLeft), key(sc::kPgUp),
               ctrl('k'), charKey('b'), key(sc::kCtrlEnd), ctrl('k'), charKey('k'), kEsc});
  EXPECT_EQ(screen.edit(in), in);
}

// --- The screen ---------------------------------------------------------------------

TEST(EditScreen, StatusRowLayoutAndAttribute) {
  struct Case {
    std::vector<Key> keys;
    std::string status;
  };
  // Col counts screen columns from 1, not bytes: on the second line one step to the right passes
  // the tab, which fills eight columns, so the row says 9. Switching indentation off removes its
  // word and moves the insert word to the left.
  const Case cases[] = {
      {{}, "  Line 1     Col 1     Indent  Insert  "},
      {{kDown, kRight}, "  Line 2     Col 9     Indent  Insert  "},
      {{key(sc::kIns)}, "  Line 1     Col 1     Indent  Overwrite  "},
      {{ctrl('q'), charKey('i')}, "  Line 1     Col 1     Insert  "},
      {{ctrl('q'), charKey('i'), ctrl('v')}, "  Line 1     Col 1     Overwrite  "},
      {{key(sc::kCtrlEnd)}, "  Line 3     Col 6     Indent  Insert  "},
  };
  for (const Case& c : cases) {
    EditScreen screen;
    for (Key k : c.keys) screen.console.type(k);
    screen.console.type(kEsc);
    // Digits: no Latin word at the cursor, whose Tamil would stand there.
    (void)screen.edit("123\n\t4\n12345");
    // The inside of the window is 78 cells wide, columns 1 to 78, with the frame in columns 0 and
    // 79. Padding the expected text to that width also checks that nothing follows the mode words.
    const std::string expected = c.status + std::string(78 - c.status.size(), ' ');
    EXPECT_EQ(screen.shown(1, 1, 78), expected);
    // The blank cells are checked as well, since the status colour has to run across the full
    // inside and not just under the words.
    for (int col = 1; col <= 78; ++col) EXPECT_EQ(screen.console.cell(1, col).attr, kStatus) << col;
    // The frame is untouched.
    EXPECT_EQ(screen.console.cell(1, 0).code, 179);
    EXPECT_EQ(screen.console.cell(1, 79).code, 179);
  }
}

// The live word: the Tamil of the word at or just left of the cursor, at
// the right of the status row (its last cell at column 73, before the place
// of a prefix), updated with every key, never over the mode words.
TEST(EditScreen, StatusRowShowsTheTamilOfTheWordAtTheCursor) {
  const struct {
    const char* text;
    std::vector<Key> keys;
    const char* tamil;  // "" for none
  } cases[] = {
      {"", bytes("vaNakkam"), "வணக்கம்"},
      {"", bytes("naan vaNakkam "), ""},            // a blank after the word
      {"", bytes("nanRi, thamizh"), "தமிழ்"},        // the word just typed
      {"nanRi thamizh", {}, "நன்றி"},                // at the cursor
      {"nanRi thamizh", {kRight, kRight}, "நன்றி"},  // within it: the whole word
      {"##Hello## naan", {key(sc::kEnd)}, "நான்"},
      {"##Hello naan", {key(sc::kEnd)}, ""},  // English, between ##
      {"\\naan", {key(sc::kEnd)}, ""},        // escaped: copied as it is
      {"^naan^Ri", {key(sc::kEnd)}, "னான்றி"},
      {"", bytes("vaNakkam") + std::vector<Key>{charKey(ctl::kBackspace)}, "வணக்க"},
  };
  for (const auto& c : cases) {
    EditScreen screen;
    for (Key k : c.keys) screen.console.type(k);
    screen.console.type(kEsc);
    (void)screen.edit(c.text);
    // The screen holds font codes, one to a cell, so the expected Unicode word is converted before
    // its width is taken. An empty string gives no codes, and the row must then be blank.
    const std::string codes = tamil::unicodeToCodes(c.tamil);
    // The word is right-aligned with its last code in column 73. A word of five codes, for
    // example, starts at column 74 - 5 = 69.
    const int first = 74 - static_cast<int>(codes.size());
    // These 39 cells are columns 40 to 78, so column 69 has index 29 in the string. The mode words
    // take up columns 1 to 39, the last of which is a blank.
    std::string blanks(78 - 39, ' ');
    blanks.replace(static_cast<std::size_t>(first - 40), codes.size(), codes);
    EXPECT_EQ(screen.shown(1, 40, 39), blanks) << c.tamil;
    EXPECT_EQ(screen.console.cell(1, 39).code, ' ');
  }
}

TEST(EditScreen, TheLiveWordNeverCoversTheModeWords) {
  // 33 cells lie between the mode words and the prefix, a blank on either
  // side: a word of 33 codes fills them, a longer one is not shown at all.
  for (const std::size_t codes : {33u, 34u}) {
    std::string word;
    // Each pair of letters gives one code, so the word is 66 or 68 bytes long in the text but 33
    // or 34 cells wide in Tamil. The limit applies to the second figure.
    for (std::size_t i = 0; i < codes; ++i) word += "ka";  // க, one code each
    EditScreen screen;
    screen.console.type(key(sc::kEnd));
    screen.console.type(kEsc);
    (void)screen.edit(word);
    const std::string row = screen.shown(1, 1, 78);
    // End puts the cursor behind the word, so the column is its length plus 1, 67 or 69. Padded to
    // five cells, it keeps the mode words in their place.
    const std::string col = std::to_string(word.size() + 1);
    EXPECT_EQ(row.substr(0, 39),
              "  Line 1     Col " + col + std::string(5 - col.size(), ' ') + " Indent  Insert  ");
    // The string stands for columns 40 to 78. The 33 codes start at index 1, which is column 41,
    // and end at column 73, leaving columns 40 and 74 blank.
    std::string expected(39, ' ');
    if (codes == 33) {
      std::string tamil;
      for (std::size_t i = 0; i < codes; ++i) tamil += "க";
      expected.replace(1, 33, tamil::unicodeToCodes(tamil));
    }
    EXPECT_EQ(row.substr(39), expected) << codes;
  }
}

// The split screen: the bottom window 5 under the top edit window 6.
struct SplitScreen : testing_support::WindowScreen<SplitScreen> {
  // The order matters: the bottom window is opened and written to while it is the active one.
  // Creating the top window afterwards makes that one active, and the edit runs in the active
  // window.
  SplitScreen() : WindowScreen(catalogue::kBrowse) {
    display.writetext("backup.tam");  // what the last hand-off made
    const WindowSpec& top = catalogue::kTopEdit;
    display.createwindow(top.number, kText, kFrame, top.title, top.top, top.left, top.height,
                         top.width);
  }
  // Hands over the address of the record, so the editor can read the setting when it starts and
  // store the choice made with Ctrl-K L where the test looks for it afterwards.
  std::string edit(const std::string& in) {
    return edittext(display, in, nullptr, nullptr, &below);
  }
  // The bottom window's first inside row, as far as `count` cells.
  std::string bottomRow(int row, int count) const { return shown(13 + row, 1, count); }
  // Starts switched off. A test that wants the window to follow from the first key sets the flag
  // before the edit.
  FollowingWindow below{catalogue::kBrowse.number, false};
};

// With the window below following, a pause in typing shows there the Tamil
// of the lines the top window shows; without it, the pause changes nothing.
TEST(SplitScreenEdit, TheWindowBelowFollowsTheEditAfterAPause) {
  const std::string tamil = tamil::unicodeToCodes("வணக்கம்");
  for (const bool following : {false, true}) {
    SplitScreen screen;
    screen.below.following = following;
    screen.console.type("vaNakkam");
    screen.console.pause();
    // The check runs from within the script, after the pause and before Esc, because it concerns
    // what the window shows while the edit is still going on.
    screen.console.then([&] {
      EXPECT_EQ(screen.bottomRow(0, 10),
                following ? tamil + std::string(10 - tamil.size(), ' ') : "backup.tam");
    });
    screen.console.type(kEsc);
    EXPECT_EQ(screen.edit(""), "vaNakkam");
    // The editor takes notice of a pause only while the window follows. Otherwise it just waits
    // for the next key, and the scripted pause goes unseen.
    EXPECT_EQ(screen.console.pausesSeen(), following ? 1 : 0);
  }
}

TEST(SplitScreenEdit, CtrlKLSwitchesFollowingAndTheChoiceStays) {
  SplitScreen screen;
  screen.console.type("naan");
  screen.console.type(ctrl('k')).type(charKey('l'));  // on
  screen.console.pause();
  // Typed after the pause that brought the Tamil of naan to the window, and switched off again
  // before the next pause. The bottom row must therefore still show the first word alone.
  screen.console.type(" ##Hi##");
  screen.console.type(ctrl('k')).type(charKey('l'));  // off: the image stays
  screen.console.pause();
  screen.console.type(kEsc);
  (void)screen.edit("");
  const std::string naan = tamil::unicodeToCodes("நான்");
  // Six cells are compared, the codes of the word followed by blanks, so any trace of the later
  // text next to the word would show up.
  EXPECT_EQ(screen.bottomRow(0, 6), naan + std::string(6 - naan.size(), ' '));
  EXPECT_TRUE(screen.below.following == false);
  // Where no window is below, the key is refused with the bell.
  EditScreen alone;
  alone.keys({ctrl('k'), charKey('l'), kEsc});
  (void)alone.edit("");
  EXPECT_EQ(alone.console.bells(), 1);
}

// The window below shows the lines the top window shows, from its first
// one, an English passage open there included, as many as it has rows.
TEST(SplitScreenEdit, TheWindowBelowShowsThePlaceTheTopWindowShows) {
  // The passage opened on the first line is never closed on that line, so where English begins and
  // ends further down depends on text that has scrolled out of view.
  std::string text = "##English\n";
  for (int i = 1; i <= 30; ++i) text += "ka" + std::to_string(i) + " ##x## ka\n";
  SplitScreen screen;
  screen.below.following = true;
  for (int i = 0; i < 20; ++i) screen.console.type(kDown);  // line 21: the top shows 13 to 21
  screen.console.pause();
  screen.console.type(kEsc);
  (void)screen.edit(text);
  // Each line starts in the passage that the first line opened: its ##
  // marks close it around the x and open it again.
  const std::string x = scrivex::transliterate("x", scrivex::phoneticScheme());
  // The bottom window has eleven rows, two more than the top one shows, and goes on from ka12 to
  // ka22. The ka parts remain Latin because they lie inside the passage, while x lies outside it
  // and is transliterated.
  for (int row = 0; row < 11; ++row) {
    const std::string line = "ka" + std::to_string(12 + row) + " " + x + " ka";
    EXPECT_EQ(screen.bottomRow(row, 12), line + std::string(12 - line.size(), ' ')) << row;
  }
}

// Ctrl-O: the words the word at the cursor may mean, numbered on the status
// row; a digit puts the spelling of that word in place of the Latin word,
// as one undo step; Esc keeps the word, another key keeps it and acts.
TEST(EditScreen, CtrlOListsTheWordsAndADigitPutsOneInPlace) {
  const std::string school = tamil::unicodeToCodes("பள்ளி");
  // The number the status row gives a word, from a first look.
  EditScreen look;
  std::string row;
  look.keys({key(sc::kEnd), ctrl('o')});
  // The row is copied while the list is displayed, since the next key replaces it with the usual
  // status text.
  look.console.then([&] { row = look.shown(1, 1, 78); });
  // The first Esc closes the list and keeps the word, and the second ends the edit.
  look.keys({kEsc, kEsc});
  EXPECT_EQ(look.edit("naan palli"), "naan palli") << "Esc keeps the word";
  // A word in the list follows its number and one blank, so the digit sits just before the place
  // found. Reading it off the screen keeps the test independent of the order in which the words
  // are listed.
  const std::size_t at = row.find(" " + school + " ");
  // The assertions stop the test here when the word is missing or has no room for a number before
  // it, because the index below would then be out of range.
  ASSERT_NE(at, std::string::npos) << row;
  ASSERT_GE(at, 2u);
  const char number = row[at - 1];
  EXPECT_EQ(row.substr(0, 5), "  1 " + tamil::unicodeToCodes("ப").substr(0, 1)) << row;

  // Picking replaces the Latin spelling palli with paLLi, and one undo brings it back. A key that
  // picks nothing closes the list and then does its usual work, so x and 0 are typed into the
  // text.
  const struct {
    std::vector<Key> keys;
    const char* out;
  } cases[] = {
      {{key(sc::kEnd), ctrl('o'), charKey(static_cast<std::uint8_t>(number))}, "naan paLLi"},
      {{key(sc::kEnd), ctrl('o'), charKey(static_cast<std::uint8_t>(number)), kUndo}, "naan palli"},
      {{key(sc::kEnd), ctrl('o'), charKey('x')}, "naan pallix"},   // the key acts
      {{key(sc::kHome), ctrl('o'), charKey('0')}, "0naan palli"},  // 0 numbers nothing
  };
  for (const auto& c : cases) EXPECT_EQ(run("naan palli", c.keys), c.out);
  // The cursor stands after the word put in, whose Tamil the row shows.
  EditScreen picked;
  picked.keys({key(sc::kEnd), ctrl('o'), charKey(static_cast<std::uint8_t>(number)), kEsc});
  (void)picked.edit("naan palli");
  EXPECT_EQ(picked.shown(1, 74 - static_cast<int>(school.size()), school.size()), school);
  EXPECT_EQ(picked.shown(1, 2, 16), " Line 1     Col ");
  // The text "naan paLLi" has ten letters, so a cursor standing behind it is in column 11.
  EXPECT_EQ(picked.shown(1, 18, 2), "11");
  // No word at the cursor: the bell, and nothing else.
  EditScreen none;
  // The cursor stands on a blank followed by digits, so there is no Latin word to look up, and the
  // text must come back untouched.
  none.keys({ctrl('o'), kEsc});
  EXPECT_EQ(none.edit(" 12"), " 12");
  EXPECT_EQ(none.console.bells(), 1);
}

TEST(EditScreen, StatusAttributeDropsBlinkKeepsIntensity) {
  ScriptedConsole console;
  Display display(console);
  display.screensetup();
  // In a PC text attribute, 0x9E is the blink bit, background 1, the intensity bit and colour 6.
  // The status row swaps the two colours, keeps intensity and drops blink: background 6 with
  // intensity and colour 1 is 0x69.
  display.createwindow(1, 0x9E, kFrame, "t", 0, 0, 24, 80);
  console.type(kEsc);
  (void)edittext(display, "", nullptr);
  EXPECT_EQ(console.cell(1, 1).attr, 0x69);
  EXPECT_EQ(console.cell(2, 1).attr, 0x9E);
}

TEST(EditScreen, TabsRunToMultiplesOfEightAndHighBytesShowUnchanged) {
  EditScreen screen;
  screen.keys({kEsc});
  (void)screen.edit("a\tb\n\xe0\xa1\tc\n1234567\t8\n12345678\t9");
  // The letter a fills column 0 and the tab runs to column 8, leaving seven blanks between the
  // letters.
  EXPECT_EQ(screen.shown(2, 1, 10), "a       b ");
  EXPECT_EQ(screen.shown(3, 1, 10), "\xe0\xa1      c ");
  EXPECT_EQ(screen.shown(4, 1, 10), "1234567 8 ");
  // Eight characters already end on a tab stop, so the tab goes on to the next one at column 16
  // and never has a width of zero.
  EXPECT_EQ(screen.shown(5, 1, 18), "12345678        9 ");
  // Cell 2 lies within the expanded tab, and its blanks have to carry the text colour of the
  // window.
  EXPECT_EQ(screen.console.cell(2, 2).attr, kText);
  EXPECT_EQ(screen.console.cursor(), (terminal::Cursor{2, 1, true}));
}

TEST(EditScreen, CursorStandsAfterTheExpandedTab) {
  EditScreen screen;
  screen.keys({kRight, kRight, kEsc});
  (void)screen.edit("a\tb");
  // The first Right passes the a, the second passes the whole tab, so the text offset is 2 while
  // the screen column is 8. The inside of the window starts at column 1, which makes 9.
  EXPECT_EQ(screen.console.cursor(), (terminal::Cursor{2, 1 + 8, true}));
  EXPECT_EQ(screen.shown(1, 1, 22), "  Line 1     Col 9    ");
}

TEST(EditScreen, EmptyTextOpensAnEmptyArea) {
  EditScreen screen;
  screen.keys({kEsc});
  EXPECT_EQ(screen.edit(""), "");
  // Rows 2 to 22 are the text area. An empty text has to clear each of them, or what the window
  // held before would remain visible.
  for (int r = 2; r <= 22; ++r) EXPECT_EQ(screen.shown(r, 1, 78), std::string(78, ' '));
  EXPECT_EQ(screen.console.cursor(), (terminal::Cursor{2, 1, true}));
}

TEST(EditScreen, KeyLineOnRow24DuringTheEditAndRestoredAfter) {
  EditScreen screen;
  (void)screen.display.showKeyLine("what the message line said");
  // Taken from the display's grid, the picture in memory, rather than from the console, which
  // changes only when the display is presented.
  const std::string before = terminal::rowText(screen.display.grid(), 24);
  screen.keys({kEsc});
  (void)screen.edit("abc");
  // The console still shows the key line after the edit has returned: the old message line is put
  // back in the grid, but it reaches the console only with the next present.
  EXPECT_EQ(
      screen.console.row(24).substr(0, 80),
      std::string(kEditorKeyLine) + std::string(80 - std::string(kEditorKeyLine).size(), ' '));
  EXPECT_EQ(screen.console.cell(24, 0).attr, 15);
  screen.display.present();
  EXPECT_EQ(screen.console.row(24), before);
  EXPECT_EQ(screen.console.row(24).substr(0, 26), "what the message line said");
}

TEST(EditScreen, AfterTheEditTheStatusRowStaysAndTheWindowIsActive) {
  EditScreen screen;
  screen.keys("xy").keys({kEsc});
  (void)screen.edit("abc");
  EXPECT_EQ(screen.display.activeNumber(), 1);
  // The count of live windows must be the same as without an edit. It would be higher if the
  // editor left a window of its own open.
  EXPECT_EQ(screen.display.liveWindows(), 3);
  screen.display.present();
  EXPECT_EQ(screen.shown(1, 1, 22), "  Line 1     Col 3    ");
  EXPECT_EQ(screen.shown(2, 1, 5), "xyabc");
}

TEST(EditScreen, TopHalfWindowGetsItsKeyLineBelowIt) {
  EditScreen screen(catalogue::kTopEdit);
  screen.keys({kEsc});
  (void)screen.edit(lines(30));
  EXPECT_EQ(screen.shown(1, 1, 20), "  Line 1     Col 1  ");
  // The status row takes row 1 and the text rows 2 to 10, so row 10 holds the ninth line.
  EXPECT_EQ(screen.shown(10, 1, 3), "L9 ");  // nine text rows under the status row
  // The key line belongs to the screen and not to the window, so it stays on row 24 even when the
  // window covers just the upper half.
  EXPECT_EQ(screen.console.row(24).substr(0, 7), "F1:Help");
}

TEST(EditScreen, LongLinesScrollSideways) {
  std::string longLine;
  // The digits repeat every ten columns, so the first cells of a row show at which column within a
  // ten the view starts.
  for (int i = 0; i < 120; ++i) longLine.push_back(static_cast<char>('0' + i % 10));
  EditScreen screen;
  screen.keys({kEnd, kEsc});
  (void)screen.edit(longLine + "\nshort");
  // Column 120 needs the view to start at column 60 (steps of 20).
  EXPECT_EQ(screen.shown(2, 1, 4), longLine.substr(60, 4));
  EXPECT_EQ(screen.shown(3, 1, 4), "    ");  // "short" is off to the left
  EXPECT_EQ(screen.console.cursor(), (terminal::Cursor{2, 1 + 120 - 60, true}));
  EXPECT_EQ(screen.shown(1, 1, 22), "  Line 1     Col 121  ");

  EditScreen back;
  // Home has to bring the view back to column 0 along with the cursor, or the start of the line
  // would stay hidden.
  back.keys({kEnd, key(sc::kHome), kEsc});
  (void)back.edit(longLine);
  EXPECT_EQ(back.shown(2, 1, 4), "0123");
}

TEST(EditScreen, TheViewFollowsTheCursorDown) {
  EditScreen screen;
  screen.keys({key(sc::kCtrlEnd), kEsc});
  (void)screen.edit(lines(30));  // 31 lines, the last empty
  EXPECT_EQ(screen.shown(2, 1, 4), "L11 ");
  EXPECT_EQ(screen.shown(22, 1, 4), "    ");
  EXPECT_EQ(screen.console.cursor(), (terminal::Cursor{22, 1, true}));
}

TEST(EditScreen, MarkedBlockIsHighlighted) {
  EditScreen screen;
  screen.keys({kRight, ctrl('k'), charKey('b'), kRight, kRight, ctrl('k'), charKey('k'), kEsc});
  (void)screen.edit("abcdef");
  // The block covers offsets 1 and 2, the letters b and c. The cell before it and the cell at its
  // end mark are not highlighted, so the end mark itself lies outside the block.
  const std::uint8_t attrs[] = {kText, kStatus, kStatus, kText};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.console.cell(2, 1 + i).attr, attrs[i]) << i;

  EditScreen hidden;
  // Marks the first letter and hides the block again with Ctrl-K H, after which the letter must be
  // back in the text colour.
  hidden.keys(
      {ctrl('k'), charKey('b'), kRight, ctrl('k'), charKey('k'), ctrl('k'), charKey('h'), kEsc});
  (void)hidden.edit("abc");
  EXPECT_EQ(hidden.console.cell(2, 1).attr, kText);
}

// --- Pop-ups: shown over the editor, then the screen comes back ---------------------

// The screen the console showed when the script ran out at a pop-up's wait.
terminal::CellGrid shownAtExhaustion(EditScreen& screen, const std::string& in,
                                     EditorFiles* files = nullptr) {
  // The console throws when the editor asks for a key and the script has none left. By then the
  // editor has already drawn what it is waiting on, so the console holds the pop-up or prompt as a
  // user would see it.
  EXPECT_THROW((void)screen.edit(in, files), terminal::ScriptExhausted);
  return screen.console.grid();
}

TEST(EditPopups, HelpListsTheKeysAndGoesAway) {
  EditScreen help;
  help.keys({key(sc::kF1)});
  (void)shownAtExhaustion(help, "abc");
  const std::string screen = help.console.screenText();
  EXPECT_NE(screen.find("Editor keys"), std::string::npos);
  EXPECT_NE(screen.find("undo"), std::string::npos);
  EXPECT_NE(screen.find("Ctrl-K B"), std::string::npos);
  // The wait was broken off by the exception and not by a key, so the help window is still open
  // and active at this point.
  EXPECT_EQ(help.display.activeNumber(), kHelpWindow);

  // A plain edit of the same text gives the reference: after help has come and gone twice, the
  // complete grid must match it cell for cell.
  EditScreen plain;
  plain.keys({kEsc});
  (void)plain.edit("abc");
  EditScreen after;
  // The x closes the first help screen and is not typed. The first Esc closes the second help
  // screen, and the last one ends the edit.
  after.keys({key(sc::kF1), charKey('x'), key(sc::kF1), kEsc,
              kEsc});  // the keys that close help are used up
  EXPECT_EQ(after.edit("abc"), "abc");
  EXPECT_EQ(after.console.grid(), plain.console.grid());
  EXPECT_EQ(after.display.liveWindows(), plain.display.liveWindows());
}

// The name the help gives a key, as a user reads it off the keyboard.
std::string keyName(Key k) {
  // The names have to be spelled exactly as in the help texts, because they are compared as whole
  // words.
  static const std::map<std::uint8_t, std::string> kScanNames = {
      {sc::kLeft, "Left"},
      {sc::kRight, "Right"},
      {sc::kUp, "Up"},
      {sc::kDown, "Down"},
      {sc::kHome, "Home"},
      {sc::kEnd, "End"},
      {sc::kPgUp, "PgUp"},
      {sc::kPgDn, "PgDn"},
      {sc::kIns, "Ins"},
      {sc::kDel, "Del"},
      {sc::kCtrlLeft, "Ctrl-Left"},
      {sc::kCtrlRight, "Ctrl-Right"},
      {sc::kCtrlHome, "Ctrl-Home"},
      {sc::kCtrlEnd, "Ctrl-End"},
      {sc::kCtrlPgUp, "Ctrl-PgUp"},
      {sc::kCtrlPgDn, "Ctrl-PgDn"},
      {sc::kShiftF3, "Shift-F3"},
      {sc::kShiftF10, "Shift-F10"},
      {sc::kCtrlF10, "Ctrl-F10"},
  };
  if (k.extended()) {
    // Relies on F1 to F10 having consecutive scan codes, so F3 is found as the first code plus 2.
    if (k.scan >= sc::kF1 && k.scan <= sc::kF10) return "F" + std::to_string(k.scan - sc::kF1 + 1);
    const auto named = kScanNames.find(k.scan);
    // A key without a name gets a text that no help entry contains. Binding such a key therefore
    // fails the help check until a name is added here.
    return named != kScanNames.end() ? named->second : "scan " + std::to_string(k.scan);
  }
  switch (k.ch) {
    // These cases have to come before the general rule: Backspace and Enter are control bytes 8
    // and 13 in ASCII and would otherwise be named Ctrl-H and Ctrl-M.
    case ctl::kBackspace:
      return "Backspace";
    case ctl::kEnter:
      return "Enter";
    case ctl::kEsc:
      return "Esc";
    case ctl::kCtrlBackspace:
      return "Ctrl-Bksp";
    default:
      // Turns a control byte back into its letter: 19 is 'A' + 18, which gives Ctrl-S.
      if (k.ch >= 1 && k.ch <= 26) return std::string("Ctrl-") + static_cast<char>('A' + k.ch - 1);
      return std::string(1, static_cast<char>(k.ch));
  }
}

// The key names a help entry spells out, its short forms written in full:
// "Ctrl-Left/Right" names Ctrl-Left and Ctrl-Right, "Ctrl-Q S/D" Ctrl-Q S
// and Ctrl-Q D.
std::set<std::string> namesIn(std::string_view help) {
  std::vector<std::string> words;
  std::string word;
  // Runs one step beyond the last character so that the end of the text closes the final word just
  // as a blank does.
  for (std::size_t i = 0; i <= help.size(); ++i) {
    if (i == help.size() || help[i] == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += help[i];
    }
  }
  // A prefix and the capital after it are one name.
  std::set<std::string> names;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // At most three characters are accepted after the prefix so that both a single letter and a
    // pair such as S/D count as its second key. The capital tells them from descriptive words, and
    // the bounds test has to come first because the next word is read after it.
    const bool prefix = (words[i] == "Ctrl-K" || words[i] == "Ctrl-Q") && i + 1 < words.size() &&
                        words[i + 1].size() <= 3 && std::isupper(words[i + 1][0]);
    std::string name = prefix ? words[i] + " " + words[i + 1] : words[i];
    if (prefix) ++i;
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos) {
      const std::string first = name.substr(0, slash);
      // The stem is what both halves share, up to the last blank or hyphen before the slash:
      // "Ctrl-Left/Right" has the stem "Ctrl-", and "Ctrl-Q S/D" has "Ctrl-Q ". With neither
      // character present, find_last_of gives npos, and adding 1 wraps to 0, an empty stem.
      const std::size_t stem = first.find_last_of(" -") + 1;
      names.insert(first);
      names.insert(first.substr(0, stem) + name.substr(slash + 1));
    } else {
      names.insert(name);
    }
  }
  return names;
}

TEST(EditorKeymap, EveryBindingIsOnTheHelpScreenUnderItsOwnKey) {
  using namespace editor_keys;
  EditScreen help;
  help.keys({key(sc::kF1)});
  (void)shownAtExhaustion(help, "abc");
  const std::string screen = help.console.screenText();
  int bindings = 0;
  // Walks the same table that the editor and the help screen use, so a newly added binding is
  // checked without a change here.
  for (const BindingGroup<Action>& group : kKeymap.groups()) {
    for (const Binding<Action>& b : group.bindings) {
      std::string name = keyName(b.key);
      // The binding stores its second key as a small letter, while the help writes it as a
      // capital.
      if (b.letter != 0) name += " " + std::string(1, static_cast<char>(std::toupper(b.letter)));
      SCOPED_TRACE(name);
      ++bindings;
      // An empty help text has to stop the test, since the search below would then look for a
      // single blank and find one anywhere.
      ASSERT_FALSE(b.help.empty());
      // The leading blank ties the match to the start of an entry, which stands one cell in from
      // its column.
      EXPECT_NE(screen.find(" " + std::string(b.help)), std::string::npos) << screen;
      EXPECT_TRUE(namesIn(b.help).contains(name)) << "the help of " << name << ": " << b.help;
    }
  }
  EXPECT_GT(bindings, 0) << "the walk saw the keymap";
}

// The help screen as it has always been, with the keys it had left out
// (Ctrl-PgUp and Ctrl-PgDn, Enter, F1 itself) in its own style.
TEST(EditorKeymap, TheHelpScreenKeepsItsLayout) {
  // Right-hand entries begin at column 42. The last two lines have nothing on the right and
  // therefore carry no trailing blanks.
  const std::vector<std::string> expected = {
      "Cursor                                    Insert and delete",
      " Left Right  Ctrl-S Ctrl-D   character     Ins  Ctrl-V     insert/overwrite",
      " Up Down     Ctrl-E Ctrl-X   line          Ctrl-Q I        auto indentation",
      " Ctrl-Left/Right Ctrl-A/F    word          Backspace       character left",
      " Home End    Ctrl-Q S/D      line ends     Del  Ctrl-G     char at cursor",
      " PgUp PgDn   Ctrl-R Ctrl-C   page          Ctrl-T  Ctrl-Bksp word right, left",
      " Ctrl-Home/End Ctrl-Q R/C    text ends     Ctrl-Y          line",
      " Ctrl-PgUp/PgDn              text ends     Ctrl-Q Y        to end of line",
      " Ctrl-Q E/X  top/bottom of window          Ctrl-N          split line",
      " Ctrl-W Ctrl-Z  scroll by a line           Ctrl-P key      control character",
      " Ctrl-Q B/K  block begin/end               Ctrl-U Ctrl-Q L undo last change",
      " F2          go to line                    Enter           new line",
      "Block                                     Search and files",
      " Ctrl-K B  Ctrl-K K  mark begin, end       F3  Ctrl-Q F    search",
      " Ctrl-K T  mark the word                   Shift-F3 Ctrl-L search again",
      " Ctrl-K H  hide or show the block          F4  Ctrl-Q A    search and replace",
      " F5  Ctrl-K C  copy block to cursor        F8              edit another file",
      " F6  Ctrl-K V  move block to cursor        F9  Ctrl-K R    insert a file",
      " F7  Ctrl-K Y  delete block                Ctrl-K W        write block",
      " F1          this list of keys             Esc F10 Ctrl-K D  end the edit",
      " Ctrl-J      line break, no indent         Ctrl-\\          break: end the run",
      " Ctrl-K L    split screen: Tamil follows",
      " Ctrl-O      the words it may mean",
  };
  // Checks the generated lines themselves first, and then the window they are shown in, so that a
  // failure tells whether the text or its drawing changed.
  EXPECT_EQ(editor_keys::helpLines(), expected);

  EditScreen help;
  help.keys({key(sc::kF1)});
  (void)shownAtExhaustion(help, "abc");
  const WindowRecord& w = help.display.active();
  // The frame adds a row above and one below: 23 lines make a window of 25 rows.
  EXPECT_EQ(w.height, static_cast<int>(expected.size()) + 2);
  for (std::size_t r = 0; r < expected.size(); ++r) {
    // Column 0 of the screen is the window's frame, so the text is compared from column 1 on.
    EXPECT_EQ(help.console.row(w.innerTop + static_cast<int>(r)).substr(1, expected[r].size()),
              expected[r]);
  }
}

TEST(EditScreen, APrefixWaitingForItsSecondKeyShowsInTheStatusRow) {
  for (const auto& [prefix, shown] : {std::pair{ctrl('k'), "^K"}, std::pair{ctrl('q'), "^Q"}}) {
    SCOPED_TRACE(shown);
    EditScreen waiting;
    // The prefix is the last key in the script, so the console runs dry exactly while the editor
    // waits for the second key.
    waiting.keys({prefix});
    (void)shownAtExhaustion(waiting, "abc");
    EXPECT_EQ(waiting.shown(1, 75, 2), shown);
    EditScreen after;
    // The letter b is bound under both prefixes, to marking the block begin and to going there, so
    // one key serves for both rounds.
    after.keys({prefix, charKey('b')});
    (void)shownAtExhaustion(after, "abc");
    EXPECT_EQ(after.shown(1, 75, 2), "  ") << "gone once the second key came";
  }
}

TEST(EditPopups, PromptInTheWindowColoursClearOfTheCursor) {
  EditScreen screen;
  screen.keys({key(sc::kF3)}).keys("ab");
  (void)shownAtExhaustion(screen, "x");
  EXPECT_EQ(screen.display.activeNumber(), kPromptWindow);
  const WindowRecord& w = screen.display.active();
  EXPECT_EQ(w.textAttr, kText);
  EXPECT_EQ(w.frameAttr, kFrame);
  EXPECT_EQ(screen.shown(w.innerTop, 1, 14), "Search for: ab");
  // A prompt covers the rows from its top to top + height - 1. The cursor is on the first text
  // line, screen row 2, which must lie outside that range.
  EXPECT_FALSE(w.top <= 2 && 2 <= w.top + w.height - 1);  // the cursor's row stays visible

  EditScreen bottom;  // with the cursor on the row a prompt would take, it goes lower
  // Two steps down put the cursor on the third line, which is screen row 4 because the status row
  // is row 1 and the text starts on row 2.
  bottom.keys({kDown, kDown, key(sc::kF2)});
  (void)shownAtExhaustion(bottom, "a\nb\nc\nd");
  const WindowRecord& p = bottom.display.active();
  EXPECT_FALSE(p.top <= 4 && 4 <= p.top + p.height - 1);
}

TEST(EditPopups, AbandonedPromptChangesNothing) {
  EditScreen screen;
  // Each Esc closes just the pop-up in front of it, and the edit goes on. The last one finds no
  // pop-up open and ends the edit.
  screen.keys({key(sc::kF4), charKey('a'), kEsc, key(sc::kF2), kEsc, key(sc::kF9), kEsc, kEsc});
  EXPECT_EQ(screen.edit("aaa"), "aaa");
  EXPECT_EQ(screen.display.liveWindows(), 3);
}

TEST(EditPopups, ReplaceQuestionShowsTheMatchHighlighted) {
  EditScreen screen;
  // The script runs out at the question, so the match is still highlighted: "cd" starts at offset
  // 2 and fills columns 3 and 4.
  screen.keys({key(sc::kF4)}).keys("cd\rX\r");
  (void)shownAtExhaustion(screen, "abcdef");
  EXPECT_EQ(screen.console.cell(2, 3).attr, kStatus);
  EXPECT_EQ(screen.console.cell(2, 4).attr, kStatus);
  EXPECT_EQ(screen.console.cell(2, 5).attr, kText);
  EXPECT_NE(screen.console.screenText().find("Replace this one?"), std::string::npos);
}

// --- Capacity and error 2005 -------------------------------------------------------

std::string textOf(std::size_t length) {
  // Each 64th byte is a line feed, so long texts consist of lines of 63 letters that fit the
  // window without scrolling sideways.
  std::string text;
  while (text.size() < length) text += text.size() % 64 == 63 ? '\n' : 'a';
  return text;
}

TEST(EditCapacity, LimitsFollowFromTheMemoryRule) {
  EXPECT_EQ(kMaxEditText, 65'354u);
  // The copy grows no longer than the longest text the editor opens, so
  // whatever it gives back can be edited again.
  EXPECT_EQ(kEditCapacity, kMaxEditText);
  // The rule is length + 20 < 65,375. For 65,354 the sum is 65,374 and fits; for 65,355 it is
  // 65,375 and does not.
  EXPECT_TRUE(fitsEditor(65'354));
  EXPECT_FALSE(fitsEditor(65'355));
  EXPECT_TRUE(fitsEditor(0));
}

TEST(EditCapacity, LongestTextIsEdited) {
  const std::string in = textOf(65'354);
  EditScreen screen;
  // Backspace makes room for one byte and the x fills it again, so the copy passes through its
  // full length without the error.
  screen.keys({key(sc::kCtrlEnd)}).keys({charKey(ctl::kBackspace)}).keys("x").keys({kEsc});
  EXPECT_EQ(screen.edit(in), in.substr(0, in.size() - 1) + "x");
}

TEST(EditCapacity, OneByteMoreRaises2005BeforeAnythingIsShown) {
  EditScreen screen;
  (void)screen.display.showKeyLine("before");
  screen.display.present();
  const terminal::CellGrid before = screen.display.grid();
  screen.keys("x").keys({kEsc});
  try {
    (void)screen.edit(textOf(65'355));
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), 2005);
  }
  EXPECT_EQ(screen.display.grid(), before);  // no key line, no text, no status row
  // Both keys are still in the script, which shows that the length is checked before the first key
  // is read.
  EXPECT_EQ(screen.console.keysLeft(), 2u);
}

// The copy filled to C bytes: 21 typed after a text 21 bytes shorter.
struct FullCopy : EditScreen {
  // Has to be declared ahead of the full text, since members are initialised in the order of their
  // declaration and the next one is built from this.
  const std::string in = textOf(kEditCapacity - 21);
  const std::string full = in + std::string(21, 'x');
  // Queues the typing that fills the copy to its last byte. Keys added by a test come after it, so
  // the first character it types is the one that no longer fits.
  FullCopy() { keys({key(sc::kCtrlEnd)}).keys(std::string(21, 'x')); }
};

TEST(EditCapacity, FullCopyShowsThe2005MessageOnRow22) {
  FullCopy screen;
  // The one Esc does both: the key that dismisses this message is not used up but goes on to the
  // editor.
  screen.keys("y").keys({kEsc});  // Esc dismisses the message, then ends the edit
  EXPECT_EQ(screen.edit(screen.in), screen.full);
  EXPECT_TRUE(fitsEditor(screen.full.size())) << "a full copy opens again";
  const std::string message = "2005 Text too large for the editor";
  // The message starts at column 0 and so covers the window's frame on that row as well.
  EXPECT_EQ(screen.shown(22, 0, static_cast<int>(message.size())), message);
  for (int c = 0; c < static_cast<int>(message.size()); ++c)
    EXPECT_EQ(screen.console.cell(22, c).attr, 15);
  // The message ends there: the row goes on in the editor's colours.
  EXPECT_EQ(screen.console.cell(22, static_cast<int>(message.size())).attr, kText);
  EXPECT_EQ(screen.console.screenText().find("Press the SPACE bar"), std::string::npos);
  // Afterwards row 22 is the editor's again.
  EXPECT_EQ(screen.display.cell(22, 0).code, 179);
  EXPECT_EQ(screen.display.cell(22, 1).attr, kText);
}

TEST(EditCapacity, TheKeyThatDismissesTheMessageIsAnEditingKey) {
  {
    FullCopy screen;  // Backspace gets the user out and deletes
    // The y is refused, Backspace clears the message and deletes one x, and q takes the place that
    // became free. That leaves 20 x and the q.
    screen.keys("y").keys({charKey(ctl::kBackspace)}).keys("q").keys({kEsc});
    EXPECT_EQ(screen.edit(screen.in), screen.in + std::string(20, 'x') + "q");
  }
  {
    FullCopy screen;  // a character key brings the message back
    // The y brings up the message; the z dismisses it, is tried as input, does not fit either and
    // brings the message up once more.
    screen.keys("yz").keys({kEsc});
    EXPECT_EQ(screen.edit(screen.in), screen.full);
    EXPECT_EQ(screen.shown(22, 0, 4), "2005");
  }
  {
    FullCopy screen;  // Enter, Ctrl-N, a block copy and overwrite at a full copy
    // Enter and Ctrl-N would each add a byte and are refused. Overwriting the first two bytes
    // keeps the length the same, so it must still work in a full copy.
    screen.keys({kEnter, ctrl('n'), key(sc::kCtrlHome), key(sc::kIns)}).keys("zz").keys({kEsc});
    EXPECT_EQ(screen.edit(screen.in), "zz" + screen.full.substr(2));
  }
}

TEST(EditCapacity, UndoAfterFullCopyStillWorks) {
  FullCopy screen;
  screen.keys("y").keys({kUndo, kEsc});
  // The refused y leaves no undo step behind, so the one undo takes back the 21 typed letters and
  // not an empty change.
  EXPECT_EQ(screen.edit(screen.in), screen.in);
}

// --- Other files: F8, F9, Ctrl-K W ----------------------------------------------------

/// Files in memory; a name listed in `unwritable` refuses to be saved, and
/// one in `lfLines` has lines that end in LF alone.
class FakeFiles : public EditorFiles {
 public:
  // Holds the current contents by name. The map of saved texts records just what was written,
  // which lets a test tell an unwritten file from one written back with the same text.
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> saved;
  std::set<std::string> lfLines;
  std::set<std::string> savedWithLf;
  std::string unwritable;
  std::string document;  // the name of the text being edited
  std::optional<std::string> load(const std::string& name) override {
    const auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  // Leaves the stamp at its default, as nothing here changes a file between reading and saving.
  std::optional<OtherFile> loadOther(const std::string& name) override {
    std::optional<std::string> text = load(name);
    if (!text) return std::nullopt;
    return OtherFile{*text, lfLines.count(name) > 0};
  }
  BlockTarget blockTarget(const std::string& name,
                          const std::vector<std::string>& editing) override {
    // Being edited is tested before existence, because such a name usually exists as well and
    // would otherwise be offered for replacement.
    if (name == document || std::find(editing.begin(), editing.end(), name) != editing.end())
      return BlockTarget::beingEdited;
    return files.count(name) > 0 ? BlockTarget::file : BlockTarget::none;
  }
  bool save(const std::string& name, const std::string& text, bool replace) override {
    if (name == unwritable) return false;
    // Keeps the rule of the interface that a save without replace must not touch a file that is
    // already there.
    if (!replace && files.count(name) > 0) return false;
    saved[name] = text;
    files[name] = text;
    // A plain save writes CR LF line ends, so an earlier note that the file was saved with LF
    // alone no longer holds.
    savedWithLf.erase(name);
    return true;
  }
  bool saveOther(const std::string& name, const OtherFile& file) override {
    // The note on line ends is added after the save, since the save itself removes it.
    if (!save(name, file.text, true)) return false;
    if (file.lfLines) savedWithLf.insert(name);
    return true;
  }
};

TEST(EditFiles, F8EditsAnotherFileInAWindowOverThisOneAndSavesIt) {
  FakeFiles files;
  files.files["notes"] = "hello";
  EditScreen screen;
  screen.keys({key(sc::kF8)}).keys("notes\r").keys({kEnd}).keys("!");
  // The first Esc ends the edit of notes and saves it, the x is typed into the outer text, and the
  // second Esc ends the outer edit.
  screen.keys({kEsc}).keys("x").keys({kEsc});
  EXPECT_EQ(screen.edit("abc", &files), "xabc");
  EXPECT_EQ(files.saved.at("notes"), "hello!");
  EXPECT_EQ(screen.display.liveWindows(), 3);
  EXPECT_EQ(screen.display.activeNumber(), 1);
  // The title is back on the top frame row, which the window of the other file had covered with
  // its own.
  EXPECT_EQ(screen.shown(0, 22, 35), std::string(catalogue::kEdit.title));
}

TEST(EditFiles, F8WritesTheFileBackWithItsOwnLineEnds) {
  FakeFiles files;
  files.files["unix"] = "one\ntwo\n";
  files.lfLines.insert("unix");
  files.files["dos"] = "one\ntwo\n";
  EditScreen screen;
  screen.keys({key(sc::kF8)}).keys("unix\r").keys("!").keys({kEsc});
  screen.keys({key(sc::kF8)}).keys("dos\r").keys("!").keys({kEsc}).keys({kEsc});
  EXPECT_EQ(screen.edit("abc", &files), "abc");
  EXPECT_EQ(files.saved.at("unix"), "!one\ntwo\n");
  EXPECT_EQ(files.saved.at("dos"), "!one\ntwo\n");
  // Inside the editor both texts have the same line feeds. What differs is the flag that came with
  // the file, which must travel from loading to saving unchanged.
  EXPECT_EQ(files.savedWithLf, std::set<std::string>{"unix"});
}

TEST(EditFiles, F8LeavesAFileItDidNotChangeUnwritten) {
  FakeFiles files;
  files.files["notes"] = "hello";
  EditScreen screen;
  // Moved through, not changed, and a change undone: nothing is written.
  screen.keys({key(sc::kF8)}).keys("notes\r").keys({kEnd, kEsc});
  // An x typed and undone leaves the text as it was loaded, and that counts as no change, even
  // though keys were typed.
  screen.keys({key(sc::kF8)}).keys("notes\r").keys("x").keys({kUndo, kEsc}).keys({kEsc});
  EXPECT_EQ(screen.edit("abc", &files), "abc");
  EXPECT_TRUE(files.saved.empty());
}

TEST(EditFiles, F8WindowHasTheFileNameAsTitle) {
  FakeFiles files;
  files.files["notes"] = "hello";
  EditScreen screen;
  screen.keys({key(sc::kF8)}).keys("notes\r");
  (void)shownAtExhaustion(screen, "abc", &files);
  EXPECT_EQ(screen.display.activeNumber(), kExternalWindow);
  EXPECT_NE(screen.console.row(0).find("notes"), std::string::npos);
  EXPECT_EQ(screen.shown(2, 1, 6), "hello ");
  EXPECT_EQ(screen.shown(1, 1, 9), "  Line 1 ");
}

TEST(EditFiles, FailuresAreSaidAndEditingGoesOn) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    const char* message;
  };
  // The first key opens the prompt for the name. The name is put in after it, and the remaining
  // keys follow, which the locked file needs: it opens normally and fails at the save.
  const std::vector<Case> cases = {
      {"missing", {key(sc::kF8)}, "Cannot read missing"},
      {"missing", {key(sc::kF9)}, "Cannot read missing"},
      {"locked", {key(sc::kF8), charKey('z'), kEsc}, "Cannot write locked"},
      {"big", {key(sc::kF8)}, "big: Text too large for the editor"},
  };
  for (const Case& c : cases) {
    FakeFiles files;
    files.files["locked"] = "l";
    files.unwritable = "locked";
    // One byte above the limit, so the file can be read but not edited, and the message has to
    // come from the editor itself.
    files.files["big"] = textOf(65'355);
    EditScreen screen;
    screen.console.type(c.keys[0]);
    screen.keys(std::string(c.name) + "\r");
    for (std::size_t i = 1; i < c.keys.size(); ++i) screen.console.type(c.keys[i]);
    (void)shownAtExhaustion(screen, "abc", &files);
    EXPECT_NE(screen.console.screenText().find(c.message), std::string::npos) << c.message;

    EditScreen goesOn;
    goesOn.console.type(c.keys[0]);
    goesOn.keys(std::string(c.name) + "\r");
    for (std::size_t i = 1; i < c.keys.size(); ++i) goesOn.console.type(c.keys[i]);
    // The blank dismisses the message and is used up by it, unlike the key that dismisses the 2005
    // message. The x alone reaches the text.
    goesOn.keys(" x").keys({kEsc});
    EXPECT_EQ(goesOn.edit("abc", &files), "xabc") << c.message;
    EXPECT_EQ(goesOn.display.liveWindows(), 3);
  }
}

TEST(EditFiles, WithoutFilesF8AndF9SaySo) {
  for (Key k : {key(sc::kF8), key(sc::kF9)}) {
    EditScreen screen;
    screen.keys({k});
    (void)shownAtExhaustion(screen, "abc");
    EXPECT_NE(screen.console.screenText().find("can be"), std::string::npos);
    EditScreen goesOn;
    goesOn.keys({k}).keys(" x").keys({kEsc});
    EXPECT_EQ(goesOn.edit("abc"), "xabc");
  }
}

TEST(EditFiles, F9InsertsTheFileAtTheCursorAsTheBlock) {
  FakeFiles files;
  files.files["part"] = "12\n3";
  EditScreen screen;
  // The inserted text becomes the marked block, so Ctrl-K Y straight after it removes exactly what
  // was inserted and gives the old text back.
  screen.keys({kRight, key(sc::kF9)}).keys("part\r").keys({ctrl('k'), charKey('y'), kEsc});
  EXPECT_EQ(screen.edit("abc", &files), "abc");  // inserted, then deleted as the block

  EditScreen undo;
  // Uses Ctrl-K R, the other key for the same command, and takes the whole insertion back with a
  // single undo.
  undo.keys({kRight, ctrl('k'), charKey('r')}).keys("part\r").keys({kUndo, kEsc});
  EXPECT_EQ(undo.edit("abc", &files), "abc");

  EditScreen insert;
  insert.keys({kRight, key(sc::kF9)}).keys("part\r").keys({kEsc});
  EXPECT_EQ(insert.edit("abc", &files), "a12\n3bc");
}

TEST(EditFiles, F9TakesTheBlockLeftMarkedInTheOtherFile) {
  FakeFiles files;
  files.files["other"] = "hello world";
  EditScreen screen;
  screen.keys({key(sc::kF8)}).keys("other\r");
  // Ctrl-F goes to the w at offset 6, so the block runs from there to the line end and holds
  // "world". The file is left unchanged, but its block has to outlive the inner edit for the F9
  // that follows.
  screen.keys({ctrl('f'), ctrl('k'), charKey('b'), kEnd, ctrl('k'), charKey('k'), kEsc});
  screen.keys({key(sc::kF9)}).keys("other\r").keys({kEsc});
  EXPECT_EQ(screen.edit("abc", &files), "worldabc");
}

TEST(EditFiles, F9OverCapacityShows2005AndInsertsNothing) {
  FakeFiles files;
  files.files["part"] = std::string(30, 'p');
  EditScreen screen;
  // The text is already at its full length, so none of the 30 bytes fits, and the insertion is
  // refused as a whole.
  screen.keys({key(sc::kF9)}).keys("part\r").keys({kEsc});
  EXPECT_EQ(screen.edit(textOf(65'354), &files), textOf(65'354));
  EXPECT_EQ(screen.shown(22, 0, 4), "2005");
}

TEST(EditFiles, CtrlKWWritesTheBlock) {
  FakeFiles files;
  EditScreen screen;
  screen.keys(
      {kRight, ctrl('k'), charKey('b'), kEnd, ctrl('k'), charKey('k'), ctrl('k'), charKey('w')});
  screen.keys("out\r").keys({kEsc});
  EXPECT_EQ(screen.edit("abc\nd", &files), "abc\nd");
  EXPECT_EQ(files.saved.at("out"), "bc");
}

// Ctrl-K W asks before it replaces a file, and never writes over a file
// being edited: the document, or one open with F8 around this edit.
TEST(EditFiles, CtrlKWAsksBeforeReplacingAndNeverWritesOverAFileBeingEdited) {
  struct Case {
    const char* target;
    std::string answer;  // keys after the name
    const char* said;    // on the screen after the name, before the answer
    const char* after;   // the target's text afterwards
  };
  // Esc at the question counts as no. For a name that is being edited there is no question, just a
  // message, and the blank in those cases dismisses it.
  const Case cases[] = {
      {"out", "", nullptr, "hello"},
      {"old", "n", "old exists. Replace it?  Y:yes  N:no", "kept"},
      {"old", "\x1b", "old exists. Replace it?  Y:yes  N:no", "kept"},
      {"old", "Y", "old exists. Replace it?  Y:yes  N:no", "hello"},
      {"doc", " ", "Cannot write doc: it is being edited", "the document"},
      {"notes", " ", "Cannot write notes: it is being edited", "hello"},
  };
  for (const Case& c : cases) {
    FakeFiles files;
    files.document = "doc";
    files.files["doc"] = "the document";
    files.files["old"] = "kept";
    files.files["notes"] = "hello";
    EditScreen screen;
    // The block, the word "hello", is written from inside the edit of
    // notes, opened with F8.
    screen.keys({key(sc::kF8)}).keys("notes\r");
    // Ctrl-K T marks the word at the cursor without typing or moving, so the block is "hello" and
    // the text of notes stays as loaded.
    screen.keys({ctrl('k'), charKey('t'), ctrl('k'), charKey('w')})
        .keys(std::string(c.target) + "\r");
    // Starts out true when no message is expected, because the check inside the script is then not
    // queued.
    bool said = c.said == nullptr;
    if (c.said != nullptr) {
      screen.console.then(
          [&] { said = screen.console.screenText().find(c.said) != std::string::npos; });
    }
    // One Esc ends the edit of notes and the other ends the outer edit.
    screen.keys(c.answer).keys({kEsc, kEsc});
    EXPECT_EQ(screen.edit("b", &files), "b") << c.target << c.answer;
    EXPECT_TRUE(said) << c.target << c.answer;
    EXPECT_EQ(files.files.at(c.target), c.after) << c.target << c.answer;
  }
}

}  // namespace
}  // namespace eluvir::display

namespace eluvir::display {
namespace {

// --- Text from the terminal: typed Tamil, characters without a code ----------------

// Each code point of `word` as an input method sends it, one after the other.
void typeByCodePoint(ScriptedConsole& console, std::string_view word) {
  // Splits the word into code points, so that a vowel sign arrives after its consonant in a read
  // of its own. The editor then has to rework codes already in the text, which a word sent whole
  // would not show.
  const std::u32string points = base::decodeUtf8(word).value();
  for (char32_t cp : points) {
    std::string one;
    base::appendUtf8(one, cp);
    console.typeText(one);
  }
}

TEST(EditTypedText, TamilTypedByCodePointIsStoredAsTheTransliteratorWritesIt) {
  EditScreen screen;
  screen.keys("x ");
  typeByCodePoint(screen.console, "பேசுவேன் கொண்டு");
  screen.keys({kEsc});
  // Compares with the codes of the words converted in one piece. The reworking at each code point
  // must arrive at the same order of codes as the transliterator's.
  EXPECT_EQ(screen.edit(""), "x " + tamil::unicodeToCodes("பேசுவேன் கொண்டு"));
}

TEST(EditTypedText, TamilIsMovedOverAndDeletedASyllableAtATime) {
  // Typed கொடு, then Home and Del: டு, not காடு; typed கொ and Backspace: nothing
  // left, not கெ; Right then Left over கொடு stops only between syllables.
  const std::vector<std::pair<std::vector<Key>, std::string>> cases{
      {{key(sc::kHome), key(sc::kDel)}, "டு"},   {{key(sc::kLeft), charKey(ctl::kBackspace)}, "டு"},
      {{charKey(ctl::kBackspace)}, "கொ"},        {{key(sc::kHome), kRight, charKey('x')}, "கொxடு"},
      {{key(sc::kLeft), charKey('x')}, "கொxடு"},
  };
  for (const auto& [keys, left] : cases) {
    SCOPED_TRACE(left);
    EditScreen screen;
    // Leaves the cursor behind the second syllable. One Left therefore stands between the two, and
    // Home stands before the first.
    typeByCodePoint(screen.console, "கொடு");
    for (Key k : keys) screen.console.type(k);
    screen.keys({kEsc});
    EXPECT_EQ(screen.edit(""), tamil::unicodeToCodes(left));
  }
}

TEST(EditTypedText, SaysWhetherCodesWereTypedIntoTheText) {
  // Typed Tamil is in the font code; the hand-off tells the transliterator so.
  for (bool tamil : {false, true}) {
    SCOPED_TRACE(tamil ? "Tamil" : "ASCII");
    EditScreen screen;
    if (tamil) {
      // Both rounds edit a text that already holds Tamil codes and differ just in what is typed: a
      // syllable in Tamil or the plain letters ko.
      typeByCodePoint(screen.console, "கொ");
    } else {
      screen.keys("ko");
    }
    screen.keys({kEsc});
    // Has to start out false, because the editor sets the flag when codes are typed and otherwise
    // leaves it alone.
    bool typedCodes = false;
    (void)edittext(screen.display, tamil::unicodeToCodes("தமிழ்"), nullptr, &typedCodes);
    EXPECT_EQ(typedCodes, tamil) << "codes the text already held are not typed ones";
  }
}

TEST(EditTypedText, SearchForTamilTypedAtThePromptFindsIt) {
  const std::string text = "naan " + tamil::unicodeToCodes("தமிழ்") + " pEsuvEn";
  EditScreen screen;
  screen.keys({key(sc::kF3)});
  typeByCodePoint(screen.console, "தமிழ்");
  // The carriage return starts the search, and the # typed after it marks where the search put the
  // cursor.
  screen.keys("\r").keys("#").keys({kEsc});
  EXPECT_EQ(screen.edit(text), "naan #" + tamil::unicodeToCodes("தமிழ்") + " pEsuvEn");
  // The bell would show that a typed character had no code at the prompt.
  EXPECT_EQ(screen.console.bells(), 0);
}

TEST(EditTypedText, TypedWordIsOneUndoStepWithItsRewrites) {
  EditScreen screen;
  typeByCodePoint(screen.console, "கொ");
  // The vowel sign replaces the codes stored for the consonant. Such a rewrite must join the step
  // of the typing, so one undo brings back the text as it was before the syllable.
  screen.keys({kUndo, kEsc});
  EXPECT_EQ(screen.edit("ab"), "ab");
}

TEST(EditTypedText, ACharacterWithoutACodeRingsTheBellAndTheRestGoesIn) {
  EditScreen screen;
  screen.console.typeText("\u201Cok\u201D \u20B9");
  screen.keys("5").keys({kEsc});
  // The curly quotes have a plain counterpart and are stored as that. The rupee sign has none, so
  // it is left out with one ring of the bell, and the blank before it stays.
  EXPECT_EQ(screen.edit(""), "\"ok\" 5");
  EXPECT_EQ(screen.console.bells(), 1);
}

TEST(EditPaste, GoesInAsItIsAsOneUndoStep) {
  const std::string verse = "if (x) {\r\n    y();\r\n\tz();\r\n}\r\n";
  EditScreen pasted;
  // Enter on an indented line adds two blanks. They precede the first pasted line in the result,
  // and the later lines must show just the blanks and tabs they brought along.
  pasted.keys("  ab").keys({kEnter});
  pasted.console.paste(verse + "\u2014 \u0B95\u0BCA");
  pasted.keys({kEsc});
  // No indentation added to the pasted lines, line ends as byte 10, Tamil
  // as its codes; the cursor stands after the paste.
  const std::string in = "  ab\n  if (x) {\n    y();\n\tz();\n}\n- " + tamil::unicodeToCodes("கொ");
  EXPECT_EQ(pasted.edit(""), in);

  EditScreen undone;
  undone.keys("ab");
  undone.console.paste("one\ntwo");
  // The c typed behind the paste starts a new step. The first undo removes it, and the second
  // removes the pasted lines in one go.
  undone.keys("c").keys({kUndo, kUndo, kEsc});
  EXPECT_EQ(undone.edit(""), "ab") << "the typing after the paste, then the paste";
}

TEST(EditPaste, TooLargeForTheCopyShowsTheErrorAndInsertsNothing) {
  EditScreen screen;
  // With the three bytes already there the copy would need 65,357 bytes, three above its capacity.
  // The paste is refused whole rather than cut to what fits.
  screen.console.paste(std::string(kEditCapacity, 'p'));
  screen.keys({kEsc, kEsc});
  EXPECT_EQ(screen.edit("abc"), "abc");
  EXPECT_NE(screen.console.row(22).find("2005"), std::string::npos);
}

TEST(EditTypedText, OverwriteTakesACharacterForEachCode) {
  EditScreen screen;
  screen.keys({key(sc::kIns)});
  // Each of these letters is two bytes in UTF-8 but one code in the text, so together they replace
  // two characters, a and b, and the c stays.
  screen.console.typeText("\u00E9\u00FC");
  screen.keys({kEsc});
  EXPECT_EQ(screen.edit("abc\nd"),
            "\x82\x81"
            "c\nd");
}

}  // namespace
}  // namespace eluvir::display
