// The terminal console on real terminal types: the probe program runs under
// a pseudo-terminal and libvterm shows what it drew.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <string>

#include "base/utf8.h"
#include "probe_layout.h"
#include "pty_harness.h"
#include "tamil/font.h"
#include "tamil/glyph_plan.h"
#include "tamil/word_layout.h"

namespace eluvir::terminal_test {
namespace {

// ELUVIR_TERMINAL_PROBE has to be defined by the build as the probe's path; start executes it
// without searching PATH.
const std::string kProbe = ELUVIR_TERMINAL_PROBE;

// PC colour numbers as terminal palette numbers.
constexpr int kTerminalColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Starts the probe on construction. An ASSERT cannot return out of a constructor, so the outcome
// is kept in `started` and each test asserts it before calling drawn.
struct Probe {
  explicit Probe(PtySession::Options options, const PtySession::Env& env = {})
      : session(std::move(options)) {
    started = session.start(kProbe, {}, env);
  }
  // Waits for the probe's whole frame: the title comes first and the cursor,
  // placed and shown, last, so a frame that reaches the terminal in pieces
  // on a busy machine is not read half drawn.
  bool drawn() {
    return session.waitUntil([&] {
      const auto cursor = session.cursor();
      return session.rowText(0).rfind(probe::kTitle, 0) == 0 && cursor.visible &&
             cursor.row == probe::kKeyRow;
    });
  }
  // Waits for the echo of the n-th key and returns the echo line.
  std::string key(int n) {
    // The colon is part of the prefix so that waiting for key 1 is not satisfied by the echo of
    // key 10.
    const std::string prefix = "key " + std::to_string(n) + ":";
    if (!session.waitUntil(
            [&] { return session.rowText(probe::kEchoRow).rfind(prefix, 0) == 0; })) {
      // A missing echo comes back as text rather than as a failure here, so the caller's
      // comparison prints what the row really held.
      return "no echo for key " + std::to_string(n) +
             ", row shows: " + session.rowText(probe::kEchoRow);
    }
    std::string row = session.rowText(probe::kEchoRow);
    // Drops the prefix with its blank and then the padding: "key 1: ch=97 scan=0" followed by
    // blanks becomes "ch=97 scan=0".
    row = row.substr(prefix.size() + 1);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  PtySession session;
  bool started = false;
};

// Joins the text of `count` columns. The right half of a wide glyph adds nothing, so the result
// may hold fewer characters than columns.
std::string cells(const PtySession& s, int row, int col, int count) {
  std::string text;
  for (int c = col; c < col + count; ++c) text += s.cellText(row, c);
  return text;
}

// Compares palette numbers, which differ from PC numbers because red and blue swap places. The
// title's 0x1f is PC 15 on 1 and shows as 15 on 4.
TEST(TerminalScreen, GridLandsInItsCellsWithItsColours) {
  Probe p({.term = "xterm-256color"});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn()) << p.session.rowText(0);
  const PtySession& s = p.session;
  auto title = s.attributes(0, 0);
  EXPECT_EQ(title.fg, 15);
  EXPECT_EQ(title.bg, 4) << "PC blue is terminal colour 4";
  EXPECT_FALSE(title.bold);
  EXPECT_EQ(s.cellText(1, 0), "┌");
  EXPECT_EQ(s.cellText(1, 40), "─");
  EXPECT_EQ(s.cellText(1, 79), "┐");
  EXPECT_EQ(s.cellText(5, 79), "│");
  EXPECT_EQ(s.cellText(10, 0), "└");
  EXPECT_EQ(s.cellText(10, 79), "┘");
  // Attribute 0x7c is PC colour 12 on 7; kTerminalColour turns these into 9 and 7.
  EXPECT_EQ(s.attributes(1, 0).fg, 9);
  EXPECT_EQ(s.attributes(1, 0).bg, 7);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("colour " + std::to_string(i));
    EXPECT_EQ(s.cellText(probe::kColourRow, probe::kColourCol + i), std::string(1, char('A' + i)));
    const auto a = s.attributes(probe::kColourRow, probe::kColourCol + i);
    EXPECT_EQ(a.fg, kTerminalColour[i]);
    // Follows colourAttr in the layout header. For i = 9 the foreground is PC 9, terminal 12, and
    // the background is PC 7 - 1 = 6, terminal 3.
    EXPECT_EQ(a.bg, kTerminalColour[7 - i % 8]);
    EXPECT_FALSE(a.bold || a.blink);
  }
  const auto blink = s.attributes(probe::kBlinkRow, probe::kBlinkCol);
  EXPECT_TRUE(blink.blink);
  EXPECT_EQ(blink.fg, 11);
  EXPECT_EQ(blink.bg, 0);
  // The cell right after the five letters of BLINK: the attribute must be switched off again where
  // the word ends.
  EXPECT_FALSE(s.attributes(probe::kBlinkRow, probe::kBlinkCol + 5).blink);
  const auto cursor = s.cursor();
  EXPECT_EQ(cursor.row, probe::kKeyRow);
  // Column 6 is one blank after the five characters of "keys:", where the probe asks for the
  // cursor.
  EXPECT_EQ(cursor.col, 6);
  EXPECT_TRUE(cursor.visible);
}

// One way for a terminal to announce direct colour: through its type, through `env`, or both
// together.
struct DirectColourCase {
  const char* name;
  const char* term;
  PtySession::Env env;
};

class DirectColour : public ::testing::TestWithParam<DirectColourCase> {};

// Where the terminal takes direct colour, every cell gets the PC palette's
// exact colour, so the terminal's own palette cannot change the screen.
TEST_P(DirectColour, ColoursAreThePcPalette) {
  // Here fgRgb and bgRgb are checked instead of fg and bg. A cell drawn from the palette would
  // leave them at -1 and fail.
  Probe p({.term = GetParam().term}, GetParam().env);
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  const PtySession& s = p.session;
  constexpr int kPcRgb[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                              0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                              0xff5555, 0xff55ff, 0xffff55, 0xffffff};
  EXPECT_EQ(s.attributes(0, 0).fgRgb, 0xffffff);
  EXPECT_EQ(s.attributes(0, 0).bgRgb, 0x0000aa);
  EXPECT_EQ(s.attributes(1, 0).fgRgb, 0xff5555) << "frame: light red on light grey";
  EXPECT_EQ(s.attributes(1, 0).bgRgb, 0xaaaaaa);
  EXPECT_EQ(s.attributes(probe::kTamilRow, probe::kTamilCol).fgRgb, 0x55ffff);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("colour " + std::to_string(i));
    const auto a = s.attributes(probe::kColourRow, probe::kColourCol + i);
    EXPECT_EQ(a.fgRgb, kPcRgb[i]);
    // For i = 9 this expects 0x5555ff on kPcRgb[6], which is the brown 0xaa5500 and not a dark
    // yellow.
    EXPECT_EQ(a.bgRgb, kPcRgb[7 - i % 8]);
    EXPECT_FALSE(a.bold);
  }
}

// The first two rely on COLORTERM, with its two usual values, and the third on the terminal type
// alone, with nothing added to the environment.
INSTANTIATE_TEST_SUITE_P(
    Terminals, DirectColour,
    ::testing::Values(DirectColourCase{"Colorterm", "xterm-256color", {{"COLORTERM", "truecolor"}}},
                      DirectColourCase{"Colorterm24bit", "screen", {{"COLORTERM", "24bit"}}},
                      DirectColourCase{"TerminfoRgb", "xterm-direct", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// COLORTERM may be inherited from elsewhere, so it must not give colour to a type that has none.
// The frame has to come out in reverse and bold, with both foreground fields at -1.
TEST(TerminalScreen, MonochromeStaysMonochromeWhateverColortermSays) {
  Probe p({.term = "vt100"}, {{"COLORTERM", "truecolor"}});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  const auto frame = p.session.attributes(1, 0);
  EXPECT_TRUE(frame.reverse && frame.bold);
  EXPECT_EQ(frame.fgRgb, -1);
  EXPECT_EQ(frame.fg, -1);
}

TEST(TerminalScreen, EightColoursShowBrightAsBold) {
  Probe p({.term = "linux"});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("colour " + std::to_string(i));
    const auto a = p.session.attributes(probe::kColourRow, probe::kColourCol + i);
    // Only eight colours can be named, so PC 12 is expected as terminal colour 1 with bold, and PC
    // 4 as the same colour without it.
    EXPECT_EQ(a.fg, kTerminalColour[i % 8]);
    EXPECT_EQ(a.bold, i >= 8);
  }
  EXPECT_EQ(p.session.cellText(1, 0), "┌");
}

// The eight-colour entries of xterm-like terminals (xterm's own default
// type, screen) get the bright colours as colours, not as the bold face.
TEST(TerminalScreen, EightColourXtermEntriesShowBrightWithoutBold) {
  for (const char* term : {"xterm", "screen"}) {
    SCOPED_TRACE(term);
    Probe p({.term = term});
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.drawn());
    for (int i = 0; i < 16; ++i) {
      SCOPED_TRACE("colour " + std::to_string(i));
      const auto a = p.session.attributes(probe::kColourRow, probe::kColourCol + i);
      EXPECT_EQ(a.fg, kTerminalColour[i]);
      EXPECT_FALSE(a.bold);
    }
  }
}

// Goes through the attribute byte's cases: a light background turns into reverse, a bright
// foreground into bold, bit 7 into blink, and a blue foreground on black into underline, as on the
// PC's monochrome adapter.
TEST(TerminalScreen, WithoutColourAttributesShowAsOnAMonochromeAdapter) {
  Probe p({.term = "vt100"});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  const PtySession& s = p.session;
  auto frame = s.attributes(1, 0);  // light red on light grey
  EXPECT_TRUE(frame.reverse);
  EXPECT_TRUE(frame.bold);
  EXPECT_EQ(frame.fg, -1);
  auto title = s.attributes(0, 0);  // bright white on blue
  // 0x1f has a bright foreground on blue. The dark background does not count as reverse, so bold
  // is all that is left of it.
  EXPECT_TRUE(title.bold);
  EXPECT_FALSE(title.reverse);
  auto underline = s.attributes(probe::kBlinkRow, probe::kUnderlineCol);  // blue on black
  EXPECT_TRUE(underline.underline);
  EXPECT_FALSE(underline.bold);
  auto blink = s.attributes(probe::kBlinkRow, probe::kBlinkCol);
  EXPECT_TRUE(blink.blink);
  EXPECT_TRUE(blink.bold);
  // The cell holds the 'k' of "keys:" in 0x07, the ordinary attribute, which must carry no marks
  // at all.
  auto plain = s.attributes(probe::kKeyRow, 0);
  EXPECT_FALSE(plain.bold || plain.reverse || plain.underline || plain.blink);
}

TEST(TerminalScreen, NarrowCharsetDrawsFramesWithTheLineDrawingSet) {
  for (const char* term : {"xterm-256color", "vt100", "screen"}) {
    SCOPED_TRACE(term);
    // The "C" locale also turns off UTF-8 in the emulator. A frame character can then appear only
    // if the program selects the line-drawing character set.
    Probe p({.term = term, .locale = "C"});
    ASSERT_TRUE(p.started);
    ASSERT_TRUE(p.drawn());
    EXPECT_EQ(p.session.cellText(1, 0), "┌");
    EXPECT_EQ(p.session.cellText(1, 1), "─");
    EXPECT_EQ(p.session.cellText(2, 79), "│");
    EXPECT_EQ(p.session.cellText(10, 79), "┘");
    // Tamil has no form in ASCII: stand-ins, one per cell, frame in place.
    const std::string run = probe::tamilRun();
    // The run has one code per cell, so twelve codes must give twelve question marks; a different
    // count would shift the rest of the row.
    EXPECT_EQ(cells(p.session, probe::kTamilRow, probe::kTamilCol, int(run.size())),
              std::string(run.size(), '?'));
    EXPECT_EQ(p.session.cellText(probe::kTamilRow, 79), "│");
    // Checks the raw bytes, since the emulator's screen could look right even if some byte above
    // 0x7f had been sent.
    for (char c : p.session.output()) {
      ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << "only ASCII goes to an ASCII terminal";
    }
  }
}

class TamilRows : public ::testing::TestWithParam<const char*> {};

// Tamil text is where a terminal's idea of width can differ from the grid's. The checks behind the
// run, at column 79 and on the next row, would show a row that was pushed along or wrapped.
TEST_P(TamilRows, FrameOnATamilRowKeepsItsRightEdge) {
  Probe p({.term = "xterm-256color"}, {{"ELUVIR_TAMIL", GetParam()}});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  const PtySession& s = p.session;
  const std::string run = probe::tamilRun();
  const int n = int(run.size());
  // With "glyphs" each code has its own character in its own cell, so cells are compared one at a
  // time.
  if (std::string(GetParam()) == "glyphs") {
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(s.cellText(probe::kTamilRow, probe::kTamilCol + i),
                std::string(tamil::glyphUtf8(std::uint8_t(run[std::size_t(i)]))))
          << "cell " << i;
    }
  } else {
    // With "runs" the text is ordinary Unicode, where a sign such as e is stored after its
    // consonant though it is drawn before it. Cells and codes do not match one to one, so the
    // whole stretch is compared.
    EXPECT_EQ(cells(s, probe::kTamilRow, probe::kTamilCol, n), tamil::codesToUnicode(run));
  }
  EXPECT_EQ(s.attributes(probe::kTamilRow, probe::kTamilCol).fg, 14);
  // The probe leaves one blank after the run: with twelve codes from column 2, "|end" starts at
  // column 15.
  EXPECT_EQ(cells(s, probe::kTamilRow, probe::kTamilCol + n + 1, 4), "|end");
  EXPECT_EQ(s.cellText(probe::kTamilRow, 0), "│");
  EXPECT_EQ(s.cellText(probe::kTamilRow, 79), "│");
  EXPECT_EQ(s.cellText(probe::kTamilRow + 1, 79), "│");
}

// The parameter doubles as the test name, so a new value needs to be made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Drawings, TamilRows, ::testing::Values("glyphs", "runs"),
                         [](const auto& p) { return std::string(p.param); });

// mlterm draws a run wider than its cells: the row goes out in one stream.
// libvterm counts columns as glibc does, so there every cell is still in
// its column.
TEST(TamilRowsDrawnWide, RowGoesOutInOneStreamAndKeepsItsCells) {
  // Setting MLTERM is what makes the program treat the terminal as mlterm; the type stays
  // xterm-256color, so the emulator reads the output as before.
  Probe p({.term = "xterm-256color"}, {{"MLTERM", "3.9.0"}});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  const PtySession& s = p.session;
  const std::string run = probe::tamilRun();
  const int n = int(run.size());
  EXPECT_EQ(cells(s, probe::kTamilRow, probe::kTamilCol, n), tamil::codesToUnicode(run));
  EXPECT_EQ(cells(s, probe::kTamilRow, probe::kTamilCol + n + 1, 4), "|end");
  EXPECT_EQ(s.cellText(probe::kTamilRow, 79), "│");
  EXPECT_EQ(s.cellText(probe::kTamilRow + 1, 79), "│");
  // No cursor position between the run and what follows it.
  const std::string& out = s.output();
  // Finds the run in the raw output as one unbroken piece, which already shows that no escape
  // sequence was sent inside it.
  const std::size_t at = out.find(tamil::codesToUnicode(run));
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = out.find("|end", at);
  ASSERT_NE(end, std::string::npos);
  // 'H' ends the sequence that places the cursor. Neither the Tamil text nor "|end" holds that
  // letter, so finding one would mean the cursor had been placed in between.
  EXPECT_EQ(out.substr(at, end - at).find('H'), std::string::npos) << "the row is one stream";
}

std::string utf8(char32_t cp) {
  std::string s;
  base::appendUtf8(s, cp);
  return s;
}

// The screen font's code points for the probe's Tamil row, cell by cell:
// with slices each syllable's slices, without them each code's own glyph.
std::vector<std::string> fontCells(bool slices) {
  using namespace tamil;
  const std::string run = probe::tamilRun();
  std::vector<std::string> cells;
  for (char c : run) cells.push_back(utf8(fontGlyph(std::uint8_t(c))));
  if (!slices) return cells;
  // The run is one word, laid out as the screen font's words are.
  std::u32string word(run.size(), U'\0');
  // Fills `word` with one entry per code. An entry left at zero means the layout has nothing for
  // that cell, and the code's own glyph stays.
  fontWord(run, word.data());
  for (std::size_t at = 0; at < run.size(); ++at) {
    if (word[at] != 0) cells[at] = utf8(word[at]);
  }
  // Guards the test itself: if the layout changed nothing at cell 1, the consonant after the first
  // sign e, the case with slices would no longer differ from the one without.
  EXPECT_NE(cells[1], utf8(fontGlyph(std::uint8_t(run[1])))) << "the word takes its layout";
  return cells;
}

// `slices` tells which drawing the terminal type should get, and so which expectation fontCells
// builds.
struct FontRowCase {
  const char* name;
  const char* term;
  bool slices;
};

class FontRows : public ::testing::TestWithParam<FontRowCase> {};

// Both kinds of terminal must keep one code to one cell; they differ only in which glyph of the
// font fills it.
TEST_P(FontRows, EveryTamilCodeIsOneCellOfTheScreenFont) {
  Probe p({.term = GetParam().term}, {{"ELUVIR_TAMIL", "font"}});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  const PtySession& s = p.session;
  const std::vector<std::string> expected = fontCells(GetParam().slices);
  const int n = int(expected.size());
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(s.cellText(probe::kTamilRow, probe::kTamilCol + i), expected[std::size_t(i)])
        << "cell " << i;
    // A glyph the emulator took as two columns wide would push the rest of the row to the right,
    // even with the correct character in the cell.
    EXPECT_EQ(s.attributes(probe::kTamilRow, probe::kTamilCol + i).width, 1) << "cell " << i;
  }
  EXPECT_EQ(s.cellText(probe::kTamilRow, probe::kTamilCol + n), " ");
  EXPECT_EQ(cells(s, probe::kTamilRow, probe::kTamilCol + n + 1, 4), "|end");
  EXPECT_EQ(s.cellText(probe::kTamilRow, 0), "│");
  EXPECT_EQ(s.cellText(probe::kTamilRow, 79), "│");
  // The cell just inside the frame. Together with column 79 it shows that nothing spilled to the
  // end of the row.
  EXPECT_EQ(s.cellText(probe::kTamilRow, 78), " ");
}

INSTANTIATE_TEST_SUITE_P(Terminals, FontRows,
                         ::testing::Values(FontRowCase{"Graphical", "xterm-256color", true},
                                           FontRowCase{"LinuxConsole", "linux", false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TerminalStart, UnknownTamilDrawingIsRefused) {
  // Uses a bare session because the probe refuses to open the console and draws nothing, so there
  // would be no frame for drawn() to wait for.
  PtySession session;
  ASSERT_TRUE(session.start(kProbe, {}, {{"ELUVIR_TAMIL", "fonts"}}));
  const auto status = session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  // The probe prints the reason on stderr, which is the pseudo-terminal too, so it turns up in
  // output().
  EXPECT_NE(session.output().find("ELUVIR_TAMIL must be runs, glyphs or font, not \"fonts\""),
            std::string::npos)
      << session.output();
}

TEST(TerminalSize, TooSmallShowsTheRequestUntilLargeEnough) {
  // Both dimensions are below the 25 by 80 grid, so the request has to appear in place of the
  // title.
  Probe p({.term = "xterm-256color", .rows = 20, .cols = 70});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.session.waitUntil([&] {
    return p.session.rowText(0).rfind("Please enlarge the terminal", 0) == 0;
  })) << p.session.rowText(0);
  // The rest of the small screen must be blank: no part of the grid may show beside the request.
  for (int row = 1; row < 20; ++row) EXPECT_EQ(p.session.rowText(row), std::string(70, ' '));
  // A key typed while the screen cannot be seen is dropped, not acted on blind.
  p.session.sendText("q");
  // Gives the probe time to read and drop the key while the screen is still too small. If the
  // resize came first, the key could count as typed on the full grid.
  p.session.settle();
  p.session.resize(25, 80);
  ASSERT_TRUE(p.drawn());
  EXPECT_EQ(p.session.cellText(1, 79), "┐");
  // Larger: the grid stays at the top-left, the rest is blank.
  p.session.resize(30, 100);
  ASSERT_TRUE(p.session.waitUntil([&] { return p.session.rowText(27) == std::string(100, ' '); }));
  // Lets the redraw for the larger size finish before single cells are read.
  p.session.settle();
  EXPECT_EQ(p.session.rowText(0).rfind(probe::kTitle, 0), 0u);
  EXPECT_EQ(p.session.cellText(1, 79), "┐");
  // Column 80 is the first one right of the grid, so the frame must not stretch with the terminal.
  EXPECT_EQ(p.session.cellText(1, 80), " ");
  // Keys still arrive after the resizes; the one typed while too small did not.
  p.session.sendText("x");
  // The number matters as much as the character: had the earlier "q" been taken, "x" would be key
  // 2 and no echo for key 1 would stay on the row.
  EXPECT_EQ(p.key(1), "ch=120 scan=0");
}

// True only if all five flags are set, so a partial restore counts as none. The session keeps the
// master side open, which is why this still works after the child has ended.
bool cookedAgain(const PtySession& s) {
  termios modes{};
  if (!s.terminalModes(modes)) return false;
  return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG) &&
         (modes.c_iflag & ICRNL) && (modes.c_iflag & IXON);
}

TEST(TerminalEnd, FinishLeavesTheScreenAndRestoresTheModes) {
  Probe p({.term = "xterm-256color"});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  // Read while the probe runs, to show that the modes were really changed; otherwise finding them
  // normal afterwards would prove nothing.
  termios raw{};
  ASSERT_TRUE(p.session.terminalModes(raw));
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG)) << "raw while the program runs";
  EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
  p.session.sendText("Q");
  const auto status = p.session.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  PtySession& s = p.session;
  EXPECT_TRUE(cookedAgain(s));
  EXPECT_EQ(s.rowText(0).rfind(probe::kTitle, 0), 0u) << "the last screen stays";
  EXPECT_EQ(s.cellText(10, 79), "┘");
  // Asked to end at row 23, the cursor goes to the line under the lowest row
  // the probe drew on (13): the shell goes on below what stays.
  EXPECT_NE(s.rowText(13), std::string(80, ' '));
  EXPECT_EQ(s.cursor().row, 14);
  EXPECT_EQ(s.cursor().col, 0);
  EXPECT_TRUE(s.cursor().visible);
  // These two sequences switch to the alternate screen, on which the last picture would be lost at
  // the end.
  EXPECT_EQ(s.output().find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
  EXPECT_EQ(s.output().find("\x1b[?47h"), std::string::npos);
  // Keypad-transmit was switched on and is off again.
  EXPECT_NE(s.output().find("\x1b[?1h\x1b="), std::string::npos);
  EXPECT_GT(s.output().rfind("\x1b[?1l\x1b>"), s.output().rfind("\x1b[?1h\x1b="));
  // Autowrap is back: a long line written now wraps to the next row.
  s.feedEmulator(std::string(100, 'w'));
  // The child is gone, so the text goes to the emulator directly. From row 14, column 0, a hundred
  // letters fill 80 columns and leave 20 for row 15; without autowrap row 15 would stay as it was.
  EXPECT_EQ(s.rowText(14), std::string(80, 'w'));
  EXPECT_EQ(s.rowText(15).substr(0, 20), std::string(20, 'w'));
}

// Splits the signals by how the probe ends. On the break path readInput returns nothing and the
// probe itself calls finish; for the others the clean-up has to happen while the signal is
// handled.
struct EndSignal {
  const char* name;
  int signal;
  bool byBreak;  // ends through the break path (exit 2) rather than by the signal
};

class TerminalSignals : public ::testing::TestWithParam<EndSignal> {};

TEST_P(TerminalSignals, ModesAreRestoredOnEveryWayOut) {
  Probe p({.term = "xterm-256color"});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  // Makes sure the terminal is in its changed state before the signal, so the same check after it
  // has something to prove.
  ASSERT_FALSE(cookedAgain(p.session));
  kill(p.session.pid(), GetParam().signal);
  const auto status = p.session.waitForExit();
  ASSERT_TRUE(status);
  if (GetParam().byBreak) {
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  } else {
    // Restoring must not hide the cause: the process still has to die of the very signal it was
    // sent, not exit with a code.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().signal) << *status;
  }
  EXPECT_TRUE(cookedAgain(p.session));
  EXPECT_TRUE(p.session.cursor().visible);
  // The sequence counts from one, so it places the cursor on row 19 as rowText counts. Eighty
  // letters fill that row and the other twenty must wrap to row 20.
  p.session.feedEmulator("\x1b[20;1H" + std::string(100, 'w'));
  EXPECT_EQ(p.session.rowText(20).substr(0, 20), std::string(20, 'w')) << "autowrap back on";
}

// The list covers requests to end, faults, a resource limit and a user signal. A signal added here
// needs byBreak set to match the way the probe ends for it.
INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignals,
                         ::testing::Values(EndSignal{"Terminate", SIGTERM, true},
                                           EndSignal{"Hangup", SIGHUP, true},
                                           EndSignal{"Segfault", SIGSEGV, false},
                                           EndSignal{"Abort", SIGABRT, false},
                                           EndSignal{"BusError", SIGBUS, false},
                                           EndSignal{"FloatingPoint", SIGFPE, false},
                                           EndSignal{"CpuTimeLimit", SIGXCPU, false},
                                           EndSignal{"User1", SIGUSR1, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Compares the screen before and after a child has written over it. What the program believes is
// on the screen is no longer true then, so drawing only the changed cells would leave the child's
// text standing.
TEST(TerminalChild, ResumeRepaintsTheWholeGrid) {
  Probe p({.term = "xterm-256color"});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  std::vector<std::string> before;
  before.reserve(25);
  for (int row = 0; row < 25; ++row) before.push_back(p.session.rowText(row));
  p.session.sendText("!");
  // Looks in the raw output and not on the screen, because the repaint may have covered the line
  // by the time the screen is read.
  ASSERT_TRUE(p.session.waitUntil(
      [&] { return p.session.output().find("child ran here") != std::string::npos; }));
  EXPECT_EQ(p.key(1), "ch=33 scan=0");
  p.session.settle();
  for (int row = 0; row < 25; ++row) {
    // The echo row was blank in the first picture and now shows key 1, so it is the one row that
    // has to differ.
    if (row == probe::kEchoRow) continue;
    EXPECT_EQ(p.session.rowText(row), before[std::size_t(row)]) << "row " << row;
  }
  // The first and last places differ only if the sequence was sent at least twice: once at the
  // start and again on resume.
  EXPECT_NE(p.session.output().find("\x1b[?1h\x1b="), p.session.output().rfind("\x1b[?1h\x1b="))
      << "keypad-transmit again after the child";
}

// ---------------------------------------------------------------------------
// Keys, decoded on several terminal types.

struct KeyCase {
  std::function<void(PtySession&)> press;
  std::string echo;
  const char* name;
};

// Expected echoes follow the PC keyboard: a key with a character has it in ch with scan 0, and a
// key without one has ch 0 and its scan code, as 72 for Up. `term` leaves out keys for which
// libvterm sends other bytes than that terminal would.
std::vector<KeyCase> keyCases(const std::string& term) {
  // The helpers capture by value because the functions they return are stored in the list and run
  // after the helper has returned.
  auto key = [](VTermKey k, VTermModifier m = VTERM_MOD_NONE) {
    return [k, m](PtySession& s) { s.sendKey(k, m); };
  };
  auto ch = [](char32_t c, VTermModifier m = VTERM_MOD_NONE) {
    return [c, m](PtySession& s) { s.sendChar(c, m); };
  };
  // Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z are here because the line settings would normally act on
  // them; in raw mode they must arrive as plain keys. Ctrl with a letter gives its low five bits,
  // so 's', 0x73, becomes 19. Tamil ka has no single-byte key and comes as text.
  std::vector<KeyCase> cases = {
      {key(VTERM_KEY_UP), "ch=0 scan=72", "Up"},
      {key(VTERM_KEY_DOWN), "ch=0 scan=80", "Down"},
      {key(VTERM_KEY_LEFT), "ch=0 scan=75", "Left"},
      {key(VTERM_KEY_RIGHT), "ch=0 scan=77", "Right"},
      {key(VTERM_KEY_ENTER), "ch=13 scan=0", "Enter"},
      {key(VTERM_KEY_TAB), "ch=9 scan=0", "Tab"},
      {key(VTERM_KEY_ESCAPE), "ch=27 scan=0", "lone Esc"},
      {ch('a'), "ch=97 scan=0", "a"},
      {ch('c', VTERM_MOD_CTRL), "ch=3 scan=0", "Ctrl-C"},
      {ch('s', VTERM_MOD_CTRL), "ch=19 scan=0", "Ctrl-S"},
      {ch('q', VTERM_MOD_CTRL), "ch=17 scan=0", "Ctrl-Q"},
      {ch('z', VTERM_MOD_CTRL), "ch=26 scan=0", "Ctrl-Z"},
      {ch('p', VTERM_MOD_CTRL), "ch=16 scan=0", "Ctrl-P"},
      {ch(U'க'), "text U+0B95", "Tamil ka"},
  };
  if (term != "vt100") {
    // vt100's Backspace key sends ^H; libvterm's sends DEL.
    cases.push_back({key(VTERM_KEY_BACKSPACE), "ch=8 scan=0", "Backspace"});
    cases.push_back({key(VTERM_KEY_PAGEUP), "ch=0 scan=73", "PgUp"});
    cases.push_back({key(VTERM_KEY_PAGEDOWN), "ch=0 scan=81", "PgDn"});
  }
  if (term != "linux") {
    // The Linux console's F1 is \e[[A; libvterm sends the VT100 form.
    cases.push_back({key(VTermKey(VTERM_KEY_FUNCTION(1))), "ch=0 scan=59", "F1"});
  }
  return cases;
}

class TerminalKeys : public ::testing::TestWithParam<const char*> {};

// Runs all cases in one probe, so a decoder left in a wrong state by one key also shows in the
// next.
TEST_P(TerminalKeys, ArriveDecoded) {
  Probe p({.term = GetParam()});
  ASSERT_TRUE(p.started);
  ASSERT_TRUE(p.drawn());
  int n = 0;
  for (const KeyCase& c : keyCases(GetParam())) {
    c.press(p.session);
    // Waiting for each echo before the next press matters for the lone Esc: bytes following at
    // once could be read with it as one sequence.
    EXPECT_EQ(p.key(++n), c.echo) << c.name;
  }
  // Capital Q ends the probe; the lower-case q of the Ctrl-Q case arrives as 17 and does not.
  p.session.sendText("Q");
  ASSERT_TRUE(p.session.waitForExit());
  EXPECT_TRUE(cookedAgain(p.session));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeys,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux",
                                           "vt100"),
                         [](const auto& p) {
                           // GoogleTest does not accept '-' in a test name, so "xterm-256color"
                           // becomes "xterm_256color".
                           std::string name = p.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace eluvir::terminal_test
