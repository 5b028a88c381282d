#pragma once
// What it costs to read a spelling as one word of its skeleton rather than
// another, in the units of the word weights that lexicon_gen gives (four to
// a doubling of how common a word is). One definition for the lexicon's
// ranking at run time and for the build step that leaves out of its index
// the words that ranking would never let stand.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "scrivex/skeleton.h"

namespace eluvir::scrivex {

/// What a word's spelling says beyond its reading.
struct ReadingHints {
  /// The word began with a capital O or E, which phone keyboards put at the
  /// start of every sentence: the first vowel's length is not marked.
  bool capitalStart = false;
  /// The reading is the table's own reading of the spelling (the phonetic
  /// rules without the habits of informal spelling): where it is a listed
  /// word it stands unless another is far likelier (kFarLikelier).
  bool exact = false;
};

namespace reading_cost {

namespace sk = skeleton;

inline bool isLong(std::uint8_t v) {
  return v == 0x3E || v == 0x40 || v == 0x42 || v == 0x47 || v == 0x4B || v == 0x06 || v == 0x08 ||
         v == 0x0A || v == 0x0F || v == 0x13;
}

// What reading a letter otherwise costs, by how often typists leave the
// difference unmarked: ல ள ழ and ந ன ண most often, then ர ற, and ட த
// least (th and d are distinct to most who type).
inline int letterCost(std::uint8_t cls) {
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
inline bool markedLetter(std::uint8_t letter) {
  return letter == 0x33 || letter == 0x31 || letter == 0x23 || letter == 0x34;
}

inline constexpr int kVowelLength = 5;   // the difference typists mark least
inline constexpr int kFinalA = 0;        // a final -a for ஆ (Amma, akka): typed either way
inline constexpr int kCapitalStart = 2;  // a capital O or E read long after all
inline constexpr int kDoubling = 11;
inline constexpr int kMarked = 6;  // undoing a letter the spelling marked
inline constexpr int kTyped = 20;  // undoing a long vowel or a double typed out
/// A reading that is no listed word gives way to any listed word closer
/// than this; one further off is more likely a name or a word the list
/// lacks, and stays as spelled.
inline constexpr int kNotListed = 40;
/// A listed word spelled exactly as the table spells it stands unless
/// another word of its skeleton is far commoner even after paying for its
/// differences: at least four times as common, two doublings of the
/// weight. One doubling is what a single chance event gives a word (one
/// occurrence in the counted text, one more listed form made on it, and
/// the list holds the forms of web misspellings too), so twice as common
/// decides nothing between a word as the table spells it and another; two
/// such steps are more than chance. What gives way is then a form hardly
/// anyone writes beside one everyone does (எனகு beside எனக்கு, மனி beside
/// மணி), and two real words of unlike weight (அசந்த, அசந்தா) both stand.
inline constexpr int kFarLikelier = 8;

/// A word as its units, as many as a lookup compares.
struct Units {
  sk::Unit u[64];
  std::size_t n = 0;
};

inline void unitsOf(std::string_view word, Units& out) {
  out.n = 0;
  sk::forEachUnit(word, [&out](const sk::Unit& u) {
    if (out.n < std::size(out.u)) out.u[out.n++] = u;
  });
}

/// What it costs to read `a` (the reading) as `b` (a word of its skeleton).
inline int cost(const Units& a, const Units& b, ReadingHints hints) {
  int c = 0;
  const std::size_t n = std::min(a.n, b.n);
  for (std::size_t i = 0; i < n; ++i) {
    const sk::Unit& x = a.u[i];
    const sk::Unit& y = b.u[i];
    const bool consonant = sk::isConsonant(x.letter);
    // A vowel letter differs from its fellow of the skeleton only in its
    // length, which is costed below.
    if (consonant && (x.letter != y.letter || (x.doubled && y.doubled && x.first != y.first))) {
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

/// How likely a word of weight `weight` is for a reading that costs `cost`
/// to read as it: the lower, the likelier.
inline int score(int cost, int weight) {
  return cost - weight;
}

/// The score a listed word of weight `weight` stands on when it is the
/// table's own reading of the spelling: a word that scores as low or lower
/// is far likelier and goes before it.
inline int exactScore(int weight) {
  return -weight - kFarLikelier;
}

/// Whether a word of weight `rivalWeight`, `rivalCost` away from a listed
/// word of weight `exactWeight` spelled exactly, is far likelier than it.
inline bool farLikelier(int rivalCost, int rivalWeight, int exactWeight) {
  return score(rivalCost, rivalWeight) <= exactScore(exactWeight);
}

/// The hints a spelling by the table gives a word: its capital O or E at the
/// start, the table's only spelling of ஓ and one of ஏ.
inline ReadingHints tableHints(std::string_view word) {
  const auto first = word.empty() ? 0 : static_cast<std::uint8_t>(word[0]);
  return {.capitalStart = first == 0x13 || first == 0x0F};
}

}  // namespace reading_cost
}  // namespace eluvir::scrivex
