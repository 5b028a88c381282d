#include "screen_font/detect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "tamil/font.h"
#include "tamil/glyph_plan.h"

namespace eluvir::screen_font {
namespace {

// What a console font's Unicode map holds: the screen font's code points
// among the usual ones.
std::vector<char32_t> consoleMap(bool withTamil) {
  std::vector<char32_t> mapped;
  for (char32_t cp = 0x20; cp < 0x7f; ++cp) mapped.push_back(cp);
  for (char32_t cp = 0x2500; cp < 0x2580; ++cp) mapped.push_back(cp);
  if (withTamil) {
    for (int code = 255; code >= 128; --code) {
      if (char32_t cp = tamil::fontGlyph(std::uint8_t(code))) mapped.push_back(cp);
    }
  }
  return mapped;
}

TEST(ScreenFont, ConsoleMapMustHoldEveryTamilGlyph) {
  EXPECT_TRUE(unimapHasScreenFont(consoleMap(true)));
  EXPECT_FALSE(unimapHasScreenFont(consoleMap(false)));
  EXPECT_FALSE(unimapHasScreenFont({}));
  // One glyph missing: the console would show a blank or a box for it.
  std::vector<char32_t> partial = consoleMap(true);
  std::erase(partial, tamil::fontGlyph(tamil::consonantCode(tamil::cKa)));
  EXPECT_FALSE(unimapHasScreenFont(partial));
  // Unicode Tamil is no substitute for the font's own code points.
  std::vector<char32_t> unicodeTamil = consoleMap(false);
  for (char32_t cp = 0x0b80; cp < 0x0c00; ++cp) unicodeTamil.push_back(cp);
  EXPECT_FALSE(unimapHasScreenFont(unicodeTamil));
}

TEST(ScreenFont, NoConsoleMapOnOtherFiles) {
  EXPECT_FALSE(consoleUnicodeMap(-1));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(consoleUnicodeMap(ends[0]));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace eluvir::screen_font
