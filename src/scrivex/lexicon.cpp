// The lexicon and the conversion that uses it.

#include "scrivex/lexicon.h"

#include <algorithm>

#include "scrivex/loanwords.h"
#include "scrivex/reading_cost.h"
#include "scrivex/skeleton.h"
#include "scrivex/table.h"
#include "tamil/font.h"

namespace eluvir::scrivex {

// The index lexicon_gen makes (see there).
extern const char kLexiconBlocks[];
extern const std::uint32_t kLexiconBlockStarts[];
extern const char kLexiconKeys[];
extern const std::uint32_t kLexiconKeyStarts[];
extern const std::size_t kLexiconBlockCount;
extern const char kLexiconPairs[];

namespace {

namespace sk = skeleton;

// The block that the group with this skeleton would be in: the last whose
// first skeleton is not after it, or kLexiconBlockCount. Only the small top
// level is read.
std::size_t blockOf(std::string_view key) {
  auto firstKey = [](std::size_t b) {
    return std::string_view(kLexiconKeys + kLexiconKeyStarts[b],
                            kLexiconKeyStarts[b + 1] - kLexiconKeyStarts[b] - 1);
  };
  std::size_t lo = 0, hi = kLexiconBlockCount;  // the first block after the key
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (firstKey(mid) <= key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo == 0 ? kLexiconBlockCount : lo - 1;
}

// The words of a block one after another, their letters unpacked.
class BlockWords {
 public:
  explicit BlockWords(std::size_t block)
      : p_(reinterpret_cast<const std::uint8_t*>(kLexiconBlocks) + kLexiconBlockStarts[block]),
        end_(reinterpret_cast<const std::uint8_t*>(kLexiconBlocks) +
             kLexiconBlockStarts[block + 1]) {}

  // Goes on to the next word; false after the last.
  bool next() {
    if (p_ == end_) return false;
    weight_ = *p_++;
    std::size_t shared = *p_ >> 4;
    std::size_t rest = *p_ & 0x0F;
    if (*p_++ == 0xFF) {
      shared = p_[0];
      rest = p_[1];
      p_ += 2;
    }
    // The shared bytes' letters are there from the word before.
    std::size_t n = letters_[shared];
    for (std::size_t i = shared; i < shared + rest; ++i) {
      const std::uint8_t b = *p_++;
      if (b >= sk::kFirstPair) {
        const char* pair = kLexiconPairs + 2 * (b - sk::kFirstPair);
        word_[n++] = pair[0];
        word_[n++] = pair[1];
      } else {
        word_[n++] = static_cast<char>(b);
      }
      letters_[i + 1] = static_cast<std::uint16_t>(n);
    }
    size_ = n;
    return true;
  }
  [[nodiscard]] std::string_view word() const { return {word_, size_}; }
  [[nodiscard]] int weight() const { return weight_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  int weight_ = 0;
  char word_[2 * sk::kMostPacked];
  std::size_t size_ = 0;
  // letters_[k]: the letters that the first k packed bytes make.
  std::uint16_t letters_[sk::kMostPacked + 1] = {};
};

// How a word's skeleton sorts against `key`: below 0 before it, 0 the
// same, above 0 after it. Reads the word only as far as the first
// difference: the words of a block are the key's neighbours, and most part
// from it early.
int compareSkeleton(std::string_view word, std::string_view key) {
  struct Out {
    std::string_view key;
    std::size_t n = 0;
    int order = 0;
    Out& operator+=(char c) {
      if (order == 0 && n < 2 * 64) {
        if (n == key.size()) {
          order = 1;
        } else if (c != key[n]) {
          order = static_cast<unsigned char>(c) < static_cast<unsigned char>(key[n]) ? -1 : 1;
        }
        ++n;
      }
      return *this;
    }
  } out{key};
  sk::forEachUnitWhile(word, [&out](const sk::Unit& u) {
    sk::appendUnit(u, out);
    return out.order == 0;
  });
  if (out.order == 0 && out.n < key.size()) return -1;
  return out.order;
}

// Calls `f(word, weight)` for each word with this skeleton, heaviest first.
template <typename F>
void forEachOfSkeleton(std::string_view key, F&& f) {
  const std::size_t b = blockOf(key);
  if (b == kLexiconBlockCount) return;
  BlockWords words(b);
  while (words.next()) {
    const int order = compareSkeleton(words.word(), key);
    if (order > 0) return;
    if (order == 0) f(words.word(), words.weight());
  }
}

using reading_cost::Units;
using reading_cost::unitsOf;

}  // namespace

const Lexicon& Lexicon::builtIn() {
  static const Lexicon lexicon;
  return lexicon;
}

bool Lexicon::contains(std::string_view word) const {
  bool found = false;
  forEachOfSkeleton(sk::of(word), [&](std::string_view w, int) { found = found || w == word; });
  return found;
}

std::vector<std::string> Lexicon::rank(std::string_view reading, std::size_t max,
                                       Hints hints) const {
  struct Scored {
    int score;
    int cost;
    std::size_t order;
    std::size_t at;  // the word's place in `words`
    std::size_t size;
    bool exact = false;  // the reading itself, spelled exactly by the table
  };
  std::vector<Scored> scored;
  std::string words;  // the words of the group, one after another
  // Room for most groups at once: a lookup makes no copy on the way.
  scored.reserve(16);
  words.reserve(256);
  Units a, b;
  unitsOf(reading, a);
  bool listed = false;
  if (a.n > 1) {
    forEachOfSkeleton(sk::of(reading), [&](std::string_view w, int weight) {
      unitsOf(w, b);
      const int c = reading_cost::cost(a, b, hints);
      listed = listed || w == reading;
      // A listed word the table spells so stands unless another is far likelier.
      const bool exact = hints.exact && w == reading;
      scored.push_back({exact ? reading_cost::exactScore(weight) : reading_cost::score(c, weight),
                        c, scored.size(), words.size(), w.size(), exact});
      words += w;
    });
  }
  // The exact reading ranks only where it is a listed word.
  if (hints.exact && !listed) return {};
  // One letter stays as typed; a reading not listed stands behind the
  // words close enough to it.
  if (!listed) {
    scored.push_back({a.n > 1 ? reading_cost::kNotListed : -1000, 0, scored.size(), words.size(),
                      reading.size()});
    words += reading;
  }
  // The likelier first; between equals a far likelier word before the
  // exact reading, then the closer to the spelling, then the commoner (the
  // index holds each group heaviest first).
  // Only the first `max` are put in order: most callers want one.
  const auto shown = scored.begin() + static_cast<std::ptrdiff_t>(std::min(max, scored.size()));
  std::partial_sort(scored.begin(), shown, scored.end(), [](const Scored& x, const Scored& y) {
    if (x.score != y.score) return x.score < y.score;
    if (x.exact != y.exact) return y.exact;
    if (x.cost != y.cost) return x.cost < y.cost;
    return x.order < y.order;
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < scored.size() && out.size() < max; ++i) {
    out.emplace_back(words, scored[i].at, scored[i].size);
  }
  return out;
}

std::string Lexicon::choose(std::string_view reading, Hints hints) const {
  std::vector<std::string> best = rank(reading, 1, hints);
  return best.empty() ? std::string(reading) : std::move(best.front());
}

// The rules read one word, or the few bytes between two, at a time: the
// automaton, which pays for its making only over some 180 KB of running
// text, would cost more than it saves, in time and in memory.
namespace {

// The table's own rules, made once: each transliterator copies them.
const Transliterator& tableRules() {
  static const Transliterator rules(phoneticScheme(), {.automaton = false});
  return rules;
}

}  // namespace

LexiconTransliterator::LexiconTransliterator(const Scheme& scheme)
    : rules_(scheme, {.automaton = false}), exact_(tableRules()), lexicon_(Lexicon::builtIn()) {}

LexiconTransliterator::LexiconTransliterator(const Transliterator& rules)
    : rules_(rules), exact_(tableRules()), lexicon_(Lexicon::builtIn()) {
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

std::string LexiconTransliterator::exactOf(std::string_view latin) {
  std::string codes;
  exact_.reset();
  (void)exact_.feed(latin, true, codes);
  // These rules go on with the text after the word, which starts a word
  // whether or not this feed holds the bytes between.
  exact_.reset();
  return codes;
}

bool LexiconTransliterator::capitalStart(std::string_view latin) {
  return latin.size() > 1 && (latin[0] == 'O' || latin[0] == 'E') && latin[1] >= 'a' &&
         latin[1] <= 'z';
}

std::vector<std::string> LexiconTransliterator::candidates(std::string_view latin,
                                                           std::size_t max) {
  const std::string exact = sk::fromUtf8(tamil::codesToNfc(exactOf(latin)));
  if (!exact.empty() && max > 0) {
    std::vector<std::string> words = rankedExact(latin, exact, max);
    if (!words.empty()) return words;
  }
  const std::string codes = rulesOf(latin);
  return ranked(latin, codes, sk::fromUtf8(tamil::codesToNfc(codes)), max);
}

std::vector<std::string> LexiconTransliterator::rankedExact(std::string_view latin,
                                                            const std::string& exact,
                                                            std::size_t max) {
  std::vector<std::string> out;
  const std::vector<std::string> words =
      lexicon_.rank(exact, max, {.capitalStart = capitalStart(latin), .exact = true});
  if (words.empty()) return out;
  // An everyday English word in English spelling is the loanword, even where
  // its letters are also the table's spelling of a listed word (bus, madam).
  const std::string_view loan = loanword(latin);
  if (!loan.empty()) out.emplace_back(loan);
  for (const std::string& w : words) {
    std::string utf8 = sk::toUtf8(w);
    if (std::find(out.begin(), out.end(), utf8) == out.end()) out.push_back(std::move(utf8));
  }
  if (out.size() > max) out.resize(max);
  return out;
}

std::vector<std::string> LexiconTransliterator::ranked(std::string_view latin,
                                                       const std::string& codes,
                                                       std::string reading, std::size_t max) {
  std::vector<std::string> out;
  if (max == 0) return out;
  const std::string_view loan = loanword(latin);
  if (!loan.empty()) out.emplace_back(loan);
  if (reading.empty()) {
    if (out.empty()) out.push_back(codesToUtf8Text(codes));
    return out;
  }
  // A capital O or E at the start of a word is read short as well as long.
  std::string asTyped;  // the reading of the spelling as the table has it
  if (capitalStart(latin)) {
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
  // changes nothing it does not replace: the table's where the word it
  // reads is listed, else those of the scheme's rules.
  std::string codes = exactOf(latin);
  std::string letters = sk::fromUtf8(tamil::codesToNfc(codes));
  const std::vector<std::string> exact =
      letters.empty() ? std::vector<std::string>() : rankedExact(latin, letters, 1);
  if (!exact.empty()) {
    if (exact.front() != sk::toUtf8(letters)) codes = tamil::unicodeToCodes(exact.front());
  } else {
    codes = rulesOf(latin);
    letters = sk::fromUtf8(tamil::codesToNfc(codes));
    const std::string reading = sk::toUtf8(letters);
    const std::string best = ranked(latin, codes, std::move(letters), 1).front();
    if (!reading.empty() ? best != reading : !loanword(latin).empty()) {
      codes = tamil::unicodeToCodes(best);
    }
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
  // What is not a word of plain letters is the table's: a word the writer
  // marked with an escape or set beside other bytes, and all between words.
  auto rulesUpTo = [&](std::size_t to) {
    if (to == done + 1 && text[done] == ' ') {
      exact_.blank(out);  // most often all there is between two words
    } else if (to > done) {
      (void)exact_.feed(text.substr(done, to - done), true, out);
    }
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
      // The escaped character, and a word it begins, go to the table's rules.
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
