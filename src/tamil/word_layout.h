#pragma once
// Tamil laid out a word at a time in the ELUVIR screen font. Every code keeps
// its cell, but a word's letters are not held to their codes' cells: within
// the cells the word occupies, its units (syllables and single letters of the
// glyph plan) stand side by side as the Tamil font spaces them, all squeezed
// by one factor when the word is wider than its cells, and the word is
// centred in them. A wide letter so borrows room from its narrow neighbours,
// and no gap inside a word is left where a short syllable has several codes.
//
// Each unit is drawn whole by the glyph in its first cell, its ink reaching
// into the cells beside it (the terminals draw a glyph's ink outside its
// cell when the cells around it are drawn with it: the presenter sends a
// word whole); the unit's other cells hold a blank of their own code, so
// that text copied from the screen is still the word's codes. The glyphs
// come at a few squeezes and at offsets of a quarter cell: the font holds
// every unit at every one of them (wordGlyphs()), and layoutWord() decides
// which the cells of a word show. The font generator draws wordGlyphs() as
// font/dump-plan lists them; the presenter asks fontWord(): the two read
// the same table and cannot disagree.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eluvir::tamil {

/// The cell, in the screen font's units (2048 to the em).
inline constexpr int kCellUnits = 1233;
/// A unit's ink starts at a whole number of these from its first cell's left edge.
inline constexpr int kOffsetSteps = 4;  // per cell
inline constexpr int kMinOffset = -8;
inline constexpr int kMaxOffset = 8;
/// The squeezes a word may take, in thousandths of its natural width, widest first,
/// and the height a squeezed unit keeps (the fourth root of its squeeze: a wide
/// letter keeps more of its shape when its height gives a little).
inline constexpr int kSqueezes[] = {1000, 860, 740, 640, 550, 470, 400};
inline constexpr int kSqueezeHeights[] = {1000, 927, 860, 800, 742, 686, 632};
inline constexpr int kSqueezeCount = static_cast<int>(std::size(kSqueezes));
/// The room between two units of a word at its natural width, and the room
/// kept at each end of a word inside its cells (more than half an offset
/// step, so that the ink of a word never reaches a cell outside it).
inline constexpr int kUnitGap = 160;
inline constexpr int kWordEnd = 160;

/// A unit of a word: its entry in glyphPlan() and the cells (codes) it covers.
struct WordUnit {
  std::size_t entry = 0;
  std::size_t cells = 1;
};

/// Where a unit stands: its squeeze (index into kSqueezes) and the offset of its
/// ink's left edge from its first cell's left edge, in steps of a quarter cell.
struct UnitPlace {
  int squeeze = 0;
  int offset = 0;
};

/// The natural ink width of a plan entry, in the font's units (the Tamil font's
/// outlines at the screen font's height; font/make_fonts.py measures them).
[[nodiscard]] int inkWidth(std::size_t entry);

/// The layout of a word of at least two units: one place per unit into `places`.
/// False when the word takes none (a single unit, a squeeze past the narrowest,
/// an offset out of range); such a word is drawn as its units' own slices.
bool layoutWord(std::span<const WordUnit> units, std::span<UnitPlace> places);

/// The code points of a word of visual-order font codes, one per cell, in
/// cells[0..codes.size()): the word glyphs of layoutWord(), else each unit's
/// own slices. A code without a glyph of the plan keeps 0 (the presenter's own).
void fontWord(std::string_view codes, char32_t* cells);

/// The code point of unit `entry` at `place`, and of the blank that stands in a
/// unit's other cells for `code`.
[[nodiscard]] char32_t wordGlyph(std::size_t entry, UnitPlace place);
[[nodiscard]] char32_t wordBlank(std::uint8_t code);

/// The code a word glyph or blank stands for (a unit's glyph: its first code);
/// 0 for any other code point.
[[nodiscard]] std::uint8_t wordGlyphCode(char32_t cp);

/// One glyph of the font's word layout, for the font generator: the entry it draws,
/// the left edge of its ink from the cell's left edge, the ink's width and its
/// height in thousandths (entry is unused for a blank).
struct WordGlyphShape {
  char32_t cp = 0;
  bool blank = false;
  std::size_t entry = 0;
  int left = 0;
  int width = 0;
  int height = 1000;
};
[[nodiscard]] std::vector<WordGlyphShape> wordGlyphs();

/// The plan's mark, "eluvir-plan-" and eight hex digits of a hash of every
/// code point the plan gives a glyph and what it draws there. The fonts
/// carry it in their version string: a font made for another plan has its
/// glyphs at other code points, and is told apart by it.
[[nodiscard]] const std::string& screenFontMark();

}  // namespace eluvir::tamil
