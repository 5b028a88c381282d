/*
 * Checks the line, column, word and colour arithmetic with fixed texts, then the working copy with
 * short chains of edits. The arithmetic tests compare results with positions counted by hand in
 * small strings. The EditBuffer tests each build their own buffer, change it and look at the text,
 * the block or the undo steps afterwards. A shared helper wraps one change in a step, undoes it
 * and compares text, cursor and block with the start.
 */
#include "display/edit_buffer.h"

#include <gtest/gtest.h>

#include <functional>

#include "display/view_pane.h"

namespace eluvir::display {
namespace {

// --- Line and column arithmetic ------------------------------------------------

struct ColumnCase {
  std::string text;
  std::size_t pos;
  int column;
};

class ColumnAt : public testing::TestWithParam<ColumnCase> {};

// A tab moves to the next multiple of eight, counted from the line's own start: in "abcdefgh\tx"
// it stands at column 8, so x lands on 16. Bytes above 127 take one column each.
TEST_P(ColumnAt, CountsTabsToMultiplesOfEight) {
  EXPECT_EQ(columnAt(GetParam().text, GetParam().pos), GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColumnAt,
                         testing::Values(ColumnCase{"abc", 0, 0}, ColumnCase{"abc", 3, 3},
                                         ColumnCase{"\tx", 1, 8}, ColumnCase{"abcde\tx", 6, 8},
                                         ColumnCase{"abcdefgh\tx", 9, 16},
                                         ColumnCase{"ab\n\tx", 4, 8},
                                         ColumnCase{"\xe0\xa1\tx", 3, 8}));

// The tab at byte 1 fills columns 1 to 7, so column 3 still belongs to it and 'b' begins at column
// 8. The last check starts from the second line, at byte 5.
TEST(PosAtColumn, LandsOnTheByteWhoseCellsHoldTheColumn) {
  const std::string text = "a\tbc\nxy";
  EXPECT_EQ(posAtColumn(text, 0, 0), 0u);
  EXPECT_EQ(posAtColumn(text, 0, 3), 1u);   // inside the tab
  EXPECT_EQ(posAtColumn(text, 0, 8), 2u);   // 'b'
  EXPECT_EQ(posAtColumn(text, 0, 40), 4u);  // past the end: the line end
  EXPECT_EQ(posAtColumn(text, 5, 1), 6u);
}

// A final line end opens one more, empty line: the seven bytes here make four lines, the last
// starting at 7. An empty text still counts as one line.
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

TEST(Words, MoveOverWordsAndTamilBytes) {
  const std::string text = "foo, b\xe0\xa1r\n  baz";
  EXPECT_EQ(wordRight(text, 0), 5u);
  EXPECT_EQ(wordRight(text, 5), 12u);  // across the line end
  EXPECT_EQ(wordLeft(text, 12), 5u);
  EXPECT_EQ(wordLeft(text, 3), 0u);
  EXPECT_EQ(wordRight(text, 12), text.size());
}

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
  // The block set below needs a start text of at least three bytes.
  EditBuffer buffer(start, 100);
  buffer.setCursor(1);
  buffer.block() = Block{1, 3, false};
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
        // Both changes share one step, so a single undo must take back the two. Position 5 is the
        // end of the text already shortened by the erase.
        b.erase(0, 1);
        ASSERT_TRUE(b.insert(5, "\n"));
      },
      "bcdef\n");
}

TEST(EditBuffer, BlockEndsFollowTheText) {
  EditBuffer buffer("abcdef", 100);
  buffer.block() = Block{2, 4, false};
  ASSERT_TRUE(buffer.insert(0, "xx"));  // before the block: both move
  EXPECT_EQ(buffer.block(), (Block{4, 6, false}));
  ASSERT_TRUE(buffer.insert(4, "y"));  // at its beginning: stays outside
  EXPECT_EQ(buffer.block(), (Block{5, 7, false}));
  ASSERT_TRUE(buffer.insert(7, "z"));  // at its end: joins it
  EXPECT_EQ(buffer.blockText(), "cdz");
  // The erase takes "y" and the block's "c", so the beginning falls back to 4, where the removed
  // range started.
  buffer.erase(4, 2);  // over the beginning
  EXPECT_EQ(buffer.text(), "xxabdzef");
  EXPECT_EQ(buffer.blockText(), "dz");
}

TEST(EditBuffer, CapacityRefusesGrowthAndChangesNothing) {
  EditBuffer buffer("abc", 4);
  // This fills the copy to its four bytes; from here a change is accepted only if it adds no
  // length.
  EXPECT_TRUE(buffer.insert(3, "d"));
  EXPECT_EQ(buffer.room(), 0u);
  EXPECT_FALSE(buffer.insert(0, "e"));
  EXPECT_FALSE(buffer.replace(0, 1, "xy"));
  EXPECT_TRUE(buffer.replace(0, 2, "xy"));  // no growth
  EXPECT_EQ(buffer.text(), "xycd");
}

TEST(EditBuffer, TypingCollectsIntoOneStepUntilBroken) {
  EditBuffer buffer("", 100);
  for (char c : std::string("word")) {
    // Each character asks for a typing step, yet the four end up in one, as the second undo below
    // shows.
    buffer.beginStep(true);
    ASSERT_TRUE(buffer.insert(buffer.size(), std::string(1, c)));
  }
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
  // Of the 105 steps the five oldest are forgotten, so five characters remain when undo runs out.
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
  // Position 5 lies behind the one remaining byte, so this erase does nothing, and the undo must
  // reach the step before it.
  buffer.erase(5, 1);
  ASSERT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), "ab");
}

}  // namespace
}  // namespace eluvir::display
