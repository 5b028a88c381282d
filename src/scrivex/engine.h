#pragma once
// The transliteration engine: Latin-letter text in, the Tamil font code out,
// in one pass with constant memory. It holds back only the few bytes at the
// end of a piece that the next piece could still change.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scrivex/scheme.h"

namespace eluvir::scrivex {

/// Turns Latin text into font codes with a scheme, piece by piece. Line ends
/// (LF or CR LF) become CR LF; text between "##" and "##" is copied as it
/// is; a backslash copies the next character; bytes above 127 and whatever
/// the scheme does not know are copied unchanged.
class Transliterator {
 public:
  explicit Transliterator(const Scheme& scheme);

  /// Appends the codes of as much of `in` as can be decided and returns how
  /// many bytes it used; the caller hands the rest in again, with more text
  /// after it. With `final` the whole of `in` is used.
  std::size_t feed(std::string_view in, bool final, std::string& out);

  /// The codes of a rule's letters by themselves, a final consonant with its
  /// inherent a (for the table). Starts from a fresh state and leaves one.
  [[nodiscard]] std::string spell(const Rule& rule);

 private:
  struct Syllable {
    std::uint8_t size = 0;
    std::array<char, 4> codes{};
  };
  void flush(std::string& out);
  void put(const Rule& rule, std::string& out);
  [[nodiscard]] const Rule* match(const unsigned char* p, const unsigned char* end) const;

  const Scheme& scheme_;
  // Rules by their first byte, longest and most particular first.
  std::array<std::vector<const Rule*>, 256> byFirst_;
  std::array<unsigned char, 256> fold_{};       // capitals read as small letters
  std::array<unsigned char, 256> foldStart_{};  // the same at the start of a word
  std::array<bool, 256> vowelStart_{};
  std::size_t longest_ = 1;
  // syllables_[c][v]: the codes of consonant c with vowel v; v == 12 is the pulli.
  std::array<std::array<Syllable, tamil::kVowelCount + 1>, tamil::kConsonantCount + 1> syllables_{};
  std::array<char, tamil::kVowelCount> vowels_{};
  std::array<char, 10> digits_{};
  char aytham_ = 0;

  int pending_ = -1;  // consonant waiting for its vowel
  bool wordStart_ = true;
  bool english_ = false;
};

/// The whole of a text at once.
[[nodiscard]] std::string transliterate(std::string_view latin, const Scheme& scheme);

}  // namespace eluvir::scrivex
