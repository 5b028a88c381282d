#include "scrivex/unicode_input.h"

#include <gtest/gtest.h>

#include "scrivex/engine.h"
#include "tamil/font.h"

namespace eluvir::scrivex {
namespace {

int sequenceAt(std::string_view bytes) {
  return utf8SequenceAt(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(Utf8SequenceTest, TellsWholeStrayAndCutShortSequences) {
  const struct {
    const char* bytes;
    int length;
  } cases[] = {
      {"\xC3\xA9", 2},          // é
      {"\xE0\xAE\xA4", 3},      // த
      {"\xF0\x9F\x98\x80", 4},  // an emoji
      {"\xEF\xBB\xBF", 3},      // the byte order mark
      {"\xC0\xA9", 0},          // overlong
      {"\xE0\x80\x80", 0},      // overlong
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"\xA9", 0},              // a lone continuation byte: font code ட்
      {"\xC5\x20", 0},          // a lead byte before a blank: font code கீ
      {"\xE3\xB5\x98\x41", 3},  // font code கெட: valid, if only by chance
      {"\xE0\xAE", kCutShort},
      {"\xF0\x9F\x98", kCutShort},
      {"\xE0\x41", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(sequenceAt(c.bytes), c.length) << c.bytes;
}

TEST(InputEncodingTest, ValidUtf8ThroughTheWindowIsUtf8) {
  const std::string fontCode = tamil::unicodeToCodes("கீழ் வீடு");  // C5 B9 is Ź in UTF-8
  const struct {
    std::string window;
    bool inputEnds;
    InputEncoding encoding;
  } cases[] = {
      {"café – naïve", true, InputEncoding::utf8},
      {"வணக்கம் உலகம்", true, InputEncoding::utf8},
      {fontCode, true, InputEncoding::fontCode},
      // The first word alone would pass for UTF-8; the next one tells.
      {fontCode.substr(0, 2), false, InputEncoding::utf8},
      {"த\xE0\xAE", false, InputEncoding::utf8},
      {"த\xE0\xAE", true, InputEncoding::fontCode},
      {"é \xE9t\xE9", true, InputEncoding::fontCode},  // UTF-8, then Latin-1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decideEncoding(c.window, c.inputEnds), c.encoding) << c.window;
  }
}

TEST(InputEncodingTest, FirstHighByteLooksPastLongAscii) {
  std::string text(1000, 'a');
  EXPECT_EQ(firstHighByte(text), std::string_view::npos);
  for (std::size_t at : {0U, 7U, 8U, 999U}) {
    std::string t = text;
    t[at] = '\xE0';
    EXPECT_EQ(firstHighByte(t), at);
  }
}

TEST(Utf8RunTest, RunsStopAtAsciiAndAtCodes) {
  // Text, then the runs it holds as [begin, end) and whether the last is open.
  const std::string text = "ab த்த் c\xA9 é\xE0\xAE";
  Utf8Run r = nextUtf8Run(text, 0, false);
  EXPECT_EQ(text.substr(r.begin, r.end - r.begin), "த்த்");
  EXPECT_FALSE(r.open);
  r = nextUtf8Run(text, r.end, false);  // the code \xA9 is skipped
  EXPECT_EQ(text.substr(r.begin, r.end - r.begin), "é\xE0\xAE");
  EXPECT_TRUE(r.open);
  // At the end of the input the cut-short bytes are codes, not a character.
  r = nextUtf8Run(text, text.find("é"), true);
  EXPECT_EQ(text.substr(r.begin, r.end - r.begin), "é");
  EXPECT_FALSE(r.open);
  EXPECT_EQ(nextUtf8Run(text, r.end, true).begin, std::string_view::npos);
}

TEST(Utf8RunTest, LongRunsAreCutBetweenSyllables) {
  const struct {
    const char* run;
    const char* before;  // what stays before the cut
  } cases[] = {
      {"தமிழ்", "தமி"},  // not before the pulli
      {"கொக்க", "கொ"},   // nor after it: க் and what follows may be one letter
      {"அக்ஷெ", "அ"},    // as க்ஷ is, its prefix sign before the whole
      {"ééé", "éé"},   {"éé\xCC\x81\xCC\x81", "é"},  // a letter and its accents
  };
  for (const auto& c : cases) {
    const std::size_t at = syllableCut(c.run);
    EXPECT_EQ(std::string_view(c.run).substr(0, at), c.before) << c.run;
  }
}

TEST(RunCoderTest, TamilAndItsNeighboursAsTheFontWritesThem) {
  const struct {
    const char* utf8;
    std::string codes;
    std::vector<char32_t> missing;
  } cases[] = {
      // Tamil a syllable at a time, exactly as the rules write it.
      {"கொடு", transliterate("kodu", phoneticScheme()), {}},
      {"க\u200Cொ", transliterate("ko", phoneticScheme()), {}},  // a joiner inside is nothing
      {"◌்", tamil::unicodeToCodes("◌்"), {}},
      {"é", "\x82", {}},  // the PC character of a free code
      {"“–…”", "\"-...\"", {}},
      {"ï₹", "??", {0x00EF, 0x20B9}},
      {"€த", "?" + tamil::unicodeToCodes("த"), {0x20AC}},
  };
  for (const auto& c : cases) {
    RunCoder coder;
    std::string out;
    coder.append(c.utf8, out);
    EXPECT_EQ(out, c.codes) << c.utf8;
    EXPECT_EQ(coder.takeMissing(), c.missing) << c.utf8;
    EXPECT_TRUE(coder.takeMissing().empty());
  }
}

}  // namespace
}  // namespace eluvir::scrivex
