// The font map parser on any text. It never crashes; a map it accepts gives
// every code a glyph of printable characters only (anything else would reach
// the terminal as a command), and written out again in the map's own form it
// parses back to the same glyphs. A rejected map names the line at fault.
// CR LF line ends read as LF ones.

#include <cstdio>
#include <string>

#include "base/utf8.h"
#include "fuzz.h"
#include "tamil/glyph_map.h"

namespace {

using eluvir::base::decodeUtf8;
using eluvir::fuzz::shown;
using eluvir::tamil::GlyphMap;

bool printable(char32_t cp) {
  return cp >= 0x20 && cp != 0x7f && !(cp >= 0x80 && cp < 0xa0) && !(cp >= 0xd800 && cp < 0xe000) &&
         cp <= 0x10ffff;
}

// The map in its file form: every code, with its code points.
std::string written(const GlyphMap& map) {
  std::string out = "# written back\n";
  for (int code = 0; code < 256; ++code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X\t", code);
    out += buf;
    const auto points = decodeUtf8(map.glyph(static_cast<std::uint8_t>(code)));
    FUZZ_CHECK(points && !points->empty(), "code " + std::to_string(code) + " has no glyph");
    bool first = true;
    for (char32_t cp : *points) {
      FUZZ_CHECK(printable(cp), "code " + std::to_string(code) + " shows a control character");
      std::snprintf(buf, sizeof buf, "%sU+%04X", first ? "" : " ", static_cast<unsigned>(cp));
      out += buf;
      first = false;
    }
    out += '\n';
  }
  return out;
}

bool sameGlyphs(const GlyphMap& a, const GlyphMap& b) {
  for (int code = 0; code < 256; ++code) {
    if (a.glyph(static_cast<std::uint8_t>(code)) != b.glyph(static_cast<std::uint8_t>(code)))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto map = GlyphMap::parseFontMap(text, error);

  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::string crlfError;
  const auto crlfMap = GlyphMap::parseFontMap(crlf, crlfError);
  FUZZ_CHECK(map.has_value() == crlfMap.has_value() && error == crlfError,
             "CR LF line ends change the outcome of " + shown(text));

  if (!map) {
    FUZZ_CHECK(error.starts_with("line ") && error.size() > 5 && error[5] >= '1' && error[5] <= '9',
               "a rejection that names no line: " + error);
    return 0;
  }
  FUZZ_CHECK(sameGlyphs(*map, *crlfMap), "CR LF line ends change the glyphs of " + shown(text));
  const std::string again = written(*map);
  std::string againError;
  const auto reread = GlyphMap::parseFontMap(again, againError);
  FUZZ_CHECK(reread.has_value(), "the map written back is rejected: " + againError);
  FUZZ_CHECK(sameGlyphs(*map, *reread), "the map written back reads differently");
  return 0;
}
