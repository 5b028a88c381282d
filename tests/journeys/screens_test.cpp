// Journeys through the program's screens on an xterm-like terminal: what a
// user sees, cell by cell, from the opening screen to the end of the run.

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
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
  for (auto [row, col] : std::vector<std::pair<int, int>>{{f.top, f.left},
                                                          {f.top, f.titleCol()},
                                                          {f.bottom(), f.right()},
                                                          {f.top + 1, f.right()}}) {
    const CellAttributes a = j.terminal().attributes(row, col);
    EXPECT_TRUE(same(a, frameLook)) << "frame cell (" << row << "," << col << ") fg " << a.fg
                                    << " bg " << a.bg << " bold " << a.bold << " blink " << a.blink;
  }
  for (auto [row, col] : std::vector<std::pair<int, int>>{{f.bottom() - 1, f.left + 1},
                                                          {f.bottom() - 1, f.right() - 1}}) {
    const CellAttributes a = j.terminal().attributes(row, col);
    EXPECT_TRUE(same(a, textLook)) << "inside cell (" << row << "," << col << ") fg " << a.fg
                                   << " bg " << a.bg << " bold " << a.bold << " blink " << a.blink;
  }
}

// Starts the program on a document and goes through the first edit and view
// to the main menu; `typed` is typed at the start of the text on the way.
[[nodiscard]] testing::AssertionResult toMenu(Journey& j, const std::string& name,
                                              const std::string& contents,
                                              const std::string& typed = "") {
  j.files().write(name, contents);
  if (!j.start()) return testing::AssertionFailure() << "cannot start eluvir";
  if (!j.open(name)) return testing::AssertionFailure() << "no editor" << j.screen();
  if (!typed.empty()) {
    j.type(typed);
    if (!j.waitFor(2, 1, typed)) return testing::AssertionFailure() << "no echo" << j.screen();
  }
  if (!j.editToView()) return testing::AssertionFailure() << "no Tamil view" << j.screen();
  if (!j.viewToMenu()) return testing::AssertionFailure() << "no menu" << j.screen();
  return testing::AssertionSuccess();
}

TEST(OpeningScreen, ShowsWindowThreeAndQuitsWithTheNoticeOnQ) {
  Journey j;
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.atOpeningScreen()) << j.screen();
  EXPECT_TRUE(whole(j, frames::kOpening)) << j.screen();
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
  // the screen after the run, one row up: the shell's prompt starts on a
  // line of its own below its frame, not inside it.
  EXPECT_TRUE(whole(j, frames::kNoticeLeft)) << j.screen();
  expectColours(j, frames::kNoticeLeft, kStartText, kStartFrame);
  EXPECT_TRUE(j.cells(6, 6, 68).find_first_not_of(' ') == std::string::npos)
      << "the opening window's greeting is blanked";
  const std::string& out = j.terminal().output();
  ASSERT_NE(out.rfind("\x1b[25;1H"), std::string::npos) << "the last frame's cursor";
  EXPECT_GT(out.rfind("\r\n"), out.rfind("\x1b[25;1H"));
  const auto cursor = j.terminal().cursor();
  EXPECT_EQ(cursor.row, 24) << j.screen();
  EXPECT_EQ(cursor.col, 0) << j.screen();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(j.row(24), std::string(80, ' ')) << "a fresh line" << j.screen();
  EXPECT_FALSE(j.files().exists("q"));
}

TEST(NewDocument, IsCreatedTypedInShownInTamilAndSavedWithS) {
  Journey j;
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("letter.txt")) << j.screen();
  EXPECT_EQ(j.files().read("letter.txt"), "") << "created empty before it is edited";
  EXPECT_TRUE(whole(j, frames::kEdit)) << j.screen();
  expectColours(j, frames::kEdit, kStartText, kStartFrame);
  EXPECT_EQ(j.editorPosition(), std::pair(1, 1));
  // The status row: the text colours with foreground and background swapped.
  const CellAttributes status = j.terminal().attributes(1, 1);
  EXPECT_EQ(status.fg, lookOf(0x39, j.colours()).fg);
  EXPECT_EQ(status.bg, lookOf(0x39, j.colours()).bg);
  // The key line stands on the message line, bright white on black.
  EXPECT_TRUE(j.shows(24, 0,
                      "F1:Help F3:Search F4:Subst F5:Copy F6:Move F7:Del F8:ExtEdit "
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
  EXPECT_TRUE(whole(j, frames::kDisplay)) << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), "vaNakkam\r\n##Hello##");
  EXPECT_EQ(j.files().read("letter.txt"), "") << "not saved before the menu's s";

  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  EXPECT_TRUE(whole(j, frames::kMainMenu)) << j.screen();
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

void PrintTo(const TamilDrawing& drawing, std::ostream* os) {
  *os << drawing.name;
}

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
    EXPECT_EQ(j.terminal().cellText(1, 1 + static_cast<int>(i)), expected[i])
        << "column " << 1 + i << j.screen();
  }
  // The codes of line 2 went through the transliterator unchanged.
  EXPECT_EQ(j.cells(2, 1, 4), "அன்பு") << j.screen();
  EXPECT_EQ(j.cells(2, 5, 1), " ");
  EXPECT_EQ(j.cells(2, 6, 3), "நாள்") << j.screen();
  // Whatever the drawing, every row keeps its frame at columns 0 and 79.
  EXPECT_TRUE(whole(j, frames::kDisplay)) << j.screen();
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

// Every key of the main menu, and what the screen shows next. The document
// was changed in memory ("9 " typed) so that a save can be told apart. A
// key that ends the run but is not q or s keeps the change in an emergency
// file (status 3).
struct MenuKey {
  const char* name;
  std::function<void(Journey&)> press;
  std::function<bool(Journey&)> next;  // the screen that follows
  bool endsRun;
  bool saves;
  bool keeps = false;
};

void PrintTo(const MenuKey& key, std::ostream* os) {
  *os << key.name;
}

class MainMenuKeys : public testing::TestWithParam<MenuKey> {};

TEST_P(MainMenuKeys, LeadToTheirScreen) {
  const MenuKey& k = GetParam();
  Journey j;
  ASSERT_TRUE(toMenu(j, "doc.txt", "naaL\r\n", "9 "));
  k.press(j);
  ASSERT_TRUE(k.next(j)) << k.name << j.screen();
  if (k.endsRun) {
    EXPECT_EQ(j.exitCode(), k.keeps ? 3 : 0) << j.screen();
  } else {
    EXPECT_FALSE(j.exitCode(300ms)) << "the run goes on after " << k.name;
  }
  EXPECT_EQ(j.files().read("doc.txt"), k.saves ? "9 naaL\r\n" : "naaL\r\n") << k.name;
  EXPECT_EQ(j.files().read("doc.txt.eluvir-rescue-1"),
            k.keeps ? std::optional<std::string>("9 naaL\r\n") : std::nullopt)
      << k.name;
}

bool notice(Journey& j) {
  return j.atNotice();
}
// The notice, and below it the line that says where the change went: the
// report starts below the grid, so the terminal scrolled the notice up.
bool noticeAndWhereTheTextIs(Journey& j) {
  if (!j.waitFor([&] {
        return j.terminal().output().find("; the text of doc.txt is in doc.txt.eluvir-rescue-1") !=
               std::string::npos;
      })) {
    return false;
  }
  j.terminal().settle(50ms);
  for (int top = 0; top <= frames::kNotice.top; ++top) {
    if (j.whole(Frame{top, 5, 20, 70, ""}) && j.shows(top + 5, 11, "ELUVIR.")) return true;
  }
  return false;
}
bool splitScreen(Journey& j) {
  // Both halves, and backup.tam in the bottom one.
  return j.arrived([&] { return j.whole(frames::kTopEdit) && j.cells(13, 1, 2) == "9 "; },
                   frames::kBrowse);
}
bool editor(Journey& j) {
  return j.inEditor() && j.waitFor(2, 1, "9 naaL");
}
bool opening(Journey& j) {
  return j.atOpeningScreen();
}
bool colourSetup(Journey& j) {
  return j.arrived([&] { return j.shows(6 + 13, 6, "Choose one number and press enter key."); },
                   frames::kColorSetup);
}
bool tableView(Journey& j) {
  return j.arrived([&] { return j.shows(1, 1, " SCRIVEX: Latin letters to Tamil"); },
                   frames::kHelp);
}
// A key without a character code at the first menu: the menu goes and the
// run ends, with no notice.
bool endsWithoutNotice(Journey& j) {
  if (!j.exitCode()) return false;
  return !j.shows(5, frames::kMainMenu.titleCol(), frames::kMainMenu.title) &&
         !j.shows(10, 11, "ELUVIR.");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainMenuKeys,
    testing::Values(
        MenuKey{"v", [](Journey& j) { j.type("v"); }, splitScreen, false, false},
        MenuKey{"e", [](Journey& j) { j.type("e"); }, editor, false, false},
        MenuKey{"E", [](Journey& j) { j.type("E"); }, editor, false, false},
        MenuKey{"q", [](Journey& j) { j.type("q"); }, notice, true, false},
        MenuKey{"Q", [](Journey& j) { j.type("Q"); }, notice, true, false},
        MenuKey{"s", [](Journey& j) { j.type("s"); }, notice, true, true},
        MenuKey{"S", [](Journey& j) { j.type("S"); }, notice, true, true},
        MenuKey{"l", [](Journey& j) { j.type("l"); }, opening, false, true},
        MenuKey{"c", [](Journey& j) { j.type("c"); }, colourSetup, false, false},
        MenuKey{"t", [](Journey& j) { j.type("t"); }, tableView, false, false},
        MenuKey{"x", [](Journey& j) { j.type("x"); }, noticeAndWhereTheTextIs, true, false, true},
        MenuKey{"Enter", [](Journey& j) { j.enter(); }, noticeAndWhereTheTextIs, true, false, true},
        MenuKey{"Space", [](Journey& j) { j.type(" "); }, noticeAndWhereTheTextIs, true, false,
                true},
        MenuKey{"Esc", [](Journey& j) { j.esc(); }, noticeAndWhereTheTextIs, true, false, true},
        MenuKey{"Down", [](Journey& j) { j.key(VTERM_KEY_DOWN); }, endsWithoutNotice, true, false,
                true},
        MenuKey{"F1", [](Journey& j) { j.function(1); }, endsWithoutNotice, true, false, true}),
    [](const testing::TestParamInfo<MenuKey>& param) { return std::string(param.param.name); });

TEST(MainMenu, LoadsAnotherDocumentAfterSavingTheFirst) {
  Journey j;
  j.files().write("second.txt", "ulakam\r\n");
  ASSERT_TRUE(toMenu(j, "first.txt", "naaL\r\n", "x"));
  j.type("l");
  ASSERT_TRUE(j.open("second.txt")) << j.screen();
  ASSERT_TRUE(j.waitFor(2, 1, "ulakam")) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  EXPECT_EQ(j.cells(1, 1, 4), "உலகம்") << j.screen();
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  EXPECT_TRUE(j.shows(8, 6, "         FILE IN MEMORY IS <second.txt>.")) << j.screen();
  j.type("q");
  ASSERT_TRUE(j.atNotice());
  EXPECT_EQ(j.exitCode(), 0);
  EXPECT_EQ(j.files().read("first.txt"), "xnaaL\r\n");
  EXPECT_EQ(j.files().read("second.txt"), "ulakam\r\n");
}

// The colour setup: the table of choices, then the next windows in the
// chosen colours.
TEST(ColourSetup, ChoiceNineDrawsTheNextWindowsGreenOnBlueWithARedFrame) {
  Journey j;
  ASSERT_TRUE(toMenu(j, "doc.txt", "naaL\r\n"));
  j.type("c");
  ASSERT_TRUE(colourSetup(j)) << j.screen();
  EXPECT_TRUE(whole(j, frames::kColorSetup)) << j.screen();
  EXPECT_TRUE(j.shows(8, 6, "Window Number  Letter color    Background color"));
  EXPECT_TRUE(j.shows(9, 6, "     1           Yellow          Black"));
  EXPECT_TRUE(j.shows(17, 6, "     9           Green           Blue"));
  j.type(" 9 ");
  ASSERT_TRUE(j.waitFor(20, 6, " 9 ")) << j.screen();
  j.enter();
  ASSERT_TRUE(j.atMainMenu()) << j.screen();
  expectColours(j, frames::kMainMenu, 18, 64);
  j.type("e");
  ASSERT_TRUE(j.inEditor()) << j.screen();
  expectColours(j, frames::kEdit, 18, 64);
  ASSERT_TRUE(j.editToView());
  ASSERT_TRUE(j.viewToMenu());
  j.type("q");
  ASSERT_TRUE(j.atNotice());
  expectColours(j, frames::kNoticeLeft, 18, 64);
  EXPECT_EQ(j.exitCode(), 0);
}

TEST(ColourSetup, AnEntryThatIsNoNumberEndsTheRunWithTheNotice) {
  Journey j;
  ASSERT_TRUE(toMenu(j, "doc.txt", "naaL\r\n"));
  j.type("c");
  ASSERT_TRUE(colourSetup(j)) << j.screen();
  j.type("4x");
  j.enter();
  ASSERT_TRUE(j.atNotice()) << j.screen();
  // The notice keeps the colours of before.
  expectColours(j, frames::kNoticeLeft, kStartText, kStartFrame);
  EXPECT_EQ(j.exitCode(), 0);
}

// The table viewer: table.tam from the current directory when it has one,
// else the one beside the built program; scrolled with the viewer's keys.
TEST(TableView, ShowsTheBuiltTableAndScrollsThroughIt) {
  Journey j;
  ASSERT_TRUE(toMenu(j, "doc.txt", "naaL\r\n"));
  j.type("t");
  ASSERT_TRUE(tableView(j)) << j.screen();
  EXPECT_TRUE(whole(j, frames::kHelp)) << j.screen();
  const std::string firstRow = j.row(1);
  j.key(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(j.waitFor([&] { return j.row(1) != firstRow; })) << j.screen();
  EXPECT_TRUE(whole(j, frames::kHelp)) << "the frame stays while scrolling" << j.screen();
  j.key(VTERM_KEY_HOME, VTERM_MOD_CTRL);
  ASSERT_TRUE(j.waitFor([&] { return j.row(1) == firstRow; })) << j.screen();
  j.key(VTERM_KEY_END, VTERM_MOD_CTRL);
  ASSERT_TRUE(j.waitFor([&] { return j.row(1) != firstRow; })) << j.screen();
  j.esc();
  ASSERT_TRUE(j.atMainMenu()) << j.screen();
  j.type("q");
  ASSERT_TRUE(j.atNotice());
}

TEST(TableView, PrefersTheTableOfTheCurrentDirectory) {
  // Whatever scheme is in force: the current directory's table is the user's own.
  for (const char* scheme : {"", "phonetic"}) {
    SCOPED_TRACE(scheme);
    Journey::Options options;
    if (*scheme != '\0') options.env = {{"SCRIVEX_SCHEME", scheme}};
    Journey j(options);
    j.files().write("table.tam", "MY OWN TABLE\r\n\x86\xe4\x93\xad\r\n");
    ASSERT_TRUE(toMenu(j, "doc.txt", "naaL\r\n"));
    j.type("t");
    ASSERT_TRUE(j.waitFor(1, 1, "MY OWN TABLE")) << j.screen();
    EXPECT_EQ(j.cells(2, 1, 4), "அன்பு");
    j.function(10);
    ASSERT_TRUE(j.atMainMenu()) << "F10 ends the view too" << j.screen();
  }
}

// The table of the scheme that scrivex uses: SCRIVEX_SCHEME, which the
// hand-off inherits, picks table-NAME.tam for the schemes beside the default.
TEST(TableView, ShowsTheTableOfTheSchemeInForce) {
  for (const char* scheme : {"itrans", "tanglish", "phonetic"}) {
    Journey::Options options;
    options.env = {{"SCRIVEX_SCHEME", scheme}};
    Journey j(options);
    ASSERT_TRUE(toMenu(j, "doc.txt", "naaL\r\n"));
    j.type("t");
    ASSERT_TRUE(j.waitFor(1, 2, std::string("SCRIVEX: Latin letters to Tamil, scheme ") + scheme))
        << scheme << j.screen();
    j.esc();
    EXPECT_TRUE(j.atMainMenu()) << j.screen();
  }
}

// The hand-off reads with the default scheme, the lexicon's, unless
// SCRIVEX_SCHEME names the plain one: the split screen shows what it made.
TEST(SplitScreen, TheHandOffReadsWithTheLexiconUnlessThePlainSchemeIsNamed) {
  for (const auto& [scheme, tamil] :
       {std::pair<const char*, const char*>{"", "பள்ளிகளுக்கு"}, {"phonetic", "பல்லிகலுக்கு"}}) {
    SCOPED_TRACE(scheme);
    Journey::Options options;
    if (*scheme != '\0') options.env = {{"SCRIVEX_SCHEME", scheme}};
    Journey j(options);
    ASSERT_TRUE(toMenu(j, "doc.txt", "palligalukku\r\n"));
    j.type("v");
    const std::string want = tamil;
    ASSERT_TRUE(j.waitFor([&] { return j.row(13).find(want) != std::string::npos; })) << j.screen();
  }
}

// Two passes of the split screen, then "m": the document file is saved after
// each top edit, the bottom window shows the transliteration of before, and
// "m" hands the last text to the transliterator.
TEST(SplitScreen, TwoPassesThenMBackToTheMenu) {
  Journey j;
  ASSERT_TRUE(toMenu(j, "doc.txt", "naaL\r\n"));
  j.type("v");
  ASSERT_TRUE(j.waitFor([&] { return j.cells(13, 1, 3) == "நாள்"; })) << j.screen();
  EXPECT_TRUE(whole(j, frames::kBrowse)) << j.screen();
  EXPECT_TRUE(whole(j, frames::kTopEdit)) << j.screen();
  for (const std::string typed : {"ka ", "pa "}) {
    j.esc();
    // The top edit: its key line over the bottom window's lower border.
    ASSERT_TRUE(j.waitFor(24, 0, "F1:Help")) << j.screen();
    ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 1); })) << j.screen();
    j.type(typed);
    ASSERT_TRUE(j.waitFor(2, 1, typed)) << j.screen();
    j.esc();
    ASSERT_TRUE(j.waitFor(
        14, 1, "Warning:Pressing any other key will abort the program loosing all changes."))
        << j.screen();
    EXPECT_TRUE(j.shows(
        13, 1, "<m> processes the file and goes to main menu, <t> goes to bottown window."));
    EXPECT_TRUE(whole(j, frames::kPrompt)) << j.screen();
    EXPECT_EQ(j.row(24), std::string(80, ' ')) << "the message line is back" << j.screen();
    EXPECT_EQ(j.terminal().cellText(20, 0), "│") << "window 5 below the prompt";
    if (typed == "ka ") {
      EXPECT_EQ(j.files().read("doc.txt"), "ka naaL\r\n") << "saved after the top edit";
      j.type("t");
      // A fresh bottom window with the transliteration of before.
      ASSERT_TRUE(j.waitFor([&] {
        return j.shows(12, frames::kBrowse.titleCol(), frames::kBrowse.title);
      })) << j.screen();
      ASSERT_TRUE(j.waitFor([&] { return j.cells(13, 1, 3) == "நாள்"; })) << j.screen();
      EXPECT_TRUE(whole(j, frames::kBrowse)) << j.screen();
    }
  }
  EXPECT_EQ(j.files().read("doc.txt"), "pa ka naaL\r\n");
  j.type("m");
  ASSERT_TRUE(j.atMainMenu()) << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), "pa ka naaL\r\n");
  // The split screen stays under the menu.
  EXPECT_TRUE(j.shows(0, frames::kTopEdit.titleCol(), frames::kTopEdit.title)) << j.screen();
  j.type("v");
  ASSERT_TRUE(j.waitFor([&] { return j.cells(13, 1, 2) == "ப "; }))
      << "the new transliteration" << j.screen();
  j.esc();
  ASSERT_TRUE(j.waitFor(24, 0, "F1:Help")) << j.screen();
  j.esc();
  ASSERT_TRUE(j.waitFor(14, 1, "Warning:")) << j.screen();
  j.type("x");
  ASSERT_TRUE(j.atNotice()) << "any other key ends the run" << j.screen();
  EXPECT_EQ(j.exitCode(), 0);
  EXPECT_EQ(j.files().read("doc.txt"), "pa ka naaL\r\n");
}

// ELUVIR_LIVE=on: the bottom window follows the top edit once typing
// pauses, before any Esc, and Ctrl-K L turns that off, the image staying.
TEST(SplitScreen, TheBottomWindowFollowsTheEditWithTheSetting) {
  Journey j(Journey::Options{.env = {{"ELUVIR_LIVE", "on"}}});
  ASSERT_TRUE(toMenu(j, "doc.txt", "naaL\r\n"));
  j.type("v");
  ASSERT_TRUE(j.waitFor([&] { return j.cells(13, 1, 3) == "நாள்"; })) << j.screen();
  j.esc();
  ASSERT_TRUE(j.waitFor(24, 0, "F1:Help")) << j.screen();
  j.type("vaNakkam ");
  ASSERT_TRUE(j.waitFor([&] { return j.cells(13, 1, 9) == "வணக்கம் நாள்"; })) << j.screen();
  EXPECT_TRUE(whole(j, frames::kTopEdit)) << j.screen();
  j.ctrl('k');
  j.type("l");
  j.type("x");
  ASSERT_TRUE(j.waitFor(2, 1, "vaNakkam xnaaL")) << j.screen();
  EXPECT_EQ(j.cells(13, 1, 9), "வணக்கம் நாள்") << "no longer following" << j.screen();
  j.esc();
  ASSERT_TRUE(j.waitFor(14, 1, "Warning:")) << j.screen();
  j.type("m");
  ASSERT_TRUE(j.atMainMenu()) << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), "vaNakkam xnaaL\r\n");
}

// The editor's own keys: help, search and search again, a block copied and
// deleted, all on a text whose lines the status row locates.
TEST(Editor, HelpSearchAndBlockKeys) {
  Journey j;
  j.files().write("doc.txt", "one two\r\nthree two\r\nfour\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  ASSERT_TRUE(j.waitFor(4, 1, "four")) << j.screen();
  const std::string before = j.row(2);

  j.function(1);
  ASSERT_TRUE(j.waitFor([&] {
    return j.screen().find("Editor keys. Press any key to go on editing.") != std::string::npos;
  })) << j.screen();
  EXPECT_NE(j.screen().find("Ctrl-K B  Ctrl-K K  mark begin, end"), std::string::npos)
      << j.screen();
  j.type(" ");
  ASSERT_TRUE(j.waitFor([&] {
    return j.row(2) == before && j.screen().find("Editor keys") == std::string::npos;
  })) << "the help goes and the text is back"
      << j.screen();

  j.function(3);
  ASSERT_TRUE(j.waitFor([&] { return j.screen().find("Search for: ") != std::string::npos; }))
      << j.screen();
  j.type("two");
  j.enter();
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 5); })) << j.screen();
  j.function(3, VTERM_MOD_SHIFT);
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(2, 7); })) << j.screen();

  // Mark "three " as a block, copy it to the start of line 3, delete the block.
  j.key(VTERM_KEY_HOME);
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(2, 1); })) << j.screen();
  j.ctrl('k');
  j.type("b");
  for (int i = 0; i < 6; ++i) j.key(VTERM_KEY_RIGHT);
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(2, 7); })) << j.screen();
  j.ctrl('k');
  j.type("k");
  // The block shows in the swapped colours.
  ASSERT_TRUE(j.waitFor([&] {
    return j.terminal().attributes(3, 1).bg == lookOf(0x39, j.colours()).bg;
  })) << j.screen();
  EXPECT_EQ(j.terminal().attributes(3, 7).bg, lookOf(kStartText, j.colours()).bg);
  j.key(VTERM_KEY_DOWN);
  j.key(VTERM_KEY_HOME);
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(3, 1); })) << j.screen();
  j.function(5);
  ASSERT_TRUE(j.waitFor(4, 1, "three four")) << j.screen();
  j.function(7);
  ASSERT_TRUE(j.waitFor(4, 1, "four ")) << j.screen();
  EXPECT_TRUE(j.shows(3, 1, "three two")) << "F7 deletes the copy, the marked block" << j.screen();

  j.function(10);
  ASSERT_TRUE(j.atTamilView()) << "F10 ends the edit" << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), "one two\r\nthree two\r\nfour\r\n");
}

// Ctrl-Break is SIGINT or SIGQUIT, or the break key Ctrl-\: the run ends at
// once with "Program interrupted", nothing saved. (A hang-up and SIGTERM keep
// the edit: see the failure journeys.)
struct BreakWay {
  const char* name;
  std::function<void(Journey&)> press;
};
class Break : public testing::TestWithParam<BreakWay> {};

TEST_P(Break, DuringTheEditEndsTheRunAndSavesNothing) {
  Journey j;
  j.files().write("doc.txt", "naaL\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  j.type("lost ");
  ASSERT_TRUE(j.waitFor(2, 1, "lost naaL")) << j.screen();
  GetParam().press(j);
  ASSERT_TRUE(j.waitFor([&] {
    return j.screen().find("Program interrupted") != std::string::npos;
  })) << j.screen();
  EXPECT_EQ(j.exitCode(), 130);
  EXPECT_EQ(j.files().read("doc.txt"), "naaL\r\n");
  EXPECT_FALSE(j.files().exists("backup.doc"));
  // The edit window stays, scrolled up one row with the key line by the
  // line the shell goes on with.
  EXPECT_EQ(j.cells(22, 0, 1), "└") << "the edit window stays" << j.screen();
  EXPECT_EQ(j.cells(22, 79, 1), "┘") << j.screen();
  EXPECT_EQ(j.row(23).rfind("F1:Help", 0), 0u) << j.screen();
  EXPECT_EQ(j.terminal().cursor().row, 24) << j.screen();
  EXPECT_EQ(j.terminal().cursor().col, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Break,
    testing::Values(
        BreakWay{"SIGINT", [](Journey& j) { ASSERT_EQ(kill(j.terminal().pid(), SIGINT), 0); }},
        BreakWay{"SIGQUIT", [](Journey& j) { ASSERT_EQ(kill(j.terminal().pid(), SIGQUIT), 0); }},
        BreakWay{"CtrlBackslash",
                 [](Journey& j) { j.terminal().sendChar(U'\\', VTERM_MOD_CTRL); }}),
    [](const testing::TestParamInfo<BreakWay>& param) { return std::string(param.param.name); });

// Run-time errors: the number and message on row 22 of the whole screen,
// bright, "Press the SPACE bar" on row 24 (not for 2005), one key, then
// "Program interrupted".
TEST(RunTimeError, AnInterpreterThatCannotStartIsError1003) {
  // A file the interpreter's name can open, but not start.
  const ScratchDir elsewhere;
  elsewhere.write("not-a-shell", "this is no program\n");
  Journey k(Journey::Options{.env = {{"COMSPEC", (elsewhere.path() / "not-a-shell").string()}}});
  k.files().write("doc.txt", "naaL\r\n");
  ASSERT_TRUE(k.start());
  ASSERT_TRUE(k.open("doc.txt")) << k.screen();
  k.esc();
  ASSERT_TRUE(k.waitFor(22, 0, "1003 ")) << k.screen();
  ASSERT_TRUE(k.waitFor(24, 0, "Press the SPACE bar")) << k.screen();
  EXPECT_EQ(k.terminal().attributes(22, 0).fg, lookOf(15, k.colours()).fg);
  EXPECT_EQ(k.terminal().attributes(24, 0).fg, lookOf(15, k.colours()).fg);
  EXPECT_FALSE(k.exitCode(300ms)) << "waits for a key";
  k.type(" ");
  ASSERT_TRUE(k.waitFor([&] {
    return k.screen().find("Program interrupted") != std::string::npos;
  })) << k.screen();
  EXPECT_EQ(k.exitCode(), 1);
}

TEST(RunTimeError, ATextTooLargeForTheEditorIsError2005WithoutTheSpaceBarLine) {
  Journey j;
  j.files().write("big.txt", std::string(65'355, 'a'));
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.atOpeningScreen());
  j.type("big.txt");
  j.enter();
  ASSERT_TRUE(j.waitFor(22, 0, "2005 ")) << j.screen();
  EXPECT_FALSE(j.shows(24, 0, "Press the SPACE bar")) << j.screen();
  EXPECT_FALSE(j.exitCode(300ms)) << "waits for a key";
  j.type("x");
  ASSERT_TRUE(j.waitFor([&] {
    return j.screen().find("Program interrupted") != std::string::npos;
  })) << j.screen();
  EXPECT_EQ(j.exitCode(), 1);
  EXPECT_EQ(j.files().read("big.txt")->size(), 65'355u);
}

// The terminal's size: too small shows one line asking for more, and the
// screen comes back whole once the terminal is large enough.
TEST(TerminalSize, TooSmallAsksToEnlargeThenDrawsOnceResized) {
  Journey j(Journey::Options{.rows = 24, .cols = 80});
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.waitFor(0, 0, "Please enlarge the terminal to at least 80x25.")) << j.screen();
  j.terminal().resize(25, 80);
  ASSERT_TRUE(j.atOpeningScreen()) << j.screen();
  EXPECT_TRUE(whole(j, frames::kOpening)) << j.screen();
  j.type("doc.txt");
  ASSERT_TRUE(j.waitFor(15, 6, "doc.txt")) << j.screen();
  // Narrower while the name is typed, then wide again: the same screen.
  j.terminal().resize(25, 60);
  ASSERT_TRUE(j.waitFor(0, 0, "Please enlarge the terminal to at least 80x")) << j.screen();
  j.terminal().resize(30, 100);
  ASSERT_TRUE(j.atOpeningScreen()) << j.screen();
  EXPECT_TRUE(j.shows(15, 6, "doc.txt")) << j.screen();
  EXPECT_TRUE(whole(j, frames::kOpening)) << "at the top-left of a larger terminal" << j.screen();
  EXPECT_EQ(j.cells(5, 75, 25), std::string(25, ' '));
  EXPECT_EQ(j.row(27), std::string(100, ' '));
  j.enter();
  ASSERT_TRUE(j.inEditor()) << j.screen();
}

}  // namespace
}  // namespace eluvir::journey
