// The transliteration engine.

#include "scrivex/engine.h"

#include <algorithm>
#include <cstring>

namespace eluvir::scrivex {
namespace {

using namespace eluvir::tamil;

constexpr int kPulli = kVowelCount;

bool isLetter(unsigned char b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

}  // namespace

Transliterator::Transliterator(const Scheme& scheme) : scheme_(scheme) {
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
    byFirst_[static_cast<unsigned char>(r.latin[0])].push_back(&r);
    longest_ = std::max(longest_, r.latin.size());
  }
  // Longest first; of equal length, the ones with conditions first, so that
  // the plain rule is what is left when no condition holds.
  for (auto& list : byFirst_) {
    std::stable_sort(list.begin(), list.end(), [](const Rule* a, const Rule* b) {
      if (a->latin.size() != b->latin.size()) return a->latin.size() > b->latin.size();
      const bool ca = a->where != Where::anywhere || a->before != Before::anything;
      const bool cb = b->where != Where::anywhere || b->before != Before::anything;
      return ca && !cb;
    });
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
        case vA: s = base; break;
        case vAa: s = base + sc(Sign::aa); break;
        case vI: s = base + sc(Sign::i); break;
        case vIi: s = unit + static_cast<char>(withIiCode(last)); break;
        case vU: s = base + sc(Sign::u); break;
        case vUu: s = base + sc(Sign::uu); break;
        case vE: s = sc(Sign::e) + base; break;
        case vEe: s = sc(Sign::ee) + base; break;
        case vAi: s = sc(Sign::ai) + base; break;
        case vO: s = sc(Sign::e) + base + sc(Sign::aa); break;
        case vOo: s = sc(Sign::ee) + base + sc(Sign::aa); break;
        case vAu: s = sc(Sign::e) + base + sc(Sign::auLength); break;
        default: s = unit + static_cast<char>(pulliCode(last)); break;
      }
      Syllable& syl = syllables_[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)];
      syl.size = static_cast<std::uint8_t>(s.size());
      std::memcpy(syl.codes.data(), s.data(), s.size());
    }
  }
  for (int v = 0; v < kVowelCount; ++v) {
    vowels_[static_cast<std::size_t>(v)] = static_cast<char>(vowelCode(static_cast<Vowel>(v)));
  }
  for (int d = 0; d < 10; ++d) digits_[static_cast<std::size_t>(d)] = static_cast<char>(digitCode(d));
  aytham_ = static_cast<char>(aythamCode());
}

void Transliterator::flush(std::string& out) {
  if (pending_ < 0) return;
  const Syllable& s = syllables_[static_cast<std::size_t>(pending_)][kPulli];
  out.append(s.codes.data(), s.size);
  pending_ = -1;
}

void Transliterator::put(const Rule& rule, std::string& out) {
  if (rule.count == 0) flush(out);
  for (std::uint8_t i = 0; i < rule.count; ++i) {
    const Letter l = rule.letters[i];
    switch (l.kind) {
      case Letter::consonant:
        flush(out);
        pending_ = l.index;
        break;
      case Letter::vowel:
        if (pending_ >= 0) {
          const Syllable& s = syllables_[static_cast<std::size_t>(pending_)][l.index];
          out.append(s.codes.data(), s.size);
          pending_ = -1;
        } else {
          out += vowels_[l.index];
        }
        break;
      case Letter::aytham:
        flush(out);
        out += aytham_;
        break;
      case Letter::digit:
        flush(out);
        out += digits_[l.index];
        break;
    }
  }
}

const Rule* Transliterator::match(const unsigned char* p, const unsigned char* end) const {
  const unsigned char first = wordStart_ ? foldStart_[*p] : fold_[*p];
  const auto avail = static_cast<std::size_t>(end - p);
  for (const Rule* r : byFirst_[first]) {
    const std::size_t n = r->latin.size();
    if (n > avail) continue;
    if (n > 1 && std::memcmp(p + 1, r->latin.data() + 1, n - 1) != 0) continue;
    if (r->where == Where::wordStart && !wordStart_) continue;
    if (r->where == Where::inWord && wordStart_) continue;
    if (r->before == Before::vowel && (n == avail || !vowelStart_[p[n]])) continue;
    return r;
  }
  return nullptr;
}

std::size_t Transliterator::feed(std::string_view in, bool final, std::string& out) {
  const auto* begin = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = begin + in.size();
  const auto* p = begin;
  // Short of the end of the text, a spelling is decided only with its
  // longest possible continuation (and the letter after it) in view.
  const std::size_t margin = longest_ + 1;
  while (p < end) {
    const auto avail = static_cast<std::size_t>(end - p);
    if (!final && avail < margin) break;
    const unsigned char b = *p;
    if (b == '\n' || b == '\r') {
      flush(out);
      if (b == '\r' && avail >= 2 && p[1] == '\n') ++p;
      if (*p == '\n') {
        out += "\r\n";
      } else {
        out += '\r';
      }
      ++p;
      wordStart_ = true;
      continue;
    }
    if (english_) {
      // Copy up to the next line end or "#" in one piece.
      const auto* q = p;
      while (q < end && *q != '#' && *q != '\n' && *q != '\r') ++q;
      if (q > p) {
        out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
        p = q;
        continue;
      }
      if (avail >= 2 && p[1] == '#') {
        english_ = false;
        wordStart_ = true;
        p += 2;
      } else {
        out += '#';
        ++p;
      }
      continue;
    }
    if (b == '#' && avail >= 2 && p[1] == '#') {
      flush(out);
      english_ = true;
      p += 2;
      continue;
    }
    if (b == '\\' && avail >= 2) {
      flush(out);
      const unsigned char next = p[1];
      if (next == '\n' || next == '\r') {
        ++p;  // the line end itself is written as a line end
        continue;
      }
      out += static_cast<char>(next);
      wordStart_ = !isLetter(next);
      p += 2;
      continue;
    }
    if (b == '_' && scheme_.separator) {
      flush(out);
      ++p;
      continue;
    }
    if (const Rule* r = match(p, end)) {
      put(*r, out);
      wordStart_ = false;
      p += r->latin.size();
      continue;
    }
    flush(out);
    out += static_cast<char>(b);
    wordStart_ = !isLetter(b);
    ++p;
  }
  if (final && p == end) flush(out);
  return static_cast<std::size_t>(p - begin);
}

std::string Transliterator::spell(const Rule& rule) {
  pending_ = -1;
  std::string out;
  put(rule, out);
  if (pending_ >= 0) {
    const Syllable& s = syllables_[static_cast<std::size_t>(pending_)][vA];
    out.append(s.codes.data(), s.size);
    pending_ = -1;
  }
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
