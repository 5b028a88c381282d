// The lexicon and the conversion that uses it.

#include "scrivex/lexicon.h"

#include <algorithm>

#include "scrivex/skeleton.h"
#include "scrivex/table.h"
#include "tamil/font.h"

namespace eluvir::scrivex {

extern const char kLexiconWords[];
extern const std::size_t kLexiconSize;

namespace {

namespace sk = skeleton;

// How far a word is from the reading it shares its skeleton with: one for
// each letter, vowel or doubling read otherwise, and a little more where the
// reading's own letter was the marked one (ள ற ண ழ, long, double), which the
// writer more likely meant.
int distance(std::string_view reading, std::string_view word) {
  std::vector<sk::Unit> a, b;
  sk::forEachUnit(reading, [&a](const sk::Unit& u) { a.push_back(u); });
  sk::forEachUnit(word, [&b](const sk::Unit& u) { b.push_back(u); });
  auto marked = [](std::uint8_t letter) {
    return letter == 0x33 || letter == 0x31 || letter == 0x23 || letter == 0x34;
  };
  auto isLong = [](std::uint8_t v) {
    return v == 0x3E || v == 0x40 || v == 0x42 || v == 0x47 || v == 0x4B || v == 0x06 ||
           v == 0x08 || v == 0x0A || v == 0x0F || v == 0x13;
  };
  int d = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].letter != b[i].letter) d += marked(a[i].letter) ? 3 : 2;
    const std::uint8_t va = sk::isConsonant(a[i].letter) ? a[i].vowel : a[i].letter;
    const std::uint8_t vb = sk::isConsonant(b[i].letter) ? b[i].vowel : b[i].letter;
    if (sk::isConsonant(a[i].letter) && va != vb) d += isLong(va) ? 3 : 2;
    if (a[i].doubled != b[i].doubled) d += a[i].doubled ? 3 : 2;
  }
  return d;
}

}  // namespace

const Lexicon& Lexicon::builtIn() {
  static const Lexicon lexicon;
  return lexicon;
}

Lexicon::Lexicon() {
  words_.reserve(kLexiconSize / 9);
  const char* p = kLexiconWords;
  const char* end = kLexiconWords + kLexiconSize;
  while (p < end) {
    const char* stop = std::find(p, end, '\0');
    words_.emplace_back(p, static_cast<std::size_t>(stop - p));
    p = stop + 1;
  }
}

std::string_view Lexicon::choose(std::string_view reading) const {
  const std::string key = sk::of(reading);
  auto it =
      std::lower_bound(words_.begin(), words_.end(), key,
                       [](std::string_view w, const std::string& k) { return sk::of(w) < k; });
  std::string_view best = reading;
  int bestDistance = 1 << 30;
  for (; it != words_.end() && sk::of(*it) == key; ++it) {
    if (*it == reading) return reading;
    const int d = distance(reading, *it);
    if (d < bestDistance) {
      bestDistance = d;
      best = *it;
    }
  }
  return best;
}

LexiconTransliterator::LexiconTransliterator(const Scheme& scheme)
    : rules_(scheme), wordRules_(scheme), lexicon_(Lexicon::builtIn()) {}

void LexiconTransliterator::word(std::string_view latin, std::string& out) {
  std::string codes;
  wordRules_.reset();
  (void)wordRules_.feed(latin, true, codes);
  const std::string reading = sk::fromUtf8(tamil::codesToNfc(codes));
  if (reading.empty()) {
    out += codes;
    return;
  }
  const std::string_view chosen = lexicon_.choose(reading);
  out += chosen == reading ? codes : tamil::unicodeToCodes(sk::toUtf8(chosen));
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
