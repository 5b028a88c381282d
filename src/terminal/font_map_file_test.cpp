#include "terminal/font_map_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "support/scratch.h"

namespace eluvir::terminal {
namespace {

// ELUVIR_FONT for the length of one test.
class FontVariable {
 public:
  explicit FontVariable(const char* value) {
    if (const char* old = std::getenv("ELUVIR_FONT")) old_ = old;
    if (value)
      setenv("ELUVIR_FONT", value, 1);
    else
      unsetenv("ELUVIR_FONT");
  }
  ~FontVariable() {
    if (old_)
      setenv("ELUVIR_FONT", old_->c_str(), 1);
    else
      unsetenv("ELUVIR_FONT");
  }

 private:
  std::optional<std::string> old_;
};

TEST(GlyphMapEnvironment, ChoosesTheFont) {
  std::string error;
  {
    FontVariable font(nullptr);
    EXPECT_TRUE(glyphMapFromEnvironment(error)->hasTamil());
  }
  {
    FontVariable font("tamil");
    EXPECT_TRUE(glyphMapFromEnvironment(error)->hasTamil());
  }
  {
    FontVariable font("cp437");
    EXPECT_FALSE(glyphMapFromEnvironment(error)->hasTamil());
  }
  const std::string path = ::testing::TempDir() + "glyph_map_test.font";
  std::ofstream(path) << "0x80\tU+0B95\n";
  {
    FontVariable font(path.c_str());
    const auto map = glyphMapFromEnvironment(error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->glyph(0x80), "க");
  }
  std::ofstream(path) << "0x80\tnothing\n";
  {
    FontVariable font(path.c_str());
    EXPECT_FALSE(glyphMapFromEnvironment(error));
    EXPECT_EQ(error, "font map " + path + ", line 1: expected U+XXXX, not \"nothing\"");
    // The variant without a way to report falls back to the PC set.
    EXPECT_EQ(glyphMapFromEnvironment().glyph(0x80), "Ç");
  }
  std::remove(path.c_str());
  {
    FontVariable font("no-such-font");
    EXPECT_FALSE(glyphMapFromEnvironment(error));
    EXPECT_NE(error.find("no-such-font.font"), std::string::npos) << error;
  }
}

// What is not a font map is said so in one line, and nothing waits or
// fills memory on the way: a directory, a device, a pipe, an empty file and
// a file larger than any map can be are each refused.
TEST(GlyphMapFile, WhatIsNoFontMapIsRefusedWithOneLine) {
  const testing_support::ScratchDir dir("fontmap");
  const std::string empty = (dir / "empty.font").string();
  const std::string large = (dir / "large.font").string();
  const std::string pipe = (dir / "pipe.font").string();
  testing_support::writeBytes(empty, "");
  std::string big;
  while (big.size() <= kMaxFontMapBytes) big += "# a comment that makes the map far too long\n";
  testing_support::writeBytes(large, big);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {"/dev/zero", "the font map /dev/zero is not a regular file"},
      {"/dev/null", "the font map /dev/null is not a regular file"},
      {dir.path().string(), "the font map " + dir.path().string() + " is not a regular file"},
      {pipe, "the font map " + pipe + " is not a regular file"},
      {empty, "the font map " + empty + " is empty"},
      {large, "the font map " + large + " is larger than any font map can be (more than " +
                  std::to_string(kMaxFontMapBytes) + " bytes)"},
      {(dir / "missing.font").string(), "cannot read the font map " +
                                            (dir / "missing.font").string() +
                                            ": No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(loadFontMap(c.path, error)) << c.path;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // The largest map taken is a map still.
  std::string largest = "0x80\tU+0B95\n#";
  largest += std::string(kMaxFontMapBytes - largest.size() - 1, 'x') + "\n";
  ASSERT_EQ(largest.size(), kMaxFontMapBytes);
  testing_support::writeBytes(large, largest);
  std::string error;
  const auto map = loadFontMap(large, error);
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->glyph(0x80), "க");
}

}  // namespace
}  // namespace eluvir::terminal
