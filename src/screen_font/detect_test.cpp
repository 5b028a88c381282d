/*
 * Checks the answers that can be had without fontconfig: whether a console's code points cover the
 * Tamil glyphs, which directories an environment leads to, and whether those directories hold a
 * usable font or a cache naming one. The file tests build small fake fonts and caches in a
 * temporary tree and pass only that tree's places, so fonts installed on the machine don't matter.
 * Within a test the files pile up: rejected cases come first, then one accepted file turns the
 * answer true.
 */
#include "screen_font/detect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tamil/font.h"
#include "tamil/glyph_plan.h"
#include "tamil/word_layout.h"

namespace eluvir::screen_font {
namespace {

// What a console font's Unicode map holds: the screen font's code points
// among the usual ones.
std::vector<char32_t> consoleMap(bool withTamil) {
  std::vector<char32_t> mapped;
  for (char32_t cp = 0x20; cp < 0x7f; ++cp) mapped.push_back(cp);
  for (char32_t cp = 0x2500; cp < 0x2580; ++cp) mapped.push_back(cp);
  if (withTamil) {
    // Walked from high code to low, so the check can't lean on the caller's order; it sorts its
    // own copy. Codes whose glyph is 0 are left out, as the check skips them too.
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
  // Both descriptors make the ioctl fail with an error other than ENOMEM, so the first attempt
  // ends in nullopt.
  EXPECT_FALSE(consoleUnicodeMap(-1));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(consoleUnicodeMap(ends[0]));
  close(ends[0]);
  close(ends[1]);
}

// ---------------------------------------------------------------------------
// Finding the installed font without fontconfig.

namespace fs = std::filesystem;

class FontPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "eluvir-fonts-XXXXXX").string();
    // mkdtemp writes the final name over the X's, hence the mutable string, which is copied to
    // dir_ only afterwards.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    // Directories are not searched recursively, so fonts/eluvir has to be listed beside fonts.
    places_.fontDirs = {(dir_ / "fonts").string(), (dir_ / "fonts/eluvir").string()};
    places_.cacheDirs = {(dir_ / "cache").string()};
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream truncates an existing file and closes at the end of the statement, so a
    // second write replaces the content before the next check reads it.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The least of a TrueType file that says which plan it was made for: the
  // table directory and a name table holding the version string.
  static std::string fontFile(const std::string& mark) {
    // The mark is searched for in the table's raw bytes, so no valid name records are needed.
    const std::string names = std::string(4, '\0') + "Version 1.000; " + mark;
    auto be32 = [](std::uint32_t v) {
      return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // The header is 4 + 8 = 12 bytes, with the table count 1 in bytes 4 and 5. One 16-byte record
    // follows, so the name table starts at 12 + 16 = 28. Offset plus length then equals the file
    // size, the largest the reader accepts. The explicit 8 keeps the NULs in the literal.
    return be32(0x00010000) + std::string("\0\1\0\0\0\0\0\0", 8) + "name" + be32(0) + be32(28) +
           be32(static_cast<std::uint32_t>(names.size())) + names;
  }
  static std::string ourFont() { return fontFile(tamil::screenFontMark()); }
  fs::path dir_;
  FontPlaces places_;
};

TEST_F(FontPlacesTest, FontFileInAPlaceIsFound) {
  EXPECT_FALSE(placesHoldScreenFont(places_)) << "no such directories yet";
  write(dir_ / "fonts/DejaVuSansMono.ttf", "x");
  write(dir_ / "fonts/EluvirMono-Regular.otf", "x");
  write(dir_ / "elsewhere/EluvirMono-Regular.ttf", "x");
  EXPECT_FALSE(placesHoldScreenFont(places_)) << "another font, another kind, another place";
  write(dir_ / "fonts/eluvir/EluvirTamil-Bold.ttf", fontFile("eluvir-plan-00000000"));
  // One byte is too short for the 12-byte header, so the right name alone doesn't count.
  write(dir_ / "fonts/EluvirMono-Regular.ttf", "x");
  EXPECT_FALSE(placesHoldScreenFont(places_)) << "made for another plan, or no font at all";
  write(dir_ / "fonts/eluvir/EluvirTamil-Bold.ttf", ourFont());
  EXPECT_TRUE(placesHoldScreenFont(places_));
}

// A cache lists each font by its path, ended by a NUL; a cache can outlive
// the fonts it lists, so only a file that exists counts.
TEST_F(FontPlacesTest, CacheListingAFontFileThatExistsIsFound) {
  using namespace std::string_literals;
  // Must end as kCacheSuffix does, or the cache is passed over unopened, as bb and CACHEDIR.TAG
  // are below.
  const std::string suffix = "-le64.cache-8";
  const std::string font = (dir_ / "own/EluvirMono-Regular.ttf").string();
  const std::string gone = (dir_ / "gone/EluvirTamil-Regular.ttf").string();
  write(dir_ / "cache" / ("aa" + suffix), "\x04\xfc"s + gone + "\0Eluvir Tamil\0"s);
  write(dir_ / "cache" / "bb-le64.cache-7", "\x04\xfc"s + font + "\0"s);
  write(dir_ / "cache" / ("cc" + suffix), "\x04\xfc"s + font + ".bak\0"s);
  write(dir_ / "cache" / "CACHEDIR.TAG", font + "\0"s);
  write(font, ourFont());
  EXPECT_FALSE(placesHoldScreenFont(places_)) << "gone, another version, another name, no cache";
  // The NUL after the filler marks where the path begins, at byte 2 + 5000 + 1 = 5003, and the
  // next NUL ends it before "Regular".
  write(dir_ / "cache" / ("dd" + suffix),
        "\x04\xfc"s + std::string(5000, 'x') + "\0"s + font + "\0Regular\0"s);
  EXPECT_TRUE(placesHoldScreenFont(places_));
  // The cache is unchanged and still lists the path; the answer flips because the mark is read
  // from the font file itself.
  write(font, fontFile("eluvir-plan-00000000"));
  EXPECT_FALSE(placesHoldScreenFont(places_)) << "a font of another build's plan";
}

TEST(FontPlaces, FollowTheEnvironmentAndGiveWayToAConfigurationOfOnesOwn) {
  std::map<std::string, std::string> vars = {{"HOME", "/home/u"}};
  // Holds vars by reference, so later edits to the map show through the same lookup.
  const os::EnvLookup env = [&vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  auto has = [](const std::vector<std::string>& dirs, const std::string& dir) {
    return std::find(dirs.begin(), dirs.end(), dir) != dirs.end();
  };
  std::optional<FontPlaces> places = defaultFontPlaces(env);
  ASSERT_TRUE(places);
  EXPECT_TRUE(has(places->fontDirs, "/home/u/.local/share/fonts/eluvir"));
  EXPECT_TRUE(has(places->fontDirs, "/home/u/.fonts"));
  EXPECT_TRUE(has(places->fontDirs, "/usr/share/fonts/truetype/eluvir"));
  EXPECT_TRUE(has(places->cacheDirs, "/home/u/.cache/fontconfig"));
  EXPECT_TRUE(has(places->cacheDirs, "/var/cache/fontconfig"));

  vars["XDG_DATA_HOME"] = "/d";
  // The relative entry is dropped without ending the walk, so /srv/share after it still counts. A
  // set list replaces the /usr defaults instead of adding to them.
  vars["XDG_DATA_DIRS"] = "/opt/share:relative:/srv/share";
  vars["XDG_CACHE_HOME"] = "/c";
  places = defaultFontPlaces(env);
  ASSERT_TRUE(places);
  EXPECT_TRUE(has(places->fontDirs, "/d/fonts/eluvir"));
  EXPECT_TRUE(has(places->fontDirs, "/opt/share/fonts/truetype/eluvir"));
  EXPECT_TRUE(has(places->fontDirs, "/srv/share/fonts"));
  EXPECT_FALSE(has(places->fontDirs, "/usr/share/fonts"));
  EXPECT_FALSE(has(places->fontDirs, "relative/fonts"));
  EXPECT_TRUE(has(places->cacheDirs, "/c/fontconfig"));

  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
    vars[name] = "/etc/mine";
    EXPECT_FALSE(defaultFontPlaces(env)) << name;
    // Removed again so that each variable is shown to be enough alone; its presence decides, not
    // its value.
    vars.erase(name);
  }
}

}  // namespace
}  // namespace eluvir::screen_font
