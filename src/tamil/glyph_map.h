#pragma once
// The glyph map: which Unicode character each of the 256 cell codes shows as.
// Cells keep their codes; only the terminal console looks codes up here.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eluvir::tamil {

/// The Unicode form of each of the 256 cell codes.
class GlyphMap {
 public:
  /// The PC character set for all 256 codes: 0 blank, 1..31 and 127 as the
  /// PC shows them (☺☻♥...⌂), 128..255 code page 437, so frames are box drawing.
  static GlyphMap pcCharset();

  /// The Tamil font laid over the PC set; the frames' box codes stay.
  static GlyphMap tamilFont();

  /// A font map, one "0xHH<TAB>U+XXXX[ U+XXXX...]" line per code, "#"
  /// starting a comment, laid over the PC set. nullopt with "line N: ..."
  /// in `error` for the first bad line.
  static std::optional<GlyphMap> parseFontMap(std::string_view text, std::string& error);
  /// The UTF-8 the code shows as when it stands alone in its cell.
  std::string_view glyph(std::uint8_t code) const { return glyphs_[code]; }

  /// True for the codes of the Tamil font (only the Tamil font has any).
  bool isTamil(std::uint8_t code) const { return tamil_[code]; }
  bool hasTamil() const { return tamil_.any(); }

  /// Appends a run of Tamil codes (visual order) as logical-order Unicode.
  void appendTamilRun(std::string_view codes, std::string& out) const;

 private:
  std::array<std::string, 256> glyphs_;
  std::bitset<256> tamil_;
};

}  // namespace eluvir::tamil
