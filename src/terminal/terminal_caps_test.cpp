/*
 * Checks how a terminfo entry, a character set and a glyph map become the strings and table
 * entries the presenter sends. The TerminfoEntries fixture picks a terminal by setting TERM and
 * calling setupTerminfo, and the reading functions then describe the terminal loaded last, so a
 * block loads first and reads afterwards. These expectations rest on the terminfo database of the
 * machine that runs them. The glyph table tests need no terminal: they hand buildGlyphTable a map,
 * a charset, line-drawing pairs and a drawing mode, and look up entries by cell code.
 */
#include "terminal/terminal_caps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "base/utf8.h"
#include "screen_font/detect.h"
#include "tamil/font.h"
#include "tamil/glyph_plan.h"

namespace eluvir::terminal {
namespace {

// A complete "$<...>" is cut at the end or in the middle of a string, with the text after it kept.
// A bare dollar sign or a mark that is never closed is ordinary text and has to survive.
TEST(TerminalCaps, PaddingIsRemoved) {
  EXPECT_EQ(stripPadding("\x1b[%i%p1%d;%p2%dH$<5>"), "\x1b[%i%p1%d;%p2%dH");
  EXPECT_EQ(stripPadding("\x1b[m\x0f$<2/*>x"), "\x1b[m\x0fx");
  EXPECT_EQ(stripPadding("cost $5"), "cost $5");
  EXPECT_EQ(stripPadding("$<unclosed"), "$<unclosed");
}

// The strings terminfo gives for a few terminal types, read as the console
// reads them.
class TerminfoEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* term = std::getenv("TERM")) old_ = term;
  }
  // TERM belongs to the whole process, so a test that left its last terminal type there would
  // change what later tests see.
  void TearDown() override {
    if (old_)
      setenv("TERM", old_->c_str(), 1);
    else
      unsetenv("TERM");
  }
  // Callers assert the result before reading anything, since the strings of a failed load would
  // say nothing about the terminal asked for.
  static bool load(const char* term) {
    setenv("TERM", term, 1);
    return setupTerminfo();
  }
  // Empty when TERM was not set at all, which TearDown must tell apart from a TERM set to an empty
  // string.
  std::optional<std::string> old_;
};

TEST_F(TerminfoEntries, ColourDepthAndStrings) {
  ASSERT_TRUE(load("xterm-256color"));
  TerminalCaps caps = capsFromTerminfo();
  // Asserted rather than expected because the next lines index up to 9.
  ASSERT_EQ(caps.colours(), 16);
  EXPECT_EQ(caps.foreground[1], "\x1b[31m");
  EXPECT_EQ(caps.foreground[9], "\x1b[91m");
  // The backgrounds stay at eight even though there are sixteen foregrounds.
  EXPECT_EQ(caps.background.size(), 8u);
  EXPECT_EQ(caps.cursorTo(0, 0), "\x1b[1;1H");
  // Rows and columns count from 0 in the program and from 1 in the terminal, so row 24, column 79
  // goes out as 25;80.
  EXPECT_EQ(caps.cursorTo(24, 79), "\x1b[25;80H");
  EXPECT_EQ(modesFromTerminfo().autowrapOff, "\x1b[?7l");

  // xterm's own entry has eight colours and leaves the bright half to bold,
  // which draws the whole of a bright text in the bold face: the terminal
  // takes the bright colours themselves.
  ASSERT_TRUE(load("xterm"));
  // Read again after the load, because caps still holds the strings of the entry before.
  caps = capsFromTerminfo();
  ASSERT_EQ(caps.colours(), 16);
  EXPECT_EQ(caps.foreground[7], "\x1b[37m");
  // Code 8 is the first that the entry does not list: the bright half continues at SGR 90, so 8
  // gives 90 and 15 gives 97.
  EXPECT_EQ(caps.foreground[8], "\x1b[90m");
  EXPECT_EQ(caps.foreground[15], "\x1b[97m");

  ASSERT_TRUE(load("xterm-256color"));
  caps = capsFromTerminfo();
  EXPECT_EQ(caps.underlineCursor, "\x1b[4 q");
  EXPECT_EQ(caps.defaultCursor, "\x1b[2 q");

  ASSERT_TRUE(load("screen"));
  caps = capsFromTerminfo();
  // screen's entry cannot shape the cursor: the presenter leaves it alone.
  EXPECT_EQ(caps.underlineCursor, "");
  // The console appends this string to its leaving bytes without a test, so an empty one simply
  // adds nothing.
  EXPECT_EQ(caps.defaultCursor, "");
  EXPECT_EQ(caps.colours(), 16);
  // screen's entry has no rmam, but screen obeys the DEC autowrap mode.
  EXPECT_EQ(modesFromTerminfo().autowrapOff, "\x1b[?7l");
  // The pair must be complete: the console sends the off string on entering its modes and this one
  // on leaving, and without it the shell would be left with autowrap off.
  EXPECT_EQ(modesFromTerminfo().autowrapOn, "\x1b[?7h");
  EXPECT_TRUE(canAddressCursor());
  // Puts ASCII in G0 and the line-drawing set in G1, so that a shift byte is enough to change
  // between them.
  EXPECT_EQ(modesFromTerminfo().acsEnable, "\x1b(B\x1b)0");

  ASSERT_TRUE(load("dumb"));
  // The entry loads, but TerminalConsole::open refuses such a terminal because runs of cells are
  // drawn from explicit positions.
  EXPECT_FALSE(canAddressCursor());

  // The console's entry is not xterm's family: it keeps bold for bright.
  ASSERT_TRUE(load("linux"));
  EXPECT_EQ(capsFromTerminfo().colours(), 8);

  ASSERT_TRUE(load("vt100"));
  caps = capsFromTerminfo();
  // No colours at all, which also keeps TerminalConsole::open from turning on direct colour, as
  // that needs at least eight.
  EXPECT_EQ(caps.colours(), 0);
  EXPECT_EQ(caps.cursorTo(2, 3), "\x1b[3;4H") << "padding removed";
  // The shift-in byte at the end selects the normal character set again and must not be lost along
  // with the padding.
  EXPECT_EQ(caps.reset, "\x1b[m\x0f");
  EXPECT_FALSE(modesFromTerminfo().acsPairs.empty());

  EXPECT_FALSE(load("no-such-terminal-type"));
}

TEST(TerminalCaps, BrightForegroundsOnlyWhereTheEntryIsPlainEcma48) {
  std::vector<std::string> ansi;
  ansi.reserve(8);
  for (int c = 0; c < 8; ++c) ansi.push_back("\x1b[3" + std::to_string(c) + "m");
  std::vector<std::string> other = ansi;
  // One string that differs is enough to refuse the whole entry.
  other[3] = "\x1b[33;1m";
  std::vector<std::string> sixteen = ansi;
  // The first eight strings stay plain, so the refusal here comes from the count alone.
  sixteen.resize(16, "\x1b[39m");
  const struct {
    const char* term;
    const std::vector<std::string>& colours;
    bool bright;
  } cases[] = {
      {"xterm", ansi, true},     {"mlterm", ansi, true}, {"rxvt", ansi, true},
      {"linux", ansi, false},    {"ansi", ansi, false},  {"xterm", other, false},
      {"xterm", sixteen, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(takesBrightForegrounds(c.term, c.colours), c.bright) << c.term;
  }
}

// The strings that move rows, expanded when a scroll is sent: one line by
// its own string, more by the count; a vt100 has the region and index only.
TEST_F(TerminfoEntries, ScrollStrings) {
  ASSERT_TRUE(load("xterm-256color"));
  TerminalCaps caps = capsFromTerminfo();
  ASSERT_TRUE(caps.scrollRegion && caps.deleteLines && caps.insertLines);
  // Both rows are counted from 0 and both belong to the region: 2 to 22 becomes 3;23.
  EXPECT_EQ(caps.scrollRegion(2, 22), "\x1b[3;23r");
  EXPECT_EQ(caps.scrollRegion(0, 39), "\x1b[1;40r");
  EXPECT_EQ(caps.deleteLines(1), "\x1b[M");
  EXPECT_EQ(caps.deleteLines(3), "\x1b[3M");
  EXPECT_EQ(caps.insertLines(2), "\x1b[2L");
  EXPECT_EQ(caps.scrollReverse, "\x1bM");
  EXPECT_TRUE(caps.eraseKeepsColour);

  ASSERT_TRUE(load("vt100"));
  caps = capsFromTerminfo();
  ASSERT_TRUE(caps.scrollRegion);
  EXPECT_EQ(caps.scrollRegion(0, 24), "\x1b[1;25r") << "padding removed";
  // Without these strings rows are moved by an index at the edge of the region: a line feed on its
  // bottom row, a reverse index on its top row.
  EXPECT_FALSE(caps.deleteLines);
  EXPECT_FALSE(caps.insertLines);
  EXPECT_EQ(caps.scrollForward, "\n");
  EXPECT_EQ(caps.scrollReverse, "\x1bM");
  EXPECT_FALSE(caps.eraseKeepsColour);
}

// The moves inside the cursor's row: a column (hpa), a step right (cuf),
// the row's start (cr); and to a row, keeping the column (vpa). A vt100 has
// neither hpa nor vpa.
TEST_F(TerminfoEntries, MovesWithinTheRow) {
  ASSERT_TRUE(load("xterm-256color"));
  TerminalCaps caps = capsFromTerminfo();
  ASSERT_EQ(caps.columnTo.size(), std::size_t(kScreenCols));
  EXPECT_EQ(caps.columnTo[0], "\x1b[1G");
  EXPECT_EQ(caps.columnTo[79], "\x1b[80G");
  ASSERT_EQ(caps.rightBy.size(), std::size_t(kScreenCols));
  // The index is the distance itself, with no one added: entry 9 moves nine columns, while
  // columnTo counts positions and sends 80 for entry 79.
  EXPECT_EQ(caps.rightBy[9], "\x1b[9C");
  EXPECT_EQ(caps.carriageReturn, "\r");
  ASSERT_EQ(caps.rowTo.size(), std::size_t(kScreenRows));
  EXPECT_EQ(caps.rowTo[22], "\x1b[23d");

  ASSERT_TRUE(load("vt100"));
  caps = capsFromTerminfo();
  EXPECT_TRUE(caps.columnTo.empty());
  EXPECT_TRUE(caps.rowTo.empty());
  ASSERT_EQ(caps.rightBy.size(), std::size_t(kScreenCols));
  EXPECT_EQ(caps.rightBy[3], "\x1b[3C");
  EXPECT_EQ(caps.carriageReturn, "\r");
}

TEST_F(TerminfoEntries, DirectColourFromTheEntryOrTheEnvironment) {
  ASSERT_TRUE(load("xterm-direct"));
  EXPECT_TRUE(terminfoDirectColour());
  ASSERT_TRUE(load("xterm-256color"));
  EXPECT_FALSE(terminfoDirectColour());

  std::map<std::string, std::string> env;
  // Holds env by reference, so the values set below are seen without building a new lookup.
  const os::EnvLookup lookup = [&env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  EXPECT_FALSE(takesDirectColour(lookup, false));
  EXPECT_TRUE(takesDirectColour(lookup, true));
  for (const char* value : {"truecolor", "24bit"}) {
    env["COLORTERM"] = value;
    EXPECT_TRUE(takesDirectColour(lookup, false)) << value;
  }
  // A COLORTERM that is set but holds some other value does not count as direct colour.
  env["COLORTERM"] = "rxvt-xpm";
  EXPECT_FALSE(takesDirectColour(lookup, false));
}

TEST(DisplayWidth, FollowsGlibc) {
  EXPECT_EQ(displayWidth("a"), 1);
  EXPECT_EQ(displayWidth("─"), 1);
  // The vowel sign takes a column of its own beside the consonant, 1 + 1, while the pulli in the
  // next case adds none, 1 + 0.
  EXPECT_EQ(displayWidth("கெ"), 2);
  EXPECT_EQ(displayWidth("க்"), 1);
  EXPECT_EQ(displayWidth("\u0BCD"), 0);
  EXPECT_EQ(displayWidth("一"), 2);
  // A byte that is not valid UTF-8 gives the same answer as an unknown character.
  EXPECT_EQ(displayWidth("\xff"), -1);
}

const OutputCharset kUtf8{"UTF-8", true};
// The name glibc gives ASCII, the character set of the C locale.
const OutputCharset kAscii{"ANSI_X3.4-1968", false};
const OutputCharset kLatin1{"ISO-8859-1", false};
// Pairs of a line-drawing character and the byte that draws it; here both are the same, so "qq"
// means that q is sent as q.
constexpr std::string_view kXtermAcs = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(GlyphTableUtf8, GlyphsGoOutAsTheyAre) {
  const GlyphTable table = buildGlyphTable(tamil::GlyphMap::tamilFont(), kUtf8, kXtermAcs,
                                           screen_font::TamilDrawing::glyphs);
  EXPECT_EQ(table[196].bytes, "─");
  EXPECT_FALSE(table[196].acs);
  // Code 0 shows as a blank; a NUL byte sent as itself would not fill the cell.
  EXPECT_EQ(table[0].bytes, " ");
  EXPECT_EQ(table['x'].bytes, "x");
  EXPECT_EQ(table[1].bytes, "☺");
  const std::uint8_t ka = tamil::consonantCode(tamil::cKa);
  EXPECT_EQ(table[ka].bytes, "க");
  EXPECT_EQ(table[ka].width, 1);
  EXPECT_FALSE(table[ka].tamil) << "glyph mode draws Tamil cell by cell";
  EXPECT_FALSE(table.tamilRun);
}

TEST(GlyphTableUtf8, RunsModeMarksTamilCodes) {
  const GlyphTable table =
      buildGlyphTable(tamil::GlyphMap::tamilFont(), kUtf8, "", screen_font::TamilDrawing::runs);
  const std::uint8_t ka = tamil::consonantCode(tamil::cKa);
  EXPECT_TRUE(table[ka].tamil);
  EXPECT_FALSE(table[196].tamil);
  EXPECT_FALSE(table['a'].tamil);
  ASSERT_TRUE(table.tamilRun);
  // The codes stand in screen order, with the sign to the left of its consonant, whereas Unicode
  // stores the sign after it.
  const std::string codes = {char(tamil::signCode(tamil::Sign::e)), char(ka)};
  std::string out;
  table.tamilRun(codes, out);
  EXPECT_EQ(out, tamil::codesToUnicode(codes));
  // Two codes must fill two columns, or the cells after the run would be out of place.
  EXPECT_EQ(displayWidth(out), 2);
  // The plain PC set has no Tamil, so no runs.
  EXPECT_FALSE(
      buildGlyphTable(tamil::GlyphMap::pcCharset(), kUtf8, "", screen_font::TamilDrawing::runs)
          .tamilRun);
}

TEST(GlyphTableUtf8, FontModeSendsEachTamilCodeAsItsPrivateUseGlyph) {
  for (screen_font::TamilDrawing drawing :
       {screen_font::TamilDrawing::font, screen_font::TamilDrawing::fontSingles}) {
    const GlyphTable table = buildGlyphTable(tamil::GlyphMap::tamilFont(), kUtf8, "", drawing);
    for (int code = 128; code < 256; ++code) {
      const auto c = std::uint8_t(code);
      if (!tamil::isTamilCode(c)) {
        EXPECT_FALSE(table[c].tamil) << code;
        continue;
      }
      std::string expected;
      base::appendUtf8(expected, tamil::fontGlyph(c));
      ASSERT_EQ(table[c].bytes, expected) << code;
      EXPECT_EQ(table[c].width, 1);
      EXPECT_TRUE(table[c].tamil);
    }
    EXPECT_EQ(table[196].bytes, "─") << "frames stay box drawing";
    EXPECT_FALSE(table.tamilRun);
    EXPECT_EQ(bool(table.tamilWord), drawing == screen_font::TamilDrawing::font)
        << "word layout only with the screen font";
    EXPECT_FALSE(table.tamilSyllable) << "the console's syllables are the console's own";
  }
  // The plain PC set has no Tamil for the font to draw; an ASCII terminal
  // gets its stand-ins.
  const GlyphTable plain =
      buildGlyphTable(tamil::GlyphMap::pcCharset(), kUtf8, "", screen_font::TamilDrawing::font);
  EXPECT_EQ(plain[0xb5].bytes, "╡");
  EXPECT_FALSE(plain.tamilWord);
  const GlyphTable ascii =
      buildGlyphTable(tamil::GlyphMap::tamilFont(), kAscii, "", screen_font::TamilDrawing::font);
  EXPECT_EQ(ascii[tamil::consonantCode(tamil::cKa)].bytes, "?");
  EXPECT_FALSE(ascii.tamilWord);
}

TEST(GlyphTableUtf8, OddWidthsAreRecorded) {
  std::string error;
  const auto map =
      tamil::GlyphMap::parseFontMap("0x80\tU+0BCD\n0x81\tU+4E00\n0x82\tU+0378\n", error);
  ASSERT_TRUE(map) << error;
  const GlyphTable table = buildGlyphTable(*map, kUtf8, "", screen_font::TamilDrawing::glyphs);
  EXPECT_EQ(table[0x80].bytes, " \u0BCD") << "a lone mark sits on a blank of its own cell";
  EXPECT_EQ(table[0x80].width, 0);
  EXPECT_EQ(table[0x81].width, 2);
  // U+0378 is unassigned, so displayWidth has no width for it, and the table records 2 instead of
  // -1.
  EXPECT_EQ(table[0x82].width, 2) << "unknown to glibc: treated as wide";
}

TEST(GlyphTableNarrowCharset, NothingLeavesThePrintableRange) {
  for (const OutputCharset& charset : {kAscii, kLatin1}) {
    for (std::string_view acs : {kXtermAcs, std::string_view()}) {
      const GlyphTable table = buildGlyphTable(tamil::GlyphMap::tamilFont(), charset, acs,
                                               screen_font::TamilDrawing::runs);
      EXPECT_FALSE(table.tamilRun);
      for (int code = 0; code < 256; ++code) {
        const auto& e = table[std::uint8_t(code)];
        // An empty entry would draw nothing and leave the cursor one column short of where the
        // next cell belongs.
        ASSERT_FALSE(e.bytes.empty());
        for (char c : e.bytes) {
          const auto b = static_cast<unsigned char>(c);
          const bool ascii = b >= 0x20 && b < 0x7f;
          // Latin-1 bytes 0x80 to 0x9f are control codes, so the upper printable range begins at
          // 0xa0.
          const bool latin1 = charset.codeset == "ISO-8859-1" && b >= 0xa0;
          ASSERT_TRUE(ascii || latin1) << charset.codeset << " code " << code << " byte " << int(b);
        }
        EXPECT_EQ(e.width, 1);
        EXPECT_FALSE(e.tamil);
      }
    }
  }
}

TEST(GlyphTableNarrowCharset, FramesUseTheLineDrawingSetOrStandIns) {
  GlyphTable table = buildGlyphTable(tamil::GlyphMap::pcCharset(), kAscii, kXtermAcs,
                                     screen_font::TamilDrawing::glyphs);
  // The line-drawing set has single lines only, so the double pieces 201 and 205 share l and q
  // with 218 and 196.
  const std::pair<int, char> acs[] = {{179, 'x'}, {196, 'q'}, {218, 'l'}, {191, 'k'}, {192, 'm'},
                                      {217, 'j'}, {201, 'l'}, {205, 'q'}, {197, 'n'}, {195, 't'}};
  for (auto [code, c] : acs) {
    EXPECT_TRUE(table[std::uint8_t(code)].acs) << code;
    EXPECT_EQ(table[std::uint8_t(code)].bytes, std::string(1, c)) << code;
  }
  EXPECT_EQ(table[130].bytes, "e") << "é without its accent";
  // The letter q and the frame piece 196 send the same byte here; the acs flag is all that tells
  // them apart.
  EXPECT_FALSE(table['q'].acs);
  EXPECT_EQ(table[1].bytes, "?");
  EXPECT_EQ(table[26].bytes, ">");

  // A terminal whose line-drawing set maps characters differently.
  table = buildGlyphTable(tamil::GlyphMap::pcCharset(), kAscii, "q-x|",
                          screen_font::TamilDrawing::glyphs);
  // The piece is looked up as q and the pair "q-" makes it a hyphen, which still counts as line
  // drawing.
  EXPECT_EQ(table[196].bytes, "-");
  EXPECT_TRUE(table[196].acs);
  EXPECT_EQ(table[218].bytes, "+") << "no corner in that set: a stand-in";
  EXPECT_FALSE(table[218].acs);

  table =
      buildGlyphTable(tamil::GlyphMap::pcCharset(), kLatin1, "", screen_font::TamilDrawing::glyphs);
  EXPECT_EQ(table[130].bytes, "\xe9");
  EXPECT_EQ(table[179].bytes, "|");
  EXPECT_EQ(table[255].bytes, "\xa0");
}

}  // namespace
}  // namespace eluvir::terminal
