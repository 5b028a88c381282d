#pragma once
// Text the user types or pastes, and the codes it becomes: the characters of
// the terminal turned into the codes of the glyph map the screen is drawn
// with, Tamil a whole syllable at a time exactly as the transliterator writes
// it, and typed names turned back into the locale's text for the file system.

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tamil/glyph_map.h"

namespace eluvir::tamil {

/// What a piece of typed or pasted text becomes.
struct TypedCodes {
  /// How many codes just before the cursor `codes` takes the place of: a
  /// vowel sign typed after its consonant rewrites the syllable, since the
  /// font code keeps the prefix signs before the consonant.
  std::size_t replaced = 0;
  std::string codes;
  /// A character had no code and nothing that reads the same: it was left
  /// out, and the user is to hear the bell.
  bool refused = false;
};

/// The conversion between typed characters and codes for one glyph map and
/// one locale character set.
class Typing {
 public:
  explicit Typing(const GlyphMap& map, std::string codeset = "UTF-8");

  /// The codes for `utf8` typed after `before` (the codes left of the cursor
  /// on its line). Tamil becomes the font's codes as the transliterator
  /// writes them, other characters the code whose glyph they are, or the
  /// code of a character that reads the same (curly quotes as ", dashes as
  /// -, ... as three dots, the wide and narrow spaces as a space); a Latin
  /// letter followed by its combining accent is the accented letter. Line
  /// ends of any kind become byte 10; tabs stay.
  TypedCodes codesFor(std::string_view before, std::string_view utf8) const;

  /// The codes of something the user typed (a file name) as the text of the
  /// locale's character set: what the user saw typed is what the system
  /// gets. Bytes below 128 stay as they are; nullopt when a character has no
  /// form in that set.
  std::optional<std::string> systemText(std::string_view codes) const;

  const GlyphMap& map() const { return map_; }

 private:
  /// Appends the codes of one character that is not Tamil; false when it has none.
  bool appendOther(char32_t cp, std::string& out) const;

  GlyphMap map_;
  std::string codeset_;
  std::unordered_map<char32_t, std::uint8_t> codeOf_;  // glyph -> code, for one-point glyphs
  std::bitset<128> tamilKnown_;                        // U+0B80..U+0BFF the font can write
};

}  // namespace eluvir::tamil
