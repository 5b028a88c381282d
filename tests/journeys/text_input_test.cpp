// Journeys of text that crosses from the terminal into the program: Tamil
// typed as Unicode, pastes, another locale's character set, file names
// beyond ASCII, and the Esc key on its own.

#include <gtest/gtest.h>

#include <string>

#include "journey.h"
#include "tamil/font.h"

namespace eluvir::journey {
namespace {

// The font codes of `text` as a file holds them (line ends as CR LF).
std::string codes(std::string_view text) { return tamil::unicodeToCodes(text); }

// What the cells of those codes show where Tamil is drawn glyph by glyph
// (xterm's way, the default for its terminal type).
std::string glyphs(std::string_view codes) {
  std::string out;
  for (char c : codes) {
    const auto code = static_cast<std::uint8_t>(c);
    out += code < 0x80 ? std::string(1, c) : std::string(tamil::glyphUtf8(code));
  }
  return out;
}

TEST(TypedTamil, IsStoredAsTheTransliteratorWritesItAndFoundBySearch) {
  Journey j;
  j.files().write("doc.txt", "naan\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  // An input method sends one code point a key: the sign after its consonant.
  j.type("தமிழ் பேசுவேன் கொ");
  const std::string typed = codes("தமிழ் பேசுவேன் கொ");
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 17); })) << j.screen();
  EXPECT_EQ(typed.size(), 16u);
  EXPECT_EQ(j.cells(2, 1, 16), glyphs(typed)) << j.screen();
  j.key(VTERM_KEY_HOME);
  j.function(3);
  ASSERT_TRUE(j.waitFor([&] { return j.screen().find("Search for: ") != std::string::npos; })) << j.screen();
  j.type("பேசு");
  j.enter();
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 6); })) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), typed + "naan\r\n");
}

}  // namespace
}  // namespace eluvir::journey
