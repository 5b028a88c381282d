// Journeys through the program's screens on an xterm-like terminal: what a
// user sees, cell by cell, from the opening screen to the end of the run.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "journey.h"

namespace eluvir::journey {
namespace {

using namespace std::chrono_literals;

// The cells of a frame and of an inside area carry the window's colours.
void expectColours(const Journey& j, const Frame& f, std::uint8_t text, std::uint8_t frame) {
  const CellAttributes frameLook = lookOf(frame, j.colours());
  const CellAttributes textLook = lookOf(text, j.colours());
  const auto same = [](const CellAttributes& a, const CellAttributes& b) {
    return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink &&
           a.reverse == b.reverse && a.underline == b.underline;
  };
  for (auto [row, col] : std::vector<std::pair<int, int>>{
           {f.top, f.left}, {f.top, f.titleCol()}, {f.bottom(), f.right()}, {f.top + 1, f.right()}}) {
    const CellAttributes a = j.terminal().attributes(row, col);
    EXPECT_TRUE(same(a, frameLook)) << "frame cell (" << row << "," << col << ") fg " << a.fg
                                    << " bg " << a.bg << " bold " << a.bold << " blink " << a.blink;
  }
  for (auto [row, col] : std::vector<std::pair<int, int>>{
           {f.bottom() - 1, f.left + 1}, {f.bottom() - 1, f.right() - 1}}) {
    const CellAttributes a = j.terminal().attributes(row, col);
    EXPECT_TRUE(same(a, textLook)) << "inside cell (" << row << "," << col << ") fg " << a.fg
                                   << " bg " << a.bg << " bold " << a.bold << " blink " << a.blink;
  }
}

TEST(OpeningScreen, ShowsWindowThreeAndQuitsWithTheNoticeOnQ) {
  Journey j;
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.atOpeningScreen()) << j.screen();
  EXPECT_EQ(frameProblems(j, frames::kOpening), "") << j.screen();
  expectColours(j, frames::kOpening, kStartText, kStartFrame);
  // The greeting: Tamil letters from inside column 16 of row 1, each in its
  // own cell, drawn on xterm glyph by glyph.
  EXPECT_EQ(j.cells(7, 6 + 16, 4), "அன்பு") << j.screen();
  EXPECT_TRUE(j.shows(9, 6, "       TAMIL - ENGLISH BILINGUAL TEXT PROCESSOR CUM VIEWER."));
  EXPECT_TRUE(j.shows(13, 6, "           ENTER YOUR FILENAME THAT NEEDS TO BE TAMILIZED. "));
  EXPECT_TRUE(j.shows(21, 6, "                 ***********IMPORTANT*************"));
  EXPECT_TRUE(j.shows(22, 6, "         (DON'T GIVE FILES WITH MORE THAN 30KB OF SIZE.)"));
  EXPECT_TRUE(j.shows(23, 6, "               (SEE README FILE FOR MORE DETAILS.)"));
  // The name is typed on row 9 of the inside, the cursor after it.
  j.type("q");
  ASSERT_TRUE(j.waitFor(15, 6, "q"));
  EXPECT_EQ(j.terminal().cursor().row, 15);
  EXPECT_EQ(j.terminal().cursor().col, 7);
  j.enter();
  ASSERT_TRUE(j.atNotice()) << j.screen();
  EXPECT_EQ(j.exitCode(), 0);
  // The notice window stands where the opening window stood and stays on
  // the screen after the run; the cursor is left after its last line.
  EXPECT_EQ(frameProblems(j, frames::kNotice), "") << j.screen();
  expectColours(j, frames::kNotice, kStartText, kStartFrame);
  EXPECT_TRUE(j.cells(7, 6, 68).find_first_not_of(' ') == std::string::npos)
      << "the opening window's greeting is blanked";
  const auto cursor = j.terminal().cursor();
  EXPECT_EQ(cursor.row, 21) << j.screen();
  const std::string lastLine = j.cells(21, 6, 68);
  EXPECT_EQ(cursor.col, 6 + static_cast<int>(lastLine.find_last_not_of(' ')) + 1) << j.screen();
  EXPECT_TRUE(cursor.visible);
  EXPECT_FALSE(j.files().exists("q"));
}

TEST(NewDocument, IsCreatedTypedInShownInTamilAndSavedWithS) {
  Journey j;
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("letter.txt")) << j.screen();
  EXPECT_EQ(j.files().read("letter.txt"), "") << "created empty before it is edited";
  EXPECT_EQ(frameProblems(j, frames::kEdit), "") << j.screen();
  expectColours(j, frames::kEdit, kStartText, kStartFrame);
  EXPECT_EQ(j.editorPosition(), std::pair(1, 1));
  // The status row: the text colours with foreground and background swapped.
  const CellAttributes status = j.terminal().attributes(1, 1);
  EXPECT_EQ(status.fg, lookOf(0x39, j.colours()).fg);
  EXPECT_EQ(status.bg, lookOf(0x39, j.colours()).bg);
  // The key line stands on the message line, bright white on black.
  EXPECT_TRUE(j.shows(24, 0, "F1:Help F3:Search F4:Subst F5:Copy F6:Move F7:Del F8:ExtEdit "
                             "F9:ExtCopy F10:End"));
  EXPECT_EQ(j.terminal().attributes(24, 0).fg, lookOf(15, j.colours()).fg);

  j.type("vaNakkam");
  j.enter();
  j.type("##Hello##");
  ASSERT_TRUE(j.waitFor(3, 1, "##Hello##")) << j.screen();
  EXPECT_TRUE(j.shows(2, 1, "vaNakkam"));
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(2, 10); })) << j.screen();

  ASSERT_TRUE(j.editToView()) << j.screen();
  ASSERT_TRUE(j.waitFor(2, 1, "Hello ")) << j.screen();
  EXPECT_EQ(j.cells(1, 1, 6), "வணக்கம் ") << j.screen();
  EXPECT_EQ(frameProblems(j, frames::kDisplay), "") << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), "vaNakkam\r\n##Hello##");
  EXPECT_EQ(j.files().read("letter.txt"), "") << "not saved before the menu's s";

  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  EXPECT_EQ(frameProblems(j, frames::kMainMenu), "") << j.screen();
  EXPECT_TRUE(j.shows(6, 6, "       TAMIL - ENGLISH BILINGUAL WORD PROCESSOR CUM VIEWER."));
  EXPECT_TRUE(j.shows(8, 6, "         FILE IN MEMORY IS <letter.txt>."));
  EXPECT_TRUE(j.shows(9, 6, "<PRESS> <v> TO EDIT<letter.txt> CONSULTING THE TAMIL FILE."));
  EXPECT_TRUE(j.shows(13, 6, "        <s> TO SAVE <letter.txt> AND RETURN TO DOS."));
  EXPECT_EQ(j.terminal().cursor().row, 6 + 17);
  EXPECT_EQ(j.terminal().cursor().col, 6);

  j.type("s");
  ASSERT_TRUE(j.atNotice()) << j.screen();
  EXPECT_EQ(j.exitCode(), 0);
  EXPECT_EQ(j.files().read("letter.txt"), "vaNakkam\r\n##Hello##");
}

// A document that already holds Tamil, both as Latin letters and as font
// codes, edited and then shown in Tamil in window 2, on a terminal that is
// given Tamil glyph by glyph (as xterm wants it) and one that is given whole
// runs in logical order (as terminals that shape Tamil want it).
struct TamilDrawing {
  const char* name;
  const char* env;
  // The cells of "vaNakkam pEsu" in the view, from column 1.
  std::vector<std::string> cells;
};

class TamilDocument : public testing::TestWithParam<TamilDrawing> {};

TEST_P(TamilDocument, IsEditedTransliteratedAndShownInTamilInWindowTwo) {
  Journey j(Journey::Options{.env = {{"ELUVIR_TAMIL", GetParam().env}}});
  // Line 2 holds the font codes of the greeting's first word.
  j.files().write("story.txt", "pEsu\r\n\x86\xe4\x93\xad naaL\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("story.txt")) << j.screen();
  // The editor shows the codes as Tamil letters, one cell each.
  ASSERT_TRUE(j.waitFor(2, 1, "pEsu")) << j.screen();
  EXPECT_EQ(j.cells(3, 1, 5), "அன்பு ") << j.screen();
  EXPECT_TRUE(j.shows(3, 5, " naaL"));
  EXPECT_EQ(j.terminal().cellText(3, 79), "│") << j.screen();

  j.type("vaNakkam ");
  ASSERT_TRUE(j.waitFor(2, 1, "vaNakkam pEsu")) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  ASSERT_TRUE(j.waitFor([&] { return j.terminal().cellText(1, 1) == "வ"; })) << j.screen();
  const std::vector<std::string>& expected = GetParam().cells;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(j.terminal().cellText(1, 1 + static_cast<int>(i)), expected[i]) << "column " << 1 + i << j.screen();
  }
  // The codes of line 2 went through the transliterator unchanged.
  EXPECT_EQ(j.cells(2, 1, 4), "அன்பு") << j.screen();
  EXPECT_EQ(j.cells(2, 5, 1), " ");
  EXPECT_EQ(j.cells(2, 6, 3), "நாள்") << j.screen();
  // Whatever the drawing, every row keeps its frame at columns 0 and 79.
  EXPECT_EQ(frameProblems(j, frames::kDisplay), "") << j.screen();
  for (int row = 1; row <= 2; ++row) {
    EXPECT_EQ(j.cells(row, 1 + 30, 48), std::string(48, ' ')) << "row " << row << " after the text";
  }
  EXPECT_EQ(j.files().read("backup.doc"), "vaNakkam pEsu\r\n\x86\xe4\x93\xad naaL\r\n");

  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  j.type("q");
  ASSERT_TRUE(j.atNotice()) << j.screen();
  EXPECT_EQ(j.exitCode(), 0);
  EXPECT_EQ(j.files().read("story.txt"), "pEsu\r\n\x86\xe4\x93\xad naaL\r\n")
      << "q leaves the file as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, TamilDocument,
    testing::Values(
        // Visual order: the prefix sign of pE stands in the cell before its consonant.
        TamilDrawing{"glyphs", "glyphs", {"வ", "ண", "க்", "க", "ம்", " ", "ே", "ப", "ச", "ு", " "}},
        // Logical order: the terminal puts the sign after the consonant.
        TamilDrawing{"runs", "runs", {"வ", "ண", "க்", "க", "ம்", " ", "ப", "ே", "ச", "ு", " "}}),
    [](const testing::TestParamInfo<TamilDrawing>& param) { return param.param.name; });

}  // namespace
}  // namespace eluvir::journey
