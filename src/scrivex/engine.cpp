// The transliteration engine.

#include "scrivex/engine.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace eluvir::scrivex {
namespace {

using namespace eluvir::tamil;

constexpr int kPulli = kVowelCount;

// Whether a byte after a spelling ends its word (byte 0: the end of the text).
bool endsWord(unsigned char b) {
  return !isLatinLetter(b) && b != '_' && b != '^';
}

}  // namespace

Transliterator::Transliterator(const Scheme& scheme, EngineOptions options) {
  for (int b = 0; b < 256; ++b) {
    fold_[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
  }
  for (char c : scheme.lowerAlways) {
    fold_[static_cast<unsigned char>(c)] = static_cast<unsigned char>(c - 'A' + 'a');
  }
  foldStart_ = fold_;
  for (char c : scheme.lowerAtWordStart) {
    foldStart_[static_cast<unsigned char>(c)] = static_cast<unsigned char>(c - 'A' + 'a');
  }
  for (char c : scheme.vowelStarts) vowelStart_[static_cast<unsigned char>(c)] = true;
  for (const Rule& r : scheme.rules) {
    if (r.afterVowelCount != kSameLetters) afterVowel_ = kVowelLast;
  }
  next_.assign(128, -1);
  nodeDepth_.assign(1, 0);
  nodeParent_.assign(1, -1);
  std::vector<Accept> accept(1);
  // The bytes that go on from some spelling's first letter (they have a
  // column of decide_ each), and the edges of the trie below its root.
  std::array<bool, 128> continues{};
  std::vector<std::pair<std::uint16_t, std::uint8_t>> edges;
  next_.reserve(128 * 256);
  for (const Rule& r : scheme.rules) {
    std::size_t node = 0;
    for (char ch : r.latin) {
      const auto c = static_cast<unsigned char>(ch);
      if (node != 0 && next_[node * 128 + c] < 0) {
        continues[c] = true;
        edges.emplace_back(static_cast<std::uint16_t>(node), c);
      }
      if (next_[node * 128 + c] < 0) {
        next_[node * 128 + c] = static_cast<std::int16_t>(accept.size());
        accept.emplace_back();
        nodeDepth_.push_back(static_cast<std::uint8_t>(nodeDepth_[node] + 1));
        nodeParent_.push_back(static_cast<std::int16_t>(node));
        next_.resize(next_.size() + 128, -1);
      }
      node = static_cast<std::size_t>(next_[node * 128 + c]);
    }
    Accept& acc = accept[node];
    if (r.where == Where::anywhere && r.before == Before::anything) {
      acc.plain = &r;
    } else {
      acc.particular[acc.count++] = &r;
    }
    longest_ = std::max(longest_, r.latin.size());
    ruleList_.push_back(&r);
  }
  // A capital that means nothing of its own is its small letter anywhere in a
  // spelling, not only where one begins ("manDai" as "mandai").
  for (std::size_t node = 1; node < accept.size(); ++node) {
    for (char c : scheme.lowerAlways) {
      const auto capital = static_cast<unsigned char>(c);
      std::int16_t& to = next_[node * 128 + capital];
      if (to < 0) {
        to = next_[node * 128 + static_cast<unsigned char>(c - 'A' + 'a')];
        if (to >= 0) {
          continues[capital] = true;
          edges.emplace_back(static_cast<std::uint16_t>(node), capital);
        }
      }
    }
  }
  nodes_ = accept.size();
  for (const Rule* r : ruleList_) {
    Action a{static_cast<std::uint8_t>(r->latin.size()), kOther, -1};
    const bool same = r->afterVowelCount == kSameLetters && r->afterConsonantCount == kSameLetters;
    if (same && r->count == 1 && r->letters[0].kind == Letter::consonant) {
      a.letter = r->letters[0].index;
      a.after = static_cast<std::int8_t>(a.letter);
    }
    if (same && r->count == 1 && r->letters[0].kind == Letter::vowel) {
      a.letter = static_cast<std::uint8_t>(kVowelBase + r->letters[0].index);
      a.after = static_cast<std::int8_t>(afterVowel_);
    }
    actions_.push_back(a);
  }
  // Byte classes: byte 0 and every byte that follows nothing in the trie
  // and ends a word share column 0; vowel starts that continue nothing share
  // column 1 (small) or 4 (capital), the other small letters column 2, the
  // rest of a word 3. So all bytes of a column answer every condition of a
  // rule alike, and one of them decides for the column.
  columns_ = 5;
  for (std::size_t b1 = 1; b1 < 256; ++b1) {
    const bool small = b1 >= 'a' && b1 <= 'z';
    column_[b1] = b1 < 128 && continues[b1] ? static_cast<std::uint8_t>(columns_++)
                  : vowelStart_[b1]         ? (small ? 1 : 4)
                  : small                   ? 2
                  : !endsWord(static_cast<unsigned char>(b1)) ? 3
                                                              : 0;
  }
  std::vector<std::size_t> byteOf(columns_, 256);  // a byte of each column
  for (std::size_t b1 = 256; b1-- > 0;) byteOf[column_[b1]] = b1;
  decide_.assign(2 * nodes_ * columns_, 0);
  for (std::size_t ws = 0; ws < 2; ++ws) {
    for (std::size_t node = 1; node < nodes_; ++node) {
      const Accept& acc = accept[node];
      std::uint16_t* row = &decide_[(ws * nodes_ + node) * columns_];
      if (acc.count == 0) {
        // Only the plain rule: the same for every column (the longer
        // spellings are marked below).
        if (acc.plain == nullptr) continue;
        const auto id = static_cast<std::uint16_t>(acc.plain - scheme.rules.data() + 1);
        for (std::size_t col = 0; col < columns_; ++col) {
          if (byteOf[col] != 256) row[col] = id;  // a column no byte has stays 0
        }
        continue;
      }
      for (std::size_t col = 0; col < columns_; ++col) {
        const std::size_t b1 = byteOf[col];
        if (b1 == 256) continue;  // a column no byte has
        const Rule* found = acc.plain;
        for (std::uint8_t k = 0; k < acc.count; ++k) {
          const Rule* r = acc.particular[k];
          if (r->where == Where::wordStart && ws == 0) continue;
          if (r->where == Where::inWord && ws != 0) continue;
          if (r->before == Before::vowel && !vowelStart_[b1]) continue;
          if (r->before == Before::smallLetter && !(b1 >= 'a' && b1 <= 'z')) continue;
          if (r->before == Before::wordEnd && !endsWord(static_cast<unsigned char>(b1))) continue;
          found = r;
          break;
        }
        if (found != nullptr)
          row[col] = static_cast<std::uint16_t>(found - scheme.rules.data() + 1);
      }
    }
    // A longer spelling goes on with the byte of each edge: each such byte
    // has a column of its own.
    for (const auto& [node, b1] : edges) {
      decide_[(ws * nodes_ + node) * columns_ + column_[b1]] |= kDeeper;
    }
  }
  first_.assign(2 * 128 * columns_, 0);
  for (std::size_t ws = 0; ws < 2; ++ws) {
    for (std::size_t b0 = 0; b0 < 128; ++b0) {
      const std::int16_t node = next_[ws != 0 ? foldStart_[b0] : fold_[b0]];
      if (node < 0) continue;
      for (std::size_t col = 0; col < columns_; ++col) {
        first_[(ws * 128 + b0) * columns_ + col] =
            decide_[(ws * nodes_ + static_cast<std::size_t>(node)) * columns_ + col];
      }
    }
  }
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<unsigned char>(b);
    ByteClass c = copy;
    if (u < 128 && (next_[fold_[u]] >= 0 || next_[foldStart_[u]] >= 0)) c = letter;
    if (u == '\n' || u == '\r') c = lineEnd;
    if (u == '#') c = hash;
    if (u == '\\') c = backslash;
    if (u == '_' && scheme.separator) c = separator;
    class_[u] = c;
  }
  // Every syllable's codes in visual order, computed once.
  for (int c = 0; c <= kConsonantCount; ++c) {
    std::string unit;  // all but the last consonant, which takes the sign
    Consonant last = static_cast<Consonant>(c);
    if (c == kKssa) {
      unit += static_cast<char>(pulliCode(cKa));
      last = cSsa;
    }
    const std::string base = unit + static_cast<char>(consonantCode(last));
    auto sc = [](Sign s) { return static_cast<char>(signCode(s)); };
    for (int v = 0; v <= kPulli; ++v) {
      std::string s;
      switch (v) {
        case vA:
          s = base;
          break;
        case vAa:
          s = base + sc(Sign::aa);
          break;
        case vI:
          s = base + sc(Sign::i);
          break;
        case vIi:
          s = unit + static_cast<char>(withIiCode(last));
          break;
        case vU:
          s = base + sc(Sign::u);
          break;
        case vUu:
          s = base + sc(Sign::uu);
          break;
        case vE:
          s = sc(Sign::e) + base;
          break;
        case vEe:
          s = sc(Sign::ee) + base;
          break;
        case vAi:
          s = sc(Sign::ai) + base;
          break;
        case vO:
          s = sc(Sign::e) + base + sc(Sign::aa);
          break;
        case vOo:
          s = sc(Sign::ee) + base + sc(Sign::aa);
          break;
        case vAu:
          s = sc(Sign::e) + base + sc(Sign::auLength);
          break;
        default:
          s = unit + static_cast<char>(pulliCode(last));
          break;
      }
      Syllable& syl = syllables_[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)];
      syl.size = static_cast<std::uint8_t>(s.size());
      std::memcpy(syl.codes.data(), s.data(), s.size());
    }
  }
  for (int v = 0; v < kVowelCount; ++v) {
    vowels_[static_cast<std::size_t>(v)] = static_cast<char>(vowelCode(static_cast<Vowel>(v)));
    Syllable& alone = syllables_[kVowelLast][static_cast<std::size_t>(v)];
    alone.size = 1;
    alone.codes[0] = vowels_[static_cast<std::size_t>(v)];
  }
  for (int d = 0; d < 10; ++d)
    digits_[static_cast<std::size_t>(d)] = static_cast<char>(digitCode(d));
  aytham_ = static_cast<char>(aythamCode());
  steps_.resize(static_cast<std::size_t>(kVowelLast + 2) * kLetters);
  Rule r;
  r.count = 1;
  for (int pending = -1; pending <= kVowelLast; ++pending) {
    for (int l = 0; l < kLetters; ++l) {
      State st{pending, false, false};
      r.letters[0] = l < kVowelBase
                         ? Letter{Letter::consonant, static_cast<std::uint8_t>(l)}
                         : Letter{Letter::vowel, static_cast<std::uint8_t>(l - kVowelBase)};
      std::array<char, 16> buffer{};
      const char* stop = put(r, st, buffer.data());
      Step& step = steps_[static_cast<std::size_t>((pending + 1) * kLetters + l)];
      step.size = static_cast<std::uint8_t>(stop - buffer.data());
      std::memcpy(step.codes.data(), buffer.data(), step.codes.size());
      step.next = static_cast<std::int8_t>(st.pending);
    }
  }
  if (options.automaton) automaton_ = Automaton(*this);
}

inline char* Transliterator::flush(State& st, char* out) const {
  if (st.pending < 0) return out;
  const Syllable& s = syllables_[static_cast<std::size_t>(st.pending)][kPulli];
  std::memcpy(out, s.codes.data(), s.codes.size());
  st.pending = -1;
  return out + s.size;
}

inline char* Transliterator::put(const Rule& rule, State& st, char* out) const {
  const Letter* letters = rule.letters.data();
  std::uint8_t count = rule.count;
  if (st.pending == kVowelLast && rule.afterVowelCount != kSameLetters) {
    letters = rule.afterVowel.data();
    count = rule.afterVowelCount;
  } else if (st.pending >= 0 && st.pending < kVowelLast &&
             rule.afterConsonantCount != kSameLetters) {
    letters = rule.afterConsonant.data();
    count = rule.afterConsonantCount;
  }
  if (count == 0) out = flush(st, out);
  for (std::uint8_t i = 0; i < count; ++i) {
    const Letter l = letters[i];
    switch (l.kind) {
      case Letter::consonant:
        out = flush(st, out);
        st.pending = l.index;
        break;
      case Letter::vowel:
        if (st.pending >= 0) {
          const Syllable& s = syllables_[static_cast<std::size_t>(st.pending)][l.index];
          std::memcpy(out, s.codes.data(), s.codes.size());
          out += s.size;
        } else {
          *out++ = vowels_[l.index];
        }
        st.pending = afterVowel_;
        break;
      case Letter::aytham:
        out = flush(st, out);
        *out++ = aytham_;
        break;
      case Letter::digit:
        out = flush(st, out);
        *out++ = digits_[l.index];
        break;
    }
  }
  return out;
}

char* Transliterator::putAfter(const Rule& rule, int& pending, char* out) const {
  State st{pending, false, false};
  out = put(rule, st, out);
  pending = st.pending;
  return out;
}

inline int Transliterator::match(const unsigned char* p, const unsigned char* end,
                                 bool wordStart) const {
  // The longest spelling whose conditions hold: down the trie as long as a
  // longer spelling goes on, keeping the last rule that held. A byte 0 stands
  // for the end of the text: no vowel, no longer spelling.
  const auto avail = static_cast<std::size_t>(end - p);
  const std::size_t columns = columns_;
  const std::uint16_t* decide = decide_.data() + (wordStart ? nodes_ * columns : 0);
  const std::uint8_t* column = column_.data();
  const std::int16_t* next = next_.data();
  std::int16_t node = next[wordStart ? foldStart_[p[0]] : fold_[p[0]]];
  if (node < 0) return -1;
  int best = -1;
  for (std::size_t i = 1;; ++i) {
    const unsigned char b = i < avail ? p[i] : 0;
    const std::uint16_t d = decide[static_cast<std::size_t>(node) * columns + column[b]];
    if ((d & kRule) != 0) best = (d & kRule) - 1;
    if ((d & kDeeper) == 0) break;
    node = next[static_cast<std::size_t>(node) * 128 + b];
  }
  return best;
}

std::size_t Transliterator::feed(std::string_view in, bool final, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + maxCodes(in.size()));
  const Fed fed = feedInto(in, final, out.data() + start);
  out.resize(start + fed.written);
  return fed.used;
}

Transliterator::Fed Transliterator::feedInto(std::string_view in, bool final, char* const to) {
  const auto* begin = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = begin + in.size();
  const auto* p = begin;
  char* o = to;
  // The state lives in plain locals here, whose address is never taken, so
  // that writing codes through a char pointer does not make the compiler
  // reload it at every byte.
  int pending = pending_;
  bool wordStart = wordStart_;
  bool english = english_;
  const Syllable* pulli = &syllables_[0][kPulli];
  constexpr std::size_t kRow = kVowelCount + 1;
  auto flushPending = [&pending, pulli](char* at) {
    if (pending < 0) return at;
    const Syllable& syl = pulli[static_cast<std::size_t>(pending) * kRow];
    std::memcpy(at, syl.codes.data(), syl.codes.size());
    pending = -1;
    return at + syl.size;
  };
  const ByteClass* cls = class_.data();
  const Rule* const* rules = ruleList_.data();
  const Action* actions = actions_.data();
  const Step* steps = steps_.data();
  const std::uint16_t* first = first_.data();
  const std::uint8_t* column = column_.data();
  const std::size_t columns = columns_;
  // One letter's way through the tables, once its rule is known: the common
  // single letters by one step look-up, the rest through put().
  auto apply = [&](int id) {
    const Action a = actions[id];
    if (a.letter != kOther) {
      const Step& step = steps[static_cast<std::size_t>(pending + 1) * kLetters + a.letter];
      std::memcpy(o, step.codes.data(), step.codes.size());
      o += step.size;
      // What is pending after a single letter depends on that letter alone;
      // taking it from the action rather than from the step keeps the step
      // look-up of the next letter from waiting for this one.
      pending = a.after;
    } else {
      State st{pending, wordStart, english};
      o = put(*rules[id], st, o);
      pending = st.pending;
    }
    wordStart = false;
  };
  // Short of the end of the text, a spelling is decided only with its
  // longest possible continuation (and the letter after it) in view.
  const unsigned char* safe = final ? end : end - std::min<std::size_t>(in.size(), longest_ + 1);
  // The automaton runs where it has room: up to the end of a final piece,
  // else up to where the main loop stops too.
  const unsigned char* autoEnd = final ? end : safe;
  const bool haveAutomaton = !automaton_.empty();
  while (p < end) {
    if (!english && haveAutomaton) {
      // Letters, blanks and punctuation by the automaton; line ends,
      // escapes, English passages, a spelling that falls back to a shorter
      // one and the like leave it, and the letters it had not decided yet are
      // read again below.
      const Automaton::Stop stop = automaton_.run(p, autoEnd, o, pending, wordStart);
      p = stop.p;
      o = stop.out;
      pending = stop.pending;
      wordStart = stop.wordStart;
      if (p >= end) break;
    }
    if (p >= safe && !final) break;
    const unsigned char b = *p;
    const auto avail = static_cast<std::size_t>(end - p);
    const ByteClass c = cls[b];
    if (c == letter && !english) {
      const unsigned char b1 = avail >= 2 ? p[1] : 0;
      const std::uint16_t d =
          first[(static_cast<std::size_t>(wordStart) * 128 + b) * columns + column[b1]];
      if ((d & kDeeper) == 0) {
        // A one-letter spelling, decided by the letter after it: the next
        // byte is known to be p + 1 without waiting for any table, which
        // keeps the loop from being one long chain of dependent loads.
        if (d != 0) {
          apply(d - 1);
          ++p;
          continue;
        }
      } else {
        const int id = match(p, end, wordStart);
        if (id >= 0) {
          const std::uint8_t length = actions[id].length;
          apply(id);
          p += length;
          continue;
        }
      }
    } else if (c == lineEnd) {
      o = flushPending(o);
      if (b == '\r' && avail >= 2 && p[1] == '\n') ++p;
      if (*p == '\n') {
        *o++ = '\r';
        *o++ = '\n';
      } else {
        *o++ = '\r';
      }
      ++p;
      wordStart = true;
      continue;
    }
    if (english) {
      // Copy up to the next line end or "#" in one piece.
      const auto* q = p;
      while (q < end && *q != '#' && *q != '\n' && *q != '\r') ++q;
      if (q > p) {
        std::memcpy(o, p, static_cast<std::size_t>(q - p));
        o += q - p;
        p = q;
        continue;
      }
      if (avail >= 2 && p[1] == '#') {
        english = false;
        wordStart = true;
        p += 2;
      } else {
        *o++ = '#';
        ++p;
      }
      continue;
    }
    if (c == hash && avail >= 2 && p[1] == '#') {
      o = flushPending(o);
      english = true;
      p += 2;
      continue;
    }
    if (c == backslash && avail >= 2) {
      o = flushPending(o);
      const unsigned char next = p[1];
      if (next == '\n' || next == '\r') {
        ++p;  // the line end itself is written as a line end
        continue;
      }
      *o++ = static_cast<char>(next);
      wordStart = !isLatinLetter(next);
      p += 2;
      continue;
    }
    if (c == separator) {
      o = flushPending(o);
      ++p;
      continue;
    }
    o = flushPending(o);
    *o++ = static_cast<char>(b);
    wordStart = !isLatinLetter(b);
    ++p;
  }
  if (final && p == end) o = flushPending(o);
  pending_ = pending;
  wordStart_ = wordStart;
  english_ = english;
  return {static_cast<std::size_t>(p - begin), static_cast<std::size_t>(o - to)};
}

void Transliterator::betweenWords(std::string_view text, std::string& out) {
  bool copied = !english_ && pending_ < 0;
  bool lineEnds = false;
  for (std::size_t i = 0; copied && i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    lineEnds = lineEnds || b == '\n';
    copied = class_[b] == copy || b == '\n';
  }
  if (!copied) {
    (void)feed(text, true, out);
    return;
  }
  if (text.empty()) return;
  // What the main loop does with each: a byte it copies as it stands, LF as
  // CR LF.
  if (!lineEnds) {
    out += text;
  } else {
    for (std::size_t from = 0; from < text.size();) {
      const std::size_t lf = std::min(text.find('\n', from), text.size());
      out.append(text, from, lf - from);
      if (lf < text.size()) out += "\r\n";
      from = lf + 1;
    }
  }
  const auto last = static_cast<unsigned char>(text.back());
  wordStart_ = last == '\n' || !isLatinLetter(last);
}

std::string Transliterator::spell(const Rule& rule) {
  State st{-1, true, false};
  std::array<char, 32> buffer{};
  char* o = put(rule, st, buffer.data());
  if (st.pending >= 0 && st.pending < kVowelLast) {
    const Syllable& s = syllables_[static_cast<std::size_t>(st.pending)][vA];
    std::memcpy(o, s.codes.data(), s.codes.size());
    o += s.size;
  }
  pending_ = -1;
  std::string out(buffer.data(), static_cast<std::size_t>(o - buffer.data()));
  wordStart_ = true;
  english_ = false;
  return out;
}

std::string transliterate(std::string_view latin, const Scheme& scheme) {
  Transliterator t(scheme);
  std::string out;
  out.reserve(latin.size() * 2);
  const std::size_t used = t.feed(latin, true, out);
  (void)used;
  return out;
}

}  // namespace eluvir::scrivex
