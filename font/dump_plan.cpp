// Writes the glyph plan as text for the font generator, one entry a line:
//   codes<TAB>unicode<TAB>cells[<TAB>name]
// each field space-separated hex: the codes in visual order, the code points
// of the Unicode to shape (logical order) and the code point of each cell.
// Single glyphs carry the name of their code, the console font's syllables
// the name console-syllable. The header gives the families, the console
// plan's fingerprint and the characters the program shows beside Tamil (the
// PC set of every code), which the console font keeps of its base font.
// After the entries comes the word layout: each entry's natural ink width
// (`width<TAB>entry<TAB>units`, entries counted from 0 in the order of the
// plan's own) and each of its glyphs, a code's blank (`blank<TAB>cp`) or a
// unit at a squeeze and offset (`word<TAB>cp<TAB>entry<TAB>left<TAB>width<TAB>
// height in thousandths`). Writes to FILE when given, else to standard output.

#include <cstdio>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "tamil/font.h"
#include "tamil/glyph_map.h"
#include "tamil/glyph_plan.h"
#include "tamil/word_layout.h"

namespace {

// The code points of UTF-8 that the plan itself wrote (always valid).
void printUtf8(std::string_view s) {
  bool first = true;
  const std::u32string points = eluvir::base::decodeUtf8(s).value();
  for (const char32_t cp : points) {
    std::printf("%s%04X", first ? "" : " ", static_cast<unsigned>(cp));
    first = false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace eluvir::tamil;
  if (argc > 2 || (argc == 2 && std::freopen(argv[1], "w", stdout) == nullptr)) {
    std::fprintf(stderr, "usage: dump-plan [FILE]\n");
    return 2;
  }
  std::printf("# The glyph plan of the screen font: codes, Unicode, cells[, name]\n");
  std::printf("# tamil-family: %s\n# mono-family: %s\n", kTamilFontFamily, kMonoFontFamily);
  std::printf("# console-fingerprint: %04X\n", static_cast<unsigned>(consoleFingerprint()));
  std::printf("# font-mark: %s\n", screenFontMark().c_str());
  std::printf("# console-shows: ");
  const GlyphMap pc = GlyphMap::pcCharset();
  for (int code = 0; code < 256; ++code) {
    if (code != 0) std::printf(" ");
    printUtf8(pc.glyph(static_cast<std::uint8_t>(code)));
  }
  std::printf("\n");
  auto print = [](const PlanEntry& e, const std::string& name) {
    bool first = true;
    for (char c : e.codes) {
      std::printf("%s%02X", first ? "" : " ", static_cast<unsigned char>(c));
      first = false;
    }
    std::printf("\t");
    printUtf8(e.unicode);
    std::printf("\t");
    first = true;
    for (char32_t cp : e.cells) {
      std::printf("%s%04X", first ? "" : " ", static_cast<unsigned>(cp));
      first = false;
    }
    if (!name.empty()) std::printf("\t%s", name.c_str());
    std::printf("\n");
  };
  for (const PlanEntry& e : glyphPlan()) {
    print(e, e.codes.size() == 1 ? glyphName(static_cast<std::uint8_t>(e.codes[0])) : "");
  }
  // The console's syllables, named so: they go into its font only.
  for (const PlanEntry& e : consolePlan()) print(e, "console-syllable");
  for (std::size_t entry = 0; entry < glyphPlan().size(); ++entry) {
    std::printf("width\t%zu\t%d\n", entry, inkWidth(entry));
  }
  for (const WordGlyphShape& g : wordGlyphs()) {
    if (g.blank) {
      std::printf("blank\t%04X\n", static_cast<unsigned>(g.cp));
    } else {
      std::printf("word\t%04X\t%zu\t%d\t%d\t%d\n", static_cast<unsigned>(g.cp), g.entry, g.left,
                  g.width, g.height);
    }
  }
  return std::fclose(stdout) == 0 ? 0 : 1;
}
