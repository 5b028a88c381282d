/*
 * Tests the three ways of building a GlyphMap against each other and against the font's own
 * functions. The PC set is checked first by fixed samples and then serves as the reference for
 * codes that the Tamil font or a parsed file leaves alone. The parser is tested with a small
 * hand-written map, with the text the font itself produces, and with a table of bad lines whose
 * exact messages are compared.
 */
#include "tamil/glyph_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "base/utf8.h"
#include "support/scratch.h"
#include "tamil/font.h"

namespace eluvir::tamil {
namespace {

std::string utf8(char32_t cp) {
  std::string s;
  base::appendUtf8(s, cp);
  return s;
}

TEST(GlyphMapPc, EveryCodeHasItsOwnCodePage437Form) {
  const GlyphMap map = GlyphMap::pcCharset();
  std::set<std::string> seen;
  // Starts at 1 because code 0 shows as a blank, the same as code 32, and would count as a repeat.
  // Code 255 passes since a no-break space is a different code point.
  for (int code = 1; code < 256; ++code) {
    const auto points = base::decodeUtf8(map.glyph(std::uint8_t(code)));
    ASSERT_TRUE(points && points->size() == 1) << "code " << code;
    EXPECT_TRUE(seen.insert(std::string(map.glyph(std::uint8_t(code)))).second)
        << "code " << code << " repeats a glyph";
  }
  EXPECT_EQ(map.glyph(0), " ");
  const std::pair<int, char32_t> samples[] = {
      {1, U'☺'},   {3, U'♥'},   {8, U'◘'},   {13, U'♪'},  {27, U'←'},  {31, U'▼'},
      {'A', U'A'}, {127, U'⌂'}, {128, U'Ç'}, {155, U'¢'}, {176, U'░'}, {179, U'│'},
      {191, U'┐'}, {192, U'└'}, {196, U'─'}, {201, U'╔'}, {205, U'═'}, {217, U'┘'},
      {218, U'┌'}, {219, U'█'}, {224, U'α'}, {227, U'π'}, {254, U'■'}, {255, U'\u00A0'}};
  for (auto [code, cp] : samples) EXPECT_EQ(map.glyph(std::uint8_t(code)), utf8(cp)) << code;
  EXPECT_FALSE(map.hasTamil());
}

TEST(GlyphMapTamil, OverlaysTheUpperHalfButKeepsTheFrames) {
  const GlyphMap pc = GlyphMap::pcCharset();
  const GlyphMap map = GlyphMap::tamilFont();
  // The same six codes as kBoxCodes in glyph_map.cpp; a change to one list needs the other.
  for (int code : {179, 191, 192, 196, 217, 218}) {
    EXPECT_EQ(map.glyph(std::uint8_t(code)), pc.glyph(std::uint8_t(code))) << code;
    EXPECT_FALSE(map.isTamil(std::uint8_t(code)));
  }
  for (int code = 0; code < 128; ++code) {
    EXPECT_EQ(map.glyph(std::uint8_t(code)), pc.glyph(std::uint8_t(code)));
  }
  int tamil = 0;
  for (int code = 128; code < 256; ++code) {
    const auto c = std::uint8_t(code);
    if (!map.isTamil(c)) {
      EXPECT_EQ(map.glyph(c), pc.glyph(c)) << "a free code keeps its PC glyph: " << code;
      continue;
    }
    ++tamil;
    EXPECT_EQ(map.glyph(c), tamil::glyphUtf8(c));
  }
  // A floor, not an exact count: without it the loop would also pass if no code were marked as
  // Tamil.
  EXPECT_GT(tamil, 100);
  const std::string run = {char(tamil::consonantCode(tamil::cKa)),
                           char(tamil::signCode(tamil::Sign::i))};
  // Starts with text in it, to show that the run is appended and does not overwrite.
  std::string out = "x";
  map.appendTamilRun(run, out);
  EXPECT_EQ(out, "x" + tamil::codesToUnicode(run));
}

// The lines also cover a CRLF ending, a comment after the code points, a frame code that a file
// may replace though tamilFont keeps it, and a cell made of two code points. 0x42 and 0x81 are not
// listed and so keep their PC forms. hasTamil stays false even with Tamil letters in the map,
// since the parser sets no Tamil bits.
TEST(GlyphMapFile, ParsesCodesCodePointsAndComments) {
  std::string error;
  const auto map = GlyphMap::parseFontMap(
      "# a test font\n"
      "\n"
      "0x80\tU+0B95\t# ka\n"
      "0xC4\tU+2550   # double line over a frame code\r\n"
      "0x41\tU+0B95 U+0BCD\n"
      "  # indented comment\n",
      error);
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->glyph(0x80), "க");
  EXPECT_EQ(map->glyph(0xC4), "═");
  EXPECT_EQ(map->glyph('A'), "க்");
  EXPECT_EQ(map->glyph('B'), "B");
  EXPECT_EQ(map->glyph(0x81), GlyphMap::pcCharset().glyph(0x81));
  EXPECT_FALSE(map->hasTamil());
}

// Compares all 256 codes, so a code that the text leaves out or gives wrongly shows up as a
// difference. Only the glyphs can match; the Tamil bits do not come back from text.
TEST(GlyphMapFile, TheTamilFontsOwnMapReadsBackAsTheFont) {
  std::string error;
  const auto map = GlyphMap::parseFontMap(tamil::fontMapText(), error);
  ASSERT_TRUE(map) << error;
  const GlyphMap font = GlyphMap::tamilFont();
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(map->glyph(std::uint8_t(code)), font.glyph(std::uint8_t(code)));
}

// `name` becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct BadLine {
  const char* name;
  const char* text;
  const char* error;
};

class GlyphMapBadLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(GlyphMapBadLines, NamesTheLineAndTheFault) {
  std::string error;
  EXPECT_FALSE(
      GlyphMap::parseFontMap(std::string("# ok\n0x80\tU+0B95\n") + GetParam().text, error));
  EXPECT_EQ(error, GetParam().error);
}

// NoCodePoints and CommentForCodePoints expect the message about a missing tab: once the comment
// is cut, trimming the line removes the tab at its end, and only "0x81" is left. U+0085 and
// U+110000 are well-formed hex, so they pass parseHex and fail in printable.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlyphMapBadLines,
    ::testing::Values(
        BadLine{"NoTab", "0x81 U+0B95", "line 3: expected a code, a tab and code points"},
        BadLine{"CodeNotHex", "0x8G\tU+0B95", "line 3: the code must be 0xHH, not \"0x8G\""},
        BadLine{"CodeInDecimal", "129\tU+0B95", "line 3: the code must be 0xHH, not \"129\""},
        BadLine{"CodeTwice", "0x80\tU+0B96", "line 3: code 0x80 is given twice"},
        BadLine{"NoCodePoints", "0x81\t", "line 3: expected a code, a tab and code points"},
        BadLine{"CommentForCodePoints", "0x81\t# nothing",
                "line 3: expected a code, a tab and code points"},
        BadLine{"CodePointTooShort", "0x81\tU+12", "line 3: expected U+XXXX, not \"U+12\""},
        BadLine{"CodePointNotPrefixed", "0x81\tB95", "line 3: expected U+XXXX, not \"B95\""},
        BadLine{"ControlCharacter", "0x81\tU+001B", "line 3: U+001B is no printable character"},
        BadLine{"C1Control", "0x81\tU+0085", "line 3: U+0085 is no printable character"},
        BadLine{"PastUnicode", "0x81\tU+110000", "line 3: U+110000 is no printable character"}),
    [](const ::testing::TestParamInfo<BadLine>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace eluvir::tamil
