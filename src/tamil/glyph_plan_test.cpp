#include "tamil/glyph_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tamil/font.h"

namespace eluvir::tamil {
namespace {

// Private use, and not in plane 16, where terminals with soft fonts put them.
bool privateUse(char32_t cp) {
  return (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xF0000 && cp <= 0xFFFFD);
}

std::string code(std::uint8_t c) {
  return std::string(1, static_cast<char>(c));
}

// The syllable at the start of codes: its length and its cells.
std::u32string syllableAt(std::string_view codes, std::size_t& n) {
  std::array<char32_t, kMaxSyllableCells> cells{};
  n = fontSyllable(codes, cells.data());
  return std::u32string(cells.data(), n);
}

TEST(GlyphPlanTest, EveryTamilCodeHasItsOwnBmpGlyph) {
  std::set<char32_t> seen;
  for (int c = 0; c < 256; ++c) {
    const auto u = static_cast<std::uint8_t>(c);
    const char32_t cp = fontGlyph(u);
    if (!isTamilCode(u)) {
      EXPECT_EQ(cp, 0U) << c;
      continue;
    }
    // The console's Unicode map is 16-bit, and it takes U+F000..U+F1FF as
    // direct font positions.
    EXPECT_TRUE(cp >= 0xE000 && cp < 0xF000) << c;
    EXPECT_TRUE(seen.insert(cp).second) << c;
  }
  // The frames and ASCII are drawn by the terminal's own font.
  for (int c : {0, 65, 127, 179, 191, 192, 196, 217, 218, 254, 255}) {
    EXPECT_EQ(fontGlyph(static_cast<std::uint8_t>(c)), 0U) << c;
  }
}

TEST(GlyphPlanTest, CodePointsNeverMove) {
  // Fonts installed by an earlier build draw these; changing one breaks them.
  EXPECT_EQ(fontGlyph(consonantCode(cKa)), 0xECB5U);
  EXPECT_EQ(fontGlyph(vowelCode(vA)), 0xEC86U);
  EXPECT_EQ(fontGlyph(signCode(Sign::e)), 0xECE2U);
  std::size_t n = 0;
  EXPECT_EQ(syllableAt(unicodeToCodes("கா"), n), (std::u32string{0xFE100, 0xFE101}));
  EXPECT_EQ(syllableAt(unicodeToCodes("கொ"), n), (std::u32string{0xFE800, 0xFE801, 0xFE802}));
  EXPECT_EQ(syllableAt(unicodeToCodes("க்ஷௌ"), n),
            (std::u32string{0xFEA5C, 0xFEA5D, 0xFEA5E, 0xFEA5F}));
  EXPECT_EQ(syllableAt(unicodeToCodes("ஸ்ரீ"), n), (std::u32string{0xFEE00, 0xFEE01}));
}

TEST(GlyphPlanTest, EntriesAreTamilTheFontCodeMeans) {
  std::set<char32_t> cells;
  std::set<std::string> codes;
  for (const PlanEntry& e : glyphPlan()) {
    ASSERT_FALSE(e.codes.empty());
    EXPECT_TRUE(codes.insert(e.codes).second) << e.unicode;
    EXPECT_EQ(e.cells.size(), e.codes.size()) << e.unicode;
    for (char32_t cp : e.cells) {
      EXPECT_TRUE(privateUse(cp)) << e.unicode;
      EXPECT_TRUE(cells.insert(cp).second) << e.unicode << " shares a code point";
    }
    EXPECT_EQ(e.unicode.find("\u25CC"), std::string::npos) << e.unicode;
    if (e.codes.size() == 1) {
      EXPECT_EQ(e.cells[0], fontGlyph(static_cast<std::uint8_t>(e.codes[0])));
      continue;
    }
    // A syllable is the codes of its own Unicode and is found whole.
    EXPECT_LE(e.codes.size(), kMaxSyllableCells);
    EXPECT_EQ(e.unicode, codesToNfc(e.codes));
    EXPECT_EQ(unicodeToCodes(e.unicode), e.codes) << e.unicode;
    std::size_t n = 0;
    EXPECT_EQ(syllableAt(e.codes + code(vowelCode(vA)), n), e.cells) << e.unicode;
    EXPECT_EQ(n, e.codes.size());
  }
  // A lone sign is shaped as the sign alone.
  for (const PlanEntry& e : glyphPlan()) {
    if (e.codes == code(signCode(Sign::iiAlone))) {
      EXPECT_EQ(e.unicode, "\u0BC0");
    }
    if (e.codes == code(signCode(Sign::pulliAlone))) {
      EXPECT_EQ(e.unicode, "\u0BCD");
    }
  }
}

TEST(GlyphPlanTest, EverySyllableOfSeveralCodesIsInThePlan) {
  const char* const consonants[] = {"க", "ங", "ச", "ஞ", "ட", "ண", "த", "ந", "ப", "ம", "ய", "ர",
                                    "ல", "வ", "ழ", "ள", "ற", "ன", "ஜ", "ஷ", "ஸ", "ஹ", "ஶ", "க்ஷ"};
  const char* const signs[] = {"ா", "ி", "ு", "ூ", "ெ", "ே", "ை", "ொ", "ோ", "ௌ"};
  std::vector<std::string> syllables{"க்ஷ", "க்ஷீ", "க்ஷ்", "ஸ்ரீ"};
  for (const char* c : consonants) {
    for (const char* s : signs) syllables.push_back(std::string(c) + s);
  }
  for (const std::string& s : syllables) {
    const std::string codes = unicodeToCodes(s);
    ASSERT_GE(codes.size(), 2U) << s;
    std::size_t n = 0;
    syllableAt(codes, n);
    EXPECT_EQ(n, codes.size()) << s;
  }
}

TEST(GlyphPlanTest, LongestSyllableAtTheStartOnly) {
  struct Case {
    const char* text;  // Tamil whose codes are looked up
    std::size_t cells;
  };
  const Case cases[] = {
      {"கொம", 3},  // ெ க ா: the two-part vowel, not கெ
      {"கைா", 2},  // ை takes no length part: கை, then a lone ா
      {"க்ஷொ", 4},  // ெ க் ஷ ா
      {"க்க", 0},   // a pulli form stands alone
      {"கம", 0},   // two syllables of one cell each
      {"க", 0},    // one code is no syllable
      {"", 0},
  };
  for (const Case& c : cases) {
    std::size_t n = 99;
    syllableAt(unicodeToCodes(c.text), n);
    EXPECT_EQ(n, c.cells) << c.text;
  }
  // ெ followed by க் alone (no ஷ) is no syllable, and a sign that starts
  // nothing is none either.
  std::size_t n = 99;
  syllableAt(code(signCode(Sign::e)) + code(pulliCode(cKa)), n);
  EXPECT_EQ(n, 0U);
  syllableAt(code(signCode(Sign::aa)) + code(consonantCode(cKa)), n);
  EXPECT_EQ(n, 0U);
}

// The console's syllables: plan syllables, their slices one per cell in
// order from kConsoleSliceFirst, those whose sign changes the consonant's
// shape (ி, ு, ூ) first, as many as the console font's glyphs leave room for.
TEST(GlyphPlanTest, ConsoleSyllablesAreBmpSlicesOfPlanSyllables) {
  std::set<char32_t> seen;
  for (int c = 128; c < 256; ++c) seen.insert(fontGlyph(static_cast<std::uint8_t>(c)));
  ASSERT_FALSE(consolePlan().empty());
  char32_t next = kConsoleSliceFirst;
  bool othersBegun = false;
  for (const PlanEntry& e : consolePlan()) {
    SCOPED_TRACE(e.unicode);
    std::array<char32_t, kMaxSyllableCells> cells{};
    ASSERT_EQ(consoleSyllable(e.codes, cells.data()), e.codes.size());
    EXPECT_EQ(std::u32string(cells.data(), e.codes.size()), e.cells);
    std::size_t n = 0;
    EXPECT_EQ(syllableAt(e.codes, n).size(), e.codes.size()) << "not a syllable of the plan";
    for (char32_t cp : e.cells) {
      EXPECT_EQ(cp, next++);
      EXPECT_TRUE(seen.insert(cp).second) << "U+" << std::hex << unsigned(cp) << " twice";
    }
    const bool changesShape = std::any_of(e.codes.begin(), e.codes.end(), [](char c) {
      const auto b = static_cast<std::uint8_t>(c);
      return b == signCode(Sign::i) || b == signCode(Sign::u) || b == signCode(Sign::uu);
    });
    if (!changesShape) othersBegun = true;
    EXPECT_FALSE(othersBegun && changesShape) << "after a syllable that keeps its shape";
  }
  EXPECT_LT(next, kConsoleSliceEnd);
  // 512 glyphs less the usual console ones and the codes' own.
  EXPECT_LE(next - kConsoleSliceFirst, 136U);
  EXPECT_GE(next - kConsoleSliceFirst, 126U);
  // The commonest of running text are there; a syllable no text has is not.
  std::array<char32_t, kMaxSyllableCells> cells{};
  for (std::string_view common : {"கு", "து", "தி", "கா", "லை", "கோ"}) {
    EXPECT_NE(consoleSyllable(unicodeToCodes(common), cells.data()), 0U) << common;
  }
  EXPECT_EQ(consoleSyllable(unicodeToCodes("ஙூ"), cells.data()), 0U);
  // The fingerprint is none of the slices.
  EXPECT_GE(consoleFingerprint(), kConsoleFingerprintFirst);
  EXPECT_LT(consoleFingerprint(), kConsoleFingerprintEnd);
  EXPECT_GE(kConsoleFingerprintFirst, kConsoleSliceEnd);
}

// A console font is used for the syllables only when it was made for these:
// one of an older build has the slices elsewhere (or other syllables at the
// same code points), and its fingerprint differs or is missing.
TEST(GlyphPlanTest, ConsoleFontHasSyllablesOnlyWithTheFingerprintAndEverySlice) {
  std::vector<char32_t> made = {0x20, 0x41, fontGlyph(code(consonantCode(cKa))[0])};
  for (const PlanEntry& e : consolePlan()) made.insert(made.end(), e.cells.begin(), e.cells.end());
  made.push_back(consoleFingerprint());
  std::reverse(made.begin(), made.end());  // the kernel's order is its own
  EXPECT_TRUE(consoleFontHasSyllables(made));

  std::vector<char32_t> otherBuild = made;
  const char32_t other = consoleFingerprint() == kConsoleFingerprintFirst
                             ? kConsoleFingerprintFirst + 1
                             : kConsoleFingerprintFirst;
  std::replace(otherBuild.begin(), otherBuild.end(), consoleFingerprint(), other);
  EXPECT_FALSE(consoleFontHasSyllables(otherBuild));

  std::vector<char32_t> oneSliceShort = made;
  oneSliceShort.erase(
      std::find(oneSliceShort.begin(), oneSliceShort.end(), consolePlan().back().cells.back()));
  EXPECT_FALSE(consoleFontHasSyllables(oneSliceShort));

  // The first fonts: fifty syllables at U+EC21..U+EC84, no fingerprint.
  std::vector<char32_t> first = {0x20, 0x41};
  for (char32_t cp = 0xEC21; cp < 0xEC85; ++cp) first.push_back(cp);
  EXPECT_FALSE(consoleFontHasSyllables(first));
  EXPECT_FALSE(consoleFontHasSyllables({}));
}

}  // namespace
}  // namespace eluvir::tamil
