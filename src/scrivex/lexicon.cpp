// The lexicon and the conversion that uses it.

#include "scrivex/lexicon.h"

#include <algorithm>
#include <array>
#include <cstring>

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
extern const std::uint64_t kLexiconKeyPrefixes[];
extern const std::size_t kLexiconBlockCount;
extern const char kLexiconPairs[];

namespace {

namespace sk = skeleton;

// The block that the group with this skeleton would be in: the last whose
// first skeleton is not after it, or kLexiconBlockCount. Only the small top
// level is read: the first eight bytes of each block's first skeleton, and
// the whole of it only where those are the key's.
std::size_t blockOf(std::string_view key) {
  const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
  const std::size_t n = key.size();
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix |= std::uint64_t{i < n ? k[i] : std::uint8_t{0}} << (56 - 8 * i);
  }
  // The blocks whose eight bytes are below the key's and those up to the
  // first above: a search without a branch on its way.
  auto firstAbove = [](std::uint64_t p, bool orEqual) {
    const std::uint64_t* base = kLexiconKeyPrefixes;
    std::size_t count = kLexiconBlockCount;
    while (count > 1) {
      const std::size_t half = count / 2;
      const bool below = orEqual ? base[half - 1] <= p : base[half - 1] < p;
      base = below ? base + half : base;
      count -= half;
    }
    const bool below = count == 1 && (orEqual ? base[0] <= p : base[0] < p);
    return static_cast<std::size_t>(base - kLexiconKeyPrefixes) + (below ? 1 : 0);
  };
  const std::size_t same = firstAbove(prefix, false);  // the first with the key's eight
  std::size_t lo = same, hi = same;                    // the first block after the key
  if (same < kLexiconBlockCount && kLexiconKeyPrefixes[same] == prefix) {
    hi = firstAbove(prefix, true);
    // Whether block b's first skeleton (ended by a 0, which no skeleton
    // byte is) is not after the key; its first eight bytes are the key's.
    auto notAfter = [k, n](std::size_t b) {
      const auto* first =
          reinterpret_cast<const std::uint8_t*>(kLexiconKeys) + kLexiconKeyStarts[b];
      std::size_t i = std::min<std::size_t>(8, n);
      while (i < n && first[i] == k[i]) ++i;
      return i == n ? first[i] == 0 : first[i] < k[i];
    };
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (notAfter(mid)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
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
             kLexiconBlockStarts[block + 1]) {
    letters_[0] = 0;  // the rest is written before it is read
  }

  // Goes on to the next word; false after the last.
  bool next() {
    if (p_ == end_) return false;
    const std::uint8_t head = *p_++;
    weight_ = head & sk::kHeaviest;
    groupStarts_ = (head & sk::kGroupStarts) != 0;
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
  // Whether the word is the first of its skeleton's group.
  [[nodiscard]] bool startsGroup() const { return groupStarts_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  int weight_ = 0;
  bool groupStarts_ = false;
  char word_[2 * sk::kMostPacked];
  std::size_t size_ = 0;
  // letters_[k]: the letters that the first k packed bytes make.
  std::uint16_t letters_[sk::kMostPacked + 1];
};

// How a word's skeleton sorts against `key`: below 0 before it, 0 the
// same, above 0 after it. Reads the word only as far as the first
// difference: the words of a block are the key's neighbours, and most part
// from it early. Only the first 128 bytes of the skeleton count, the 64
// units that cost() reads.
int compareSkeleton(std::string_view word, std::string_view key) {
  constexpr std::size_t kRead = 2 * 64;
  const auto* w = reinterpret_cast<const std::uint8_t*>(word.data());
  const std::size_t n = word.size();
  const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
  const std::size_t kn = key.size();
  std::size_t j = 0;  // the skeleton bytes that matched
  // Compares the next skeleton byte; not 0: the order is decided.
  auto next = [&](std::uint8_t c) {
    if (j == kn) return 1;
    if (c != k[j]) return c < k[j] ? -1 : 1;
    ++j;
    return 0;
  };
  // The units as skeleton::forEachUnitWhile reads them.
  for (std::size_t i = 0; i < n && j < kRead;) {
    const std::uint8_t b = w[i++];
    if (!sk::isConsonant(b)) {
      if (const int order = next(sk::kVowelClass[b])) return order;
      continue;
    }
    const std::uint8_t cls = sk::kConsonantClass[b];
    if (i + 1 < n && w[i] == sk::kPulli && sk::isConsonant(w[i + 1]) &&
        sk::kConsonantClass[w[i + 1]] == cls) {
      i += 2;
    }
    std::uint8_t vowel = 0;
    if (i < n && sk::isSign(w[i])) vowel = w[i++];
    if (const int order = next(static_cast<std::uint8_t>(0x80 | cls))) return order;
    if (j == kRead) break;
    if (const int order = next(sk::kVowelClass[vowel])) return order;
  }
  return j < kn ? -1 : 0;
}

// Calls `f(word, weight)` for each word with this skeleton, heaviest first.
// Only the first word of each group is compared with the key.
template <typename F>
void forEachOfSkeleton(std::string_view key, F&& f) {
  const std::size_t b = blockOf(key);
  if (b == kLexiconBlockCount) return;
  BlockWords words(b);
  bool inGroup = false;
  while (words.next()) {
    if (words.startsGroup()) {
      if (inGroup) return;
      const int order = compareSkeleton(words.word(), key);
      if (order > 0) return;
      inGroup = order == 0;
    }
    if (inGroup) f(words.word(), words.weight());
  }
}

using reading_cost::Units;
using reading_cost::unitsOf;

}  // namespace

namespace {

// The font codes of the letters and signs, for appendCodesOfLetters:
// taken from the font's own layout once.
struct LetterCodes {
  // By letter byte: a consonant's index + 1, or 0.
  std::uint8_t consonant[0x80] = {};
  // By letter byte: an independent vowel's or the aytham's code, or 0.
  std::uint8_t alone[0x80] = {};
  std::uint8_t base[tamil::kConsonantCount] = {};
  std::uint8_t pulli[tamil::kConsonantCount] = {};
  std::uint8_t withIi[tamil::kConsonantCount] = {};
  std::uint8_t aa = 0, i = 0, u = 0, uu = 0, e = 0, ee = 0, ai = 0, auLength = 0;

  LetterCodes() {
    for (int code = 128; code < 256; ++code) {
      const auto c = static_cast<std::uint8_t>(code);
      const tamil::Glyph g = tamil::glyphOf(c);
      const bool letter = g.kind == tamil::GlyphKind::consonant ||
                          g.kind == tamil::GlyphKind::vowel || g.kind == tamil::GlyphKind::aytham;
      if (!letter) continue;
      const std::string one = sk::fromUtf8(tamil::glyphUtf8(c));
      if (one.size() != 1) continue;
      const auto b = static_cast<std::uint8_t>(one[0]);
      if (g.kind == tamil::GlyphKind::consonant) {
        consonant[b] = static_cast<std::uint8_t>(g.index + 1);
      } else {
        alone[b] = c;
      }
    }
    for (int k = 0; k < tamil::kConsonantCount; ++k) {
      const auto c = static_cast<tamil::Consonant>(k);
      base[k] = tamil::consonantCode(c);
      pulli[k] = tamil::pulliCode(c);
      withIi[k] = tamil::withIiCode(c);
    }
    using tamil::Sign;
    aa = tamil::signCode(Sign::aa);
    i = tamil::signCode(Sign::i);
    u = tamil::signCode(Sign::u);
    uu = tamil::signCode(Sign::uu);
    e = tamil::signCode(Sign::e);
    ee = tamil::signCode(Sign::ee);
    ai = tamil::signCode(Sign::ai);
    auLength = tamil::signCode(Sign::auLength);
  }
};

const LetterCodes& letterCodes() {
  static const LetterCodes codes;
  return codes;
}

// The codes of a consonant with the sign after it (a letter byte), in the
// order the font writes them; false when the byte is no sign but ii.
bool appendWithSign(const LetterCodes& t, char unit, std::uint8_t sign, std::string& out) {
  auto put = [&out](std::uint8_t before, char c, std::uint8_t after) {
    if (before != 0) out += static_cast<char>(before);
    out += c;
    if (after != 0) out += static_cast<char>(after);
  };
  switch (sign) {
    case 0x46:  // e
      put(t.e, unit, 0);
      return true;
    case 0x47:  // ee
      put(t.ee, unit, 0);
      return true;
    case 0x48:  // ai
      put(t.ai, unit, 0);
      return true;
    case 0x4A:  // o
      put(t.e, unit, t.aa);
      return true;
    case 0x4B:  // oo
      put(t.ee, unit, t.aa);
      return true;
    case 0x4C:  // au
      put(t.e, unit, t.auLength);
      return true;
    case 0x3E:  // aa
      put(0, unit, t.aa);
      return true;
    case 0x3F:  // i
      put(0, unit, t.i);
      return true;
    case 0x41:  // u
      put(0, unit, t.u);
      return true;
    case 0x42:  // uu
      put(0, unit, t.uu);
      return true;
    case 0x57:  // au length mark
      put(0, unit, t.auLength);
      return true;
    default:
      return false;
  }
}

// The letters of each code as codesToNfc writes it, for
// appendLettersOfCodes: taken from the font's own glyphs once.
struct CodeLetters {
  // By code: how many letters its glyph is, 0 for a glyph that is no Tamil
  // letter or sign (ASCII, a free code, a digit, a sign on the dotted
  // circle).
  std::uint8_t size[256] = {};
  std::uint8_t letters[256][4] = {};
  bool consonant[256] = {};
  std::uint8_t signE = 0, signEe = 0, signAi = 0, aa = 0, auLength = 0, vowelO = 0;
  std::uint8_t pulliKa = 0, ssa = 0;

  CodeLetters() {
    for (int code = 128; code < 256; ++code) {
      const auto c = static_cast<std::uint8_t>(code);
      consonant[c] = tamil::glyphOf(c).kind == tamil::GlyphKind::consonant;
      const std::string l = sk::fromUtf8(tamil::glyphUtf8(c));
      if (l.empty() || l.size() > std::size(letters[c])) continue;
      size[c] = static_cast<std::uint8_t>(l.size());
      for (std::size_t k = 0; k < l.size(); ++k) letters[c][k] = static_cast<std::uint8_t>(l[k]);
    }
    using tamil::Sign;
    signE = tamil::signCode(Sign::e);
    signEe = tamil::signCode(Sign::ee);
    signAi = tamil::signCode(Sign::ai);
    aa = tamil::signCode(Sign::aa);
    auLength = tamil::signCode(Sign::auLength);
    vowelO = tamil::vowelCode(tamil::vO);
    pulliKa = tamil::pulliCode(tamil::cKa);
    ssa = tamil::consonantCode(tamil::cSsa);
  }
};

const CodeLetters& codeLetters() {
  static const CodeLetters letters;
  return letters;
}

}  // namespace

bool appendLettersOfCodes(std::string_view codes, std::string& out) {
  const CodeLetters& t = codeLetters();
  const std::size_t start = out.size();
  const auto* p = reinterpret_cast<const std::uint8_t*>(codes.data());
  const auto* end = p + codes.size();
  auto put = [&t, &out](std::uint8_t code) {
    if (t.size[code] == 0) return false;
    out.append(reinterpret_cast<const char*>(t.letters[code]), t.size[code]);
    return true;
  };
  // The order of the font (a prefix sign before its consonant, a two-part
  // sign in two parts) turned into Unicode's, as codesToNfc does it.
  while (p < end) {
    const std::uint8_t b = *p;
    const auto avail = static_cast<std::size_t>(end - p);
    bool ok = true;
    if (b == t.vowelO) {
      if (avail >= 2 && p[1] == t.auLength) {
        out += '\x14';  // ஔ
        p += 2;
        continue;
      }
      ok = put(b);
      ++p;
    } else if (b == t.signE || b == t.signEe || b == t.signAi) {
      // The composed sign of a prefix sign and a length part, or 0.
      auto composed = [&t, b](std::uint8_t length) -> char {
        if (length == t.aa) return b == t.signE ? '\x4A' : b == t.signEe ? '\x4B' : '\0';
        if (length == t.auLength && b == t.signE) return '\x4C';
        return '\0';
      };
      std::size_t base = 0;  // codes of the consonant unit after the sign
      if (avail >= 2 && t.consonant[p[1]]) {
        base = 1;
      } else if (avail >= 3 && p[1] == t.pulliKa && p[2] == t.ssa) {
        base = 2;
      }
      if (base == 0) {
        const char joined = avail >= 2 ? composed(p[1]) : '\0';
        if (joined != '\0') {
          out += joined;
          p += 2;
        } else {
          ok = put(b);
          ++p;
        }
      } else {
        const std::size_t used = 1 + base;
        const char joined = b != t.signAi && avail >= used + 1 ? composed(p[used]) : '\0';
        for (std::size_t i = 1; i <= base && ok; ++i) ok = put(p[i]);
        if (ok && joined != '\0') {
          out += joined;
        } else if (ok) {
          ok = put(b);
        }
        p += used + (joined != '\0' ? 1 : 0);
      }
    } else {
      ok = put(b);
      ++p;
    }
    if (!ok) {
      out.resize(start);
      return false;
    }
  }
  return true;
}

void appendCodesOfLetters(std::string_view letters, std::string& out) {
  const LetterCodes& t = letterCodes();
  const std::size_t start = out.size();
  const auto* w = reinterpret_cast<const std::uint8_t*>(letters.data());
  const std::size_t n = letters.size();
  // The common letters by table; the rest (a lone sign, the conjunct க்ஷ,
  // a byte of no letter) by the font's own conversion of the whole word.
  auto byTheFont = [&] {
    out.resize(start);
    out += tamil::unicodeToCodes(sk::toUtf8(letters));
  };
  for (std::size_t k = 0; k < n;) {
    const std::uint8_t b = w[k];
    const std::uint8_t next = k + 1 < n ? w[k + 1] : 0;
    if (b < 0x80 && t.consonant[b] != 0) {
      const std::size_t c = t.consonant[b] - 1U;
      if (next == sk::kPulli) {
        if (c == tamil::cKa && k + 2 < n && w[k + 2] == 0x37) return byTheFont();  // க்ஷ
        out += static_cast<char>(t.pulli[c]);
        k += 2;
      } else if (next == 0x40) {  // ii
        out += static_cast<char>(t.withIi[c]);
        k += 2;
      } else if (appendWithSign(t, static_cast<char>(t.base[c]), next, out)) {
        k += 2;
      } else {
        out += static_cast<char>(t.base[c]);
        ++k;
      }
      continue;
    }
    if (b < 0x80 && t.alone[b] != 0) {
      out += static_cast<char>(t.alone[b]);
      ++k;
      continue;
    }
    return byTheFont();
  }
}

const Lexicon& Lexicon::builtIn() {
  static const Lexicon lexicon;
  return lexicon;
}

bool Lexicon::contains(std::string_view word) const {
  Ranking room;
  return contains(word, room);
}

bool Lexicon::contains(std::string_view word, Ranking& room) const {
  bool found = false;
  room.key_.clear();
  sk::appendSkeleton(word, room.key_);
  forEachOfSkeleton(room.key_, [&](std::string_view w, int) { found = found || w == word; });
  return found;
}

std::vector<std::string> Lexicon::rank(std::string_view reading, std::size_t max,
                                       Hints hints) const {
  Ranking ranking;
  rank(reading, max, hints, ranking);
  std::vector<std::string> out;
  out.reserve(ranking.size());
  for (std::size_t i = 0; i < ranking.size(); ++i) out.emplace_back(ranking[i]);
  return out;
}

void Lexicon::rank(std::string_view reading, std::size_t max, Hints hints, Ranking& out) const {
  std::vector<Ranking::Scored>& scored = out.scored_;
  std::string& words = out.words_;
  scored.clear();
  words.clear();
  out.shown_ = 0;
  Units a, b;
  unitsOf(reading, a);
  bool listed = false;
  if (a.n > 1) {
    out.key_.clear();
    sk::appendSkeleton(reading, out.key_);
    if (!out.groupKnown_ || out.groupKey_ != out.key_) {
      out.group_.clear();
      out.groupWords_.clear();
      forEachOfSkeleton(out.key_, [&out](std::string_view w, int weight) {
        out.group_.push_back({out.groupWords_.size(), w.size(), weight});
        out.groupWords_ += w;
      });
      out.groupKey_ = out.key_;
      out.groupKnown_ = true;
    }
    for (const Ranking::Member& m : out.group_) {
      const std::string_view w = std::string_view(out.groupWords_).substr(m.at, m.size);
      const int weight = m.weight;
      unitsOf(w, b);
      const int c = reading_cost::cost(a, b, hints);
      listed = listed || w == reading;
      // A listed word the table spells so stands unless another is far likelier.
      const bool exact = hints.exact && w == reading;
      scored.push_back({exact ? reading_cost::exactScore(weight) : reading_cost::score(c, weight),
                        c, scored.size(), words.size(), w.size(), exact});
      words += w;
    }
  }
  // The exact reading ranks only where it is a listed word.
  if (hints.exact && !listed) return;
  // One letter stays as typed; a reading not listed stands behind the
  // words close enough to it.
  if (!listed) {
    scored.push_back({a.n > 1 ? reading_cost::kNotListed : -1000, 0, scored.size(), words.size(),
                      reading.size(), false});
    words += reading;
  }
  // The likelier first; between equals a far likelier word before the
  // exact reading, then the closer to the spelling, then the commoner (the
  // index holds each group heaviest first).
  // Only the first `max` are put in order: most callers want one.
  out.shown_ = std::min(max, scored.size());
  const auto shown = scored.begin() + static_cast<std::ptrdiff_t>(out.shown_);
  std::partial_sort(scored.begin(), shown, scored.end(),
                    [](const Ranking::Scored& x, const Ranking::Scored& y) {
                      if (x.score != y.score) return x.score < y.score;
                      if (x.exact != y.exact) return y.exact;
                      if (x.cost != y.cost) return x.cost < y.cost;
                      return x.order < y.order;
                    });
}

std::string Lexicon::choose(std::string_view reading, Hints hints) const {
  std::vector<std::string> best = rank(reading, 1, hints);
  return best.empty() ? std::string(reading) : std::move(best.front());
}

std::uint32_t LexiconTransliterator::WordCache::hashOf(std::string_view word) {
  // Eight bytes at a time: most words are read in one or two.
  const char* p = word.data();
  std::size_t n = word.size();
  std::uint64_t h = 0x9E3779B97F4A7C15U ^ n;
  auto mix = [&h](std::uint64_t x) {
    h = (h ^ x) * 0xFF51AFD7ED558CCDU;
    h ^= h >> 32;
  };
  auto load = [](const char* at, std::size_t bytes) {
    std::uint64_t x = 0;
    std::memcpy(&x, at, bytes);
    return x;
  };
  if (n >= 8) {
    for (; n > 8; p += 8, n -= 8) mix(load(p, 8));
    mix(load(p + n - 8, 8));  // the last eight, over some read already
  } else if (n >= 4) {
    mix(load(p, 4) | load(p + n - 4, 4) << 32);
  } else if (n > 0) {
    mix(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
        static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
  }
  return static_cast<std::uint32_t>(h);
}

bool LexiconTransliterator::WordCache::find(std::string_view word, std::uint32_t hash,
                                            std::string_view& codes) const {
  if (slots_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  const char* bytes = bytes_.data();
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.wordSize == 0) return false;
    if (s.hash == hash && s.wordSize == word.size() &&
        std::memcmp(bytes + s.at, word.data(), word.size()) == 0) {
      codes = std::string_view(bytes + s.at + s.wordSize, s.codesSize);
      return true;
    }
  }
}

void LexiconTransliterator::WordCache::add(std::string_view word, std::uint32_t hash,
                                           std::string_view codes) {
  // Bounded: a long text of ever new words must not grow it without end.
  if (count_ >= kMostWords || bytes_.size() + word.size() + codes.size() > kMostBytes) {
    slots_.assign(slots_.size(), Slot{});
    bytes_.clear();
    count_ = 0;
  }
  if (word.empty() || word.size() + codes.size() > kMostBytes) return;
  if (2 * (count_ + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].wordSize != 0) i = (i + 1) & mask;
  slots_[i] = {hash, static_cast<std::uint32_t>(bytes_.size()),
               static_cast<std::uint32_t>(word.size()), static_cast<std::uint32_t>(codes.size())};
  bytes_ += word;
  bytes_ += codes;
  ++count_;
}

void LexiconTransliterator::WordCache::grow() {
  std::vector<Slot> old(std::max<std::size_t>(1024, 2 * slots_.size()));
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.wordSize == 0) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].wordSize != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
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

std::string_view LexiconTransliterator::rulesOf(std::string_view latin, std::string& buffer) {
  // Each word by itself, from a fresh state: the text around a word is fed
  // whole (final) too, so no state is carried over that a word could need.
  rules_.reset();
  const std::size_t room = Transliterator::maxCodes(latin.size());
  if (buffer.size() < room) buffer.resize(room);
  const Transliterator::Fed fed = rules_.feedInto(latin, true, buffer.data());
  return std::string_view(buffer).substr(0, fed.written);
}

std::string_view LexiconTransliterator::exactOf(std::string_view latin, std::string& buffer) {
  exact_.reset();
  const std::size_t room = Transliterator::maxCodes(latin.size());
  if (buffer.size() < room) buffer.resize(room);
  const Transliterator::Fed fed = exact_.feedInto(latin, true, buffer.data());
  // These rules go on with the text after the word, which starts a word
  // whether or not this feed holds the bytes between.
  exact_.reset();
  return std::string_view(buffer).substr(0, fed.written);
}

std::string_view LexiconTransliterator::lettersOf(std::string_view codes, std::string& buffer) {
  buffer.clear();
  (void)appendLettersOfCodes(codes, buffer);
  return buffer;
}

bool LexiconTransliterator::capitalStart(std::string_view latin) {
  return latin.size() > 1 && (latin[0] == 'O' || latin[0] == 'E') && latin[1] >= 'a' &&
         latin[1] <= 'z';
}

std::vector<std::string> LexiconTransliterator::candidates(std::string_view latin,
                                                           std::size_t max) {
  std::vector<std::string> out;
  auto take = [this, &out] {
    for (const Choice& c : choices_) {
      out.push_back(c.loanword ? std::string(c.text) : sk::toUtf8(c.text));
    }
    return out;
  };
  const std::string_view exact = lettersOf(exactOf(latin, exactCodes_), exactLetters_);
  if (!exact.empty() && max > 0) {
    rankedExact(latin, exact, max);
    if (!choices_.empty()) return take();
  }
  const std::string_view codes = rulesOf(latin, codes_);
  ranked(latin, lettersOf(codes, reading_), max);
  if (max == 0) return out;
  if (choices_.empty()) {
    out.push_back(codesToUtf8Text(codes));
    return out;
  }
  return take();
}

void LexiconTransliterator::addChoices(std::string_view loan, std::string_view asTyped,
                                       std::string_view reading, std::size_t max) {
  // A loanword's letters, to leave out the same word read from its letters.
  loanLetters_.clear();
  if (!loan.empty() && !sk::appendFromUtf8(loan, loanLetters_)) loanLetters_.clear();
  for (std::size_t i = 0; i < ranking_.size(); ++i) {
    std::string_view w = ranking_[i];
    // Unlisted, the capital keeps the reading the table gives it.
    if (!asTyped.empty() && w == reading && !lexicon_.contains(reading, ranking_)) w = asTyped;
    const bool seen = (!loanLetters_.empty() && w == loanLetters_) ||
                      std::any_of(choices_.begin(), choices_.end(),
                                  [w](const Choice& c) { return !c.loanword && c.text == w; });
    if (!seen) choices_.push_back({w, false});
  }
  if (choices_.size() > max) choices_.resize(max);
}

void LexiconTransliterator::rankedExact(std::string_view latin, std::string_view exact,
                                        std::size_t max) {
  choices_.clear();
  lexicon_.rank(exact, max, {.capitalStart = capitalStart(latin), .exact = true}, ranking_);
  if (ranking_.size() == 0) return;
  // An everyday English word in English spelling is the loanword, even where
  // its letters are also the table's spelling of a listed word (bus, madam).
  const std::string_view loan = loanword(latin);
  if (!loan.empty()) choices_.push_back({loan, true});
  addChoices(loan, {}, exact, max);
}

void LexiconTransliterator::ranked(std::string_view latin, std::string_view reading,
                                   std::size_t max) {
  choices_.clear();
  if (max == 0) return;
  const std::string_view loan = loanword(latin);
  if (!loan.empty()) choices_.push_back({loan, true});
  if (reading.empty()) return;
  // A capital O or E at the start of a word is read short as well as long.
  std::string_view asTyped;  // the reading of the spelling as the table has it
  if (capitalStart(latin)) {
    lower_.assign(latin);
    lower_[0] = static_cast<char>(lower_[0] - 'A' + 'a');
    const std::string_view shortReading = lettersOf(rulesOf(lower_, shortCodes_), shortReading_);
    if (!shortReading.empty() && sk::of(shortReading) == sk::of(reading)) {
      asTyped_.assign(reading);
      asTyped = asTyped_;
      reading = shortReading;
    }
  }
  lexicon_.rank(reading, max, {.capitalStart = !asTyped.empty()}, ranking_);
  addChoices(loan, asTyped, reading, max);
}

void LexiconTransliterator::word(std::string_view latin, std::string& out) {
  const std::uint32_t hash = WordCache::hashOf(latin);
  std::string_view known;
  if (cache_.find(latin, hash, known)) {
    out += known;
    return;
  }
  // The rules' own codes where their reading stays, so that the lexicon
  // changes nothing it does not replace: the table's where the word it
  // reads is listed, else those of the scheme's rules.
  std::string_view codes = exactOf(latin, exactCodes_);
  std::string_view letters = lettersOf(codes, exactLetters_);
  choices_.clear();
  if (!letters.empty()) rankedExact(latin, letters, 1);
  if (choices_.empty()) {
    codes = rulesOf(latin, codes_);
    letters = lettersOf(codes, reading_);
    ranked(latin, letters, 1);
  }
  if (!choices_.empty()) {
    const Choice& best = choices_.front();
    if (best.loanword) {
      loanLetters_.clear();
      if (!sk::appendFromUtf8(best.text, loanLetters_)) loanLetters_.clear();
      if (letters.empty() || loanLetters_ != letters) {
        // A loanword all Tamil letters (they all are) by its letters, which
        // give the same codes as its UTF-8.
        chosen_.clear();
        if (loanLetters_.empty()) {
          chosen_ = tamil::unicodeToCodes(best.text);
        } else {
          appendCodesOfLetters(loanLetters_, chosen_);
        }
        codes = chosen_;
      }
    } else if (best.text != letters) {
      chosen_.clear();
      appendCodesOfLetters(best.text, chosen_);
      codes = chosen_;
    }
  }
  out += codes;
  cache_.add(latin, hash, codes);
}

namespace {

// What a byte is to the search for words (LexiconTransliterator::feed).
enum class Kind : std::uint8_t { other, letter, escape, hash, backslash };
constexpr std::array<Kind, 256> kKinds = [] {
  std::array<Kind, 256> k{};
  for (std::size_t b = 0; b < k.size(); ++b) {
    if (isLatinLetter(static_cast<unsigned char>(b))) k[b] = Kind::letter;
  }
  k['^'] = Kind::escape;
  k['_'] = Kind::escape;
  k['#'] = Kind::hash;
  k['\\'] = Kind::backslash;
  return k;
}();

}  // namespace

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
  const std::size_t size = text.size();
  auto kind = [&text](std::size_t i) { return kKinds[static_cast<unsigned char>(text[i])]; };
  std::size_t done = 0;  // text before this has been converted
  std::size_t i = 0;
  // What is not a word of plain letters is the table's: a word the writer
  // marked with an escape or set beside other bytes, and all between words.
  while (i < size) {
    const bool pairOfHashes = text[i] == '#' && i + 1 < size && text[i + 1] == '#';
    if (english_) {
      if (pairOfHashes) {
        english_ = false;
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    const Kind k = kind(i);
    if (k == Kind::other || (k == Kind::hash && !pairOfHashes)) {
      ++i;
      continue;
    }
    if (k == Kind::hash) {
      english_ = true;
      i += 2;
      continue;
    }
    if (k == Kind::backslash) {
      // The escaped character, and a word it begins, go to the table's rules.
      i += 2;
      while (i < size && kind(i) == Kind::letter) ++i;
      continue;
    }
    std::size_t j = i;
    bool plain = true;
    for (;;) {
      while (j < size && kind(j) == Kind::letter) ++j;
      if (j == size || kind(j) != Kind::escape) break;
      plain = false;
      ++j;
    }
    const bool besideOther = (i > 0 && static_cast<unsigned char>(text[i - 1]) >= 0x80) ||
                             (j < size && static_cast<unsigned char>(text[j]) >= 0x80);
    if (plain && !besideOther) {
      if (i > done) exact_.between(text.substr(done, i - done), out);
      word(text.substr(i, j - i), out);
      done = j;
    }
    i = j;
  }
  if (size > done) exact_.between(text.substr(done), out);
  return stop;
}

}  // namespace eluvir::scrivex
