#include "scrivex/lexicon.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "scrivex/loanwords.h"
#include "scrivex/skeleton.h"
#include "scrivex/table.h"
#include "tamil/font.h"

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
      // A word the rules already make stays when nothing likelier is near.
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

TEST(LexiconTest, TheLikeliestWordOfASkeletonWins) {
  const struct {
    const char* latin;
    const char* tamil;
  } cases[] = {
      // Listed readings that a far commoner word one change away beats.
      {"enaku thanneer", "எனக்கு தண்ணீர்"},
      {"neram mani naalai", "நேரம் மணி நாளை"},
      // A listed reading stands beside a word only somewhat commoner: the
      // table's spelling of each gives it.
      {"maanavan maaNavan akka akkaa", "மானவன் மாணவன் அக்க அக்கா"},
      {"poi pOi kettu kEttu", "பொய் போய் கெட்டு கேட்டு"},
      // Readings that are no listed words.
      {"veetuku seekkiram Nalaiku", "வீட்டுக்கு சீக்கிரம் நாளைக்கு"},
      // Between equals, the difference typists leave unmarked more often:
      // a vowel's length before ட for த.
      {"Kadhal thool sevai", "காதல் தூள் சேவை"},
      // What the spelling marks (a long vowel, a double) is kept.
      {"nallaa mikka", "நல்லா மிக்க"},
      // A doubled consonant is compared by both its letters.
      {"penne", "பெண்ணே"},
      // One letter stays: the list has no one-letter words, and a clitic is one.
      {"office la", "ஆபீஸ் ல"},
      // A sentence's capital O or E tells nothing of the vowel's length.
      {"Oru naal En", "ஒரு நாள் என்"},
      {"Eppadi", "எப்படி"},
      // A final -a is ஆ where the list says so.
      {"Amma Meenaa", "அம்மா மீனா"},
      {"nadantha enna", "நடந்த என்ன"},
  };
  for (const auto& c : cases) EXPECT_EQ(tanglish(c.latin), c.tamil) << c.latin;
}

// What the lexicon writes for a word, or the habits of informal spelling
// read in it, the writer can undo: a word with an escape, "_" at its start
// too, is read by the table alone.
TEST(LexiconTest, AnEscapedWordHasTheLettersTheTableGivesIt) {
  const struct {
    const char* latin;
    const char* tamil;
  } cases[] = {
      {"enaku _enaku", "எனக்கு எனகு"},
      {"machaan _machaan machaan_", "மச்சான் மசான் மசான்"},
      {"avargal a_vargal", "அவர்கள் அவர்கல்"},
      {"bus _bus", "பஸ் புச்"},
      {"Oru _Oru", "ஒரு ஓரு"},
  };
  for (const auto& c : cases) EXPECT_EQ(tanglish(c.latin), c.tamil) << c.latin;
  // Whatever word the text before ended with, in this feed or the last.
  LexiconTransliterator t(tanglishScheme());
  std::string codes;
  (void)t.feed("vaNakkam", true, codes);
  codes.clear();
  (void)t.feed("naan_thaan", true, codes);
  EXPECT_EQ(codesToUtf8Text(codes), "நான்தான்");
}

TEST(LexiconTest, MisspelledClustersAreNotListed) {
  const Lexicon& lexicon = Lexicon::builtIn();
  auto listed = [&lexicon](const char* utf8) { return lexicon.contains(skeleton::fromUtf8(utf8)); };
  EXPECT_TRUE(listed("அண்ணன்"));
  EXPECT_TRUE(listed("பெண்ணே"));
  for (const char* w : {"அண்னன்", "பெண்னே", "மற்ரும்", "பன்ணீர்", "இல்ளை"}) {
    EXPECT_FALSE(listed(w)) << w;
  }
  // Clusters that compounds and speech do write stay.
  EXPECT_TRUE(listed("அருட்தந்தை"));
}

// The packed index gives back every word of the list it was made from but
// the misspellings it leaves out, and a word it never held is not found:
// the words are front coded block by block, with pairs of letters as one
// byte, and a fault there loses words or makes some. A word left out as
// shadowed gives way to the word that shadows it, which the index holds.
TEST(LexiconTest, TheIndexHoldsEveryWordOfTheList) {
#if defined(ELUVIR_SANITIZED)
  constexpr std::size_t kEveryNth = 16;
#else
  constexpr std::size_t kEveryNth = 1;
#endif
  // The clusters the index leaves out as misspellings: ண்ன ன்ண ற்ர ந்ன ல்ள ல்ழ.
  auto misspelled = [](const std::string& w) {
    static const std::pair<char, char> kNever[] = {{0x23, 0x29}, {0x29, 0x23}, {0x31, 0x30},
                                                   {0x28, 0x29}, {0x32, 0x33}, {0x32, 0x34}};
    for (std::size_t i = 0; i + 2 < w.size(); ++i) {
      for (auto [a, b] : kNever) {
        if (w[i] == a && w[i + 1] == static_cast<char>(skeleton::kPulli) && w[i + 2] == b) {
          return true;
        }
      }
    }
    return false;
  };
  const Lexicon& lexicon = Lexicon::builtIn();
  std::map<std::string, std::string> shadowed;  // word -> the word shadowing it
  {
    std::ifstream in(SCRIVEX_SHADOWED);
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << line;
      shadowed[skeleton::fromUtf8(line.substr(0, tab))] = skeleton::fromUtf8(line.substr(tab + 1));
    }
  }
  EXPECT_GT(shadowed.size(), 1000U);
  std::ifstream in(SCRIVEX_LEXICON);
  std::size_t n = 0, words = 0;
  for (std::string line; std::getline(in, line);) {
    if (n++ % kEveryNth != 0) continue;
    const std::string w = skeleton::fromUtf8(line);
    if (w.empty()) continue;
    ++words;
    const auto by = shadowed.find(w);
    EXPECT_EQ(lexicon.contains(w), !misspelled(w) && by == shadowed.end()) << line;
    if (by != shadowed.end()) {
      EXPECT_TRUE(lexicon.contains(by->second)) << line;
      EXPECT_NE(lexicon.choose(w, reading_cost::tableHints(w)), w) << line;
    }
  }
  EXPECT_GT(words, 200000U / kEveryNth);
  EXPECT_FALSE(lexicon.contains(""));
  EXPECT_FALSE(lexicon.contains(skeleton::fromUtf8("க்க்க்க்க்")));
}

// The codes of a chosen word are made from its letters directly: they must
// be what the font's own conversion makes of its UTF-8, for every word of
// the list and for the odd sequences a reading may hold (lone signs, the
// conjunct க்ஷ, a sign after a pulli, two-part vowels and their parts).
TEST(LexiconTest, TheCodesOfLettersAreTheFontsOwn) {
  auto check = [](const std::string& letters) {
    // Appended after what is there already.
    std::string codes(1, 'x'), expected(1, 'x');
    appendCodesOfLetters(letters, codes);
    expected += tamil::unicodeToCodes(skeleton::toUtf8(letters));
    EXPECT_EQ(codes, expected) << skeleton::toUtf8(letters);
  };
  std::ifstream in(SCRIVEX_LEXICON);
  std::size_t words = 0;
  for (std::string line; std::getline(in, line);) {
    const std::string w = skeleton::fromUtf8(line);
    if (w.empty()) continue;
    check(w);
    ++words;
  }
  EXPECT_GT(words, 200000U);
  for (int a = 0x02; a <= 0x57; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (int b = 0x02; b <= 0x57; ++b) check({static_cast<char>(a), static_cast<char>(b)});
  }
  const char odd[] = {0x15, 0x37, 0x4D, 0x3E, 0x4A, 0x40, 0x57, 0x05, 0x03, 0x48, 0x12, 0x50};
  for (char a : odd) {
    for (char b : odd) {
      for (char c : odd) {
        for (char d : odd) check({a, b, c, d});
      }
    }
  }
}

// The letters of the rules' codes are read from the codes directly: they
// must be what the font's NFC text of them is, letter for letter (nothing
// where that is not all Tamil letters), for every listed word's codes and
// for every pair of codes and the sequences where the order of the font
// and of Unicode differ (prefix signs, two-part vowels, க்ஷ).
TEST(LexiconTest, TheLettersOfCodesAreTheirNfcText) {
  auto check = [](const std::string& codes) {
    std::string letters(1, 'x');
    const bool tamil = appendLettersOfCodes(codes, letters);
    const std::string expected = skeleton::fromUtf8(tamil::codesToNfc(codes));
    EXPECT_EQ(letters.substr(1), expected) << tamil::codesToNfc(codes);
    EXPECT_EQ(tamil || codes.empty(), !expected.empty() || codes.empty())
        << tamil::codesToNfc(codes);
  };
  std::ifstream in(SCRIVEX_LEXICON);
  std::size_t words = 0;
  for (std::string line; std::getline(in, line);) {
    const std::string w = skeleton::fromUtf8(line);
    if (w.empty()) continue;
    std::string codes;
    appendCodesOfLetters(w, codes);
    check(codes);
    ++words;
  }
  EXPECT_GT(words, 200000U);
  check("");
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) check({static_cast<char>(a), static_cast<char>(b)});
  }
  using tamil::Sign;
  const std::uint8_t odd[] = {tamil::signCode(Sign::e),
                              tamil::signCode(Sign::ee),
                              tamil::signCode(Sign::ai),
                              tamil::signCode(Sign::aa),
                              tamil::signCode(Sign::auLength),
                              tamil::vowelCode(tamil::vO),
                              tamil::pulliCode(tamil::cKa),
                              tamil::consonantCode(tamil::cSsa),
                              tamil::consonantCode(tamil::cKa),
                              tamil::withIiCode(tamil::cSsa),
                              'a',
                              0x80};
  for (std::uint8_t a : odd) {
    for (std::uint8_t b : odd) {
      for (std::uint8_t c : odd) {
        for (std::uint8_t d : odd) {
          check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                 static_cast<char>(d)});
        }
      }
    }
  }
}

TEST(LexiconTest, LoanwordsInEnglishSpellingAreWrittenAsTamilWritesThem) {
  EXPECT_EQ(tanglish("office phone station bus school ticket"), "ஆபீஸ் போன் ஸ்டேஷன் பஸ் ஸ்கூல் டிக்கெட்");
  EXPECT_EQ(tanglish("Office, BUS."), "ஆபீஸ், பஸ்.");
  // English between ## stays English; an escape or a Tamil neighbour
  // leaves the word to the rules.
  EXPECT_EQ(tanglish("##bus## bus"), "bus பஸ்");
  EXPECT_EQ(tanglish("bus_stop"), codesToUtf8Text(transliterate("bus_stop", tanglishScheme())));
  EXPECT_GE(loanwordCount(), 300U);
  EXPECT_TRUE(loanword("offic").empty());
  EXPECT_TRUE(loanword("office2").empty());
}

TEST(LexiconTest, CandidatesAreRankedAndTheFirstIsWhatIsWritten) {
  LexiconTransliterator t(tanglishScheme());
  for (const char* latin : {"Kadhal", "maanavan", "la", "Oru", "Amma", "office", "vaNakkam",
                            "Rajendran", "x", "Eswaran"}) {
    const std::vector<std::string> words = t.candidates(latin, 9);
    ASSERT_FALSE(words.empty()) << latin;
    EXPECT_LE(words.size(), 9U);
    EXPECT_EQ(words.front(), tanglish(latin)) << latin;
    for (std::size_t i = 0; i < words.size(); ++i) {
      for (std::size_t j = i + 1; j < words.size(); ++j) EXPECT_NE(words[i], words[j]) << latin;
    }
  }
  const std::vector<std::string> kadhal = t.candidates("Kadhal", 9);
  ASSERT_GE(kadhal.size(), 2U);
  EXPECT_EQ(kadhal[1], "கடல்");
  EXPECT_EQ(t.candidates("Kadhal", 1), std::vector<std::string>{"காதல்"});
  EXPECT_TRUE(t.candidates("Kadhal", 0).empty());
  // A loanword comes first, the Tamil readings of its letters after it.
  const std::vector<std::string> bus = t.candidates("bus", 3);
  ASSERT_FALSE(bus.empty());
  EXPECT_EQ(bus.front(), "பஸ்");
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
