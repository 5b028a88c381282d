#include "scrivex/lexicon.h"

#include <gtest/gtest.h>

#include "scrivex/skeleton.h"
#include "scrivex/table.h"

namespace eluvir::scrivex {
namespace {

std::string tanglish(std::string_view latin) {
  LexiconTransliterator t(tanglishScheme());
  std::string codes;
  EXPECT_EQ(t.feed(latin, true, codes), latin.size());
  return codesToUtf8Text(codes);
}

TEST(SkeletonTest, DropsWhatInformalSpellingLeavesUnmarked) {
  auto skel = [](const char* utf8) { return skeleton::of(skeleton::fromUtf8(utf8)); };
  // ல ள ழ, ர ற, ந ன ண, ட த, long and short, single and double.
  EXPECT_EQ(skel("பள்ளி"), skel("பலி"));
  EXPECT_EQ(skel("தண்ணீர்"), skel("தனிர்"));
  EXPECT_EQ(skel("நேற்று"), skel("நெரு"));
  EXPECT_EQ(skel("மதுரை"), skel("மடுரை"));
  EXPECT_NE(skel("கை"), skel("கா"));
  EXPECT_NE(skel("பஸ்"), skel("புச்"));
  EXPECT_TRUE(skeleton::fromUtf8("tamil").empty());
  EXPECT_EQ(skeleton::toUtf8(skeleton::fromUtf8("வணக்கம்")), "வணக்கம்");
}

TEST(LexiconTest, AWordTheRulesDoNotMakeBecomesTheWordItMeans) {
  const struct {
    const char* latin;
    const char* tamil;
  } cases[] = {
      // Not words as the rules read them; words once read otherwise.
      {"palligalukku", "பள்ளிகளுக்கு"},
      {"koottathai", "கூட்டத்தை"},
      {"vidumurai.", "விடுமுறை."},
      {"Madurai, Thiruvalluvar", "மதுரை, திருவள்ளுவர்"},
      // A word the rules already make stays, whatever else it could be.
      {"vaNakkam vellam", "வணக்கம் வெல்லம்"},
      // Escapes, English and words beside other bytes are the writer's own.
      {"^Nakaram pon_kaasu", "ணகரம் பொன்காசு"},
      {"##koottathai## \\koottathai", "koottathai kஊட்டதை"},
  };
  for (const auto& c : cases) EXPECT_EQ(tanglish(c.latin), c.tamil) << c.latin;
  LexiconTransliterator t(tanglishScheme());
  std::string codes;
  (void)t.feed("koottathai\x80", true, codes);
  EXPECT_EQ(codes, transliterate("koottathai\x80", phoneticScheme()));
}

TEST(LexiconTest, PiecesGiveWhatTheWholeGives) {
  const std::string text =
      "Palligalukku naalai vidumurai.\n##English\nover lines## thanneer\r\nvaNakkam\\\n ^La\n";
  const std::string whole = tanglish(text);
  for (std::size_t piece = 1; piece <= 9; ++piece) {
    LexiconTransliterator t(tanglishScheme());
    std::string codes, held;
    for (std::size_t i = 0; i < text.size(); i += piece) {
      held += text.substr(i, piece);
      held.erase(0, t.feed(held, false, codes));
    }
    EXPECT_EQ(t.feed(held, true, codes), held.size());
    EXPECT_EQ(codesToUtf8Text(codes), whole) << piece;
  }
}

}  // namespace
}  // namespace eluvir::scrivex
