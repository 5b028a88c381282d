#include "tamil/typing.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "tamil/font.h"
#include "tamil/glyph_plan.h"
#include "tamil/word_layout.h"

namespace eluvir::tamil {
namespace {

// Types `word` one code point at a time, as an input method sends it, into a
// line that holds `line` already, and returns the line.
std::string typeByCodePoint(const Typing& typing, std::string line, std::string_view word,
                            bool* refused = nullptr) {
  const std::u32string points = base::decodeUtf8(word).value();
  for (char32_t cp : points) {
    std::string one;
    base::appendUtf8(one, cp);
    const TypedCodes typed = typing.codesFor(line, one);
    if (refused != nullptr && typed.refused) *refused = true;
    EXPECT_LE(typed.replaced, line.size());
    line.replace(line.size() - typed.replaced, typed.replaced, typed.codes);
  }
  return line;
}

TEST(TypedTamil, OneCodePointAtATimeGivesTheTransliteratorsCodes) {
  const Typing typing(GlyphMap::tamilFont());
  // The prefix signs, the two-part signs (composed and as their parts),
  // the pulli, the ii ligature and the conjunct க்ஷ with a sign around it.
  for (const char* word : {"கொ", "கொண்டு", "ழ்", "தமிழ்", "பேசுவேன்", "கை", "கௌ", "கௌ", "கோட்டை", "க்ஷௌ",
                           "க்ஷீ", "நீ", "வணக்கம்", "ஔ", "ஸ்ரீ"}) {
    SCOPED_TRACE(word);
    bool refused = false;
    EXPECT_EQ(typeByCodePoint(typing, "", word, &refused), tamil::unicodeToCodes(word));
    EXPECT_FALSE(refused);
    // After other text the same syllables come out, and the text stays.
    EXPECT_EQ(typeByCodePoint(typing, "ab ", word), "ab " + tamil::unicodeToCodes(word));
  }
}

TEST(TypedTamil, ASignRewritesOnlyTheSyllableBeforeIt) {
  const Typing typing(GlyphMap::tamilFont());
  const std::string ka = tamil::unicodeToCodes("க");
  const std::string before = tamil::unicodeToCodes("பெக");
  const TypedCodes typed = typing.codesFor(before, "ொ");
  EXPECT_EQ(typed.replaced, ka.size());
  EXPECT_EQ(typed.codes, tamil::unicodeToCodes("கொ"));
  // A sign after no consonant stands alone and rewrites nothing.
  const TypedCodes alone = typing.codesFor("x", "ொ");
  EXPECT_EQ(alone.replaced, 0u);
  EXPECT_EQ(alone.codes, tamil::unicodeToCodes("ொ"));
  EXPECT_FALSE(alone.refused);
}

struct CharCase {
  const char* typed;
  std::string codes;
  bool refused;
};

TEST(TypedCharacters, NearestCodeOrRefused) {
  const Typing typing(GlyphMap::tamilFont());
  const CharCase cases[] = {
      {"\u201Cquoted\u201D \u2018it\u2019s\u2019", "\"quoted\" 'it's'", false},
      {"a\u2013b\u2014c\u2212d", "a-b-c-d", false},
      {"wait\u2026", "wait...", false},
      {"1\u00A0000\u202Fkm", "1 000 km", false},
      {"zero\u200Bwidth\u200D", "zerowidth", false},
      {"\u00E9\u00FC", "\x82\x81", false},  // the PC's é and ü are free codes of the font
      {"cafe\u0301 u\u0308", "caf\x82 \x81", false},  // decomposed, as some systems paste it
      {"\u20B9100", "100", true},                     // the rupee sign has no code
      {"5\u20AC", "5", true},
      {"\U0001F600", "", true},
      {"a\x01"
       "b",
       "ab", true},  // a control character is no text
      {"one\r\ntwo\rthree\nfour\tend", "one\ntwo\nthree\nfour\tend", false},
      {"bad \xff byte", "bad  byte", true},
  };
  for (const CharCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedCodes typed = typing.codesFor("", c.typed);
    EXPECT_EQ(typed.codes, c.codes);
    EXPECT_EQ(typed.refused, c.refused);
    EXPECT_EQ(typed.replaced, 0u);
  }
}

TEST(TypedCharacters, EveryFontMapGivesItsOwnCodes) {
  const Typing tamilFont(GlyphMap::tamilFont());
  EXPECT_EQ(tamilFont.codesFor("", "\u2500").codes, "\xC4") << "the frames' box codes stay";
  // Pictures of control codes never stand for the control key.
  for (const char* picture : {"\u2190", "\u263A", "\u2302"}) {
    SCOPED_TRACE(picture);
    EXPECT_TRUE(tamilFont.codesFor("", picture).refused);
  }
  const Typing pc(GlyphMap::pcCharset());
  const TypedCodes tamil = pc.codesFor("", "தமிழ்");
  EXPECT_EQ(tamil.codes, "");
  EXPECT_TRUE(tamil.refused) << "without the Tamil font Tamil has no codes";
  EXPECT_EQ(pc.codesFor("", "\u00E9\u00B2").codes, "\x82\xFD");
  std::string error;
  const auto file = GlyphMap::parseFontMap("0x80\tU+0B95\n", error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(Typing(*file).codesFor("", "க").codes, "\x80") << "a font file's own letters";
}

// What a terminal drawing with the screen font holds for `codes`, as the
// presenter sends it: each word (a stretch of Tamil codes) laid out, a code
// the layout leaves alone its own glyph, every other code itself.
std::string screenFontText(std::string_view codes) {
  std::string out;
  for (std::size_t i = 0; i < codes.size();) {
    std::size_t end = i;
    while (end < codes.size() && tamil::isTamilCode(static_cast<std::uint8_t>(codes[end]))) ++end;
    if (end == i) {
      out += codes[i++];
      continue;
    }
    std::u32string cells(end - i, U'\0');
    tamil::fontWord(codes.substr(i, end - i), cells.data());
    for (std::size_t k = 0; k < cells.size(); ++k) {
      base::appendUtf8(out, cells[k] != 0
                                ? cells[k]
                                : tamil::fontGlyph(static_cast<std::uint8_t>(codes[i + k])));
    }
    i = end;
  }
  return out;
}

TEST(TypedCharacters, TextCopiedFromTheScreenFontPastesBackAsItsCodes) {
  const std::string codes = tamil::unicodeToCodes("கொண்டு தமிழ் பேசுவேன், க்ஷௌ ஸ்ரீ 12");
  const std::string copied = screenFontText(codes);
  ASSERT_NE(copied, codes);
  const TypedCodes pasted = Typing(GlyphMap::tamilFont()).codesFor("", copied);
  EXPECT_EQ(pasted.codes, codes);
  EXPECT_FALSE(pasted.refused);
  // Without the Tamil font those characters stand for nothing.
  EXPECT_TRUE(Typing(GlyphMap::pcCharset()).codesFor("", copied).refused);
}

TEST(SystemText, ATypedNameReachesTheSystemAsTyped) {
  const Typing utf8(GlyphMap::tamilFont());
  const Typing latin1(GlyphMap::tamilFont(), "ISO-8859-1");
  const std::string tamilName = utf8.codesFor("", "வணக்கம்.txt").codes;
  const std::string latinName = utf8.codesFor("", "café.txt").codes;
  EXPECT_EQ(utf8.systemText(tamilName), "வணக்கம்.txt");
  EXPECT_EQ(utf8.systemText(latinName), "café.txt");
  EXPECT_EQ(utf8.systemText(tamil::unicodeToCodes("கொ")), "கொ") << "composed, as files have it";
  EXPECT_EQ(latin1.systemText(latinName), "caf\xe9.txt");
  EXPECT_EQ(latin1.systemText(tamilName), std::nullopt) << "no Tamil in Latin-1";
  EXPECT_EQ(utf8.systemText("backup.doc"), "backup.doc");
  EXPECT_EQ(utf8.systemText("a\tb\n"), "a\tb\n")
      << "control bytes stay for the file layer to refuse";
}

}  // namespace
}  // namespace eluvir::tamil
