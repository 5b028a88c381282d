#include "display/live_word.h"

#include <gtest/gtest.h>

#include <map>

#include "scrivex/skeleton.h"
#include "tamil/font.h"

namespace eluvir::display {
namespace {

TEST(LiveWord, TheWordAtOrJustLeftOfTheCursor) {
  const struct {
    const char* text;
    std::size_t pos;
    const char* word;  // nullptr: none
  } cases[] = {
      {"naan vaNakkam", 0, "naan"},
      {"naan vaNakkam", 4, "naan"},
      {"naan vaNakkam", 6, "vaNakkam"},
      {"naan vaNakkam", 13, "vaNakkam"},
      {"naan  vaNakkam", 5, nullptr},
      {"", 0, nullptr},
      {"na^nRi_ya, x", 9, "na^nRi_ya"},
      {"12 ka", 2, nullptr},
      {"##Hi## ka", 9, "ka"},
      {"##Hi ka", 7, nullptr},
      {"\\#\\#Hi ##x## ka", 15, "ka"},
      {"\\ka", 3, nullptr},
      {"\xA8ka", 3, "ka"},
  };
  for (const auto& c : cases) {
    const std::optional<WordSpan> span = latinWordAt(c.text, c.pos);
    if (c.word == nullptr) {
      EXPECT_FALSE(span) << c.text << " at " << c.pos;
      continue;
    }
    ASSERT_TRUE(span) << c.text << " at " << c.pos;
    EXPECT_EQ(std::string_view(c.text).substr(span->begin, span->end - span->begin), c.word);
  }
}

// The scheme of the hand-off: SCRIVEX_SCHEME, else the default.
TEST(LiveWord, ConvertsWithTheHandOffsScheme) {
  const auto env = [](const char* value) {
    return [value](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "SCRIVEX_SCHEME" && value != nullptr) return value;
      return std::nullopt;
    };
  };
  EXPECT_EQ(handOffScheme(env(nullptr)).name, scrivex::kDefaultScheme);
  EXPECT_EQ(handOffScheme(env("nonsense")).name, scrivex::kDefaultScheme);
  // The default is the lexicon's; the plain one is there by name.
  EXPECT_TRUE(handOffScheme(env(nullptr)).lexicon);
  EXPECT_EQ(handOffScheme(env("phonetic")).name, "phonetic");
  EXPECT_EQ(tamil::codesToNfc(LiveWord(handOffScheme(env(nullptr))).codesOf("palligalukku")),
            "பள்ளிகளுக்கு");
  EXPECT_EQ(tamil::codesToNfc(LiveWord(handOffScheme(env("phonetic"))).codesOf("palligalukku")),
            "பல்லிகலுக்கு");
  EXPECT_EQ(handOffScheme(env("itrans")).name, "itrans");
  const std::map<std::string_view, std::pair<const char*, const char*>> words = {
      {"phonetic", {"vaNakkam", "வணக்கம்"}},
      {"itrans", {"vaNakkam", "வணக்கம்"}},
      {"tanglish", {"palligalukku", "பள்ளிகளுக்கு"}},
  };
  for (const auto& [scheme, word] : words) {
    LiveWord live(handOffScheme(env(std::string(scheme).c_str())));
    EXPECT_EQ(tamil::codesToNfc(live.codesOf(word.first)), word.second) << scheme;
    // Each word by itself: what came before does not carry over.
    EXPECT_EQ(tamil::codesToNfc(live.codesOf(word.first)), word.second) << scheme;
  }
}

// Every candidate, spelled for the scheme, reads back as that very word
// under it: what a pick puts in the document converts the same anywhere.
TEST(LiveWord, EachCandidateSpelledReadsBackAsItself) {
  for (const scrivex::Scheme* scheme : {&scrivex::phoneticScheme(), &scrivex::tanglishScheme()}) {
    LiveWord live(*scheme);
    for (const char* word : {"palli", "kadal", "thanni", "vanakkam", "aaru"}) {
      const std::vector<std::string> words = live.candidates(word, 9);
      EXPECT_GE(words.size(), 2u) << word;
      for (const std::string& letters : words) {
        const std::string latin = live.spell(letters);
        EXPECT_EQ(tamil::codesToNfc(live.codesOf(latin)), scrivex::skeleton::toUtf8(letters))
            << scheme->name << ": " << word << " as " << latin;
      }
    }
  }
  // The romanizer writes no ITRANS: no candidates there.
  LiveWord itrans(scrivex::itransScheme());
  EXPECT_TRUE(itrans.candidates("palli", 9).empty());
}

}  // namespace
}  // namespace eluvir::display
