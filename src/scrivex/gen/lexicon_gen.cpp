// Build step: turns the Tamil word list and its word counts into the C++
// source of the lexicon's index, so that nothing is sorted or measured when
// the program starts. The words are grouped by skeleton, the groups sorted
// by skeleton and each group's words by weight (how common the word is),
// heaviest first. The index is small and is read where a lookup needs it:
// it is mapped from the program file, and every page a lookup reads costs
// memory, so the words are packed and read a block at a time.
//
// - kLexiconBlocks: the words, in blocks of about kBlockWords words that
//   begin where a group does. Each word is its weight (one byte: the weight
//   below 128, and 0x80 set where the word begins a group, so that a lookup
//   compares only the skeleton of a group's first word), how many
//   bytes it shares with the word before it in the block and how many
//   follow (one byte, a nibble each; 0xFF and two bytes where either is 15
//   or more), and those bytes. A word's bytes are its letters one byte a
//   letter, where a consonant and the sign after it are one byte of 0x58 or
//   more when they are one of the commonest pairs (kLexiconPairs).
// - kLexiconBlockStarts: where each block (and one past the last) begins.
// - kLexiconKeys, kLexiconKeyStarts: the skeleton of each block's first
//   word, each ended by a 0 byte (a skeleton has none), and where each
//   begins: the small top level that a lookup searches first, so that it
//   reads one block of the words and no other.
// - kLexiconKeyPrefixes: the first eight bytes of each of those skeletons
//   as one number (the first byte highest, 0 past the end), which sorts as
//   they do: the search goes through these, one load a step, and reads a
//   whole skeleton only between blocks whose eight bytes are the same.
//
// A word's weight is its count in the text the counts come from (on a log
// scale, with a step up for being seen at all) and, for the many words that
// text never uses, the number of listed words made on it (its inflected and
// compound forms): a misspelling seldom has a family.
//
// Words with a cluster of two letters that informal spelling leaves alike
// but that Tamil never writes together (ண்ன, ன்ண, ற்ர, ந்ன, ல்ள, ல்ழ) are
// misspellings and left out.
//
// Usage: lexicon_gen WORDS.txt COUNTS.tsv OUT.cpp [SHADOWED.tsv]
// (SHADOWED.tsv: each word left out as shadowed, a tab, the word shadowing it.)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "scrivex/reading_cost.h"
#include "scrivex/skeleton.h"

namespace {

namespace sk = eluvir::scrivex::skeleton;

bool misspelledCluster(const std::string& w) {
  static const std::pair<std::uint8_t, std::uint8_t> kNever[] = {
      {0x23, 0x29}, {0x29, 0x23}, {0x31, 0x30}, {0x28, 0x29}, {0x32, 0x33}, {0x32, 0x34}};
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if (static_cast<std::uint8_t>(w[i + 1]) != sk::kPulli) continue;
    for (auto [a, b] : kNever) {
      if (static_cast<std::uint8_t>(w[i]) == a && static_cast<std::uint8_t>(w[i + 2]) == b) {
        return true;
      }
    }
  }
  return false;
}

// One C string literal of bytes, wrapped.
void appendLiteral(std::string& out, const std::string& bytes) {
  out += '"';
  std::size_t column = 0;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
      out += c;
      ++column;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", b);
      out += esc;
      column += 4;
    }
    if (column > 100) {
      out += "\"\n\"";
      column = 0;
    }
  }
  out += '"';
}

template <typename T>
void appendNumbers(std::string& out, const std::vector<T>& numbers, const char* suffix = "") {
  std::size_t column = 0;
  for (T n : numbers) {
    const std::string s = std::to_string(n) + suffix + ",";
    out += s;
    column += s.size();
    if (column > 100) {
      out += '\n';
      column = 0;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: lexicon_gen WORDS.txt COUNTS.tsv OUT.cpp [SHADOWED.tsv]\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::ifstream countsIn(argv[2]);
  if (!in || !countsIn) {
    std::fprintf(stderr, "lexicon_gen: cannot read %s\n", !in ? argv[1] : argv[2]);
    return 1;
  }
  std::unordered_map<std::string, long> counts;
  std::string line;
  while (std::getline(countsIn, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string w = sk::fromUtf8(line.substr(0, tab));
    if (!w.empty()) counts[w] += std::stol(line.substr(tab + 1));
  }
  std::vector<std::string> sorted;
  while (std::getline(in, line)) {
    const std::string w = sk::fromUtf8(line);
    if (!w.empty() && !misspelledCluster(w)) sorted.push_back(w);
  }
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  // skeleton, weight (negated, heaviest first), word
  std::vector<std::tuple<std::string, int, std::string>> words;
  words.reserve(sorted.size());
  for (const std::string& w : sorted) {
    // The family: listed words made on this one, its inflected and compound
    // forms, those that begin with it (a final pulli, which inflection
    // drops, left off). A word ending in a bare consonant (நடந்த, அக்க) is
    // no stem of the words that give that consonant a vowel sign, and only
    // partly of those that go on from it: many are other words (அக்கம் is
    // no form of அக்க), so they count half.
    std::string stem = w;
    if (stem.size() > 1 && static_cast<std::uint8_t>(stem.back()) == sk::kPulli) stem.pop_back();
    const bool bare = stem == w && sk::isConsonant(static_cast<std::uint8_t>(stem.back()));
    std::string next = stem;
    next.back() = static_cast<char>(next.back() + 1);
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), stem);
    const auto last = std::lower_bound(first, sorted.end(), next);
    double family = static_cast<double>(std::count_if(first, last, [&](const std::string& f) {
      return !bare || f.size() == w.size() || !sk::isSign(static_cast<std::uint8_t>(f[w.size()]));
    }));
    if (bare) family = std::max(1.0, family / 2);
    // Counts on a log scale, and capped: the counted text is the language
    // of software, where a few words (எண், கோப்பு) are far commoner than
    // in what people type.
    const auto c = counts.find(w);
    const double seen = c == counts.end()
                            ? 0.0
                            : 4.0 * std::log2(1.0 + std::min(static_cast<double>(c->second), 16.0));
    const int weight =
        std::min<int>(sk::kHeaviest, static_cast<int>(std::lround(seen + 4.0 * std::log2(family))));
    words.emplace_back(sk::of(w), -weight, w);
  }
  std::sort(words.begin(), words.end());

  // A listed word that the lexicon would not write even when it is spelled
  // exactly as the table spells it, because a word of its skeleton is far
  // likelier (எனகு beside எனக்கு, நாலை beside நாளை, மனி beside மணி), is a
  // misspelling, and is left out: every word of the index comes back as
  // itself from its table spelling (reading_cost.h says what "far" is). The
  // heaviest of a group are decided
  // first, and only the words kept shadow others: a word far likelier than
  // another is heavier than it, so each word meets exactly the rivals that
  // the index will hold.
  std::vector<std::tuple<std::string, int, std::string>> kept;
  std::vector<std::pair<std::string, std::string>> shadowed;  // word, the word shadowing it
  kept.reserve(words.size());
  {
    namespace rc = eluvir::scrivex::reading_cost;
    std::vector<rc::Units> group;  // the kept words of the current skeleton
    std::size_t groupStart = 0;
    rc::Units units;
    for (const auto& entry : words) {
      const auto& [skeleton, weight, word] = entry;
      if (groupStart == kept.size() || std::get<0>(kept[groupStart]) != skeleton) {
        groupStart = kept.size();
        group.clear();
      }
      rc::unitsOf(word, units);
      const eluvir::scrivex::ReadingHints hints = rc::tableHints(word);
      std::size_t by = group.size();
      // A reading of one unit is never replaced, so it is never shadowed.
      for (std::size_t k = 0; units.n > 1 && k < group.size() && by == group.size(); ++k) {
        const int rivalWeight = -std::get<1>(kept[groupStart + k]);
        if (rc::farLikelier(rc::cost(units, group[k], hints), rivalWeight, -weight)) by = k;
      }
      if (by != group.size()) {
        shadowed.emplace_back(word, std::get<2>(kept[groupStart + by]));
        continue;
      }
      kept.push_back(entry);
      group.push_back(units);
    }
  }
  words = std::move(kept);
  if (argc == 5) {
    std::ofstream report(argv[4], std::ios::binary);
    for (const auto& [word, by] : shadowed)
      report << sk::toUtf8(word) << '\t' << sk::toUtf8(by) << '\n';
  }

  // The commonest consonant and sign pairs, one byte each.
  std::unordered_map<std::uint32_t, long> pairCounts;
  for (const auto& [skeleton, weight, word] : words) {
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
      const auto c = static_cast<std::uint8_t>(word[i]);
      const auto v = static_cast<std::uint8_t>(word[i + 1]);
      if (sk::isConsonant(c) && sk::isSign(v)) {
        ++pairCounts[c << 8 | v];
        ++i;
      }
    }
  }
  std::vector<std::pair<long, std::uint32_t>> byCount;
  byCount.reserve(pairCounts.size());
  for (const auto& [pair, count] : pairCounts) byCount.emplace_back(-count, pair);
  std::sort(byCount.begin(), byCount.end());
  if (byCount.size() > sk::kPairCount) byCount.resize(sk::kPairCount);
  std::string pairBytes;
  std::unordered_map<std::uint32_t, char> pairCode;
  for (std::size_t k = 0; k < byCount.size(); ++k) {
    pairBytes += static_cast<char>(byCount[k].second >> 8);
    pairBytes += static_cast<char>(byCount[k].second & 0xFF);
    pairCode[byCount[k].second] = static_cast<char>(sk::kFirstPair + k);
  }
  pairBytes.resize(2 * sk::kPairCount, '\0');
  auto pack = [&pairCode](const std::string& word) {
    std::string packed;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const auto c = static_cast<std::uint8_t>(word[i]);
      if (i + 1 < word.size()) {
        const auto hit = pairCode.find(c << 8 | static_cast<std::uint8_t>(word[i + 1]));
        if (hit != pairCode.end()) {
          packed += hit->second;
          ++i;
          continue;
        }
      }
      packed += static_cast<char>(c);
    }
    return packed;
  };

  // A lookup reads the words of one block up to its group: blocks of 12
  // or 8 read fewer (tanglish_bench's 60 KB some 3% and 6% faster) but map
  // more of the index on a long text, a 60 KB --utf8 run's to 6.0 MB with
  // blocks of 12, against 5.9 MB with these.
  constexpr std::size_t kBlockWords = 16;
  std::string blockBytes;
  std::vector<std::uint32_t> blockStarts;
  std::string keyBytes;
  std::vector<std::uint32_t> keyStarts;
  std::vector<std::uint64_t> keyPrefixes;
  std::string previous;  // the packed word before, in this block
  std::size_t inBlock = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto& [skeleton, weight, word] = words[i];
    const bool groupStarts = i == 0 || std::get<0>(words[i - 1]) != skeleton;
    if (groupStarts && (i == 0 || inBlock >= kBlockWords)) {
      blockStarts.push_back(static_cast<std::uint32_t>(blockBytes.size()));
      keyStarts.push_back(static_cast<std::uint32_t>(keyBytes.size()));
      keyBytes += skeleton + '\0';
      std::uint64_t prefix = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        const std::uint64_t b = k < skeleton.size() ? static_cast<std::uint8_t>(skeleton[k]) : 0U;
        prefix |= b << (56 - 8 * k);
      }
      keyPrefixes.push_back(prefix);
      previous.clear();
      inBlock = 0;
    }
    const std::string packed = pack(word);
    if (packed.size() > sk::kMostPacked) {
      std::fprintf(stderr, "lexicon_gen: a word of %zu letters is too long\n", word.size());
      return 1;
    }
    std::size_t shared = 0;
    while (shared < previous.size() && shared < packed.size() &&
           previous[shared] == packed[shared]) {
      ++shared;
    }
    const std::size_t rest = packed.size() - shared;
    blockBytes += static_cast<char>(-weight | (groupStarts ? sk::kGroupStarts : 0));
    if (shared < 15 && rest < 15) {
      blockBytes += static_cast<char>(shared << 4 | rest);
    } else {
      blockBytes += '\xFF';
      blockBytes += static_cast<char>(shared);
      blockBytes += static_cast<char>(rest);
    }
    blockBytes += packed.substr(shared);
    previous = packed;
    ++inBlock;
  }
  blockStarts.push_back(static_cast<std::uint32_t>(blockBytes.size()));
  keyStarts.push_back(static_cast<std::uint32_t>(keyBytes.size()));

  std::string out =
      "// Made by lexicon_gen from src/scrivex/lexicon/tamil-words.txt and\n"
      "// word-counts.tsv; do not edit.\n"
      "#include <cstddef>\n#include <cstdint>\n"
      "namespace eluvir::scrivex {\n"
      "extern const char kLexiconBlocks[];\n"
      "extern const std::uint32_t kLexiconBlockStarts[];\n"
      "extern const char kLexiconKeys[];\n"
      "extern const std::uint32_t kLexiconKeyStarts[];\n"
      "extern const std::uint64_t kLexiconKeyPrefixes[];\n"
      "extern const std::size_t kLexiconBlockCount;\n"
      "extern const char kLexiconPairs[];\n"
      // A section of its own, on pages of its own: the schemes without the
      // lexicon never touch it, and no page they use brings any of it into
      // memory with it. The top level comes first, all of it together.
      "#define ELUVIR_LEXICON __attribute__((section(\"eluvir_lexicon\"), aligned(1 << 16)))\n"
      "ELUVIR_LEXICON const std::uint64_t kLexiconKeyPrefixes[] = {\n";
  appendNumbers(out, keyPrefixes, "U");
  out +=
      "};\n__attribute__((section(\"eluvir_lexicon\"))) const std::uint32_t kLexiconKeyStarts[] = "
      "{\n";
  appendNumbers(out, keyStarts);
  out += "};\n__attribute__((section(\"eluvir_lexicon\"))) const char kLexiconKeys[] =\n";
  appendLiteral(out, keyBytes);
  out += ";\n__attribute__((section(\"eluvir_lexicon\"))) const char kLexiconPairs[] =\n";
  appendLiteral(out, pairBytes);
  out +=
      ";\n__attribute__((section(\"eluvir_lexicon\"))) const std::uint32_t kLexiconBlockStarts[] = "
      "{\n";
  appendNumbers(out, blockStarts);
  out += "};\n__attribute__((section(\"eluvir_lexicon\"))) const char kLexiconBlocks[] =\n";
  appendLiteral(out, blockBytes);
  out += ";\nconst std::size_t kLexiconBlockCount = " + std::to_string(blockStarts.size() - 1) +
         ";\n}\n";
  std::ofstream o(argv[3], std::ios::binary);
  o << out;
  if (!o) {
    std::fprintf(stderr, "lexicon_gen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
