// How well the schemes read Tamil as it is really typed, and how fast:
//
// - the corpus of informal Latin-letter Tamil (src/scrivex/testdata), words
//   right per class for each scheme;
// - the aspell-ta dictionary spelled letter by letter by the table (where
//   `aspell -d ta` is installed): words that come out as the dictionary has
//   them;
// - the time each scheme takes for a 60 KB document (best of many runs).
//
// Usage: tanglish_bench [--corpus PATH] [--misses SCHEME] [--dictionary-misses]

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "corpus.h"
#include "scrivex/engine.h"
#include "scrivex/lexicon.h"
#include "scrivex/table.h"
#include "tamil/font.h"

#ifndef TANGLISH_CORPUS
// The default path is relative, so it is found only when the bench runs from the directory that
// holds src; a build that defines the macro itself, or --corpus at run time, takes its place.
#define TANGLISH_CORPUS "src/scrivex/testdata/tanglish.txt"
#endif

namespace {

using namespace eluvir::scrivex;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, not an error; main learns of it only through
// what parseCorpus makes of the empty text.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The schemes measured, each as a conversion of Latin text to UTF-8.
struct Measured {
  const char* name;
  LineConverter convert;
};

// The order of the names here is the order of the columns and of the speed lines. Each converter
// keeps only a pointer to its scheme, so the scheme must outlive the returned vector.
std::vector<Measured> measuredSchemes() {
  std::vector<Measured> out;
  for (const char* name : {"phonetic", "tanglish", "itrans"}) {
    const Scheme* scheme = schemeNamed(name);
    if (scheme->lexicon) {
      out.push_back({name, [scheme](std::string_view latin) {
                       // A new transliterator for each call keeps one text from influencing the
                       // next; the time to set it up therefore counts in the speed figures.
                       LexiconTransliterator t(*scheme);
                       std::string codes;
                       (void)t.feed(latin, true, codes);
                       return codesToUtf8Text(codes);
                     }});
      continue;
    }
    out.push_back({name, [scheme](std::string_view latin) {
                     return codesToUtf8Text(transliterate(latin, *scheme));
                   }});
  }
  return out;
}

// One Tamil word (UTF-8) spelled letter by letter in the phonetic scheme,
// each letter by its one spelling that no context rule changes: n for ந
// only at the start of a word (nh elsewhere), ^n for ன, nG, gn.
std::string letterByLetter(std::string_view word) {
  // Indexed by code point minus 0x0B80, which covers the Tamil block up to 0x0BFF. A null entry
  // means that the character is not of that kind, which is how the loop below tells the kinds
  // apart.
  static const char* consonants[0x80] = {};
  static const char* vowels[0x80] = {};
  static const char* signs[0x80] = {};
  // 0x15 is the place of க (U+0B95), the first consonant filled in, so a null there means that
  // this is the first call.
  if (consonants[0x15] == nullptr) {
    const std::pair<char32_t, const char*> c[] = {
        {U'க', "k"},  {U'ங', "nG"}, {U'ச', "s"},  {U'ஞ', "gn"}, {U'ட', "t"}, {U'ண', "N"},
        {U'த', "th"}, {U'ந', "nh"}, {U'ப', "p"},  {U'ம', "m"},  {U'ய', "y"}, {U'ர', "r"},
        {U'ல', "l"},  {U'வ', "v"},  {U'ழ', "zh"}, {U'ள', "L"},  {U'ற', "R"}, {U'ன', "^n"},
        {U'ஜ', "j"},  {U'ஷ', "sh"}, {U'ஸ', "S"},  {U'ஹ', "h"},  {U'ஶ', "Z"}};
    for (auto [cp, l] : c) consonants[cp - 0x0B80] = l;
    const std::pair<char32_t, const char*> v[] = {
        {U'அ', "a"},  {U'ஆ', "aa"}, {U'இ', "i"}, {U'ஈ', "ii"}, {U'உ', "u"},
        {U'ஊ', "uu"}, {U'எ', "e"},  {U'ஏ', "E"}, {U'ஐ', "ai"}, {U'ஒ', "o"},
        {U'ஓ', "O"},  {U'ஔ', "au"}, {U'ஃ', "q"}};
    for (auto [cp, l] : v) vowels[cp - 0x0B80] = l;
    const std::pair<char32_t, const char*> s[] = {
        {U'ா', "aa"}, {U'ி', "i"},  {U'ீ', "ii"}, {U'ு', "u"}, {U'ூ', "uu"}, {U'ெ', "e"},
        {U'ே', "E"},  {U'ை', "ai"}, {U'ொ', "o"}, {U'ோ', "O"}, {U'ௌ', "au"}, {U'்', ""}};
    // The pulli's spelling is the empty string and not null: it still counts as a sign, adds
    // nothing and keeps the inherent a away, so க gives "ka" and க் gives "k".
    for (auto [cp, l] : s) signs[cp - 0x0B80] = l;
  }
  // Invalid UTF-8 becomes an empty word, and so an empty result, which the caller skips.
  const std::u32string cps = eluvir::base::decodeUtf8(word).value_or(U"");
  std::string out;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    // One character from outside the block, such as a hyphen, drops the whole word; the check also
    // keeps the table index in range.
    if (cps[i] < 0x0B80 || cps[i] >= 0x0C00) return "";
    const std::size_t k = cps[i] - 0x0B80;
    if (consonants[k] != nullptr) {
      // For example, நந்தி gives "nanhthi": n and a for the first letter, nh for the second, whose
      // pulli adds nothing, then th and i.
      out += (cps[i] == U'ந' && i == 0) ? "n" : consonants[k];
      if (i + 1 < cps.size() && cps[i + 1] >= 0x0B80 && cps[i + 1] < 0x0C00 &&
          signs[cps[i + 1] - 0x0B80] != nullptr) {
        out += signs[cps[i + 1] - 0x0B80];
        // The sign is used up together with its consonant; left to the next round it would be
        // taken for a stray one and drop the word.
        ++i;
      } else {
        out += 'a';
      }
    } else if (vowels[k] != nullptr) {
      out += vowels[k];
    } else {
      // Reached by a Tamil digit, say, or by a vowel sign that does not directly follow a
      // consonant.
      return "";
    }
  }
  return out;
}

void dictionaryCheck(bool showMisses) {
  FILE* pipe = ::popen("aspell -d ta dump master 2>/dev/null", "r");
  std::vector<std::string> words;
  if (pipe != nullptr) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string w(line);
      while (!w.empty() && (w.back() == '\n' || w.back() == '\r')) w.pop_back();
      if (!w.empty()) words.push_back(w);
    }
    ::pclose(pipe);
  }
  // Without aspell the shell still starts, so the pipe opens but yields no lines; an empty list
  // covers that case as well as a failed popen.
  if (words.empty()) {
    std::printf("dictionary: aspell -d ta not found; left out\n");
    return;
  }
  std::size_t tamil = 0, right = 0;
  for (const std::string& w : words) {
    const std::string latin = letterByLetter(w);
    // Words that cannot be spelled count among the entries but neither as right nor as wrong.
    if (latin.empty()) continue;
    ++tamil;
    const std::string got = codesToUtf8Text(transliterate(latin, phoneticScheme()));
    if (got == eluvir::tamil::composeTamil(w)) {
      ++right;
    } else if (showMisses) {
      std::printf("  %s -> %s (%s)\n", latin.c_str(), got.c_str(), w.c_str());
    }
  }
  std::printf(
      "dictionary (aspell-ta, %zu entries, %zu Tamil words) spelled letter by letter,\n"
      "  phonetic: %zu right, %zu wrong\n",
      words.size(), tamil, right, tamil - right);
}

// A 60 KB document made of the corpus's Latin lines, again and again.
std::string document(const std::vector<CorpusClass>& corpus) {
  std::string text;
  // The corpus needs at least one line, or the text would never grow and the loop never end.
  while (text.size() < 60 * 1024) {
    for (const CorpusClass& c : corpus) {
      for (const CorpusLine& l : c.lines) (text += l.latin) += '\n';
    }
  }
  // Whole passes overshoot the size, so the text is cut to exactly 61440 bytes, possibly in the
  // middle of a word.
  text.resize(60 * 1024);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpusPath = TANGLISH_CORPUS;
  std::string missesOf;
  bool dictionaryMisses = false;
  // An unknown argument, or a last option lacking its value, is passed over without a message.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) corpusPath = argv[++i];
    if (std::strcmp(argv[i], "--misses") == 0 && i + 1 < argc) missesOf = argv[++i];
    if (std::strcmp(argv[i], "--dictionary-misses") == 0) dictionaryMisses = true;
  }
  std::string error;
  const auto corpus = parseCorpus(readFile(corpusPath), error);
  if (!corpus || corpus->empty()) {
    std::fprintf(stderr, "tanglish_bench: %s: %s\n", corpusPath.c_str(),
                 error.empty() ? "no corpus" : error.c_str());
    return 1;
  }
  const auto schemes = measuredSchemes();
  std::printf("corpus: %s\n\n%-10s", corpusPath.c_str(), "class");
  for (const Measured& m : schemes) std::printf(" %18s", m.name);
  std::printf("\n");
  std::vector<std::vector<ClassScore>> all;
  for (const Measured& m : schemes) {
    std::vector<std::string> misses;
    // Misses are gathered only for the scheme named by --misses, and go to standard error, apart
    // from the table on standard output.
    all.push_back(scoreCorpus(*corpus, m.convert, missesOf == m.name ? &misses : nullptr));
    for (const std::string& miss : misses) std::fprintf(stderr, "%s: %s\n", m.name, miss.c_str());
  }
  // One round more than there are classes: with two classes, rounds 0 and 1 print one class each
  // and round 2 adds up both for the row "all".
  for (std::size_t c = 0; c <= corpus->size(); ++c) {
    std::printf("%-10s", c < corpus->size() ? (*corpus)[c].name.c_str() : "all");
    for (const auto& scores : all) {
      std::size_t right = 0, words = 0;
      for (std::size_t k = 0; k < scores.size(); ++k) {
        if (c == corpus->size() || k == c) {
          right += scores[k].right;
          words += scores[k].words;
        }
      }
      std::printf(" %5zu/%-4zu %5.1f%%", right, words,
                  100.0 * static_cast<double>(right) / static_cast<double>(words));
    }
    std::printf("\n");
  }
  std::printf("\n");
  dictionaryCheck(dictionaryMisses);

  const std::string doc = document(*corpus);
  std::printf("\nspeed on a %zu-byte document (fastest of up to 200 runs, at most 2 s):\n",
              doc.size());
  for (const Measured& m : schemes) {
    double best = 1e9;
    const auto begin = Clock::now();
    // Both limits are checked before a run starts, so a slow run begun within the two seconds is
    // still finished and counted.
    for (int run = 0; run < 200 && Clock::now() - begin < std::chrono::seconds(2); ++run) {
      const auto start = Clock::now();
      const std::string out = m.convert(doc);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (out.empty()) return 1;
      // The fastest run is the one least disturbed by other work on the machine, so it varies less
      // than a mean would.
      best = std::min(best, ms);
    }
    std::printf("  %-10s %8.3f ms\n", m.name, best);
  }
  return 0;
}
