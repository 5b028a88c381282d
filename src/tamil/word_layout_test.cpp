#include "tamil/word_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "tamil/font.h"
#include "tamil/glyph_plan.h"

namespace eluvir::tamil {
namespace {

std::vector<WordUnit> unitsOf(std::string_view codes) {
  std::vector<WordUnit> units;
  for (std::size_t at = 0; at < codes.size();) {
    WordUnit u;
    u.cells = fontUnit(codes.substr(at), u.entry);
    EXPECT_NE(u.cells, 0U) << at;
    if (u.cells == 0) break;
    units.push_back(u);
    at += u.cells;
  }
  return units;
}

std::u32string wordCells(std::string_view codes) {
  std::u32string cells(codes.size(), U'\0');
  fontWord(codes, cells.data());
  return cells;
}

// The words of the names passage and of prose that lay out: their units sit
// side by side, evenly squeezed, inside the word's cells.
constexpr std::string_view kWords[] = {
    "குடித்தேன்", "ஷண்முகம்", "காப்பி", "பேசுவேன்", "தமிழ்",   "வைஷ்ணவம்", "தொண்டை", "ஜன்னல்",
    "ஹரிஷ்",     "லக்ஷ்மணன்", "கொள்ளை", "வீணை",     "பௌர்ணமி", "ஸ்ரீராமர்", "கண்ணன்",  "முள்ளு",
};

TEST(WordLayoutTest, UnitsStandSideBySideInsideTheWordsCells) {
  constexpr double step = static_cast<double>(kCellUnits) / kOffsetSteps;
  // A word space is at least one blank cell and the two words' end room; a
  // gap inside a word stays under a third of it.
  constexpr double wordSpace = kCellUnits + 2 * kWordEnd;
  for (std::string_view word : kWords) {
    SCOPED_TRACE(std::string(word));
    const std::string codes = unicodeToCodes(word);
    const std::vector<WordUnit> units = unitsOf(codes);
    ASSERT_GE(units.size(), 2U);
    std::vector<UnitPlace> places(units.size());
    ASSERT_TRUE(layoutWord(units, places));
    double left = 0;
    double right = -1e9;
    std::size_t cell = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(places[i].squeeze, places[0].squeeze) << "one squeeze for the whole word";
      const double at = static_cast<double>(cell) * kCellUnits + places[i].offset * step;
      const double width = inkWidth(units[i].entry) * kSqueezes[places[i].squeeze] / 1000.0;
      if (i == 0) {
        left = at;
      } else {
        const double gap = at - right;
        EXPECT_LE(gap, wordSpace / 3) << "unit " << i;
        EXPECT_GE(gap, -step) << "unit " << i << " runs into the one before";
      }
      right = at + width;
      cell += units[i].cells;
    }
    EXPECT_GE(left, 0) << "ink left of the word";
    EXPECT_LE(right, static_cast<double>(cell) * kCellUnits) << "ink right of the word";
  }
}

TEST(WordLayoutTest, WideLettersBorrowRoomFromNarrowNeighbours) {
  // ண் has one cell and about twice its width in ink; in ஷண்முகம் it is
  // squeezed as much as the rest, not into its own cell.
  const std::string codes = unicodeToCodes("ஷண்முகம்");
  const std::vector<WordUnit> units = unitsOf(codes);
  std::vector<UnitPlace> places(units.size());
  ASSERT_TRUE(layoutWord(units, places));
  ASSERT_EQ(units[1].cells, 1U);
  const double width = inkWidth(units[1].entry) * kSqueezes[places[1].squeeze] / 1000.0;
  EXPECT_GT(width, 1.3 * kCellUnits);
  // A word that fits its cells keeps its letters' natural widths.
  const std::vector<WordUnit> short2 = unitsOf(unicodeToCodes("பூரி"));
  std::vector<UnitPlace> p2(short2.size());
  ASSERT_TRUE(layoutWord(short2, p2));
  EXPECT_EQ(p2[0].squeeze, 0);
}

TEST(WordLayoutTest, CellsCarryTheUnitGlyphThenBlanksOfTheirCodes) {
  const std::string codes = unicodeToCodes("குடித்தேன்");
  const std::u32string cells = wordCells(codes);
  const std::vector<WordUnit> units = unitsOf(codes);
  std::vector<UnitPlace> places(units.size());
  ASSERT_TRUE(layoutWord(units, places));
  std::size_t at = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(cells[at], wordGlyph(units[i].entry, places[i]));
    for (std::size_t k = 1; k < units[i].cells; ++k) {
      EXPECT_EQ(cells[at + k], wordBlank(static_cast<std::uint8_t>(codes[at + k])));
    }
    at += units[i].cells;
  }
  // Copied from the screen, every cell gives its own code back.
  std::string back;
  for (char32_t cp : cells) back += static_cast<char>(wordGlyphCode(cp));
  EXPECT_EQ(back, codes);
}

TEST(WordLayoutTest, WordsThatTakeNoLayoutKeepTheirSlices) {
  // A word of one syllable is that syllable fitted to its cells, as before.
  const std::string ku = unicodeToCodes("கொ");
  std::array<char32_t, kMaxSyllableCells> slices{};
  ASSERT_EQ(fontSyllable(ku, slices.data()), 3U);
  EXPECT_EQ(wordCells(ku), std::u32string(slices.data(), 3));
  // A single code goes as its own glyph (0: the presenter's entry).
  EXPECT_EQ(wordCells(unicodeToCodes("க")), std::u32string(1, U'\0'));
  // A word too wide for any squeeze: ஔ is over three cells wide in print.
  const std::string wide = unicodeToCodes("ஔஔஔ");
  const std::u32string cells = wordCells(wide);
  EXPECT_EQ(wordGlyphCode(cells[0]), 0) << "no word glyph";
  std::vector<UnitPlace> places(3);
  EXPECT_FALSE(layoutWord(unitsOf(wide), places));
}

TEST(WordLayoutTest, GlyphsAreTheFontsAndKeepClearOfOtherCodePoints) {
  for (std::size_t e = 0; e < glyphPlan().size(); ++e) {
    EXPECT_GT(inkWidth(e), 0) << "entry " << e << ": src/tamil/plan_widths.inc is behind the plan";
  }
  EXPECT_EQ(inkWidth(glyphPlan().size()), 0);
  std::set<char32_t> font;
  for (const WordGlyphShape& g : wordGlyphs()) {
    EXPECT_TRUE(font.insert(g.cp).second) << std::hex << static_cast<unsigned>(g.cp);
    EXPECT_TRUE(g.cp >= 0xF2000 && g.cp < 0xFE000) << "below the slices, above the icons";
  }
  std::set<char32_t> slices;
  for (const PlanEntry& e : glyphPlan()) slices.insert(e.cells.begin(), e.cells.end());
  for (std::string_view word : kWords) {
    for (char32_t cp : wordCells(unicodeToCodes(word))) {
      EXPECT_TRUE(font.count(cp) == 1 || slices.count(cp) == 1 || cp == 0)
          << std::hex << static_cast<unsigned>(cp);
    }
  }
  const char32_t last = wordGlyph(glyphPlan().size() - 1, {kSqueezeCount - 1, kMaxOffset});
  EXPECT_LT(last, 0xFE000U);
  // Code points that are no word glyph stand for no code.
  for (char32_t cp : {char32_t{0xF2000 + 'a'}, char32_t{last + 1}, char32_t{0xFE000}}) {
    EXPECT_EQ(wordGlyphCode(cp), 0) << std::hex << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace eluvir::tamil
