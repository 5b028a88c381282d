/*
 * Builds the table from cell codes to UTF-8 text in three ways, each starting from the code page
 * 437 forms. pcCharset fills all 256 entries from two literal tables and plain ASCII; tamilFont
 * and parseFontMap take that result and replace single entries, so a code they leave alone still
 * shows as its PC character. Only tamilFont sets the bits behind isTamil and hasTamil.
 * parseFontMap stops at its first bad line and returns no partial map.
 */
#include "tamil/glyph_map.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/utf8.h"
#include "tamil/font.h"

namespace eluvir::tamil {

namespace {

// Code page 437 as the PC display shows it: the pictures of codes 1..31 and
// 127 (the display memory shows them, unlike a teletype), then 128..255.
constexpr std::u32string_view kLowPictures = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
// Indexed by code - 128, so position matters: code 155 reads index 27, ¢. The no-break space at
// the end is an escape because it looks like a blank in the source.
constexpr std::u32string_view kHighHalf =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// A character dropped or added would shift the picture of each code after it, so a changed length
// stops the build.
static_assert(kLowPictures.size() == 32 && kHighHalf.size() == 128);

// The single-line frame pieces the windows are drawn with; every font keeps them.
constexpr std::uint8_t kBoxCodes[] = {179, 191, 192, 196, 217, 218};

bool isBoxCode(std::uint8_t code) {
  for (std::uint8_t box : kBoxCodes) {
    if (box == code) return true;
  }
  return false;
}

// A code point a font may give a cell: no control characters (they would
// reach the terminal as commands), no surrogates, nothing beyond Unicode.
bool printable(char32_t cp) {
  return cp >= 0x20 && cp != 0x7f && !(cp >= 0x80 && cp < 0xa0) && !(cp >= 0xd800 && cp < 0xe000) &&
         cp <= 0x10ffff;
}

// Takes bare digits; the caller strips 0x or U+ first. Eight digits fill 32 bits at most, so the
// sum cannot overflow. C4 gives 12 * 16 + 4 = 196.
std::optional<unsigned long> parseHex(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<unsigned long>(digit);
  }
  return value;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The carriage return goes too, so lines ending in CRLF parse like the others.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

GlyphMap GlyphMap::pcCharset() {
  GlyphMap map;
  for (int code = 0; code < 256; ++code) {
    char32_t cp;
    if (code < 32)
      cp = kLowPictures[static_cast<std::size_t>(code)];
    else if (code < 127)
      cp = static_cast<char32_t>(code);
    else if (code == 127)
      cp = U'⌂';
    else
      cp = kHighHalf[static_cast<std::size_t>(code - 128)];
    base::appendUtf8(map.glyphs_[static_cast<std::size_t>(code)], cp);
  }
  return map;
}

GlyphMap GlyphMap::tamilFont() {
  GlyphMap map = pcCharset();
  for (int c = 128; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    // A code skipped here or below keeps both its PC form and a clear Tamil bit; the two must
    // change together.
    if (isBoxCode(code) || !tamil::isTamilCode(code)) continue;
    const std::string_view glyph = tamil::glyphUtf8(code);
    if (glyph.empty()) continue;
    map.glyphs_[code] = std::string(glyph);
    map.tamil_.set(code);
  }
  return map;
}

// Needs the whole run at once: a sign such as ெ is stored before its consonant but follows it in
// Unicode, so converting cell by cell would give the wrong order. What `out` already holds stays.
void GlyphMap::appendTamilRun(std::string_view codes, std::string& out) const {
  out += tamil::codesToUnicode(codes);
}

std::optional<GlyphMap> GlyphMap::parseFontMap(std::string_view text, std::string& error) {
  GlyphMap map = pcCharset();
  std::bitset<256> seen;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = trim(line);
    if (line.empty()) continue;
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(lineNumber) + ": " + what;
      return std::nullopt;
    };
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return fail("expected a code, a tab and code points");
    const std::string_view codeText = line.substr(0, tab);
    std::optional<unsigned long> code;
    // Exactly two digits after the prefix keep the code within 0..255, so it can index `seen` and
    // the glyph table unchecked.
    if (codeText.size() == 4 && (codeText.substr(0, 2) == "0x" || codeText.substr(0, 2) == "0X")) {
      code = parseHex(codeText.substr(2));
    }
    if (!code) return fail("the code must be 0xHH, not \"" + std::string(codeText) + "\"");
    if (seen[*code]) return fail("code " + std::string(codeText) + " is given twice");
    seen.set(*code);

    std::string glyph;
    std::string_view points = trim(line.substr(tab + 1));
    if (points.empty()) return fail("code " + std::string(codeText) + " has no code points");
    while (!points.empty()) {
      const std::size_t space = points.find_first_of(" \t");
      const std::string_view point = points.substr(0, space);
      points = trim(points.substr(point.size()));
      std::optional<unsigned long> cp;
      if (point.size() >= 6 && (point.substr(0, 2) == "U+" || point.substr(0, 2) == "u+")) {
        cp = parseHex(point.substr(2));
      }
      if (!cp) return fail("expected U+XXXX, not \"" + std::string(point) + "\"");
      if (!printable(static_cast<char32_t>(*cp))) {
        return fail(std::string(point) + " is no printable character");
      }
      base::appendUtf8(glyph, static_cast<char32_t>(*cp));
    }
    // Replaces the PC form instead of adding to it, which is why the code points are gathered in a
    // string of their own.
    map.glyphs_[*code] = std::move(glyph);
  }
  return map;
}

}  // namespace eluvir::tamil
