#include "scrivex/engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "scrivex/lexicon.h"
#include "scrivex/table.h"
#include "tamil/font.h"

namespace eluvir::scrivex {
namespace {

// The Tamil, as UTF-8, that a Latin text gives with a scheme.
std::string tamilOf(std::string_view latin, const Scheme& scheme) {
  return codesToUtf8Text(transliterate(latin, scheme));
}

// The same by the lexicon scheme, the default, with its word list.
std::string lexiconTamilOf(std::string_view latin) {
  LexiconTransliterator t(*schemeNamed(kDefaultScheme));
  std::string codes;
  (void)t.feed(latin, true, codes);
  return tamil::codesToNfc(codes);
}

struct Case {
  const char* latin;
  const char* tamil;
  const char* plain = nullptr;  // what the plain scheme reads, where it differs
};

TEST(PhoneticTest, WordsAsTamilWritersSpellThem) {
  const Case cases[] = {
      {"naan namathu manathu", "நான் நமது மனது"},
      {"bandham", "பந்தம்"},
      {"mandai", "மண்டை"},
      {"nandri", "நன்றி"},
      {"nanri", "நன்றி"},
      {"katru", "கற்று"},
      {"thangam", "தங்கம்"},
      {"manjaL", "மஞ்சள்"},
      {"paLLi veRRi", "பள்ளி வெற்றி"},
      {"annam", "அன்னம்"},
      {"enna", "என்ன"},
      {"thamizh", "தமிழ்"},
      {"vaNakkam", "வணக்கம்"},
      {"lakshmi", "லக்ஷ்மி"},
      {"aHkam", "அஃகம்"},
      {"aqthu", "அஃது"},
      {"Naan", "நான்"},
      {"Lakshmi Raaman Hari", "லக்ஷ்மி ராமன் ஹரி"},
      {"Kannan Murugan Chennai", "கன்னன் முருகன் சென்னை"},
      // ...and inside a spelling too, not only where one begins.
      {"manDai banDham manJaL nanDri", "மண்டை பந்தம் மஞ்சள் நன்றி"},
      {"vaNakkam, ulagam!", "வணக்கம், உலகம்!"},
      {"kaadu kiLi kiiri kudam kuuttam", "காடு கிளி கீரி குடம் கூட்டம்"},
      {"kelu kEL kai kodu kOdu kauthaari", "கெலு கேள் கை கொடு கோடு கௌதாரி"},
      {"ee oo ae", "ஈ ஊ ஏ"},
      {"aa A i ii I u uu U e E ai o O au", "ஆ ஆ இ ஈ ஈ உ ஊ ஊ எ ஏ ஐ ஒ ஓ ஔ"},
      {"ulagam ulakam", "உலகம் உலகம்"},
      {"sri srirangam Sri", "ஸ்ரீ ஸ்ரீரங்கம் ஸ்ரீ"},
      {"xaththiriyan", "க்ஷத்திரியன்"},
      {"kshE", "க்ஷே"},
      {"fan", "ஃபன்"},
      {"jeyam shanmugam SaraSvathi Zri", "ஜெயம் ஷன்முகம் சரஸ்வதி ஶ்ரி"},
      {"nhaan ^naan", "நான் னான்"},
      {"gnaanam nGa", "ஞானம் ங"},
      {"njaayiRu", "ஞாயிறு"},
      {"singh", "சிங்ஹ்"},
      {"sanku panchu", "சங்கு பஞ்சு"},
      {"vandhaan inthiya kaNdam kantam", "வந்தான் இந்திய கண்டம் கண்டம்"},
      {"train tram", "ட்ரைன் ட்ரம்"},
      {"pon_kaasu k_a", "பொன்காசு க்அ"},
      {"vazhi vazi", "வழி வழி"},
      {"paer vaendum", "பேர் வேண்டும்"},
      {"2024 varai", "2024 வரை"},
  };
  for (const Case& c : cases) EXPECT_EQ(tamilOf(c.latin, phoneticScheme()), c.tamil) << c.latin;
}

TEST(PhoneticTest, HabitsOfInformalSpelling) {
  const Case cases[] = {
      // A vowel then i is y; ow and ou are au.
      {"seithaar poi roobaai", "செய்தார் பொய் ரூபாய்"},
      {"gowravam pouthiram", "கௌரவம் பௌதிரம்"},
      // Aspirates are the plain letters; ph is f.
      {"Bharathi ghee khaan phalam", "பரதி கீ கான் ஃபலம்"},
      // tr is the double R only after a vowel.
      {"katru rashtram Sthree train", "கற்று ரஷ்ட்ரம் ஸ்த்ரீ ட்ரைன்"},
      // A capital vowel starting a word before a small letter is short,
      // unless the next letter makes it long.
      {"Amma Inge Ungal Aadhi Ezhu Ooty A", "அம்ம இங்கே உங்கல் ஆதி ஏழு ஊட்ய் ஆ"},
      // S starting a word before a vowel is the ordinary s.
      {"Sari Sthalam ^Saami", "சரி ஸ்தலம் ஸாமி"},
      // h between a vowel and k or th is the aytham.
      {"ehku ahthu ahdhu", "எஃகு அஃது அஃது"},
      {"Srii srii Sri", "ஸ்ரீ ஸ்ரீ ஸ்ரீ"},
      // The letters no word starts with, and Tamil digits, behind a caret.
      {"^Nakaram ^L ^Ra, ^La", "ணகரம் ள் ற, ள"},
      {"^2^0^2^6 2026", "௨௦௨௬ 2026"},
      // e ending a word is long, and so is en; gir before a vowel is the
      // present tense.
      {"inge varuven en varugiren", "இங்கே வருவேன் என் வருகிரேன்"},
      {"e, en_", "எ, என்"},
  };
  for (const Case& c : cases) EXPECT_EQ(tamilOf(c.latin, phoneticScheme()), c.tamil) << c.latin;
}

// The habits of informal spelling that a spelling by the table may
// contradict (pongal is பொங்கல் by the table) are the lexicon scheme's
// rules, where the word list decides; the plain scheme reads the table.
TEST(PhoneticTest, HabitsThatTheTableContradictsAreTheLexiconSchemes) {
  const Case cases[] = {
      // ch inside a word is double; gal is the plural.
      {"machaan achu magizhchi panchu Chennai", "மச்சான் அச்சு மகிழ்ச்சி பஞ்சு சென்னை",
       "மசான் அசு மகிழ்சி பஞ்சு சென்னை"},
      {"avargal ungal gangai", "அவர்கள் உங்கள் கங்கை", "அவர்கல் உங்கல் கங்கை"},
      {"varugiren", "வருகிறேன்", "வருகிரேன்"},
      // Clusters and endings that informal spelling writes its own way.
      {"katchi Saraswathi ippo adutha", "கட்சி சரஸ்வதி இப்போ அடுத்த", "கட்சி சரச்வதி இப்பொ அடுத"},
      {"kidaithathu padithathu seithathu", "கிடைத்தது படித்தது செய்தது", "கிடைதது படிதது செய்தது"},
      {"irukkiren varukirathu sollukiraal", "இருக்கிறேன் வருகிறது சொல்லுகிறாள்",
       "இருக்கிரேன் வருகிரது சொல்லுகிரால்"},
      {"anbulla ulla nallathu", "அன்புள்ள உள்ள நல்லது", "அன்புல்ல உல்ல நல்லது"},
      {"edukkanum avanum naanum", "எடுக்கணும் அவனும் நானும்", "எடுக்கனும் அவனும் நானும்"},
      {"avargala yen Enna", "அவர்களா ஏன் என்ன", "அவர்கல யேன் ஏன்ன"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamilOf(c.latin, tanglishScheme()), c.tamil) << c.latin;
    EXPECT_EQ(tamilOf(c.latin, phoneticScheme()), c.plain) << c.latin;
  }
}

// What the README shows the schemes doing, read from the README itself, so
// that neither the rules nor the README drift from the other: every word
// written `latin` Tamil, and the example block before "becomes", as the
// default scheme (the lexicon's) reads them, and outside the paragraphs of
// the lexicon (those that name it or its list) as the plain scheme reads
// them too. A spelling without a vowel is a letter of the list (`zh` ழ),
// not a word, and is left out.
TEST(PhoneticTest, TheReadmesExamplesComeOutAsShown) {
  std::ifstream in(ELUVIR_README, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string readme = read.str();
  ASSERT_FALSE(readme.empty());
  auto isTamilAt = [&readme](std::size_t at) {
    return at + 2 < readme.size() && readme[at] == '\xE0' &&
           (readme[at + 1] == '\xAE' || readme[at + 1] == '\xAF');
  };
  std::size_t words = 0;
  for (std::size_t open = readme.find('`'); open != std::string::npos;
       open = readme.find('`', open + 1)) {
    const std::size_t close = readme.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string latin = readme.substr(open + 1, close - open - 1);
    const std::size_t at = close + 2;  // after the blank
    std::size_t end = at;
    while (isTamilAt(end)) end += 3;
    open = close;
    if (end == at || readme[close + 1] != ' ' ||
        latin.find_first_of("aeiouAEIOU") == std::string::npos) {
      continue;
    }
    const std::size_t paragraph = readme.rfind("\n\n", open);
    const std::size_t paragraphEnd = readme.find("\n\n", open);
    const std::string text = readme.substr(paragraph, paragraphEnd - paragraph);
    const bool lexicon = text.find("tanglish") != std::string::npos ||
                         text.find("lexicon") != std::string::npos ||
                         text.find(" list ") != std::string::npos;
    const std::string shown = readme.substr(at, end - at);
    EXPECT_EQ(lexiconTamilOf(latin), shown) << latin;
    if (!lexicon) {
      EXPECT_EQ(tamilOf(latin, phoneticScheme()), shown) << latin;
    }
    ++words;
  }
  EXPECT_GE(words, 20U);
  const std::size_t becomes = readme.find("\n\nbecomes\n\n    ");
  ASSERT_NE(becomes, std::string::npos);
  const std::size_t from = readme.rfind("\n    ", becomes) + 5;
  const std::size_t to = becomes + 15;
  const std::string example = readme.substr(from, becomes - from);
  const std::string shown = readme.substr(to, readme.find('\n', to) - to);
  EXPECT_EQ(tamilOf(example, phoneticScheme()), shown);
  EXPECT_EQ(lexiconTamilOf(example), shown);
}

TEST(ItransTest, KeysOfTheInputMethod) {
  const Case cases[] = {
      {"naan", "நாந்"},
      {"nanRi na^nRi", "நந்றி நன்றி"},
      {"tamiz", "தமிழ்"},
      {"vaNakkam", "வணக்கம்"},
      {"T Th t th", "ட் ட் த் த்"},
      {"~Na ~na N^a JNa", "ங ஞ ங ஞ"},
      {"kaaL kaald", "காள் காள்"},
      {"Ea Oa ee oo", "ஏஅ ஓஅ ஏ ஓ"},
      {"kE kee kO koo kau kai", "கே கே கோ கோ கௌ கை"},
      {"sha Sha shha sa ha", "ஶ ஷ ஷ ஸ ஹ"},
      {"xa kSha ksha", "க்ஷ க்ஷ க்ஷ"},
      {"GYaa^nam dnyaa^nam", "ஜ்ஞானம் ஜ்ஞானம்"},
      {"SRI", "ஶ்ரீ"},
      {"0123456789", "௦௧௨௩௪௫௬௭௮௯"},
      {"aqthu aHthu", "அஃது அஃது"},
      {"k.ha", "க்அ"},
      {"rha Ja za la", "ற ழ ழ ல"},
      {"ca da fa", "cஅ dஅ fஅ"},
  };
  for (const Case& c : cases) EXPECT_EQ(tamilOf(c.latin, itransScheme()), c.tamil) << c.latin;
}

TEST(EscapesTest, EnglishPassesThrough) {
  const Case cases[] = {
      {"##Hello world## vaNakkam", "Hello world வணக்கம்"},
      {"naan ##is## naan", "நான் is நான்"},
      {"##line one\nline two## amma", "line one\nline two அம்ம"},
      {"##open to the end", "open to the end"},
      {"##a # b##", "a # b"},
      {"\\naan", "nஆன்"},
      {"vaNakkam\\!\\\\", "வணக்கம்!\\"},
      {"a # b", "அ # ப்"},
      {"k\\", "க்\\"},
      {"caf\xC3\xA9", ""},  // checked below: bytes above 127 are kept
  };
  for (const Case& c : cases) {
    if (*c.tamil == '\0') continue;
    EXPECT_EQ(tamilOf(c.latin, phoneticScheme()), c.tamil) << c.latin;
  }
  EXPECT_EQ(transliterate("caf\xC3\xA9 \x80", phoneticScheme()),
            std::string(1, static_cast<char>(tamil::consonantCode(tamil::cCa))) +
                static_cast<char>(tamil::aythamCode()) +
                static_cast<char>(tamil::pulliCode(tamil::cPa)) + "\xC3\xA9 \x80");
}

TEST(LineEndsTest, AreWrittenAsCrLf) {
  const Case cases[] = {
      {"a\nb", "அ\r\nப்"}, {"a\r\nb\r\n", "அ\r\nப்\r\n"}, {"kal\n", "கல்\r\n"},
      {"a\rb", "அ\rப்"},   {"\n\n", "\r\n\r\n"},         {"##x\r\ny##", "x\r\ny"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamil::codesToNfc(transliterate(c.latin, phoneticScheme())), c.tamil) << c.latin;
  }
}

// codesToUtf8Text writes the NFC text a piece at a time and takes the CR
// out of each CR LF in place: over texts longer than a piece, with CR, LF
// and the codes that join the codes around them anywhere (a prefix sign
// and its consonant, a length mark, on either side of a piece's end), it
// must give the whole text's NFC with LF line ends.
TEST(LineEndsTest, TheUtf8TextOfCodesIsTheirNfcWithLfLineEnds) {
  auto expected = [](std::string_view codes) {
    const std::string nfc = tamil::codesToNfc(codes);
    std::string out;
    for (std::size_t i = 0; i < nfc.size(); ++i) {
      if (nfc[i] != '\r' || i + 1 == nfc.size() || nfc[i + 1] != '\n') out += nfc[i];
    }
    return out;
  };
  using tamil::Sign;
  const char some[] = {'\r',
                       '\n',
                       'a',
                       static_cast<char>(tamil::signCode(Sign::e)),
                       static_cast<char>(tamil::signCode(Sign::ai)),
                       static_cast<char>(tamil::signCode(Sign::aa)),
                       static_cast<char>(tamil::signCode(Sign::auLength)),
                       static_cast<char>(tamil::vowelCode(tamil::vO)),
                       static_cast<char>(tamil::consonantCode(tamil::cKa)),
                       static_cast<char>(tamil::pulliCode(tamil::cKa)),
                       static_cast<char>(tamil::consonantCode(tamil::cSsa))};
  std::mt19937 random(7);
  for (std::size_t size : {0, 1, 2, 4095, 4096, 4097, 20000}) {
    for (int round = 0; round < 4; ++round) {
      std::string codes;
      for (std::size_t i = 0; i < size; ++i) codes += some[random() % std::size(some)];
      ASSERT_EQ(codesToUtf8Text(codes), expected(codes)) << size;
    }
  }
  EXPECT_EQ(codesToUtf8Text("a\r\r\nb\r"), "a\r\nb\r");
}

TEST(StreamingTest, AnySplitGivesTheSameCodes) {
  const std::string text =
      "naan vaNakkam ##Hello\r\n## thangam\\n manjaL katru\r\nnandri lakshmi sri f_a\n";
  for (const Scheme* scheme : {&phoneticScheme(), &itransScheme()}) {
    const std::string whole = transliterate(text, *scheme);
    for (std::size_t piece = 1; piece <= 7; ++piece) {
      Transliterator t(*scheme);
      std::string out, held;
      for (std::size_t i = 0; i < text.size(); i += piece) {
        held += text.substr(i, piece);
        held.erase(0, t.feed(held, false, out));
      }
      EXPECT_EQ(t.feed(held, true, out), held.size());
      EXPECT_EQ(out, whole) << scheme->name << " " << piece;
    }
  }
}

// The rules read as plainly as possible, without any of the engine's tables:
// at each letter the longest spelling whose conditions hold (its first
// letter folded as the scheme says, the rest with the capitals that mean
// nothing of their own folded), the particular rules of a spelling before
// its plain one.
std::string plainTransliterate(std::string_view s, const Scheme& scheme) {
  using namespace tamil;
  auto isLetter = [](unsigned char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); };
  auto fold = [&scheme](unsigned char b, bool ws) {
    const bool lower =
        scheme.lowerAlways.find(static_cast<char>(b)) != std::string_view::npos ||
        (ws && scheme.lowerAtWordStart.find(static_cast<char>(b)) != std::string_view::npos);
    return static_cast<char>(lower ? b - 'A' + 'a' : b);
  };
  auto vowelStart = [&scheme](std::size_t at, std::string_view t) {
    return at < t.size() && scheme.vowelStarts.find(t[at]) != std::string_view::npos;
  };
  auto smallLetter = [](std::size_t at, std::string_view t) {
    return at < t.size() && t[at] >= 'a' && t[at] <= 'z';
  };
  auto wordEnd = [&isLetter](std::size_t at, std::string_view t) {
    if (at >= t.size()) return true;
    const auto b = static_cast<unsigned char>(t[at]);
    return !isLetter(b) && b != '_' && b != '^';
  };
  std::string out;
  int pending = -1;
  bool vowelLast = false;  // the last letter written was a vowel
  auto consonantUnit = [](int c, std::string& u) {
    if (c == kKssa) {
      u += static_cast<char>(pulliCode(cKa));
      return cSsa;
    }
    return static_cast<Consonant>(c);
  };
  auto syllable = [&](int c, int v) {
    std::string u;
    const Consonant last = consonantUnit(c, u);
    std::string base = u + static_cast<char>(consonantCode(last));
    auto sc = [](Sign x) { return std::string(1, static_cast<char>(signCode(x))); };
    switch (v) {
      case vA:
        return base;
      case vAa:
        return base + sc(Sign::aa);
      case vI:
        return base + sc(Sign::i);
      case vIi:
        return u + static_cast<char>(withIiCode(last));
      case vU:
        return base + sc(Sign::u);
      case vUu:
        return base + sc(Sign::uu);
      case vE:
        return sc(Sign::e) + base;
      case vEe:
        return sc(Sign::ee) + base;
      case vAi:
        return sc(Sign::ai) + base;
      case vO:
        return sc(Sign::e) + base + sc(Sign::aa);
      case vOo:
        return sc(Sign::ee) + base + sc(Sign::aa);
      default:
        return sc(Sign::e) + base + sc(Sign::auLength);
    }
  };
  auto flush = [&] {
    vowelLast = false;
    if (pending < 0) return;
    std::string u;
    const Consonant last = consonantUnit(pending, u);
    out += u + static_cast<char>(pulliCode(last));
    pending = -1;
  };
  std::set<std::string, std::less<>> prefixes;
  for (const Rule& r : scheme.rules) {
    for (std::size_t k = 1; k <= r.latin.size(); ++k) prefixes.emplace(r.latin.substr(0, k));
  }
  bool ws = true, english = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const bool more = i + 1 < s.size();
    if (b == '\n' || b == '\r') {
      flush();
      const bool crlf = b == '\r' && more && s[i + 1] == '\n';
      out += (b == '\n' || crlf) ? "\r\n" : "\r";
      i += crlf ? 2 : 1;
      ws = true;
      continue;
    }
    if (english) {
      if (b == '#' && more && s[i + 1] == '#') {
        english = false;
        ws = true;
        i += 2;
      } else {
        out += static_cast<char>(b);
        ++i;
      }
      continue;
    }
    const Rule* best = nullptr;
    for (std::size_t len = 1; b < 128 && i + len <= s.size(); ++len) {
      std::string spelled(1, fold(b, ws));
      for (std::size_t k = 1; k < len; ++k) {
        // A capital is its small letter unless some spelling goes on with
        // the capital itself ("nG").
        const char raw = s[i + k];
        const bool spelledRaw = prefixes.count(spelled + raw) != 0;
        spelled += spelledRaw ? raw : fold(static_cast<unsigned char>(raw), false);
      }
      const Rule* plain = nullptr;
      const Rule* particular = nullptr;
      bool prefix = false;
      for (const Rule& r : scheme.rules) {
        if (r.latin.size() > len && r.latin.substr(0, len) == spelled) prefix = true;
        if (r.latin != spelled) continue;
        if (r.where == Where::anywhere && r.before == Before::anything) {
          plain = &r;
          continue;
        }
        if (particular != nullptr) continue;
        if ((r.where == Where::wordStart && !ws) || (r.where == Where::inWord && ws)) continue;
        if (r.before == Before::vowel && !vowelStart(i + len, s)) continue;
        if (r.before == Before::smallLetter && !smallLetter(i + len, s)) continue;
        if (r.before == Before::wordEnd && !wordEnd(i + len, s)) continue;
        particular = &r;
      }
      const Rule* found = particular != nullptr ? particular : plain;
      if (found != nullptr) best = found;
      if (!prefix) break;
    }
    if (best != nullptr) {
      const Letter* letters = best->letters.data();
      std::uint8_t count = best->count;
      if (vowelLast && best->afterVowelCount != kSameLetters) {
        letters = best->afterVowel.data();
        count = best->afterVowelCount;
      } else if (pending >= 0 && best->afterConsonantCount != kSameLetters) {
        letters = best->afterConsonant.data();
        count = best->afterConsonantCount;
      }
      if (count == 0) flush();
      for (std::uint8_t k = 0; k < count; ++k) {
        const Letter l = letters[k];
        if (l.kind == Letter::consonant) {
          flush();
          pending = l.index;
        } else if (l.kind == Letter::vowel) {
          if (pending >= 0) {
            out += syllable(pending, l.index);
            pending = -1;
          } else {
            out += static_cast<char>(vowelCode(static_cast<Vowel>(l.index)));
          }
          vowelLast = true;
        } else {
          flush();
          out += static_cast<char>(l.kind == Letter::aytham ? aythamCode() : digitCode(l.index));
        }
      }
      ws = false;
      i += best->latin.size();
      continue;
    }
    flush();
    if (b == '#' && more && s[i + 1] == '#') {
      english = true;
      i += 2;
    } else if (b == '\\' && more) {
      const auto next = static_cast<unsigned char>(s[i + 1]);
      if (next == '\n' || next == '\r') {
        ++i;
      } else {
        out += static_cast<char>(next);
        ws = !isLetter(next);
        i += 2;
      }
    } else if (b == '_' && scheme.separator) {
      ++i;
    } else {
      out += static_cast<char>(b);
      ws = !isLetter(b);
      ++i;
    }
  }
  flush();
  return out;
}

TEST(StreamingTest, TablesAgreeWithThePlainRulesOnRandomText) {
  // Letters of every spelling, capitals, the escapes and other bytes, in
  // random runs: the engine, whole and in random pieces, against the rules
  // read plainly.
  const std::string alphabet =
      "aaaeeiioouuAEIOUkkgnnnNttddhhrrRlLzsSZjpbmyvwcxqHf_^~.GYJ\\#\r\n  ,.019\x80\xE9";
  // Pieces of the longer spellings too, so that runs often start one and
  // fall back to shorter ones.
  std::vector<std::string> tokens;
  for (char c : alphabet) tokens.emplace_back(1, c);
  for (const char* t :
       {"kir",  "kira", "ulla", "ithath", "aitha", "pp",   "kk",  "tt", "dutha", "gal",
        "ngal", "yen",  "Enn",  "tch",    "sw",    "kkan", "ndr", "tr", "Sri",   "ch"}) {
    tokens.emplace_back(t);
  }
  // Both ways through the engine: with its automaton and by its rule tables
  // alone, on the same texts and the same pieces.
  std::mt19937 rng(11);
  for (const Scheme* scheme : {&phoneticScheme(), &itransScheme()}) {
    for (int round = 0; round < 600; ++round) {
      std::string text;
      const std::size_t n = rng() % 200;
      for (std::size_t i = 0; i < n; ++i) text += tokens[rng() % tokens.size()];
      const std::string expected = plainTransliterate(text, *scheme);
      std::vector<std::size_t> pieces;
      for (std::size_t i = 0; i < text.size(); i += pieces.back()) pieces.push_back(1 + rng() % 40);
      for (const bool automaton : {true, false}) {
        const char* way = automaton ? " with the automaton" : " by the rules alone";
        Transliterator whole(*scheme, {.automaton = automaton});
        std::string out;
        EXPECT_EQ(whole.feed(text, true, out), text.size());
        ASSERT_EQ(out, expected) << scheme->name << way << ": " << text;
        Transliterator t(*scheme, {.automaton = automaton});
        out.clear();
        std::string held;
        std::size_t i = 0;
        for (const std::size_t piece : pieces) {
          held += text.substr(i, piece);
          i += piece;
          held.erase(0, t.feed(held, false, out));
        }
        EXPECT_EQ(t.feed(held, true, out), held.size());
        ASSERT_EQ(out, expected) << scheme->name << way << " in pieces: " << text;
      }
    }
  }
}

TEST(StreamingTest, ABlankByItselfIsWhatFeedingItGives) {
  // After a word, a final piece, an unfinished piece (a consonant pending),
  // inside an English passage, and before a word that reads differently at
  // the start of one.
  for (const char* before : {"", "vaNakkam", "amma.", "##Eng", "\\"}) {
    for (const bool final : {true, false}) {
      Transliterator fed(tanglishScheme()), blank(tanglishScheme());
      std::string a, b;
      EXPECT_EQ(fed.feed(before, final, a), blank.feed(before, final, b));
      (void)fed.feed(" ", true, a);
      blank.blank(b);
      (void)fed.feed("nandri", true, a);
      (void)blank.feed("nandri", true, b);
      EXPECT_EQ(a, b) << before << final;
    }
  }
}

// between() writes what it can copy without the rules: whatever came
// before, and whatever the piece holds, it must give what feeding it gives,
// and leave the engine where feeding leaves it (the word after it reads the
// same).
TEST(StreamingTest, ThePiecesBetweenWordsAreWhatFeedingThemGives) {
  for (const Scheme* scheme : {&phoneticScheme(), &tanglishScheme(), schemeNamed("itrans")}) {
    for (const char* before : {"", "vaNakkam", "amma.", "##Eng", "\\"}) {
      for (const char* piece : {" ", ", ", ".\n", "\n\n", "\r\n", " (", "\xE0\xAE\x85 ", "x", "q",
                                "#", "##", " \\", "_", "^", "12", "\t-- ", ""}) {
        for (const bool final : {true, false}) {
          Transliterator fed(*scheme), between(*scheme);
          std::string a, b;
          EXPECT_EQ(fed.feed(before, final, a), between.feed(before, final, b));
          (void)fed.feed(piece, true, a);
          between.between(piece, b);
          (void)fed.feed("ippo", true, a);
          (void)between.feed("ippo", true, b);
          EXPECT_EQ(a, b) << scheme->name << " " << before << "|" << piece << "|" << final;
        }
      }
    }
  }
}

TEST(StreamingTest, EveryBuiltInSchemeHasItsAutomaton) {
  // Tables grown past what the automaton's entries can name would leave
  // every text to the slower way, and the comparison above with nothing to
  // compare.
  for (const Scheme* scheme : {&phoneticScheme(), &itransScheme(), &tanglishScheme()}) {
    EXPECT_TRUE(Transliterator(*scheme).usesAutomaton()) << scheme->name;
    EXPECT_FALSE(Transliterator(*scheme, {.automaton = false}).usesAutomaton()) << scheme->name;
  }
}

TEST(StreamingTest, EveryCodeIsOneTheFontDefines) {
  const std::string codes = transliterate("naan thamizh kaNdaen xa sri fa q 12", phoneticScheme());
  for (char c : codes) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u < 128 || tamil::isTamilCode(u)) << static_cast<int>(u);
  }
}

}  // namespace
}  // namespace eluvir::scrivex
