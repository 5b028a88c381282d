#include "scrivex/romanize.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "scrivex/lexicon.h"
#include "scrivex/loanwords.h"
#include "scrivex/skeleton.h"
#include "tamil/font.h"

namespace eluvir::scrivex {
namespace {

// The sanitizers' build checks memory, not spellings: it reads every 16th
// word of the list, the ordinary build every word.
#if defined(ELUVIR_SANITIZED)
constexpr std::size_t kEveryNthWord = 16;
#else
constexpr std::size_t kEveryNthWord = 1;
#endif

// The words of the lexicon's list, as UTF-8 lines.
std::vector<std::string> wordList() {
  std::ifstream in(SCRIVEX_LEXICON);
  std::vector<std::string> words;
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && n++ % kEveryNthWord == 0) words.push_back(line);
  }
  return words;
}

std::string toUtf8(std::string_view codes) {
  return tamil::codesToNfc(codes);
}

// The letter bytes (code point minus U+0B80) of the scheme's letters.
constexpr std::array<std::uint8_t, 23> kConsonantBytes = {
    0x15, 0x19, 0x1A, 0x1E, 0x1F, 0x23, 0x24, 0x28, 0x2A, 0x2E, 0x2F, 0x30,
    0x32, 0x35, 0x34, 0x33, 0x31, 0x29, 0x1C, 0x37, 0x38, 0x39, 0x36};
constexpr std::array<std::uint8_t, 12> kVowelBytes = {0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                                      0x0E, 0x0F, 0x10, 0x12, 0x13, 0x14};

// The spellings the table lists for each letter: the scheme's rules of one
// letter that hold anywhere in a word.
std::map<std::uint8_t, std::vector<std::string>> tableSpellings(const Scheme& scheme) {
  std::map<std::uint8_t, std::vector<std::string>> spellings;
  for (const Rule& r : scheme.rules) {
    if (r.contextual || r.count != 1 || r.where != Where::anywhere ||
        r.before != Before::anything || r.afterVowelCount != kSameLetters ||
        r.afterConsonantCount != kSameLetters) {
      continue;
    }
    const Letter l = r.letters[0];
    if (l.kind == Letter::consonant && l.index < kConsonantBytes.size()) {
      spellings[kConsonantBytes[l.index]].emplace_back(r.latin);
    } else if (l.kind == Letter::vowel) {
      spellings[kVowelBytes[l.index]].emplace_back(r.latin);
    }
  }
  return spellings;
}

// The clusters the table spells with two letters' spellings side by side
// (its context rules for clusters): where a writer who follows the table
// must put "_" between two letters to keep them apart.
constexpr std::string_view kTableClusters[] = {"ndh", "nth", "ndr", "ntr", "nr",  "nd",
                                               "nt",  "ng",  "nk",  "nj",  "nch", "tr",
                                               "dr",  "hk",  "hth", "hdh", "en"};

// A separator may stand where the letters on both sides read together as
// another spelling of the table: a longer letter (n h as nh, a i as ai, g n
// as gn) or one of its clusters. Nowhere else: a spelling by the table must
// read back without a separator the table does not ask for.
Romanizer::CutRule tableCuts(const Scheme& scheme) {
  std::set<std::pair<char, char>> joins;
  const auto add = [&joins](std::string_view latin) {
    for (std::size_t i = 1; i < latin.size(); ++i) joins.insert({latin[i - 1], latin[i]});
  };
  for (const Rule& r : scheme.rules) {
    if (!r.contextual && r.latin.size() > 1) add(r.latin);
  }
  for (std::string_view cluster : kTableClusters) add(cluster);
  const auto vowel = [](char c) {
    return std::string_view("aeiouAEIOU").find(c) != std::string_view::npos;
  };
  return [joins, vowel](std::string_view left, std::string_view right) {
    if (left.empty() || right.empty()) return true;
    const char l = left.back();
    const char r = right.front();
    // A vowel after a consonant joins it, and two vowels side by side read
    // as one (a i as ai) or the second as y (the i of "seithaar"): a vowel
    // letter of its own inside a word (a compound such as உடல்உறவு) is kept
    // apart so.
    if (r == '^' || vowel(r)) return true;
    return joins.count({l, r}) != 0;
  };
}

// Calls `visit(word, latin, spelling)` for every word of the list (UTF-8)
// and every spelling of it by the table: the romanizer's own, and one for
// each spelling the table lists for a letter of the word (`spelling` names
// it). Returns how many spellings it made.
template <typename Visit>
std::size_t forEachTableSpelling(Visit&& visit) {
  const Scheme& scheme = phoneticScheme();
  Romanizer romanizer(scheme);
  const auto spellings = tableSpellings(scheme);
  const auto cuts = tableCuts(scheme);
  std::size_t tried = 0;
  for (const std::string& word : wordList()) {
    const std::string letters = skeleton::fromUtf8(tamil::composeTamil(word));
    if (letters.empty()) continue;
    // Pieces of words that the list holds (ங்க, ன்ற: no word starts with a
    // bare consonant), and words ending in a short e, which the table reads
    // long there, are no spellings by the table.
    if (letters.size() > 1 && static_cast<std::uint8_t>(letters[1]) == skeleton::kPulli) continue;
    const auto lastByte = static_cast<std::uint8_t>(letters.back());
    if (lastByte == 0x46 || lastByte == 0x0E) continue;
    // A nasal before a doubled consonant (ங்க்க, ஞ்ச்ச) is a misspelling.
    bool misspelt = false;
    for (std::size_t i = 0; i + 4 < letters.size(); ++i) {
      const std::string_view nasals = "\x19\x1E\x23\x28\x29\x2E";
      misspelt = misspelt ||
                 (nasals.find(letters[i]) != std::string_view::npos && letters[i + 1] == '\x4D' &&
                  letters[i + 3] == '\x4D' && letters[i + 2] == letters[i + 4]);
    }
    if (misspelt) continue;
    std::vector<SpellingChoice> choices{{}};
    for (const auto& [letter, latins] : spellings) {
      const bool vowel = letter <= 0x14;
      // A vowel shows as its sign in a word too; a consonant only as itself.
      if (!vowel && letters.find(static_cast<char>(letter)) == std::string::npos) continue;
      for (const std::string& latin : latins) {
        // A capital starting a word reads otherwise there, as the table says:
        // A, I, U are short, N L R H small, S before a vowel is ச.
        const bool capital = latin[0] >= 'A' && latin[0] <= 'Z';
        if (static_cast<std::uint8_t>(letters[0]) == letter && capital) continue;
        choices.push_back(SpellingChoice{{letter, latin}});
      }
    }
    for (const SpellingChoice& choice : choices) {
      const std::string latin = romanizer.word(letters, choice, cuts);
      if (latin.empty()) break;  // a letter the table has no spelling for
      ++tried;
      visit(word, latin,
            choice.empty() ? std::string("(the table's first spellings)") : choice.begin()->second);
    }
  }
  return tried;
}

// Spelled by the table, with each spelling the table lists for a letter,
// every word of the list comes back as itself under the plain scheme. A
// habit of informal spelling that reads a table spelling otherwise (pEchchu
// as பேச்ச்ச்சு, pongal as பொங்கள்) belongs to the lexicon scheme.
TEST(TableSpelling, EveryListedWordComesBackInEverySpellingTheTableGivesItsLetters) {
  Romanizer romanizer(phoneticScheme());
  std::map<std::string, std::pair<int, std::string>> misses;  // spelling -> count, examples
  const std::size_t tried = forEachTableSpelling(
      [&](const std::string& word, const std::string& latin, const std::string& spelling) {
        if (romanizer.convert(latin) == tamil::unicodeToCodes(word)) return;
        auto& [count, examples] = misses[spelling];
        if (count++ < 5)
          examples += " " + latin + " -> " + toUtf8(romanizer.convert(latin)) + " (" + word + ")";
      });
  EXPECT_GT(tried, 1'000'000u / kEveryNthWord);
  for (const auto& [spelling, miss] : misses) {
    ADD_FAILURE() << spelling << ": " << miss.first << " words, e.g." << miss.second;
  }
}

// The same under the lexicon scheme, for every word its index holds: a
// listed word spelled by the table stands unless a far likelier word of its
// skeleton shadows it, and the index holds no word so shadowed. Only an
// everyday English word in English spelling is read as its loanword even
// where its letters spell a listed word by the table (bus, madam).
TEST(TableSpelling, EveryWordOfTheLexiconComesBackInEverySpellingTheTableGivesItsLetters) {
  const Lexicon& lexicon = Lexicon::builtIn();
  LexiconTransliterator lexiconScheme(tanglishScheme());
  std::map<std::string, std::pair<int, std::string>> misses;  // spelling -> count, examples
  std::size_t listed = 0;
  std::string codes;
  (void)forEachTableSpelling(
      [&](const std::string& word, const std::string& latin, const std::string& spelling) {
        if (!lexicon.contains(skeleton::fromUtf8(tamil::composeTamil(word)))) return;
        if (!loanword(latin).empty()) return;
        ++listed;
        // Each spelling a word of its own, the blank after it ending it.
        codes.clear();
        (void)lexiconScheme.feed(latin + ' ', true, codes);
        if (codes == tamil::unicodeToCodes(word) + ' ') return;
        auto& [count, examples] = misses[spelling];
        if (count++ < 5) examples += " " + latin + " -> " + toUtf8(codes) + " (" + word + ")";
      });
  EXPECT_GT(listed, 1'000'000u / kEveryNthWord);
  for (const auto& [spelling, miss] : misses) {
    ADD_FAILURE() << spelling << ": " << miss.first << " words, e.g." << miss.second;
  }
}

// The spellings that habits of informal spelling used to read otherwise.
TEST(TableSpelling, TheDoubledChTheEndingChAndGalReadAsTheTableSays) {
  Romanizer romanizer(phoneticScheme());
  const struct {
    const char* latin;
    const char* tamil;
  } cases[] = {
      {"pEchchu", "பேச்சு"},
      {"thiruchchi", "திருச்சி"},
      {"makizhchchi", "மகிழ்ச்சி"},
      {"muthalamaichchar", "முதலமைச்சர்"},
      {"puthuchchEri", "புதுச்சேரி"},
      {"poruLaich", "பொருளைச்"},
      {"pongal", "பொங்கல்"},
      {"pagal", "பகல்"},
      {"nagal", "நகல்"},
      {"pongalukku", "பொங்கலுக்கு"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toUtf8(romanizer.convert(c.latin)), c.tamil) << c.latin;
  }
}

// The lexicon scheme keeps the habits, where the word list decides.
TEST(TableSpelling, TheLexiconSchemeKeepsTheHabitsOfInformalSpelling) {
  LexiconTransliterator lexiconScheme(tanglishScheme());
  const auto read = [&lexiconScheme](std::string_view latin) {
    std::string codes;
    (void)lexiconScheme.feed(latin, true, codes);
    return toUtf8(codes);
  };
  EXPECT_EQ(read("avargal"), "அவர்கள்");
  EXPECT_EQ(read("machaan"), "மச்சான்");
  EXPECT_EQ(read("pEchchu"), "பேச்சு");
  EXPECT_EQ(read("poruLaich"), "பொருளைச்");
}

// Every word of the list is spelled, naturally where it can be, so that the
// plain scheme gives it back.
TEST(Romanize, EveryListedWordComesBack) {
  Romanizer romanizer(phoneticScheme());
  std::size_t spelled = 0;
  std::vector<std::string> wrong;
  for (const std::string& word : wordList()) {
    const std::string letters = skeleton::fromUtf8(tamil::composeTamil(word));
    if (letters.empty()) continue;
    const std::string latin = romanizer.word(letters);
    if (latin.empty()) continue;
    ++spelled;
    if (romanizer.convert(latin) != tamil::unicodeToCodes(word) && wrong.size() < 10) {
      wrong.push_back(word + " as " + latin);
    }
  }
  EXPECT_GT(spelled, 240'000u / kEveryNthWord);
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

// The same under the default scheme, the lexicon's: a word it would write
// otherwise is spelled with the escape that leaves it to the table.
TEST(Romanize, EveryListedWordComesBackUnderTheDefaultScheme) {
  const Scheme& scheme = *schemeNamed(kDefaultScheme);
  ASSERT_TRUE(scheme.lexicon);
  Romanizer romanizer(scheme);
  LexiconTransliterator back(scheme);
  std::size_t spelled = 0, escaped = 0;
  std::vector<std::string> wrong;
  std::string codes;
  for (const std::string& word : wordList()) {
    const std::string letters = skeleton::fromUtf8(tamil::composeTamil(word));
    if (letters.empty()) continue;
    const std::string latin = romanizer.inText(letters);
    if (latin.empty()) continue;
    ++spelled;
    if (latin[0] == '_') ++escaped;
    codes.clear();
    (void)back.feed(latin + ' ', true, codes);
    if (codes != tamil::unicodeToCodes(word) + ' ' && wrong.size() < 10) {
      wrong.push_back(word + " as " + latin);
    }
  }
  EXPECT_GT(spelled, 240'000u / kEveryNthWord);
  EXPECT_LT(escaped, spelled / 20);  // the lexicon writes most as spelled
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

TEST(Romanize, WordsAreSpelledAsAReaderWouldTypeThem) {
  Romanizer romanizer(phoneticScheme());
  const struct {
    const char* tamil;
    const char* latin;
  } cases[] = {
      {"சென்னை", "chennai"},  {"நன்றி", "nanRi"},    {"தமிழ்", "thamizh"},
      {"வணக்கம்", "vaNakkam"}, {"பேச்சு", "pEchchu"}, {"அஃது", "ahthu"},
      {"ஃபேன்", "fEn"},       {"பொங்கல்", "pongal"},  {"இங்கே", "inge"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(romanizer.word(skeleton::fromUtf8(c.tamil)), c.latin) << c.tamil;
  }
}

// Whole texts come back byte for byte: prose, English among Tamil, digits,
// grantha letters, the aytham, Tamil digits, punctuation and the scheme's
// own escape characters. (Other scripts pass through the command's UTF-8
// road, tested with the command.)
TEST(Romanize, WholeTextsComeBack) {
  const char* texts[] = {
      "வணக்கம், எப்படி இருக்கிறீர்கள்?\nநான் நன்றாக இருக்கிறேன்.\n",
      "இன்று office-க்கு bus-இல் போனேன்; meeting 10:30 மணிக்கு.\n",
      "ஸ்ரீ ராமஜெயம் - க்ஷேத்திரம், ஜன்னல், ஷண்முகம், ஹரிஷ்.\n",
      "அஃது ஃபேன் ௧௨௩ ரூபாய் #tag \\path ^caret _under ##hash\n",
      "C# and so on, 100% sure: \"quoted\" (brackets) [x] {y}\n\n",
  };
  // The plain scheme and the default, the lexicon's.
  for (const Scheme* scheme : {&phoneticScheme(), schemeNamed(kDefaultScheme)}) {
    Romanizer romanizer(*scheme);
    for (const char* text : texts) {
      const std::string latin = romanizer.text(text);
      std::string codes;
      if (scheme->lexicon) {
        LexiconTransliterator back(*scheme);
        (void)back.feed(latin, true, codes);
      } else {
        Transliterator back(*scheme);
        (void)back.feed(latin, true, codes);
      }
      std::string utf8 = tamil::codesToNfc(codes);
      // The font code's line ends are CR LF; the UTF-8 output has LF.
      std::string lf;
      for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
        lf += utf8[i];
      }
      EXPECT_EQ(lf, text) << scheme->name << ": " << latin;
    }
  }
}

}  // namespace
}  // namespace eluvir::scrivex
