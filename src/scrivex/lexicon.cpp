// The lexicon and the conversion that uses it.

#include "scrivex/lexicon.h"

#include <algorithm>

#include "scrivex/loanwords.h"
#include "scrivex/skeleton.h"
#include "scrivex/table.h"
#include "tamil/font.h"

namespace eluvir::scrivex {

// The index lexicon_gen makes (see there).
extern const char kLexiconWords[];
extern const std::uint32_t kLexiconGroups[];
extern const std::size_t kLexiconGroupCount;

namespace {

namespace sk = skeleton;

// A skeleton held in place: the search reads one at every step, and a
// word's is at most two bytes a letter.
struct Key {
  char bytes[2 * 64];
  std::size_t n = 0;
  Key& operator+=(char c) {
    if (n < sizeof bytes) bytes[n++] = c;
    return *this;
  }
  [[nodiscard]] std::string_view view() const { return {bytes, n}; }
};

// The group of words with this skeleton, or kLexiconGroupCount. A group's
// skeleton is that of its first word (after its weight byte).
std::size_t groupOf(std::string_view key) {
  auto keyOf = [](std::size_t g, Key& k) {
    k.n = 0;
    sk::appendSkeleton(std::string_view(kLexiconWords + kLexiconGroups[g] + 1), k);
    return k.view();
  };
  Key k;
  std::size_t lo = 0, hi = kLexiconGroupCount;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (keyOf(mid, k) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < kLexiconGroupCount && keyOf(lo, k) == key ? lo : kLexiconGroupCount;
}

bool isLong(std::uint8_t v) {
  return v == 0x3E || v == 0x40 || v == 0x42 || v == 0x47 || v == 0x4B || v == 0x06 || v == 0x08 ||
         v == 0x0A || v == 0x0F || v == 0x13;
}

// What reading a letter otherwise costs, by how often typists leave the
// difference unmarked: ல ள ழ and ந ன ண most often, then ர ற, and ட த
// least (th and d are distinct to most who type). Costs are in the units
// of the word weights.
int letterCost(std::uint8_t cls) {
  switch (cls) {
    case 0x32:  // ல ள ழ
      return 8;
    case 0x28:  // ந ன ண
      return 9;
    case 0x30:  // ர ற
      return 11;
    default:  // ட த
      return 18;
  }
}

// The letters a spelling marks on purpose: a typist who wrote L, R, N, zh,
// a long vowel or a doubled letter most likely meant it.
bool markedLetter(std::uint8_t letter) {
  return letter == 0x33 || letter == 0x31 || letter == 0x23 || letter == 0x34;
}

constexpr int kVowelLength = 5;   // the difference typists mark least
constexpr int kFinalA = 0;        // a final -a for ஆ (Amma, akka): typed either way
constexpr int kCapitalStart = 2;  // a capital O or E read long after all
constexpr int kDoubling = 11;
constexpr int kMarked = 6;  // undoing a letter the spelling marked
constexpr int kTyped = 20;  // undoing a long vowel or a double typed out
// A reading that is no listed word gives way to any listed word closer
// than this; one further off is more likely a name or a word the list
// lacks, and stays as spelled.
constexpr int kNotListed = 40;

struct Units {
  sk::Unit u[64];
  std::size_t n = 0;
};

void unitsOf(std::string_view word, Units& out) {
  out.n = 0;
  sk::forEachUnit(word, [&out](const sk::Unit& u) {
    if (out.n < std::size(out.u)) out.u[out.n++] = u;
  });
}

// What it costs to read `a` (the reading) as `b` (a word of its skeleton).
int cost(const Units& a, const Units& b, Lexicon::Hints hints) {
  int c = 0;
  const std::size_t n = std::min(a.n, b.n);
  for (std::size_t i = 0; i < n; ++i) {
    const sk::Unit& x = a.u[i];
    const sk::Unit& y = b.u[i];
    const bool consonant = sk::isConsonant(x.letter);
    if (x.letter != y.letter || (x.doubled && y.doubled && x.first != y.first)) {
      c += letterCost(sk::consonantClass(x.letter)) + (markedLetter(x.letter) ? kMarked : 0);
    }
    const std::uint8_t vx = consonant ? x.vowel : x.letter;
    const std::uint8_t vy = consonant ? y.vowel : y.letter;
    if (vx != vy) {
      if (i == 0 && hints.capitalStart && !consonant) {
        c += kCapitalStart;
      } else if (i + 1 == n && consonant && vx == 0 && vy == 0x3E) {
        c += kFinalA;
      } else {
        c += kVowelLength + (isLong(vx) ? kTyped : 0);
      }
    }
    if (x.doubled != y.doubled) c += kDoubling + (x.doubled ? kTyped : 0);
  }
  return c;
}

}  // namespace

const Lexicon& Lexicon::builtIn() {
  static const Lexicon lexicon;
  return lexicon;
}

bool Lexicon::contains(std::string_view word) const {
  const std::size_t g = groupOf(sk::of(word));
  if (g == kLexiconGroupCount) return false;
  const char* p = kLexiconWords + kLexiconGroups[g];
  const char* end = kLexiconWords + kLexiconGroups[g + 1];
  while (p < end) {
    const std::string_view w(p + 1);
    if (w == word) return true;
    p += w.size() + 2;
  }
  return false;
}

std::vector<std::string> Lexicon::rank(std::string_view reading, std::size_t max,
                                       Hints hints) const {
  struct Scored {
    int score;
    int cost;
    std::size_t order;
    std::string_view word;
  };
  std::vector<Scored> scored;
  Units a, b;
  unitsOf(reading, a);
  bool listed = false;
  const std::size_t g = a.n > 1 ? groupOf(sk::of(reading)) : kLexiconGroupCount;
  if (g != kLexiconGroupCount) {
    const char* p = kLexiconWords + kLexiconGroups[g];
    const char* end = kLexiconWords + kLexiconGroups[g + 1];
    while (p < end) {
      const int weight = static_cast<unsigned char>(*p);
      const std::string_view w(p + 1);
      p += w.size() + 2;
      unitsOf(w, b);
      const int c = cost(a, b, hints);
      listed = listed || w == reading;
      scored.push_back({c - weight, c, scored.size(), w});
    }
  }
  // One letter stays as typed; a reading not listed stands behind the
  // words close enough to it.
  if (!listed) scored.push_back({a.n > 1 ? kNotListed : -1000, 0, scored.size(), reading});
  // The likelier first; between equals the closer to the spelling, then
  // the commoner (the index holds each group heaviest first).
  std::sort(scored.begin(), scored.end(), [](const Scored& x, const Scored& y) {
    if (x.score != y.score) return x.score < y.score;
    if (x.cost != y.cost) return x.cost < y.cost;
    return x.order < y.order;
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < scored.size() && out.size() < max; ++i) {
    out.emplace_back(scored[i].word);
  }
  return out;
}

std::string Lexicon::choose(std::string_view reading, Hints hints) const {
  std::vector<std::string> best = rank(reading, 1, hints);
  return best.empty() ? std::string(reading) : std::move(best.front());
}

LexiconTransliterator::LexiconTransliterator(const Scheme& scheme)
    : rules_(scheme), lexicon_(Lexicon::builtIn()) {}

LexiconTransliterator::LexiconTransliterator(const Transliterator& rules)
    : rules_(rules), lexicon_(Lexicon::builtIn()) {
  rules_.reset();
}

std::string LexiconTransliterator::rulesOf(std::string_view latin) {
  // Each word by itself, from a fresh state: the text around a word is fed
  // whole (final) too, so no state is carried over that a word could need.
  std::string codes;
  rules_.reset();
  (void)rules_.feed(latin, true, codes);
  return codes;
}

std::vector<std::string> LexiconTransliterator::candidates(std::string_view latin,
                                                           std::size_t max) {
  return ranked(latin, rulesOf(latin), max);
}

std::vector<std::string> LexiconTransliterator::ranked(std::string_view latin,
                                                       const std::string& codes, std::size_t max) {
  std::vector<std::string> out;
  if (max == 0) return out;
  const std::string_view loan = loanword(latin);
  if (!loan.empty()) out.emplace_back(loan);
  std::string reading = sk::fromUtf8(tamil::codesToNfc(codes));
  if (reading.empty()) {
    if (out.empty()) out.push_back(codesToUtf8Text(codes));
    return out;
  }
  // A capital O or E at the start of a word is read short as well as long.
  std::string asTyped;  // the reading of the spelling as the table has it
  if (latin.size() > 1 && (latin[0] == 'O' || latin[0] == 'E') && latin[1] >= 'a' &&
      latin[1] <= 'z') {
    std::string lower(latin);
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    std::string shortReading = sk::fromUtf8(tamil::codesToNfc(rulesOf(lower)));
    if (!shortReading.empty() && sk::of(shortReading) == sk::of(reading)) {
      asTyped = std::move(reading);
      reading = std::move(shortReading);
    }
  }
  for (std::string& w : lexicon_.rank(reading, max, {.capitalStart = !asTyped.empty()})) {
    // Unlisted, the capital keeps the reading the table gives it.
    if (!asTyped.empty() && w == reading && !lexicon_.contains(reading)) w = asTyped;
    std::string utf8 = sk::toUtf8(w);
    if (std::find(out.begin(), out.end(), utf8) == out.end()) out.push_back(std::move(utf8));
  }
  if (out.size() > max) out.resize(max);
  return out;
}

void LexiconTransliterator::word(std::string_view latin, std::string& out) {
  const auto hit = cache_.find(latin);
  if (hit != cache_.end()) {
    out += hit->second;
    return;
  }
  // The rules' own codes where their reading stays, so that the lexicon
  // changes nothing it does not replace.
  std::string codes = rulesOf(latin);
  const std::string reading = sk::toUtf8(sk::fromUtf8(tamil::codesToNfc(codes)));
  const std::string best = ranked(latin, codes, 1).front();
  if (!reading.empty() ? best != reading : !loanword(latin).empty()) {
    codes = tamil::unicodeToCodes(best);
  }
  // Bounded: a long text of ever new words must not grow it without end.
  if (cache_.size() >= 1U << 16) cache_.clear();
  out += codes;
  cache_.emplace(latin, std::move(codes));
}

std::size_t LexiconTransliterator::feed(std::string_view in, bool final, std::string& out) {
  // Short of the end, stop after the last line end: no word and no escape
  // goes over one.
  std::size_t stop = in.size();
  if (!final) {
    const std::size_t nl = in.rfind('\n');
    if (nl == std::string_view::npos) return 0;
    stop = nl + 1;
  }
  const std::string_view text = in.substr(0, stop);
  std::size_t done = 0;  // text before this has been converted
  std::size_t i = 0;
  auto rulesUpTo = [&](std::size_t to) {
    if (to > done) (void)rules_.feed(text.substr(done, to - done), true, out);
    done = to;
  };
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    const bool pairOfHashes = b == '#' && i + 1 < text.size() && text[i + 1] == '#';
    if (english_) {
      if (pairOfHashes) {
        english_ = false;
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    if (pairOfHashes) {
      english_ = true;
      i += 2;
      continue;
    }
    if (b == '\\') {
      // The escaped character, and a word it begins, go to the rules alone.
      i += 2;
      while (i < text.size() && isLatinLetter(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
    if (!isLatinLetter(b) && b != '^' && b != '_') {
      ++i;
      continue;
    }
    std::size_t j = i;
    bool plain = true;
    while (j < text.size()) {
      const auto c = static_cast<unsigned char>(text[j]);
      if (c == '^' || c == '_') {
        plain = false;
      } else if (!isLatinLetter(c)) {
        break;
      }
      ++j;
    }
    const bool besideOther = (i > 0 && static_cast<unsigned char>(text[i - 1]) >= 0x80) ||
                             (j < text.size() && static_cast<unsigned char>(text[j]) >= 0x80);
    if (plain && !besideOther) {
      rulesUpTo(i);
      word(text.substr(i, j - i), out);
      done = j;
    }
    i = j;
  }
  rulesUpTo(text.size());
  return stop;
}

}  // namespace eluvir::scrivex
