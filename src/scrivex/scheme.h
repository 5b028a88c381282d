#pragma once
// The transliteration schemes: which Latin spellings stand for which Tamil
// letters, with the conditions under which a spelling applies. The engine,
// `scrivex --table`, `--help` and table.tam all read the same data.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tamil/font.h"

namespace eluvir::scrivex {

/// The conjunct க்ஷ, handled as one consonant so that a prefix vowel sign
/// stands before the whole of it.
inline constexpr std::uint8_t kKssa = tamil::kConsonantCount;

/// A Latin letter, of which spellings and words are made.
[[nodiscard]] constexpr bool isLatinLetter(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

/// One Tamil letter that a spelling produces.
struct Letter {
  /// What the letter is; index is a consonant (or kKssa), a vowel, a digit.
  enum Kind : std::uint8_t { consonant, vowel, aytham, digit };
  Kind kind = consonant;
  std::uint8_t index = 0;
};

/// Where in a word a spelling applies.
enum class Where : std::uint8_t { anywhere, wordStart, inWord };
/// What must follow a spelling for it to apply.
/// (wordEnd: anything but a letter, "_" or "^".)
enum class Before : std::uint8_t { anything, vowel, smallLetter, wordEnd };

/// A rule's count of other letters that says it has none.
inline constexpr std::uint8_t kSameLetters = 0xFF;

/// One spelling: the Latin letters, the Tamil letters they give, when.
struct Rule {
  std::string_view latin;
  std::array<Letter, 6> letters{};
  std::uint8_t count = 0;  // 0: separates letters, writes nothing
  Where where = Where::anywhere;
  Before before = Before::anything;
  std::string_view example{};  // a word that shows a context rule
  std::string_view note{};     // the rule in words, for the table
  bool contextual = false;     // a context rule (explained, not listed as a letter)
  // Other letters where the last letter written was a vowel (the spelling
  // follows a vowel in its word), and where a consonant waits for its vowel
  // (the spelling follows a consonant); kSameLetters: the letters above.
  std::array<Letter, 6> afterVowel{};
  std::uint8_t afterVowelCount = kSameLetters;
  std::array<Letter, 6> afterConsonant{};
  std::uint8_t afterConsonantCount = kSameLetters;
};

/// A whole scheme: its rules and how it reads capital letters.
struct Scheme {
  std::string_view name;
  std::string_view title;
  std::vector<Rule> rules;
  /// Capitals read as small letters everywhere (they mean nothing of their own).
  std::string_view lowerAlways;
  /// Capitals read as small letters at the start of a word, where the letter
  /// they mean never stands.
  std::string_view lowerAtWordStart;
  /// Letters that begin a vowel (for Before::vowel).
  std::string_view vowelStarts;
  /// Whether "_" separates letters in this scheme.
  bool separator = false;
  /// Whether the Tamil lexicon decides what the spelling leaves open.
  bool lexicon = false;
};

/// The name of the scheme used where none is named: the lexicon scheme,
/// which reads informal spelling best and gives every word of its index as
/// the table spells it.
inline constexpr std::string_view kDefaultScheme = "tanglish";

/// The phonetic scheme: Latin as most Tamil writers type it.
[[nodiscard]] const Scheme& phoneticScheme();
/// The ITRANS Tamil table, as the common ta-itrans input method has it.
[[nodiscard]] const Scheme& itransScheme();
/// The phonetic scheme with the lexicon: words the rules do not make Tamil
/// words are read as the Tamil word their spelling may also mean.
[[nodiscard]] const Scheme& tanglishScheme();
/// The scheme of that name ("phonetic", "tanglish", "itrans"), or nullptr.
[[nodiscard]] const Scheme* schemeNamed(std::string_view name);

}  // namespace eluvir::scrivex
