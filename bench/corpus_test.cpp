#include "corpus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "scrivex/engine.h"
#include "scrivex/lexicon.h"
#include "scrivex/table.h"

namespace eluvir::scrivex {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CorpusTest, ReadsClassesAndScoresWordByWord) {
  std::string error;
  const auto corpus =
      parseCorpus("# comment\n= chat\nnaan vaNakkam\r\nநான் வணக்கம்\n\n= news\nnetru\nநேற்று\n", error);
  ASSERT_TRUE(corpus) << error;
  ASSERT_EQ(corpus->size(), 2U);
  EXPECT_EQ((*corpus)[0].name, "chat");
  EXPECT_EQ((*corpus)[0].lines[0].latin, "naan vaNakkam");
  std::vector<std::string> misses;
  const auto scores = scoreCorpus(
      *corpus,
      [](std::string_view latin) {
        return codesToUtf8Text(transliterate(latin, phoneticScheme()));
      },
      &misses);
  ASSERT_EQ(scores.size(), 2U);
  EXPECT_EQ(scores[0].right, 2U);
  EXPECT_EQ(scores[0].words, 2U);
  EXPECT_EQ(scores[1].right, 0U);
  ASSERT_EQ(misses.size(), 1U);
  EXPECT_EQ(misses[0], "netru -> நெற்று (நேற்று)");
}

TEST(CorpusTest, MalformedCorporaAreRefusedWithTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"naan\nநான்\n", "line 1: text before the first class"},
      {"= a\nnaan\n", "line 2: no Tamil after the Latin line"},
      {"= a\nnaan\n= b\n", "line 2: no Tamil after the Latin line"},
      {"= a\nnaan thaan\nநான்\n", "line 2: the Latin and the Tamil differ in their number of words"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parseCorpus(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// Words right of all words, in percent.
double percent(const std::vector<ClassScore>& scores, std::size_t& words) {
  std::size_t right = 0;
  words = 0;
  for (const ClassScore& s : scores) {
    right += s.right;
    words += s.words;
  }
  return 100.0 * static_cast<double>(right) / static_cast<double>(words);
}

// The project's corpus of informal spelling: every line pair well formed,
// a thousand words and more, the phonetic scheme's mark kept (it reads only
// the table's spellings, whatever informal spelling does) and the lexicon
// scheme, which reads the habits of informal spelling too, far above it and
// at 82% or more. (It got 85.8% before a listed word spelled by the table
// stood against all but a far likelier word: that costs the words whose
// table spelling is also how chat types a commoner word, `ippo` for இப்போ.)
TEST(CorpusTest, TheProjectCorpusKeepsItsMarks) {
  std::string error;
  const auto corpus = parseCorpus(readFile(SCRIVEX_TESTDATA "/tanglish.txt"), error);
  ASSERT_TRUE(corpus) << error;
  std::size_t words = 0;
  const double phonetic =
      percent(scoreCorpus(*corpus,
                          [](std::string_view latin) {
                            return codesToUtf8Text(transliterate(latin, phoneticScheme()));
                          }),
              words);
  EXPECT_GE(words, 1000U);
  EXPECT_GE(phonetic, 40.0);
  const double tanglish = percent(scoreCorpus(*corpus,
                                              [](std::string_view latin) {
                                                LexiconTransliterator t(tanglishScheme());
                                                std::string codes;
                                                (void)t.feed(latin, true, codes);
                                                return codesToUtf8Text(codes);
                                              }),
                                  words);
  EXPECT_GE(tanglish, phonetic + 25.0);
  EXPECT_GE(tanglish, 82.0);
}

}  // namespace
}  // namespace eluvir::scrivex
