/*
 * Checks the Tamil font code by converting text to codes and back, and by counting the terminal
 * columns of the result. Small helpers build code strings from numbers and measure UTF-8 through
 * the C library, which works only after the fixture has set a UTF-8 locale. Some tests pin fixed
 * bytes or code orders. Others sweep syllables, codes, characters or split points, or draw
 * repeatable random runs and compare two routes to the same text. The syllable tests at the end
 * walk code strings one letter at a time and use a plain test without the fixture, since they
 * count no columns.
 */
#include "tamil/font.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <random>
#include <sstream>
#include <vector>

#include "base/utf8.h"

namespace eluvir::tamil {
namespace {

// Columns of a UTF-8 string as glibc's wcswidth counts them (-1 if any
// character is unprintable).
int columns(const std::string& utf8) {
  // Each wide character comes from at least one byte, so size() + 1 elements hold the text and its
  // terminator.
  std::vector<wchar_t> wide(utf8.size() + 1);
  const std::size_t n = std::mbstowcs(wide.data(), utf8.c_str(), wide.size());
  // mbstowcs reads by the current locale, so callers need the fixture's setlocale first. The -2
  // keeps a failed conversion apart from the -1 that wcswidth gives for an unprintable character.
  if (n == static_cast<std::size_t>(-1)) return -2;
  return ::wcswidth(wide.data(), n);
}

// Takes ints because a braced list of char would reject values above 127 as narrowing wherever
// char is signed. The cast keeps the low eight bits, so 134 becomes the byte 0x86.
std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

std::string code(std::uint8_t c) {
  return std::string(1, static_cast<char>(c));
}

// The locale is process-wide and stays set after a test. A fatal assertion in SetUp keeps the test
// body from running, so no column is counted under the wrong locale.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }
};

constexpr const char* kConsonants[] = {"க", "ங", "ச", "ஞ", "ட", "ண", "த", "ந", "ப", "ம", "ய", "ர",
                                       "ல", "வ", "ழ", "ள", "ற", "ன", "ஜ", "ஷ", "ஸ", "ஹ", "ஶ"};
constexpr const char* kVowels[] = {"அ", "ஆ", "இ", "ஈ", "உ", "ஊ", "எ", "ஏ", "ஐ", "ஒ", "ஓ", "ஔ"};
// The vowel signs in NFC, "" for the inherent a, then the pulli.
constexpr const char* kSigns[] = {"", "ா", "ி", "ீ", "ு", "ூ", "ெ", "ே", "ை", "ொ", "ோ", "ௌ", "்"};

// Literal numbers pin the code assignments themselves; a renumbering made alike in both directions
// would still pass the round trips. The words cross-check each other: 134 is அ in the first and
// third, 154 is ம and 142 is ர் in the second and third, and 173 is the sign u that ends the first
// and third.
TEST_F(FontTest, GreetingBytesReadAsTamilWords) {
  EXPECT_EQ(codesToNfc(bytes({134, 228, 147, 173})), "அன்பு");
  EXPECT_EQ(codesToNfc(bytes({154, 165, 142, 181})), "மலர்க");
  EXPECT_EQ(codesToNfc(bytes({134, 154, 142, 188, 173})), "அமர்வு");
}

TEST_F(FontTest, BoxCodesAndAsciiStayFree) {
  for (int c : {179, 191, 192, 196, 217, 218}) {
    EXPECT_FALSE(isTamilCode(static_cast<std::uint8_t>(c))) << c;
    EXPECT_TRUE(glyphUtf8(static_cast<std::uint8_t>(c)).empty()) << c;
  }
  for (int c = 0; c < 128; ++c) EXPECT_FALSE(isTamilCode(static_cast<std::uint8_t>(c)));
  EXPECT_EQ(codesToUnicode(bytes({218, 196, 191})), "┌─┐");
  EXPECT_EQ(unicodeToCodes("└─┘│"), bytes({192, 196, 217, 179}));
}

TEST_F(FontTest, EveryCodeIsOneColumnAndNamed) {
  int defined = 0;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never reach 256.
  for (int c = 128; c < 256; ++c) {
    const auto u = static_cast<std::uint8_t>(c);
    if (!isTamilCode(u)) continue;
    ++defined;
    EXPECT_EQ(columns(std::string(glyphUtf8(u))), 1) << c;
    EXPECT_FALSE(glyphName(u).empty()) << c;
    // A lone code converts to its own glyph, and the glyph back to the code.
    EXPECT_EQ(codesToUnicode(code(u)), glyphUtf8(u)) << c;
    EXPECT_EQ(unicodeToCodes(std::string(glyphUtf8(u))), code(u)) << c;
  }
  // 12 vowels, aytham, 23 consonants with their pulli and ii forms, 10 signs,
  // 13 digits and numerals, 9 symbols.
  EXPECT_EQ(defined, 114);
}

// Covers 12 vowels, aytham, 23 x 13 consonant forms, 13 forms of the conjunct and ஸ்ரீ, 326
// syllables in all.
TEST_F(FontTest, EverySyllableRoundTripsWithOneColumnPerCode) {
  std::vector<std::string> syllables(std::begin(kVowels), std::end(kVowels));
  syllables.push_back("ஃ");
  for (const char* c : kConsonants) {
    for (const char* s : kSigns) syllables.push_back(std::string(c) + s);
  }
  for (const char* s : kSigns) syllables.push_back(std::string("க்ஷ") + s);
  syllables.push_back("ஸ்ரீ");
  for (const std::string& syl : syllables) {
    const std::string codes = unicodeToCodes(syl);
    for (char ch : codes) EXPECT_TRUE(isTamilCode(static_cast<std::uint8_t>(ch))) << syl;
    EXPECT_EQ(codesToNfc(codes), syl);
    // The screen form leaves கொ as e, க, aa in logical order with its sign in two parts, so it
    // equals the NFC input only after composeTamil.
    EXPECT_EQ(composeTamil(codesToUnicode(codes)), syl);
    // Measured on the screen form, not on NFC: கொ is three codes and must take three columns.
    EXPECT_EQ(columns(codesToUnicode(codes)), static_cast<int>(codes.size())) << syl;
  }
}

TEST_F(FontTest, CodesStandInVisualOrder) {
  const std::string ka = code(consonantCode(cKa));
  const std::string e = code(signCode(Sign::e)), ee = code(signCode(Sign::ee));
  const std::string aa = code(signCode(Sign::aa)), au = code(signCode(Sign::auLength));
  const std::string kssa = code(pulliCode(cKa)) + code(consonantCode(cSsa));
  struct Case {
    const char* text;
    std::string codes;
  };
  // The expected codes are in the order of the eye, not of the text. In க்ஷெ the sign e comes last
  // in Unicode but its code stands before both codes of the conjunct, and the four code points of
  // ஸ்ரீ shrink to two codes.
  const Case cases[] = {
      {"கெ", e + ka},
      {"கே", ee + ka},
      {"கை", code(signCode(Sign::ai)) + ka},
      {"கொ", e + ka + aa},
      {"கோ", ee + ka + aa},
      {"கௌ", e + ka + au},
      {"கொ", e + ka + aa},  // the decomposed form gives the same codes
      {"கீ", code(withIiCode(cKa))},
      {"கு", ka + code(signCode(Sign::u))},
      {"க்ஷெ", e + kssa},
      {"க்ஷோ", ee + kssa + aa},
      {"ஸ்ரீ", code(pulliCode(cSa)) + code(withIiCode(cRa))},
  };
  for (const Case& c : cases) EXPECT_EQ(unicodeToCodes(c.text), c.codes) << c.text;
}

TEST_F(FontTest, WordsRoundTrip) {
  for (const char* w : {"தமிழ்", "வணக்கம்", "கொண்டு", "பௌர்ணமி", "லக்ஷ்மி", "ஸ்ரீரங்கம்", "அஃது", "௧௨௩ ரூ ௹",
                        "ஔவையார்", "மெய்யெழுத்து"}) {
    const std::string codes = unicodeToCodes(w);
    EXPECT_EQ(codesToNfc(codes), w);
    EXPECT_EQ(columns(codesToUnicode(codes)), static_cast<int>(codes.size())) << w;
  }
}

// Picks only from defined codes, since ASCII control bytes have no printable width. Most such runs
// are not well-formed words, so the column rule is tested beyond real spelling.
TEST_F(FontTest, AnyRunOfCodesKeepsItsColumns) {
  std::vector<std::uint8_t> tamil;
  for (int c = 128; c < 256; ++c) {
    if (isTamilCode(static_cast<std::uint8_t>(c))) tamil.push_back(static_cast<std::uint8_t>(c));
  }
  // The fixed seed makes a failing round repeatable. The standard fixes the output of mt19937, and
  // the plain remainder, unlike the library's distributions, adds nothing that varies between
  // implementations.
  std::mt19937 rng(42);
  for (int round = 0; round < 2000; ++round) {
    std::string run;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) run += static_cast<char>(tamil[rng() % tamil.size()]);
    EXPECT_EQ(columns(codesToUnicode(run)), n) << round;
  }
}

TEST_F(FontTest, IllFormedCodesConvertGlyphByGlyph) {
  const std::string e = code(signCode(Sign::e));
  // A prefix sign with no consonant after it shows as the sign alone.
  EXPECT_EQ(codesToUnicode(e), "\u0BC6");
  EXPECT_EQ(codesToUnicode(e + code(vowelCode(vA))), "\u0BC6அ");
  // A dead consonant does not take a prefix sign, so the sign stays in front instead of moving
  // behind it. The dead க before ஷ is the exception, because the two form a conjunct.
  EXPECT_EQ(codesToUnicode(e + code(pulliCode(cMa))), "\u0BC6ம்");
  EXPECT_EQ(codesToUnicode(code(signCode(Sign::iiAlone))), "◌ீ");
}

TEST_F(FontTest, ForeignTextPassesThrough) {
  // 0xFF is not valid UTF-8 anywhere, and ö is valid but not in the font; both must come out byte
  // for byte. Such bytes share the range 128..255 with the codes, so this check runs in one
  // direction only.
  EXPECT_EQ(unicodeToCodes("Hello, wörld \xFF!"), "Hello, wörld \xFF!");
  EXPECT_EQ(unicodeToCodes("அ\u200Dஆ"), code(vowelCode(vA)) + "\u200D" + code(vowelCode(vAa)));
  EXPECT_EQ(codesToUnicode("plain ASCII\r\n"), "plain ASCII\r\n");
}

TEST_F(FontTest, DecoderAgreesWithWholeConversionAtEverySplit) {
  // The tail adds signs without a consonant and ends in a prefix sign. A consonant could still
  // follow that last code, so it is finish() that has to bring it out.
  const std::string codes = unicodeToCodes("கொண்டு க்ஷௌ ஔ ஒ") + code(signCode(Sign::e)) +
                            code(signCode(Sign::auLength)) + code(vowelCode(vO)) +
                            code(signCode(Sign::auLength)) + code(signCode(Sign::e));
  const std::string whole = codesToNfc(codes);
  for (std::size_t cut = 0; cut <= codes.size(); ++cut) {
    // cut2 starts at cut and both run up to the full size, so the three pieces include empty ones
    // at the start, middle and end.
    for (std::size_t cut2 = cut; cut2 <= codes.size(); ++cut2) {
      CodeDecoder decoder;
      std::string out;
      decoder.feed(std::string_view(codes).substr(0, cut), out);
      decoder.feed(std::string_view(codes).substr(cut, cut2 - cut), out);
      decoder.feed(std::string_view(codes).substr(cut2), out);
      decoder.finish(out);
      ASSERT_EQ(out, whole) << cut << " " << cut2;
    }
  }
}

TEST_F(FontTest, NfcIsTheScreenFormComposedOnAnyCodes) {
  // Codes from all 256, the prefix signs and length parts often: composing
  // while converting gives what composing afterwards gives, whole and fed
  // to the decoder in random pieces.
  const std::uint8_t often[] = {signCode(Sign::e),  signCode(Sign::ee),       signCode(Sign::ai),
                                signCode(Sign::aa), signCode(Sign::auLength), vowelCode(vO),
                                consonantCode(cKa), pulliCode(cKa),           consonantCode(cSsa)};
  std::mt19937 rng(5);
  for (int round = 0; round < 2000; ++round) {
    std::string run;
    const int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) {
      // Two draws in three come from the list, so that prefix signs, consonants and length parts
      // meet often enough to compose. The third draw is any byte, 0 and ASCII included, which is
      // why this test compares text and not columns.
      run += static_cast<char>(rng() % 3 != 0 ? often[rng() % std::size(often)] : rng() % 256);
    }
    const std::string expected = composeTamil(codesToUnicode(run));
    ASSERT_EQ(codesToNfc(run), expected) << round;
    CodeDecoder decoder;
    std::string out;
    for (std::size_t i = 0; i < run.size();) {
      // Pieces are 0 to 4 codes long. An empty piece feeds nothing and leaves i in place, and
      // substr shortens the last piece when i + piece passes the end.
      const std::size_t piece = rng() % 5;
      decoder.feed(std::string_view(run).substr(i, piece), out);
      i += piece;
    }
    decoder.finish(out);
    ASSERT_EQ(out, expected) << round;
  }
}

TEST_F(FontTest, HasCodesSaysWhatUnicodeToCodesWrites) {
  // Every character beyond ASCII of the first plane: codes exactly where the
  // conversion writes something else than the character itself.
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string alone;
    base::appendUtf8(alone, cp);
    // The inequality is a sound sign of conversion: one code is one byte, while the UTF-8 of a
    // character from 0x80 up takes at least two.
    ASSERT_EQ(hasCodes(cp), unicodeToCodes(alone) != alone)
        << std::hex << static_cast<unsigned>(cp);
  }
}

TEST_F(FontTest, FontMapListsEveryCodeWithItsGlyph) {
  std::istringstream in(fontMapText());
  std::string line;
  int entries = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ++entries;
    const auto tab1 = line.find('\t');
    // Without a first tab, tab1 is npos and tab1 + 1 wraps to 0, so this search fails as well. The
    // one assertion on tab2 therefore covers both tabs.
    const auto tab2 = line.find('\t', tab1 + 1);
    ASSERT_NE(tab2, std::string::npos) << line;
    const auto c = static_cast<std::uint8_t>(std::stoi(line.substr(0, tab1), nullptr, 16));
    ASSERT_TRUE(isTamilCode(c)) << line;
    std::string glyph;
    std::istringstream cps(line.substr(tab1 + 1, tab2 - tab1 - 1));
    std::string cp;
    while (cps >> cp) {
      ASSERT_EQ(cp.substr(0, 2), "U+");
      const auto v = static_cast<char32_t>(std::stoul(cp.substr(2), nullptr, 16));
      std::string one;
      // Encodes by hand in two or three bytes, which holds for code points 0x80 to 0xFFFF. U+0BC6
      // becomes E0 AF 86.
      if (v < 0x800) {
        one += static_cast<char>(0xC0 | (v >> 6));
        one += static_cast<char>(0x80 | (v & 0x3F));
      } else {
        one += static_cast<char>(0xE0 | (v >> 12));
        one += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        one += static_cast<char>(0x80 | (v & 0x3F));
      }
      glyph += one;
    }
    EXPECT_EQ(glyph, glyphUtf8(c)) << line;
    EXPECT_EQ(line.substr(tab2 + 1, 2), "# ");
  }
  // The same total as in EveryCodeIsOneColumnAndNamed; a code added to the font changes both.
  EXPECT_EQ(entries, 114);
}

}  // namespace
}  // namespace eluvir::tamil

namespace eluvir::tamil {
namespace {

// The syllables of a text in codes, read one after the other, each as Unicode.
std::vector<std::string> syllables(const std::string& codes) {
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < codes.size();) {
    const std::size_t n = syllableLength(codes, pos);
    // A length of 0 would leave pos where it is and loop forever. The one-element list ends the
    // walk and fails the caller's comparison with a readable position.
    if (n == 0) return {"stuck at " + std::to_string(pos)};
    out.push_back(codesToNfc(codes.substr(pos, n)));
    for (std::size_t inside = pos; inside < pos + n; ++inside) {
      // Every position inside a syllable must lead back to its start: for கொ the offsets 0, 1 and
      // 2 all give 0. EXPECT is needed here, as the ASSERT macros work only in functions that
      // return void.
      EXPECT_EQ(syllableStart(codes, inside), pos) << "at " << inside;
    }
    pos += n;
  }
  return out;
}

TEST(FontSyllables, AreWhatTheEyeReadsAsOneLetter) {
  // கொடு is the codes e, க, aa, ட, u, read as lengths 3 and 2. A dead consonant is a letter of its
  // own, so க்ஷா splits after க், while a prefix sign before the conjunct holds it together.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"கொடு", {"கொ", "டு"}},
      {"காடு", {"கா", "டு"}},
      {"கெட்டது", {"கெ", "ட்", "ட", "து"}},
      {"கோழி கை", {"கோ", "ழி", " ", "கை"}},
      {"கௌவை", {"கௌ", "வை"}},
      {"ஔவை", {"ஔ", "வை"}},
      {"கீழ்", {"கீ", "ழ்"}},
      {"தமிழ்", {"த", "மி", "ழ்"}},
      {"க்ஷெ", {"க்ஷெ"}},  // the prefix sign stands before the whole conjunct
      {"க்ஷா", {"க்", "ஷா"}},
      {"a கூ\n", {"a", " ", "கூ", "\n"}},
  };
  for (const auto& [word, expected] : cases) {
    SCOPED_TRACE(word);
    EXPECT_EQ(syllables(unicodeToCodes(word)), expected);
  }
  for (const char* consonant : kConsonants) {
    for (const char* sign : kSigns) {
      const std::string letter = std::string(consonant) + sign;
      SCOPED_TRACE(letter);
      EXPECT_EQ(syllables(unicodeToCodes(letter)), std::vector<std::string>{letter});
    }
  }
  // A sign that lost its consonant stands alone.
  const std::string lone = unicodeToCodes("கெ").substr(0, 1) + "x";
  // The first code of கெ is its prefix sign, so lone is that sign followed by x. Position 2 is the
  // end, where the length is 0 and the start is the position itself.
  EXPECT_EQ(syllableLength(lone, 0), 1u);
  EXPECT_EQ(syllableLength(lone, 2), 0u);
  EXPECT_EQ(syllableStart(lone, 2), 2u);
}

}  // namespace
}  // namespace eluvir::tamil
