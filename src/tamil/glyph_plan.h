#pragma once
// The glyph plan of the ELUVIR screen font: which private-use code point
// draws each Tamil code in a cell of its own, and which code points draw the
// cells of a whole syllable. A syllable of several codes (கு, கொ, க்ஷ, ஸ்ரீ)
// is shaped as one piece, fitted to as many cells as it has codes and cut at
// the cell edges; each cut is a slice with a code point of its own, so a
// presenter that sends the slices of a syllable one per cell shows the
// syllable whole while every cell stays one cell.
//
// The plan is derived from the font code alone, and its code points never
// move: fonts installed by an older build must keep drawing what a newer
// program sends. The font generator reads the plan (font/dump-plan) and the
// presenter's font mode reads it here, so the two cannot disagree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eluvir::tamil {

/// The most cells (= codes) one syllable of the plan covers.
inline constexpr std::size_t kMaxSyllableCells = 4;

/// The private-use code point of a code's own one-cell glyph in the screen font;
/// 0 for codes the font has no glyph for (0..127, the frame codes, free codes).
[[nodiscard]] char32_t fontGlyph(std::uint8_t code);

/// The longest syllable of the plan at the start of `codes` (visual-order font codes):
/// returns how many codes it covers (2..kMaxSyllableCells) and writes the code point of
/// each of its cells' slices to cells[0..n-1]; 0 when no syllable of the plan starts there.
std::size_t fontSyllable(std::string_view codes, char32_t* cells);

/// The unit of the plan at the start of `codes`: the longest syllable there, else the
/// first code's own glyph. Returns how many codes it covers (0 when the first code has
/// no glyph) and writes its index in glyphPlan() to `entry`.
std::size_t fontUnit(std::string_view codes, std::size_t& entry);

/// The same for the Linux console's font: the syllables it has slices for,
/// at code points of the Basic Multilingual Plane (the console's Unicode map
/// holds no others); 0 when none of them starts at `codes`.
std::size_t consoleSyllable(std::string_view codes, char32_t* cells);

/// The first and one past the last code point the console's slices may take.
/// Only the console's own font draws them, so the icon fonts of graphical
/// terminals do not matter here; the console reads U+F000..U+F1FF as font
/// positions, so they stay below. U+EC21..U+EC84 held the slices of the first
/// fonts, in another order: a newer program never sends them.
inline constexpr char32_t kConsoleSliceFirst = 0xE000;
inline constexpr char32_t kConsoleSliceEnd = 0xEB00;

/// The range of the console plan's fingerprint.
inline constexpr char32_t kConsoleFingerprintFirst = 0xEB00;
inline constexpr char32_t kConsoleFingerprintEnd = 0xEC00;

/// One glyph or syllable of the plan: its codes (visual order), the
/// logical-order Unicode (NFC) that is shaped to draw it, and the code point
/// of each of its cells. A single code's glyph has one cell; a lone vowel
/// sign or pulli is given as the sign alone, without a dotted circle, since
/// its glyph is drawn to join the neighbour cell.
struct PlanEntry {
  std::string codes;
  std::string unicode;
  std::u32string cells;
};

/// Every entry, for the font generator and tests: the single glyphs in code
/// order, then the syllables.
[[nodiscard]] const std::vector<PlanEntry>& glyphPlan();

/// The console's syllables, each with its cells' code points, in the order
/// of their code points.
[[nodiscard]] const std::vector<PlanEntry>& consolePlan();

/// A code point that stands for the console's syllables and their code
/// points: the console font maps it (onto its blank), so that a program finds
/// out whether the loaded font was built for the same syllables. The choice
/// follows the word counts of a build, and a font of another build may give
/// the same code points to other syllables.
[[nodiscard]] char32_t consoleFingerprint();

/// Whether a console font whose Unicode map holds `mapped` (any order) was
/// made for the console's syllables: it has the fingerprint and every slice.
[[nodiscard]] bool consoleFontHasSyllables(std::vector<char32_t> mapped);

/// Family names of the fonts built from the plan.
inline constexpr const char* kTamilFontFamily = "Eluvir Tamil";  // the Tamil-only fallback font
inline constexpr const char* kMonoFontFamily = "Eluvir Mono";    // the complete monospace family

}  // namespace eluvir::tamil
