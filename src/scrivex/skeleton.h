#pragma once
// The letters of a Tamil word as informal Latin spelling leaves them: what
// remains when the distinctions it does not mark are dropped (ல ள ழ, ர ற,
// ந ன ண, ட த, a vowel short or long, a consonant single or double). Shared
// by the lexicon and by the build step that sorts its words.
//
// Words are held one byte a letter: the code point minus U+0B80, so every
// Tamil letter and sign is a byte from 0x02 to 0x7F and 0 is free to end one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eluvir::scrivex::skeleton {

/// One unit of a word: a consonant with its vowel (or pulli), or a vowel.
struct Unit {
  std::uint8_t letter = 0;  // the letter's byte
  std::uint8_t vowel = 0;   // for a consonant: its sign's byte, 0 for the inherent a
  bool doubled = false;     // a consonant written twice (the first with the pulli)
  std::uint8_t first = 0;   // a doubled consonant's first letter (its own class)
};

inline constexpr std::uint8_t kPulli = 0x4D;  // U+0BCD

/// The lexicon's index holds a word's letters packed: a byte below
/// kFirstPair is a letter, and each byte from it up is one of the commonest
/// pairs of a consonant and its sign (the index's table of pairs).
inline constexpr std::uint8_t kFirstPair = 0x58;
inline constexpr std::size_t kPairCount = 256 - kFirstPair;
/// The most bytes a packed word may take.
inline constexpr std::size_t kMostPacked = 255;
/// A word's first byte in the index: its weight, at most kHeaviest (the
/// heaviest word of the list weighs about 75), with kGroupStarts set where
/// it is the first word of its skeleton's group.
inline constexpr std::uint8_t kHeaviest = 0x7F;
inline constexpr std::uint8_t kGroupStarts = 0x80;

constexpr bool isConsonant(std::uint8_t b) {
  return b >= 0x15 && b <= 0x39;
}
constexpr bool isSign(std::uint8_t b) {
  return (b >= 0x3E && b <= 0x4D) || b == 0x57;
}

/// The class of a consonant: the letters that unmarked spelling leaves alike.
constexpr std::uint8_t consonantClass(std::uint8_t b) {
  switch (b) {
    case 0x32:
    case 0x33:
    case 0x34:
      return 0x32;  // ல ள ழ
    case 0x30:
    case 0x31:
      return 0x30;  // ர ற
    case 0x28:
    case 0x29:
    case 0x23:
      return 0x28;  // ந ன ண
    case 0x1F:
    case 0x24:
      return 0x24;  // ட த
    default:
      return b;
  }
}

/// The class of a vowel, independent (அ..ஔ) or as a sign (0 the inherent a).
constexpr std::uint8_t vowelClass(std::uint8_t b) {
  switch (b) {
    case 0x05:
    case 0x06:
    case 0x00:
    case 0x3E:
      return 1;  // a aa
    case 0x07:
    case 0x08:
    case 0x3F:
    case 0x40:
      return 2;  // i ii
    case 0x09:
    case 0x0A:
    case 0x41:
    case 0x42:
      return 3;  // u uu
    case 0x0E:
    case 0x0F:
    case 0x46:
    case 0x47:
      return 4;  // e ee
    case 0x12:
    case 0x13:
    case 0x4A:
    case 0x4B:
      return 5;  // o oo
    case 0x10:
    case 0x48:
      return 6;  // ai
    case 0x14:
    case 0x4C:
      return 7;  // au
    case kPulli:
      return 8;
    default:
      return 9 + b;
  }
}

/// The same two classes by table, for the loops that read every letter.
template <std::uint8_t (*classOf)(std::uint8_t)>
inline constexpr std::array<std::uint8_t, 256> kClassTable = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) t[b] = classOf(static_cast<std::uint8_t>(b));
  return t;
}();
inline constexpr const std::array<std::uint8_t, 256>& kConsonantClass = kClassTable<consonantClass>;
inline constexpr const std::array<std::uint8_t, 256>& kVowelClass = kClassTable<vowelClass>;

/// Calls `unit(u)` for the units of a word, in order, while it returns true.
template <typename F>
void forEachUnitWhile(std::string_view word, F&& unit) {
  const auto* w = reinterpret_cast<const std::uint8_t*>(word.data());
  const std::size_t n = word.size();
  std::size_t i = 0;
  while (i < n) {
    Unit u;
    u.letter = w[i++];
    if (isConsonant(u.letter)) {
      // C + pulli + a consonant of the same class: one doubled unit.
      if (i + 1 < n && w[i] == kPulli && isConsonant(w[i + 1]) &&
          kConsonantClass[w[i + 1]] == kConsonantClass[u.letter]) {
        u.doubled = true;
        u.first = u.letter;
        u.letter = w[i + 1];
        i += 2;
      }
      if (i < n && isSign(w[i])) u.vowel = w[i++];
    }
    if (!unit(u)) return;
  }
}

/// Calls `unit(u)` for every unit of a word, in order.
template <typename F>
void forEachUnit(std::string_view word, F&& unit) {
  forEachUnitWhile(word, [&unit](const Unit& u) {
    unit(u);
    return true;
  });
}

/// Appends the skeleton of one unit, its letter and vowel by class.
template <typename Out>
void appendUnit(const Unit& u, Out& out) {
  if (isConsonant(u.letter)) {
    out += static_cast<char>(0x80 | kConsonantClass[u.letter]);
    out += static_cast<char>(kVowelClass[u.vowel]);
  } else {
    out += static_cast<char>(kVowelClass[u.letter]);
  }
}

/// Appends the skeleton of a word, its units by class, to `out` (anything
/// with += for a char: a string, or a fixed buffer where no allocation may
/// happen).
template <typename Out>
void appendSkeleton(std::string_view word, Out& out) {
  forEachUnit(word, [&out](const Unit& u) { appendUnit(u, out); });
}

/// The skeleton of a word.
inline std::string of(std::string_view word) {
  std::string s;
  s.reserve(word.size() * 2);
  appendSkeleton(word, s);
  return s;
}

/// Appends UTF-8 Tamil (letters and signs only) as one byte a letter to
/// `out`; false, with only part of it appended, when the text holds anything
/// else.
template <typename Out>
bool appendFromUtf8(std::string_view utf8, Out& out) {
  if (utf8.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < utf8.size(); i += 3) {
    const auto b0 = static_cast<std::uint8_t>(utf8[i]);
    const auto b1 = static_cast<std::uint8_t>(utf8[i + 1]);
    const auto b2 = static_cast<std::uint8_t>(utf8[i + 2]);
    if (b0 != 0xE0 || (b1 != 0xAE && b1 != 0xAF) || (b2 & 0xC0) != 0x80) return false;
    const std::uint8_t cp = static_cast<std::uint8_t>(((b1 & 0x01) << 6) | (b2 & 0x3F));
    if (cp < 0x02 || cp > 0x57) return false;
    out += static_cast<char>(cp);
  }
  return true;
}

/// UTF-8 Tamil (letters and signs only) as one byte a letter; empty when the
/// text holds anything else.
inline std::string fromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() / 3);
  if (!appendFromUtf8(utf8, out)) return {};
  return out;
}

/// One byte a letter back to UTF-8.
inline std::string toUtf8(std::string_view word) {
  std::string out;
  out.reserve(word.size() * 3);
  for (char c : word) {
    const auto b = static_cast<std::uint8_t>(c);
    out += static_cast<char>(0xE0);
    out += static_cast<char>(0xAE | (b >> 6));
    out += static_cast<char>(0x80 | (b & 0x3F));
  }
  return out;
}

}  // namespace eluvir::scrivex::skeleton
