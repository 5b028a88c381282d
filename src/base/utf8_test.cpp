#include "base/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace eluvir::base {
namespace {

using Kind = Utf8Char::Kind;

struct Sequence {
  const char* name;
  std::string_view bytes;
  Kind kind;
  std::size_t length;  // bytes taken (ok) or dropped (bad)
  char32_t codepoint;
};

// The edges of every length, and every way a sequence can be malformed.
const Sequence kSequences[] = {
    {"Nul", {"\0", 1}, Kind::ok, 1, 0},
    {"LastAscii", "\x7f", Kind::ok, 1, 0x7f},
    {"FirstOfTwo", "\xc2\x80", Kind::ok, 2, 0x80},
    {"LastOfTwo", "\xdf\xbf", Kind::ok, 2, 0x7ff},
    {"FirstOfThree", "\xe0\xa0\x80", Kind::ok, 3, 0x800},
    {"TamilKa", "\xe0\xae\x95", Kind::ok, 3, 0x0b95},
    {"BeforeSurrogates", "\xed\x9f\xbf", Kind::ok, 3, 0xd7ff},
    {"AfterSurrogates", "\xee\x80\x80", Kind::ok, 3, 0xe000},
    {"LastOfThree", "\xef\xbf\xbf", Kind::ok, 3, 0xffff},
    {"FirstOfFour", "\xf0\x90\x80\x80", Kind::ok, 4, 0x10000},
    {"LastScalar", "\xf4\x8f\xbf\xbf", Kind::ok, 4, 0x10ffff},
    {"OnlyTheFirstCharacter", "\xc3\xa9x", Kind::ok, 2, 0xe9},
    {"OverlongNul", "\xc0\x80", Kind::bad, 1, 0},
    {"OverlongTwo", "\xc1\xbf", Kind::bad, 1, 0},
    {"OverlongThree", "\xe0\x9f\xbf", Kind::bad, 1, 0},
    {"OverlongFour", "\xf0\x8f\xbf\xbf", Kind::bad, 1, 0},
    {"FirstSurrogate", "\xed\xa0\x80", Kind::bad, 1, 0},
    {"LastSurrogate", "\xed\xbf\xbf", Kind::bad, 1, 0},
    {"PastUnicode", "\xf4\x90\x80\x80", Kind::bad, 1, 0},
    {"LeadPastUnicode", "\xf5\x80\x80\x80", Kind::bad, 1, 0},
    {"ByteFF", "\xff", Kind::bad, 1, 0},
    {"LoneContinuation", "\x80", Kind::bad, 1, 0},
    // The bytes before the one that breaks the sequence go; that one may
    // begin a character of its own.
    {"BrokenAfterOne",
     "\xe0\xae"
     "A",
     Kind::bad, 2, 0},
    {"BrokenAfterTwo",
     "\xf0\x90\x80"
     "A",
     Kind::bad, 3, 0},
    {"BrokenByALead", "\xe0\xae\xe0\xae\x95", Kind::bad, 2, 0},
    {"Empty", "", Kind::cutShort, 0, 0},
    {"CutAfterLead", "\xe0", Kind::cutShort, 0, 0},
    {"CutInsideFour", "\xf0\x90\x80", Kind::cutShort, 0, 0},
};

// Named in test listings by its name alone, not by its bytes.
void PrintTo(const Sequence& s, std::ostream* os) {
  *os << s.name;
}

class ReadUtf8 : public testing::TestWithParam<Sequence> {};

TEST_P(ReadUtf8, TakesWellFormedCharactersOnly) {
  const Sequence& s = GetParam();
  const Utf8Char c = readUtf8(s.bytes);
  EXPECT_EQ(c.kind, s.kind);
  EXPECT_EQ(c.length, s.length);
  if (s.kind == Kind::ok) {
    EXPECT_EQ(c.codepoint, s.codepoint);
  }
  // The whole-string decoder agrees: bytes that begin badly are no UTF-8,
  // and one whole character is.
  if (!s.bytes.empty() && (s.kind != Kind::ok || s.length == s.bytes.size())) {
    const bool whole = s.kind == Kind::ok;
    EXPECT_EQ(decodeUtf8(s.bytes).has_value(), whole);
    EXPECT_EQ(isUtf8(s.bytes), whole);
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, ReadUtf8, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence>& p) {
                           return std::string(p.param.name);
                         });

TEST(DecodeUtf8, GivesEveryCodePointOfAString) {
  EXPECT_EQ(decodeUtf8("a\xc3\xa9\xe0\xae\x95\xf0\x9f\x98\x80"),
            std::u32string(U"a\u00e9\u0b95\U0001f600"));
  EXPECT_EQ(decodeUtf8(""), std::u32string());
  // One bad byte anywhere, or a character cut at the end, spoils the whole.
  EXPECT_FALSE(decodeUtf8("abc\xc0\x80"));
  EXPECT_FALSE(decodeUtf8("abc\xe0\xae"));
}

TEST(AppendUtf8, WritesWhatReadsBack) {
  for (const char32_t cp : {U'\0', U'\x7f', U'\x80', U'\x7ff', U'\x800', U'\xd7ff', U'\xe000',
                            U'\xffff', U'\U00010000', U'\U0010ffff'}) {
    std::string out;
    appendUtf8(out, cp);
    const Utf8Char c = readUtf8(out);
    EXPECT_EQ(c.kind, Kind::ok) << std::hex << static_cast<unsigned>(cp);
    EXPECT_EQ(c.length, out.size());
    EXPECT_EQ(c.codepoint, cp);
  }
}

TEST(AppendUtf8, WritesTheReplacementCharacterForWhatUtf8CannotCarry) {
  for (const char32_t cp :
       {char32_t{0xd800}, char32_t{0xdfff}, char32_t{0x110000}, char32_t{0xffffffff}}) {
    std::string out = "x";
    appendUtf8(out, cp);
    EXPECT_EQ(out, "x\xef\xbf\xbd") << std::hex << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace eluvir::base
