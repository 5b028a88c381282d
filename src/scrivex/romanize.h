#pragma once
// Tamil back to Latin letters: the spelling a Tamil reader recognises
// (சென்னை as chennai, நன்றி as nanRi, தமிழ் as thamizh) that a scheme turns
// back into exactly the same Tamil. Each word is spelled letter by letter
// with the table's spellings, its clusters as the table writes them, then
// converted back; where a rule of the scheme would read two letters as one
// cluster, a separator "_" is put between them. English and other text goes
// between "##" and "##", so that it comes back as it stands.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "scrivex/engine.h"
#include "scrivex/lexicon.h"
#include "scrivex/scheme.h"

namespace eluvir::scrivex {

/// The spelling used for a letter wherever the table lets it stand, in
/// place of the romanizer's own choice: by the letter's byte (its code point
/// minus U+0B80; a vowel's independent letter stands for its sign too).
using SpellingChoice = std::map<std::uint8_t, std::string>;

/// Spells Tamil for one scheme (the phonetic scheme or one built on it).
class Romanizer {
 public:
  explicit Romanizer(const Scheme& scheme);

  /// The Latin spelling of one Tamil word (one byte a letter, see
  /// skeleton.h) that the scheme turns back into it; empty when the word
  /// holds a letter the scheme cannot write.
  [[nodiscard]] std::string word(std::string_view letters);

  /// Whether a separator may stand between two pieces spelled `left` and
  /// `right` (a letter with its vowel, or a vowel).
  using CutRule = std::function<bool(std::string_view left, std::string_view right)>;

  /// The same with some letters spelled as `choice` says and separators only
  /// where `mayCut` allows them (anywhere when it is empty): what a writer
  /// who follows the table with those spellings would type. When no such
  /// spelling reads back right, the one with every allowed separator, for
  /// the caller to see what the scheme makes of it.
  [[nodiscard]] std::string word(std::string_view letters, const SpellingChoice& choice,
                                 const CutRule& mayCut);

  /// The spelling of a word as it stands in a text of the scheme: word(),
  /// with a separator "_" in front where the scheme's lexicon would read
  /// that spelling as another word (the lexicon leaves a word with a
  /// separator to the table's rules, and "_" at a word's start changes
  /// nothing else). Empty as word(). Spellings are kept, so a word met again
  /// costs a look-up.
  [[nodiscard]] std::string inText(std::string_view letters);

  /// A whole UTF-8 text: Tamil words spelled, other letters and the
  /// scheme's escape characters kept between "##" and "##", digits,
  /// punctuation, blanks and line ends (as LF) as they stand. Converting the
  /// result with the scheme to UTF-8 gives the text back.
  [[nodiscard]] std::string text(std::string_view utf8);

  /// The Tamil (font codes) the scheme's rules make of `latin`, the whole
  /// of it: for a scheme with the lexicon, the table's rules (the phonetic
  /// scheme's), which read each word that word() spells.
  [[nodiscard]] std::string convert(std::string_view latin);

 private:
  const Scheme& scheme_;
  Transliterator rules_;
  // The lexicon scheme's reading of whole words, made at its first use.
  std::optional<LexiconTransliterator> lexicon_;
  // Words spelled so far, by their letters; emptied when it grows large,
  // which a text's vocabulary seldom makes it.
  std::unordered_map<std::string, std::string> spelled_;
};

}  // namespace eluvir::scrivex
