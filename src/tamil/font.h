#pragma once
// The Tamil font code: an 8-bit code page whose lower half is ASCII and whose
// upper half holds one code per Tamil glyph, in the order the eye reads them
// (the prefix vowel signs stand before their consonant, the two-part vowel
// signs are written as their parts). Every code is one screen cell, and the
// Unicode chosen for each code keeps it so: a run of codes always has, under
// glibc's wcwidth, exactly as many columns as it has codes.
//
// The six box-drawing codes of the window frames (179, 191, 192, 196, 217,
// 218) and a few others stay free: the screen shows them from the PC
// character set.

#include <cstdint>
#include <string>
#include <string_view>

namespace eluvir::tamil {

/// What a code of the font stands for.
enum class GlyphKind : std::uint8_t {
  none,       // not defined by the font
  vowel,      // an independent vowel, index into the vowel list
  aytham,     // the letter aytham
  consonant,  // a consonant with its inherent a
  pulli,      // a consonant with the pulli (dead consonant)
  withIi,     // a consonant with the vowel sign ii, drawn as one ligature
  sign,       // a vowel sign (or the pulli) standing in a cell of its own
  digit,      // Tamil digits 0 to 9 and the numerals ten, hundred, thousand
  symbol,     // om and the Tamil calendar and accounting signs
};

/// One code's meaning: its kind and an index into that kind's list.
struct Glyph {
  GlyphKind kind = GlyphKind::none;
  std::uint8_t index = 0;
};

inline constexpr int kVowelCount = 12;
inline constexpr int kConsonantCount = 23;

/// Vowel indexes, in the order of the Tamil alphabet.
enum Vowel : std::uint8_t { vA, vAa, vI, vIi, vU, vUu, vE, vEe, vAi, vO, vOo, vAu };

/// Consonant indexes: the eighteen Tamil consonants, then the grantha letters.
enum Consonant : std::uint8_t {
  cKa,
  cNga,
  cCa,
  cNya,
  cTta,
  cNna,
  cTa,
  cNa,
  cPa,
  cMa,
  cYa,
  cRa,
  cLa,
  cVa,
  cLlla,
  cLla,
  cRra,
  cNnna,
  cJa,
  cSsa,
  cSa,
  cHa,
  cSha
};

/// Vowel signs that have a cell of their own (index of GlyphKind::sign).
enum class Sign : std::uint8_t { aa, i, iiAlone, u, uu, e, ee, ai, auLength, pulliAlone };

/// The meaning of a code (kind none for 0..127 and for free codes).
[[nodiscard]] Glyph glyphOf(std::uint8_t code);

/// True for every code 128..255 that the font defines.
[[nodiscard]] bool isTamilCode(std::uint8_t code);

/// The UTF-8 a lone code shows as, one cell wide; empty for codes the font
/// leaves free and for 0..127. Zero-width marks that have a cell of their own
/// (the lone sign ii and the lone pulli) stand on a dotted circle.
[[nodiscard]] std::string_view glyphUtf8(std::uint8_t code);

/// How many codes the syllable that starts at `codes[pos]` takes, as the
/// font writes it: a prefix sign with its consonant (or the conjunct க்ஷ) and
/// the length part of a two-part sign (கொ is e, க, aa), a consonant with the
/// sign after it (கா, கு), the vowel ஔ as its two parts; any other code, and
/// every byte below 128, alone. At least 1 while pos is inside the codes, so
/// that a cursor moved or a deletion made a syllable at a time never leaves
/// part of one behind as another letter.
[[nodiscard]] std::size_t syllableLength(std::string_view codes, std::size_t pos);

/// Where the syllable that holds `codes[pos]` starts (`pos` when it starts
/// one, or is at the end).
[[nodiscard]] std::size_t syllableStart(std::string_view codes, std::size_t pos);

/// The codes of the font's letters, for the transliterator.
[[nodiscard]] std::uint8_t vowelCode(Vowel v);
[[nodiscard]] std::uint8_t consonantCode(Consonant c);
[[nodiscard]] std::uint8_t pulliCode(Consonant c);
[[nodiscard]] std::uint8_t withIiCode(Consonant c);
[[nodiscard]] std::uint8_t signCode(Sign s);
[[nodiscard]] std::uint8_t aythamCode();
/// Tamil digit d (0..9), or the numerals ten (10), hundred (11), thousand (12).
[[nodiscard]] std::uint8_t digitCode(int d);

/// A run of codes (visual order) as logical-order UTF-8 for the screen: NFC,
/// except that the two-part vowel signs o, oo and au stay as their two
/// canonical parts, so that the text keeps one column per code (composed, a
/// two-part sign would take one column for two codes). Bytes below 128 pass
/// through, free codes become their PC character, and a sequence that is no
/// well-formed syllable converts glyph by glyph.
[[nodiscard]] std::string codesToUnicode(std::string_view codes);

/// The same text in strict NFC, for files: the two-part vowel signs composed.
[[nodiscard]] std::string codesToNfc(std::string_view codes);

/// Composes the Tamil two-part vowels of logical-order UTF-8 (NFC for
/// Tamil text): e+aa, ee+aa, e+au length mark and o+au length mark.
[[nodiscard]] std::string composeTamil(std::string_view utf8);

/// UTF-8 text (NFC or decomposed) to codes. Every Tamil letter, syllable,
/// digit and sign the font has is expressed; ASCII passes through, the PC
/// characters of the free codes become those codes, and every other
/// character (and any byte that is not valid UTF-8) passes through unchanged
/// as it stood in the input.
[[nodiscard]] std::string unicodeToCodes(std::string_view utf8);

/// Whether unicodeToCodes gives the character codes of the font: a Tamil
/// letter, sign, digit or symbol the font has (alone or in its syllable), or
/// the PC character of a free code.
[[nodiscard]] bool hasCodes(char32_t cp);

/// The ASCII that reads the same as a character the font has no code for:
/// the typographic quotes, dashes, ellipsis, ligatures and wide spaces as
/// their plain forms, the invisible joiners and marks as nothing (""); else
/// nullptr.
[[nodiscard]] const char* asciiStandIn(char32_t cp);

/// A short English name of a code's glyph, for the font map ("" if free).
[[nodiscard]] std::string glyphName(std::uint8_t code);

/// The font map as text: "#" comments, then one line per defined code,
/// "0xHH<TAB>U+XXXX[ U+XXXX...]<TAB># name", the code points being the glyph
/// of glyphUtf8.
[[nodiscard]] std::string fontMapText();

/// Turns a stream of codes into UTF-8 piece by piece, holding back only the
/// few codes of a syllable that is not finished yet.
class CodeDecoder {
 public:
  /// nfc: strict NFC (codesToNfc) rather than the screen form (codesToUnicode).
  explicit CodeDecoder(bool nfc = true) : nfc_(nfc) {}
  /// Appends to out the UTF-8 of the codes that can be decided so far.
  void feed(std::string_view codes, std::string& out);
  /// Appends the rest; the decoder is then empty again.
  void finish(std::string& out);

  /// The most UTF-8 that feeding (or finishing after) `codes` codes writes.
  [[nodiscard]] static std::size_t maxUtf8(std::size_t codes);
  /// feed() and finish() writing into a buffer with room for maxUtf8(codes
  /// given); they return how many bytes they wrote.
  std::size_t feedInto(std::string_view codes, char* out);
  std::size_t finishInto(char* out);

 private:
  // The most codes held back: a prefix sign, க், ஷ and what may follow.
  static constexpr std::size_t kMostHeld = 4;
  bool nfc_;
  std::string pending_;
  std::string joined_;  // held codes and a new piece, kept for its capacity
};

}  // namespace eluvir::tamil
