/*
 * Checks the editor's text handling without a screen: finding lines, columns and words, and
 * changing text in an EditBuffer with undo. Positions are offsets into one-byte font codes, not
 * into Unicode text, which is why Tamil samples are converted first. The buffer tests follow the
 * order an editor needs: set cursor and block, begin a step, make the changes, then undo. Whatever
 * falls between two begun steps is taken back together.
 */
#include "display/edit_buffer.h"

#include <gtest/gtest.h>

#include <functional>

#include "display/motion.h"
#include "display/view_pane.h"
#include "tamil/font.h"

namespace eluvir::display {
namespace {

// --- Line and column arithmetic ------------------------------------------------

struct ColumnCase {
  const char* name;
  std::string text;
  // An offset into the whole text, whereas the expected column counts cells from the start of the
  // line that holds it.
  std::size_t pos;
  int column;
};

class ColumnAt : public testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnAt, CountsTabsToMultiplesOfEight) {
  EXPECT_EQ(columnAt(GetParam().text, GetParam().pos), GetParam().column);
}

// A tab moves to the next multiple of eight: after five cells to 8, after eight cells to 16. The
// count starts again after a line end, so in the sixth text the two letters of the first line add
// nothing. Bytes above 127 take one cell.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnAt,
                         testing::Values(ColumnCase{"AtTheStart", "abc", 0, 0},
                                         ColumnCase{"AtTheEnd", "abc", 3, 3},
                                         ColumnCase{"AfterALeadingTab", "\tx", 1, 8},
                                         ColumnCase{"TabAfterFiveCells", "abcde\tx", 6, 8},
                                         ColumnCase{"TabAfterEightCells", "abcdefgh\tx", 9, 16},
                                         ColumnCase{"TabAfterALineEnd", "ab\n\tx", 4, 8},
                                         ColumnCase{"TabAfterHighBytes", "\xe0\xa1\tx", 3, 8}),
                         [](const testing::TestParamInfo<ColumnCase>& p) {
                           return std::string(p.param.name);
                         });

// The second argument is the start of the line to search. In the first line a fills column 0, the
// tab columns 1 to 7 and b column 8, so column 3 belongs to the tab at offset 1.
TEST(PosAtColumn, LandsOnTheByteWhoseCellsHoldTheColumn) {
  const std::string text = "a\tbc\nxy";
  EXPECT_EQ(posAtColumn(text, 0, 0), 0u);
  EXPECT_EQ(posAtColumn(text, 0, 3), 1u);   // inside the tab
  EXPECT_EQ(posAtColumn(text, 0, 8), 2u);   // 'b'
  EXPECT_EQ(posAtColumn(text, 0, 40), 4u);  // past the end: the line end
  EXPECT_EQ(posAtColumn(text, 5, 1), 6u);
}

// A closing newline starts one more, empty line: three newlines make four lines, the last
// beginning at offset 7, which is also the text's size. Line numbers count from 0, and one that is
// too large means the last line.
TEST(Lines, StartsEndsAndNumbers) {
  const std::string text = "ab\n\ncd\n";
  EXPECT_EQ(lineCount(text), 4u);
  EXPECT_EQ(lineStart(text, 5), 4u);
  EXPECT_EQ(lineEnd(text, 4), 6u);
  EXPECT_EQ(lineIndex(text, 7), 3u);
  EXPECT_EQ(startOfLine(text, 2), 4u);
  EXPECT_EQ(startOfLine(text, 99), 7u);  // the last, empty line
  EXPECT_EQ(lineCount(""), 1u);
}

// The comma and the blanks separate words, while bytes above 127 belong to them, so the word at 5
// runs through \xe0\xa1 to r. From the last word the move goes to the end of the text.
TEST(Words, MoveOverWordsAndTamilBytes) {
  const std::string text = "foo, b\xe0\xa1r\n  baz";
  EXPECT_EQ(wordRight(text, 0), 5u);
  EXPECT_EQ(wordRight(text, 5), 12u);  // across the line end
  EXPECT_EQ(wordLeft(text, 12), 5u);
  EXPECT_EQ(wordLeft(text, 3), 0u);
  EXPECT_EQ(wordRight(text, 12), text.size());
}

// The two three-bit colours change places, bit 3 stays where it is and bit 7 is cleared. 0x9E is
// blink, background 1, intensity and foreground 6; it becomes background 6, intensity and
// foreground 1, or 0x69.
TEST(SwappedAttr, SwapsColoursKeepsIntensityDropsBlink) {
  EXPECT_EQ(swappedAttr(0x1B), 0x39);  // light cyan on blue: light blue on cyan
  EXPECT_EQ(swappedAttr(0x07), 0x70);
  EXPECT_EQ(swappedAttr(0x70), 0x07);
  EXPECT_EQ(swappedAttr(0x9E), 0x69);  // blinking yellow on blue
}

// --- The working copy ------------------------------------------------------------

// Applies `change`, checks the text, undoes, checks that all is as before.
void applyCheckUndo(const std::string& start, const std::function<void(EditBuffer&)>& change,
                    const std::string& expected) {
  EditBuffer buffer(start, 100);
  buffer.setCursor(1);
  buffer.block() = Block{1, 3, false};
  // Comes after the cursor and block are set, because the step stores both as they are at this
  // moment and undo puts those copies back.
  buffer.beginStep();
  change(buffer);
  EXPECT_EQ(buffer.text(), expected);
  ASSERT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), start);
  EXPECT_EQ(buffer.cursor(), 1u);
  EXPECT_EQ(buffer.block(), (Block{1, 3, false}));
}

TEST(EditBuffer, ChangesUndoToTheSameTextCursorAndBlock) {
  applyCheckUndo(
      "abcdef", [](EditBuffer& b) { ASSERT_TRUE(b.insert(2, "XY")); }, "abXYcdef");
  applyCheckUndo(
      "abcdef", [](EditBuffer& b) { b.erase(0, 4); }, "ef");
  applyCheckUndo(
      "abcdef", [](EditBuffer& b) { ASSERT_TRUE(b.replace(1, 3, "-")); }, "a-ef");
  applyCheckUndo(
      "abcdef",
      [](EditBuffer& b) {
        b.erase(0, 1);
        // Offset 5 is the end of bcdef and is meant for the text after the erase. Undo must
        // therefore walk the changes backwards, removing the newline first and then putting the a
        // back.
        ASSERT_TRUE(b.insert(5, "\n"));
      },
      "bcdef\n");
}

TEST(EditBuffer, BlockEndsFollowTheText) {
  EditBuffer buffer("abcdef", 100);
  buffer.block() = Block{2, 4, false};
  // No step was begun here; the buffer opens one by itself at the first change.
  ASSERT_TRUE(buffer.insert(0, "xx"));  // before the block: both move
  EXPECT_EQ(buffer.block(), (Block{4, 6, false}));
  ASSERT_TRUE(buffer.insert(4, "y"));  // at its beginning: stays outside
  EXPECT_EQ(buffer.block(), (Block{5, 7, false}));
  ASSERT_TRUE(buffer.insert(7, "z"));  // at its end: joins it
  EXPECT_EQ(buffer.blockText(), "cdz");
  // Removes y and c. The beginning at 5 lay inside the erased stretch and falls to 4, and the end
  // moves from 8 to 6, which leaves dz.
  buffer.erase(4, 2);  // over the beginning
  EXPECT_EQ(buffer.text(), "xxabdzef");
  EXPECT_EQ(buffer.blockText(), "dz");
}

TEST(EditBuffer, CapacityRefusesGrowthAndChangesNothing) {
  EditBuffer buffer("abc", 4);
  EXPECT_TRUE(buffer.insert(3, "d"));
  EXPECT_EQ(buffer.room(), 0u);
  EXPECT_FALSE(buffer.insert(0, "e"));
  // The limit is checked on the resulting size: 4 - 1 + 2 = 5 exceeds 4, while replacing two bytes
  // by two stays at 4.
  EXPECT_FALSE(buffer.replace(0, 1, "xy"));
  EXPECT_TRUE(buffer.replace(0, 2, "xy"));  // no growth
  EXPECT_EQ(buffer.text(), "xycd");
}

TEST(EditBuffer, TypingCollectsIntoOneStepUntilBroken) {
  EditBuffer buffer("", 100);
  for (char c : std::string("word")) {
    buffer.beginStep(true);
    ASSERT_TRUE(buffer.insert(buffer.size(), std::string(1, c)));
  }
  // Until here beginStep(true) returned early after the first letter, so the four letters share
  // one step. Clearing the typing state makes the next call start a new one.
  buffer.breakTyping();
  buffer.beginStep(true);
  ASSERT_TRUE(buffer.insert(buffer.size(), "s"));
  ASSERT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), "word");
  ASSERT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), "");
  EXPECT_FALSE(buffer.undo());
}

TEST(EditBuffer, UndoGoesBackAtMostTheDepth) {
  EditBuffer buffer("", 1000);
  // Five steps more than are kept push out the five oldest, so their x's can no longer be undone.
  for (std::size_t i = 0; i < kUndoDepth + 5; ++i) {
    buffer.beginStep();
    ASSERT_TRUE(buffer.insert(0, "x"));
  }
  int undone = 0;
  while (buffer.undo()) ++undone;
  EXPECT_EQ(undone, static_cast<int>(kUndoDepth));
  EXPECT_EQ(buffer.size(), 5u);
}

TEST(EditBuffer, StepsThatChangedNothingAreSkipped) {
  EditBuffer buffer("ab", 100);
  buffer.beginStep();
  buffer.erase(0, 1);
  buffer.beginStep();  // e.g. a delete at the end of the text
  // The offset lies past the end, so nothing is recorded and the step stays empty. Undo discards
  // such steps first and still takes back the deletion before it.
  buffer.erase(5, 1);
  ASSERT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), "ab");
}

// --- Tamil a syllable at a time --------------------------------------------------

TEST(MotionSyllables, TheCursorStopsOnlyBetweenSyllables) {
  // கொடு is e, க, aa, ட, u: Right goes 0, 3, 5, and Left back.
  const std::string text = tamil::unicodeToCodes("கொடு x\nகொ");
  Pane pane;
  Caret caret;
  std::vector<std::size_t> right{0}, left;
  for (int i = 0; i < 5; ++i) {
    move(Motion::Right, text, caret, pane);
    right.push_back(caret.pos);
  }
  // The stops are the two syllables of three and two codes, then the blank, the x and the line
  // end, one code each; offset 8 starts the second line.
  EXPECT_EQ(right, (std::vector<std::size_t>{0, 3, 5, 6, 7, 8}));
  for (int i = 0; i < 5; ++i) {
    move(Motion::Left, text, caret, pane);
    left.push_back(caret.pos);
  }
  EXPECT_EQ(left, (std::vector<std::size_t>{7, 6, 5, 3, 0}));
  // Down from column 1 (inside கொ) lands on the start of the கொ below it,
  // and back up on the start of the first.
  caret.moveTo(text, 1);
  move(Motion::Down, text, caret, pane);
  EXPECT_EQ(caret.pos, 8u);
  move(Motion::Up, text, caret, pane);
  EXPECT_EQ(caret.pos, 0u);
  caret.moveTo(text, text.size());
  move(Motion::Right, text, caret, pane);
  EXPECT_EQ(caret.pos, text.size()) << "the end stays the end";
}

TEST(EditBufferSyllables, DelAndBackspaceTakeWholeSyllablesAndUndoPutsThemBack) {
  struct Case {
    const char* text;
    // Counts font codes: the first syllable of the first case takes offsets 0 to 2, so 1 lies
    // inside it and 3 just behind it.
    std::size_t cursor;
    bool backspace;
    const char* left;
    std::size_t cursorAfter;
  };
  const Case cases[] = {
      {"கொடு", 0, false, "டு", 0},  // Del at the start: not காடு
      {"கொ", 3, true, "", 0},       // Backspace after கொ: not கெ
      {"கொடு", 5, true, "கொ", 3},  {"கொடு", 3, false, "கொ", 3},
      {"கொடு", 1, false, "டு", 0},  // a cursor put inside takes its syllable
      {"அகை", 3, true, "அ", 1},    {"ab", 1, true, "b", 0},
  };
  for (const Case& c : cases) {
    const std::string text = tamil::unicodeToCodes(c.text);
    SCOPED_TRACE(std::string(c.text) + (c.backspace ? " Backspace at " : " Del at ") +
                 std::to_string(c.cursor));
    EditBuffer buffer(text, 100);
    buffer.setCursor(c.cursor);
    buffer.beginStep();
    if (c.backspace) {
      buffer.eraseSyllableBefore(buffer.cursor());
    } else {
      buffer.eraseSyllableAt(buffer.cursor());
    }
    // Compared as Unicode because the expected texts are written that way; a syllable that was
    // only partly erased would turn into a different letter here.
    EXPECT_EQ(tamil::codesToNfc(buffer.text()), c.left);
    EXPECT_EQ(buffer.cursor(), c.cursorAfter);
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(buffer.text(), text);
    // Undo restores the stored cursor even where it stood inside a syllable.
    EXPECT_EQ(buffer.cursor(), c.cursor);
  }
}

}  // namespace
}  // namespace eluvir::display
